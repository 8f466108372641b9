#pragma once
// Data folders made afresh for runs that must start from given preferences
// (level runs, replays), below one folder of this process's own.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/input_driver.h"

namespace rf::app {

class FreshFolders {
 public:
  // Below `parent`, or when it is empty a temporary folder (in memory where there is one,
  // unless TMPDIR says otherwise).
  FreshFolders(const std::filesystem::path& parent, std::string_view kind);
  // An emptied folder `name` holding only these preferences; nothing, with
  // the error, when it cannot be made.
  std::optional<std::filesystem::path> Make(const std::string& name, const PrefList& prefs, std::string& error) const;
  static void Remove(const std::filesystem::path& folder);
  // Removes the folder of this process.
  void RemoveAll() const;

 private:
  std::filesystem::path base_;
};

}  // namespace rf::app
