#pragma once
// Persistent key-value preferences: one int or one string per key.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/log.h"

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

using PreferenceValue = std::variant<int, std::string>;

// Reads are served from an in-memory copy of every value; implementations only decide where
// writes go. Keeping the type rules and the observers here means every store behaves alike.
class Preferences {
 public:
  virtual ~Preferences() = default;

  // The default is returned when the key is absent or holds the other type.
  int GetInt(std::string_view key, int defaultValue) const;
  std::string GetString(std::string_view key, std::string_view defaultValue) const;
  bool HasKey(std::string_view key) const;

  void SetInt(std::string_view key, int value);
  void SetString(std::string_view key, std::string_view value);
  void DeleteAll();

  // Runs `writes`; every write and wipe made inside reaches the store together, in one
  // transaction, or not at all. Reads inside already see the new values. Nested calls join the
  // outermost one. Observers hear each write as it is made.
  void Transaction(const std::function<void()>& writes);

  // A moment to fold written values into the main file (a level end); no effect on values.
  virtual void Checkpoint() {}

  // Called after every write and every wipe (the trace writes a line for each).
  std::function<void(std::string_view key, const PreferenceValue& value)> onWrite;
  std::function<void()> onDeleteAll;

 protected:
  using ValueMap = std::map<std::string, PreferenceValue, std::less<>>;

  // Called after Values() already holds the change.
  virtual void Persist(const std::string& key, const PreferenceValue& value) = 0;
  virtual void PersistDeleteAll() = 0;
  // The changes of one transaction: a wipe first if `wipeFirst`, then the current values of
  // `keys`. The default persists them one by one.
  virtual void PersistTogether(bool wipeFirst, const std::vector<std::string>& keys);

  ValueMap& Values() { return values_; }
  const ValueMap& Values() const { return values_; }

 private:
  void Write(std::string_view key, PreferenceValue value);

  ValueMap values_;
  int transactionDepth_ = 0;
  bool pendingWipe_ = false;
  std::vector<std::string> pendingKeys_;  // written in the open transaction, each once
};

// Keeps nothing beyond the lifetime of the object.
class MemoryPreferences final : public Preferences {
 protected:
  void Persist(const std::string&, const PreferenceValue&) override {}
  void PersistDeleteAll() override {}
};

// Kept: what a player's progress needs. Scratch: a throwaway folder (a run
// of the catalogue, a replay) whose writes may skip the disk syncs.
enum class Durability { Kept, Scratch };

// One SQLite file. A file that cannot be used never stops the game: it is moved aside or, when
// that is not safe or not possible, the values live in memory for the rest of the run.
class SqlitePreferences final : public Preferences {
 public:
  // Opens the file, creating it and its folder. A damaged, truncated, non-database or unreadable
  // file is renamed to "<name>.corrupt-N" (with its -wal, -shm and -journal), one error line is
  // logged and the store starts empty. A file that another process keeps locked past
  // busyTimeout is left alone and the store runs in memory, again with one error line. The same
  // happens if a fresh file cannot be created. Never throws.
  // `log` must outlive the store: later write failures are reported there.
  static std::unique_ptr<SqlitePreferences> Open(const std::filesystem::path& file, Log& log,
                                                 std::chrono::milliseconds busyTimeout =
                                                     std::chrono::milliseconds(1000),
                                                 Durability durability = Durability::Kept);

  ~SqlitePreferences() override;
  SqlitePreferences(const SqlitePreferences&) = delete;
  SqlitePreferences& operator=(const SqlitePreferences&) = delete;

  // False once values are no longer written to a file (this run's writes are then lost at exit).
  bool IsPersistent() const { return db_ != nullptr; }
  // True while a write failed for a passing reason (locked, disk full, I/O error): the values are
  // in memory and the next write tries to bring the file up to date.
  bool IsBehind() const { return behind_; }

  void Checkpoint() override;
  const std::filesystem::path& File() const { return file_; }

 protected:
  void Persist(const std::string& key, const PreferenceValue& value) override;
  void PersistDeleteAll() override;
  void PersistTogether(bool wipeFirst, const std::vector<std::string>& keys) override;

 private:
  struct DbCloser {
    void operator()(sqlite3* db) const;
  };
  struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const;
  };
  using DbPtr = std::unique_ptr<sqlite3, DbCloser>;
  using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

  // A connection that passed the health check, with its cached statements.
  struct Connection {
    DbPtr db;
    StmtPtr upsert;
    StmtPtr deleteAll;
  };
  struct OpenResult;

  SqlitePreferences(std::filesystem::path file, Log& log, std::chrono::milliseconds busyTimeout,
                    Durability durability);

  OpenResult OpenFile(bool loadValues);
  void Adopt(Connection connection);
  void CloseConnection();
  int Upsert(const std::string& key, const PreferenceValue& value);
  int WriteAllValues();
  void RecoverFromWriteError(int rc);
  // Brings the file level with memory after writes that failed; true when it is.
  bool CatchUp();
  static int LoadValues(sqlite3* db, OpenResult& result);
  // Deletes the rows LoadValues skips, so that their defaults apply and are not warned of again.
  static int RemoveUnreadable(sqlite3* db);
  static std::optional<ValueMap> ReadOnly(const std::filesystem::path& file);

  std::filesystem::path file_;
  Log& log_;
  std::chrono::milliseconds busyTimeout_;
  Durability durability_;
  DbPtr db_;
  StmtPtr upsert_;
  StmtPtr deleteAll_;
  bool behind_ = false;
};

}  // namespace eng
