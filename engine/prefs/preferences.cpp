/*
 * Serves reads from an in-memory map and passes changes to the store through virtual persist
 * calls. Both setters share one write path, which updates the map first, then persists at once or,
 * inside a transaction, only notes the key. When the outermost transaction ends, whatever is
 * pending goes out in a single call.
 */
#include "engine/prefs/preferences.h"

#include <algorithm>
#include <utility>

namespace eng {

int Preferences::GetInt(std::string_view key, int defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const int* value = std::get_if<int>(&it->second);
  return value ? *value : defaultValue;
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(defaultValue);
  const std::string* value = std::get_if<std::string>(&it->second);
  return value ? *value : std::string(defaultValue);
}

bool Preferences::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Preferences::SetInt(std::string_view key, int value) { Write(key, value); }

void Preferences::SetString(std::string_view key, std::string_view value) {
  Write(key, std::string(value));
}

void Preferences::Write(std::string_view key, PreferenceValue value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    it = values_.emplace(std::string(key), std::move(value)).first;
  } else {
    it->second = std::move(value);
  }
  if (transactionDepth_ > 0) {
    // A key is queued once, without its value: setting it to 1 and then 2 leaves one entry, and 2
    // is what the map holds at commit.
    if (std::find(pendingKeys_.begin(), pendingKeys_.end(), it->first) == pendingKeys_.end())
      pendingKeys_.push_back(it->first);
  } else {
    Persist(it->first, it->second);
  }
  if (onWrite) {
    // Copies, so an observer that writes to or wipes the store cannot pull them from under it.
    const std::string storedKey = it->first;
    const PreferenceValue storedValue = it->second;
    onWrite(storedKey, storedValue);
  }
}

void Preferences::DeleteAll() {
  values_.clear();
  if (transactionDepth_ > 0) {
    pendingWipe_ = true;
    // Values queued before the wipe are gone from the map; keys written later queue again and are
    // persisted after it.
    pendingKeys_.clear();
  } else {
    PersistDeleteAll();
  }
  if (onDeleteAll) onDeleteAll();
}

void Preferences::Transaction(const std::function<void()>& writes) {
  ++transactionDepth_;
  writes();
  // A nested call takes the depth from 2 to 1 and leaves here, so its changes stay pending.
  if (--transactionDepth_ > 0) return;
  // Both are reset before persisting, so the next transaction starts with nothing pending.
  const bool wipe = std::exchange(pendingWipe_, false);
  const std::vector<std::string> keys = std::exchange(pendingKeys_, {});
  if (wipe || !keys.empty()) PersistTogether(wipe, keys);
}

void Preferences::PersistTogether(bool wipeFirst, const std::vector<std::string>& keys) {
  if (wipeFirst) PersistDeleteAll();
  for (const std::string& key : keys) {
    if (auto it = values_.find(key); it != values_.end()) Persist(it->first, it->second);
  }
}

}  // namespace eng
