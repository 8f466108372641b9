/*
 * Opens shared modules that sit beside the executable and keeps each answer, success or failure,
 * in a process-wide map keyed by file and entry. One mutex covers both the lookup and the load, so
 * two threads asking at once cause a single attempt. In an Emscripten build nothing is loaded and
 * the result carries an error instead.
 */
#include "engine/core/module.h"

#include <map>
#include <mutex>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace eng {

std::string ProgramFolder() {
#ifdef __EMSCRIPTEN__
  return {};
#else
  std::string buf(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  // readlink adds no terminator and does not report truncation, so a result that fills the buffer
  // counts as unknown rather than as a cut-off path.
  if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return {};
  buf.resize(static_cast<std::size_t>(n));
  std::size_t slash = buf.rfind('/');
  return slash == std::string::npos ? std::string() : buf.substr(0, slash + 1);
#endif
}

ModuleLoad LoadModule(const std::string& file, const std::string& entry) {
  static std::mutex mutex;
  static std::map<std::string, ModuleLoad> loaded;
  std::lock_guard lock(mutex);
  auto [it, fresh] = loaded.try_emplace(file + '\n' + entry);
  ModuleLoad& m = it->second;
  if (!fresh) {
    ModuleLoad again = m;
    again.first = false;
    return again;
  }
  m.first = true;
#ifdef __EMSCRIPTEN__
  m.path = file;
  m.error = "the page loads no modules";
#else
  std::string folder = ProgramFolder();
  if (folder.empty()) {
    m.path = file;
    m.error = "the program's folder is unknown";
    return m;
  }
  m.path = folder + file;
  // Never closed: what the module hands out lives as long as the process.
  void* handle = ::dlopen(m.path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    m.error = why ? why : "cannot be loaded";
    return m;
  }
  m.entry = ::dlsym(handle, entry.c_str());
  if (!m.entry) m.error = m.path + " has no " + entry;
#endif
  return m;
}

}  // namespace eng
