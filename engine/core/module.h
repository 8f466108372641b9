#pragma once
// Parts of the program built as shared modules of their own (a heavy library
// behind a few calls) and loaded on first use, so a start that never needs
// them never pays for loading them. A module is looked for only beside the
// running program, under a name fixed in the code.
//
// A module that is missing, or built for another version of the program,
// is reported as unavailable with the reason; callers carry on without it.
#include <cstring>
#include <string>

namespace eng {

struct ModuleLoad {
  void* entry = nullptr;  // the module's entry point; null when unavailable
  std::string path;       // where the module was looked for
  std::string error;      // why it is unavailable
  bool first = false;     // this call made the attempt (say so in the log once)
};

// Opens `file` from the program's folder once per process (later calls
// return the first answer) and finds the function `entry` in it. Any thread.
ModuleLoad LoadModule(const std::string& file, const std::string& entry);

// A module's interface: its entry point `Api* entry(int abi)` returns the
// interface, or null for a program built from other sources.
template <class Api>
struct ModuleApi {
  Api* api = nullptr;  // null when unavailable
  std::string path;    // where it was looked for
  std::string error;   // why it is unavailable
  bool first = false;  // this call loaded it (or failed to)
};

template <class Api>
ModuleApi<Api> LoadModuleApi(const std::string& file, const std::string& entry, int abi) {
  ModuleLoad m = LoadModule(file, entry);
  ModuleApi<Api> out;
  out.path = m.path;
  out.first = m.first;
  if (m.entry) {
    Api* (*get)(int) = nullptr;
    std::memcpy(&get, &m.entry, sizeof get);  // a function's address, as dlsym gives it
    out.api = get(abi);
    if (!out.api) m.error = m.path + " was built for another version of the program";
  }
  if (!out.api) out.error = m.error;
  return out;
}

// The folder of the running program, with a trailing slash; empty if unknown.
std::string ProgramFolder();

}  // namespace eng
