#include "app/fresh_folders.h"

#include <unistd.h>

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/prefs/preferences.h"

namespace rf::app {

namespace fs = std::filesystem;

namespace {

// A folder that lives for one run and is thrown away: in memory where the system offers a
// place for it (a folder per level made and deleted on a disk costs a millisecond or more),
// unless TMPDIR names where temporary files go.
fs::path ScratchRoot() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::error_code ec;
  if ((!tmpdir || !*tmpdir) && fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK | X_OK) == 0)
    return "/dev/shm";
  fs::path tmp = fs::temp_directory_path(ec);
  return ec ? fs::path("/tmp") : tmp;
}

}  // namespace

FreshFolders::FreshFolders(const fs::path& parent, std::string_view kind)
    : base_((parent.empty() ? ScratchRoot() : parent) /
            ("ringfall-" + std::string(kind) + "-" + std::to_string(static_cast<long>(getpid())))) {}

std::optional<fs::path> FreshFolders::Make(const std::string& name, const PrefList& prefs, std::string& error) const {
  const fs::path dir = base_ / name;
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  if (ec) {
    error = "cannot create the folder " + dir.string() + ": " + ec.message();
    return std::nullopt;
  }
  eng::Log log;
  auto store = eng::SqlitePreferences::Open(dir / "prefs.db", log, std::chrono::milliseconds(1000),
                                            eng::Durability::Scratch);
  // One write for the whole seed, not one per value.
  store->Transaction([&] {
    for (const auto& [key, value] : prefs) {
      if (const int* i = std::get_if<int>(&value))
        store->SetInt(key, *i);
      else
        store->SetString(key, std::get<std::string>(value));
    }
  });
  return dir;
}

void FreshFolders::Remove(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
}

void FreshFolders::RemoveAll() const { Remove(base_); }

}  // namespace rf::app
