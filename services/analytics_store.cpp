/*
 * Keeps events in an SQLite file, written by a thread of its own. AnalyticsDb wraps one
 * connection; AnalyticsStore owns such a connection and feeds it from a queue. Append only queues
 * an event and wakes the writer; Write takes the whole queue, saves it in one transaction, then
 * wakes Flush and calls the commit callback. mutex_ guards the queue, the counters and the
 * callback, and is released while the database works.
 */
#include "services/analytics_store.h"

#include <sqlite3.h>

#include <cstdlib>

namespace rf {

namespace {

std::optional<std::int64_t> ColumnInt(sqlite3_stmt* st, int col) {
  // SQLite reads NULL as 0 through sqlite3_column_int64, which would make a missing score look
  // like a score of 0.
  if (sqlite3_column_type(st, col) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_int64(st, col);
}

void BindOptional(sqlite3_stmt* st, int idx, std::optional<std::int64_t> v) {
  if (v)
    sqlite3_bind_int64(st, idx, *v);
  else
    sqlite3_bind_null(st, idx);
}

std::string Text(sqlite3_stmt* st, int col) {
  const unsigned char* t = sqlite3_column_text(st, col);
  return t ? reinterpret_cast<const char*>(t) : "";
}

}  // namespace

std::unique_ptr<AnalyticsDb> AnalyticsDb::Open(const std::filesystem::path& file, std::string* error, bool create,
                                               bool scratch) {
  sqlite3* raw = nullptr;
  // FULLMUTEX has SQLite serialise calls, so the connection may be used from more than one thread.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(file.string().c_str(), &raw, flags, nullptr);
  // Wrapped before rc is tested, because a failed open usually still yields a handle that has to
  // be closed; the destructor does that, and closing null is harmless.
  std::unique_ptr<AnalyticsDb> db(new AnalyticsDb(raw));
  if (rc != SQLITE_OK) {
    if (error) *error = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    return nullptr;
  }
  // Waits up to two seconds for another connection's lock before a statement fails as busy.
  sqlite3_busy_timeout(raw, 2000);
  // A scratch file skips the syncs from its first write on and keeps its
  // journal in memory: nothing to sync, no WAL to write back when it closes.
  if ((scratch && !db->Exec("PRAGMA synchronous=OFF", error)) ||
      !db->Exec(scratch ? "PRAGMA journal_mode=MEMORY" : "PRAGMA journal_mode=WAL", error) ||
      !db->Exec(scratch ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=NORMAL", error))
    return nullptr;
  // AUTOINCREMENT never gives out an id twice, so a range of ids read earlier cannot come to cover
  // newer rows by the time it is passed to Remove.
  if (!db->Exec("CREATE TABLE IF NOT EXISTS events(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,"
                " params TEXT NOT NULL, level INTEGER, success INTEGER, score INTEGER);"
                "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL);",
                error))
    return nullptr;
  // Reading a row proves the file is a database and its tables are ours.
  std::string readError;
  db->Oldest(1, &readError);
  // The text is the only sign of failure: an empty list is also what a new file gives.
  if (!readError.empty()) {
    if (error) *error = readError;
    return nullptr;
  }
  return db;
}

AnalyticsDb::~AnalyticsDb() { sqlite3_close(db_); }

bool AnalyticsDb::Exec(const char* sql, std::string* error) {
  char* msg = nullptr;
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) {
    if (error) *error = msg ? msg : sqlite3_errstr(rc);
    // SQLite allocated the message, so SQLite must free it, after it has been copied.
    sqlite3_free(msg);
    return false;
  }
  return true;
}

// Rows read before an error are still returned, so a caller who needs to know must pass error.
std::vector<StoredEvent> AnalyticsDb::Oldest(int max, std::string* error) {
  std::vector<StoredEvent> out;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT id, name, params, level, success, score FROM events ORDER BY id LIMIT ?", -1,
                         &st, nullptr) != SQLITE_OK) {
    if (error) *error = sqlite3_errmsg(db_);
    return out;
  }
  sqlite3_bind_int(st, 1, max);
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    StoredEvent e;
    e.id = sqlite3_column_int64(st, 0);
    e.name = Text(st, 1);
    e.paramsJson = Text(st, 2);
    e.level = ColumnInt(st, 3);
    e.success = ColumnInt(st, 4);
    e.score = ColumnInt(st, 5);
    out.push_back(std::move(e));
  }
  if (rc != SQLITE_DONE && error) *error = sqlite3_errmsg(db_);
  sqlite3_finalize(st);
  return out;
}

// Both ends are included. A range that matches no row still counts as success.
bool AnalyticsDb::Remove(std::int64_t first, std::int64_t last) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "DELETE FROM events WHERE id BETWEEN ? AND ?", -1, &st, nullptr) != SQLITE_OK) return false;
  sqlite3_bind_int64(st, 1, first);
  sqlite3_bind_int64(st, 2, last);
  bool ok = sqlite3_step(st) == SQLITE_DONE;
  sqlite3_finalize(st);
  return ok;
}

std::vector<LevelStats> AnalyticsDb::PerLevel() {
  std::vector<LevelStats> out;
  sqlite3_stmt* st = nullptr;
  // A comparison yields 0 or 1, so SUM counts the matches, and it skips NULL. A level with one
  // start, one won end and one score of 120 without a success gives 1, 1, 0 and 120.
  const char* sql =
      "SELECT level, SUM(name = 'level_start'), SUM(name = 'post_score' AND success = 1),"
      " SUM(name = 'post_score' AND success = 0), MAX(score) FROM events WHERE level IS NOT NULL"
      " GROUP BY level ORDER BY level";
  if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) return out;
  while (sqlite3_step(st) == SQLITE_ROW)
    out.push_back({sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1), sqlite3_column_int64(st, 2),
                   sqlite3_column_int64(st, 3), ColumnInt(st, 4)});
  sqlite3_finalize(st);
  return out;
}

// SQLite takes a negative LIMIT as no limit.
std::vector<StoredEvent> AnalyticsDb::All() { return Oldest(-1); }

// A failed query also gives 0.
std::int64_t AnalyticsDb::Count() {
  sqlite3_stmt* st = nullptr;
  std::int64_t n = 0;
  if (sqlite3_prepare_v2(db_, "SELECT COUNT(*) FROM events", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    n = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return n;
}

// The row appears only once Append has trimmed something; until then the answer is 0.
std::int64_t AnalyticsDb::Dropped() {
  sqlite3_stmt* st = nullptr;
  std::int64_t n = 0;
  if (sqlite3_prepare_v2(db_, "SELECT value FROM meta WHERE key='dropped'", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    n = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return n;
}

bool AnalyticsDb::CopyFrom(const std::filesystem::path& other, std::string* error) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "ATTACH DATABASE ? AS other", -1, &st, nullptr) != SQLITE_OK) {
    if (error) *error = sqlite3_errmsg(db_);
    return false;
  }
  std::string path = other.string();
  sqlite3_bind_text(st, 1, path.c_str(), -1, SQLITE_TRANSIENT);
  bool ok = sqlite3_step(st) == SQLITE_DONE;
  if (!ok && error) *error = sqlite3_errmsg(db_);
  sqlite3_finalize(st);
  if (!ok) return false;
  // Ids are left out, so the copies get new ones here, in the order of the source, and cannot
  // clash with rows already present.
  ok = Exec("INSERT INTO main.events(name, params, level, success, score) "
            "SELECT name, params, level, success, score FROM other.events ORDER BY id",
            error);
  // Done even when the copy failed, so that the name is free for the next call.
  Exec("DETACH DATABASE other");
  return ok;
}

bool AnalyticsDb::Append(const std::vector<AnalyticsEvent>& events, std::int64_t limit, std::string* error) {
  // IMMEDIATE takes the write lock at once, so a busy file shows up here, before any row has been
  // inserted.
  if (!Exec("BEGIN IMMEDIATE", error)) return false;
  sqlite3_stmt* st = nullptr;
  bool ok = sqlite3_prepare_v2(db_, "INSERT INTO events(name, params, level, success, score) VALUES(?,?,?,?,?)", -1,
                               &st, nullptr) == SQLITE_OK;
  for (std::size_t i = 0; ok && i < events.size(); ++i) {
    const AnalyticsEvent& e = events[i];
    std::string params = ParamsJson(e);
    sqlite3_bind_text(st, 1, e.name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, params.c_str(), -1, SQLITE_TRANSIENT);
    std::optional<std::int64_t> level = e.Int(analytics_names::kLevel);
    // An explicit level wins; otherwise a level name counts only if all of it is a number. "12"
    // gives 12, while "12b" stops at the b and leaves the column NULL. The empty text needs its
    // own test, since strtoll also ends at its terminator.
    if (const std::string* name = e.Text(analytics_names::kLevelName); name && !level) {
      char* end = nullptr;
      long long v = std::strtoll(name->c_str(), &end, 10);
      if (end && *end == '\0' && !name->empty()) level = v;
    }
    BindOptional(st, 3, level);
    BindOptional(st, 4, e.Int(analytics_names::kSuccess));
    BindOptional(st, 5, e.Int(analytics_names::kScore));
    ok = sqlite3_step(st) == SQLITE_DONE;
    // Makes the statement ready for the next event. Each of the five columns is bound anew every
    // round, so no value carries over.
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  if (ok) {
    // Trims the oldest rows in the same transaction and adds their number to the dropped total.
    // With a limit of 10000 and 10003 rows, three go and the total rises by 3.
    std::int64_t over = Count() - limit;
    if (over > 0) {
      std::string sql = "DELETE FROM events WHERE id IN (SELECT id FROM events ORDER BY id LIMIT " +
                        std::to_string(over) + ");INSERT INTO meta(key, value) VALUES('dropped', " +
                        std::to_string(over) + ") ON CONFLICT(key) DO UPDATE SET value = value + excluded.value;";
      ok = Exec(sql.c_str(), error);
    }
  } else if (error) {
    *error = sqlite3_errmsg(db_);
  }
  if (ok && Exec("COMMIT", error)) return true;
  // Also reached when COMMIT fails, since a transaction left open would make the next BEGIN fail.
  Exec("ROLLBACK");
  return false;
}

std::unique_ptr<AnalyticsStore> AnalyticsStore::Open(const std::filesystem::path& file, std::string* error,
                                                     std::int64_t limit, bool scratch) {
  auto db = AnalyticsDb::Open(file, error, true, scratch);
  if (!db) return nullptr;
  // At least one row is kept, whatever limit is passed.
  return std::unique_ptr<AnalyticsStore>(new AnalyticsStore(file, std::move(db), limit < 1 ? 1 : limit));
}

AnalyticsStore::AnalyticsStore(std::filesystem::path file, std::unique_ptr<AnalyticsDb> db, std::int64_t limit)
    : file_(std::move(file)), db_(std::move(db)), limit_(limit) {
  // Started in the body, once the members the thread uses are initialised.
  writer_ = std::thread([this] { Write(); });
}

AnalyticsStore::~AnalyticsStore() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so the writer cannot miss it between testing its condition and going to
    // sleep. It still goes through the pending events before it ends.
    stop_ = true;
  }
  wake_.notify_all();
  writer_.join();
}

void AnalyticsStore::Append(AnalyticsEvent event) {
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(event));
    ++handed_;
  }
  wake_.notify_one();
}

void AnalyticsStore::Flush() {
  std::unique_lock lock(mutex_);
  // Waits only for what was handed over before this call; events added meanwhile do not prolong
  // it. The queue is written in order, so comparing two counts is enough.
  std::uint64_t target = handed_;
  written_.wait(lock, [&] { return done_ >= target; });
}

void AnalyticsStore::SetOnCommitted(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  onCommitted_ = std::move(fn);
}

void AnalyticsStore::Write() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || !pending_.empty(); });
    if (pending_.empty()) return;  // stopping, and everything is written
    std::vector<AnalyticsEvent> batch(std::make_move_iterator(pending_.begin()),
                                      std::make_move_iterator(pending_.end()));
    pending_.clear();
    // Released during the write, so Append on the frame thread never waits for the disk.
    lock.unlock();
    std::string error;
    // A failed write is tried again with the next reports: the batch goes back
    // to the front, so nothing handed over is lost while the file is busy.
    bool ok = db_->Append(batch, limit_, &error);
    lock.lock();
    // Once stopping, a failed batch is not put back: retrying a file that stays busy would hold up
    // the join in the destructor.
    if (!ok && !stop_) {
      pending_.insert(pending_.begin(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
      lock.unlock();
      // Pauses without the mutex, so events can still be queued.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      lock.lock();
      continue;
    }
    done_ += batch.size();
    // Copied under the mutex but called without it, so the callback may itself call Append or
    // SetOnCommitted without a deadlock.
    auto notify = onCommitted_;
    written_.notify_all();
    if (notify) {
      lock.unlock();
      notify();
      lock.lock();
    }
  }
}

}  // namespace rf
