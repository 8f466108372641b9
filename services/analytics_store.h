#pragma once
// The analytics reports that passed the ready gate, kept in an SQLite file of
// their own beside the preferences until an endpoint has acknowledged them.
//
// The frame thread only hands a report over (a short lock, no disk); a
// writer thread of the store's own appends what was handed over in one
// transaction at a time. The file is bounded: past `limit` rows the oldest
// are dropped, and the drops are counted in the file.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "services/analytics_event.h"

struct sqlite3;

namespace rf {

struct StoredEvent {
  std::int64_t id = 0;
  std::string name;
  std::string paramsJson;
  std::optional<std::int64_t> level, success, score;
};

struct LevelStats {
  std::int64_t level = 0, starts = 0, completions = 0, deaths = 0;
  std::optional<std::int64_t> bestScore;
};

// A connection to the store's file, for any thread that owns it.
class AnalyticsDb {
 public:
  // Opens (creating it and its tables when missing); nullopt and a reason
  // when the file cannot be used.
  // A scratch file (a throwaway folder) skips the disk syncs.
  static std::unique_ptr<AnalyticsDb> Open(const std::filesystem::path& file, std::string* error,
                                           bool create = true, bool scratch = false);
  ~AnalyticsDb();
  AnalyticsDb(const AnalyticsDb&) = delete;
  AnalyticsDb& operator=(const AnalyticsDb&) = delete;

  // The oldest `max` rows.
  std::vector<StoredEvent> Oldest(int max, std::string* error = nullptr);
  // Removes rows first..last (ids); returns false on a failed write.
  bool Remove(std::int64_t first, std::int64_t last);
  std::vector<StoredEvent> All();
  // Starts, completions, deaths and the best score posted, per level.
  std::vector<LevelStats> PerLevel();
  std::int64_t Count();
  std::int64_t Dropped();
  // Adds every report of another store file (kept in order); false when it
  // cannot be read.
  bool CopyFrom(const std::filesystem::path& other, std::string* error);
  // Appends in one transaction, dropping the oldest past `limit`.
  bool Append(const std::vector<AnalyticsEvent>& events, std::int64_t limit, std::string* error);

 private:
  explicit AnalyticsDb(sqlite3* db) : db_(db) {}
  bool Exec(const char* sql, std::string* error = nullptr);
  sqlite3* db_;
};

class AnalyticsStore {
 public:
  static constexpr std::int64_t kDefaultLimit = 10000;

  // The start-up check: opens the file and starts the writer. Empty and a
  // reason when the file cannot be used.
  static std::unique_ptr<AnalyticsStore> Open(const std::filesystem::path& file, std::string* error,
                                              std::int64_t limit = kDefaultLimit, bool scratch = false);
  ~AnalyticsStore();  // writes what is still handed over, then stops
  AnalyticsStore(const AnalyticsStore&) = delete;
  AnalyticsStore& operator=(const AnalyticsStore&) = delete;

  // Any thread; never touches the disk.
  void Append(AnalyticsEvent event);
  // Waits until everything handed over so far is in the file (tests, --stats).
  void Flush();
  const std::filesystem::path& file() const { return file_; }
  // Called on the writer thread after each commit (the uploader's wake-up).
  void SetOnCommitted(std::function<void()> fn);

 private:
  AnalyticsStore(std::filesystem::path file, std::unique_ptr<AnalyticsDb> db, std::int64_t limit);
  void Write();

  std::filesystem::path file_;
  std::unique_ptr<AnalyticsDb> db_;  // writer thread only
  std::int64_t limit_;
  std::mutex mutex_;
  std::condition_variable wake_, written_;
  std::deque<AnalyticsEvent> pending_;  // guarded
  std::uint64_t handed_ = 0, done_ = 0;  // guarded
  bool stop_ = false;                    // guarded
  std::function<void()> onCommitted_;    // guarded
  std::thread writer_;
};

}  // namespace rf
