#include <sqlite3.h>

#include <climits>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/prefs/preferences.h"

namespace eng {

namespace fs = std::filesystem;

namespace {

// Companion files SQLite keeps next to a database; they travel with it when it is moved aside.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

int Primary(int rc) { return rc & 0xff; }

std::string ErrorText(sqlite3* db, int rc) {
  std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  const int primary = Primary(rc);
  if (db && (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR)) {
    if (int sys = sqlite3_system_errno(db); sys != 0) {
      text += ": " + std::generic_category().message(sys);
    }
  }
  return text;
}

// Only SQLite's own verdict that the file is damaged moves it aside. Everything else (locked,
// full disk, I/O error, read-only, cannot open) says nothing about the save inside, and moving
// it aside would throw away good progress.
bool IsDamage(int rc) {
  const int primary = Primary(rc);
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// The one table the store keeps, exactly as it creates it.
constexpr std::string_view kTableSql = "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value)";

bool PathExists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
  fs::path result = path;
  result += std::string(suffix);
  return result;
}

// Renames `file` and its companions to the first free "<name>.corrupt-N". On failure, `why`
// says what went wrong.
std::optional<fs::path> MoveAside(const fs::path& file, std::string& why) {
  for (int n = 1; n < 10000; ++n) {
    const fs::path aside = WithSuffix(file, ".corrupt-" + std::to_string(n));
    bool taken = PathExists(aside);
    for (const char* suffix : kCompanionSuffixes) {
      taken = taken || PathExists(WithSuffix(aside, suffix));
    }
    if (taken) continue;

    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) {
      why = ec.message();
      return std::nullopt;
    }
    // A companion left behind would be applied to the fresh file, so failing here fails it all.
    for (const char* suffix : kCompanionSuffixes) {
      const fs::path companion = WithSuffix(file, suffix);
      if (!PathExists(companion)) continue;
      fs::rename(companion, WithSuffix(aside, suffix), ec);
      if (ec) {
        why = "cannot move " + companion.filename().string() + ": " + ec.message();
        return std::nullopt;
      }
    }
    return aside;
  }
  why = "too many earlier copies";
  return std::nullopt;
}

// Why the file's schema is not the store's own, or "" when it is. Triggers can abort or drop
// writes, an extra index or a changed column type can refuse them: any of it is treated as damage.
std::string SchemaProblem(sqlite3* db) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema", -1, &raw, nullptr) !=
      SQLITE_OK) {
    return "";  // the check above already passed; a later read reports any real fault
  }
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
  auto text = [&stmt](int column) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), column));
    return std::string(t ? t : "");
  };
  while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
    const std::string type = text(0), name = text(1), table = text(2), sql = text(3);
    if (type == "trigger") return "a trigger " + name + " is not the store's own";
    if (name == "prefs" && (type != "table" || sql != kTableSql)) return "its prefs table is not the store's own";
    if (type == "index" && table == "prefs" && name != "sqlite_autoindex_prefs_1")
      return "an index " + name + " is not the store's own";
  }
  return "";
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// SQLite reads a null pointer as NULL rather than as an empty text.
const char* TextData(std::string_view text) { return text.empty() ? "" : text.data(); }

}  // namespace

void SqlitePreferences::DbCloser::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

void SqlitePreferences::StmtFinalizer::operator()(sqlite3_stmt* stmt) const {
  sqlite3_finalize(stmt);
}

struct SqlitePreferences::OpenResult {
  Connection connection;  // empty unless the file is healthy and writable
  int rc = SQLITE_OK;
  std::string reason;
  ValueMap loaded;  // filled even for a read-only file, whose values are then kept in memory
  int skipped = 0;
  // Closing a connection deletes the -wal and -shm beside the file, so the one that found the
  // damage stays open until the file has been moved aside with them.
  DbPtr failed;
};

SqlitePreferences::SqlitePreferences(fs::path file, Log& log, std::chrono::milliseconds busyTimeout,
                                     Durability durability)
    : file_(std::move(file)), log_(log), busyTimeout_(busyTimeout), durability_(durability) {}

SqlitePreferences::~SqlitePreferences() = default;

std::unique_ptr<SqlitePreferences> SqlitePreferences::Open(const fs::path& file, Log& log,
                                                           std::chrono::milliseconds busyTimeout,
                                                           Durability durability) {
  std::unique_ptr<SqlitePreferences> prefs(new SqlitePreferences(file, log, busyTimeout, durability));
  const std::string name = file.string();
  const std::string inMemory = "; values are kept in memory only for this run";

  if (file.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);  // a failure shows up at the open below
  }

  OpenResult result = prefs->OpenFile(true);
  if (result.connection.db) {
    prefs->Values() = std::move(result.loaded);
    prefs->Adopt(std::move(result.connection));
    if (result.skipped > 0) {
      const std::string what = std::to_string(result.skipped) +
                               " stored values that are neither a 32-bit integer nor text";
      // Left in the file they would be warned of at every start; once gone, the defaults apply.
      const int rc = RemoveUnreadable(prefs->db_.get());
      if (rc == SQLITE_OK) {
        log.Warn("preferences: " + name + ": removed " + what + "; their defaults apply");
      } else {
        log.Warn("preferences: " + name + ": ignored " + what + " (cannot remove them: " +
                 ErrorText(prefs->db_.get(), rc) + ")");
      }
    }
    return prefs;
  }

  if (!PathExists(file)) {
    result.failed.reset();
    log.Error("preferences: cannot create " + name + " (" + result.reason + ")" + inMemory);
    return prefs;
  }
  // Something that is not a file at all (a folder) can never hold a save.
  std::error_code typeEc;
  const bool notAFile = !fs::is_regular_file(fs::symlink_status(file, typeEc)) && !fs::is_symlink(file, typeEc);
  if (!IsDamage(result.rc) && !notAFile) {
    result.failed.reset();
    std::string how = "leaving it as it is";
    if (result.loaded.empty()) {
      if (std::optional<ValueMap> read = ReadOnly(file)) result.loaded = std::move(*read);
    }
    if (!result.loaded.empty()) how += "; its values are loaded read-only";
    prefs->Values() = std::move(result.loaded);
    log.Error("preferences: cannot use " + name + " (" + result.reason + "), " + how + inMemory);
    return prefs;
  }
  ValueMap carried = std::move(result.loaded);  // what a hostile schema still let us read

  const std::string problem = "preferences: " + name + " cannot be used (" + result.reason + ")";
  std::string why;
  std::optional<fs::path> aside = MoveAside(file, why);
  result.failed.reset();
  if (!aside) {
    log.Error(problem + " and cannot be moved aside (" + why + ")" + inMemory);
    return prefs;
  }
  OpenResult fresh = prefs->OpenFile(false);
  if (!fresh.connection.db) {
    log.Error(problem + "; moved it to " + aside->string() + " but cannot create a new one (" +
              fresh.reason + ")" + inMemory);
    return prefs;
  }
  prefs->Adopt(std::move(fresh.connection));
  if (!carried.empty()) {
    prefs->Values() = std::move(carried);
    if (int rc = prefs->WriteAllValues(); rc != SQLITE_OK) prefs->RecoverFromWriteError(rc);
    log.Error(problem + "; moved it to " + aside->string() + " and carried its values over to a new one");
    return prefs;
  }
  log.Error(problem + "; moved it to " + aside->string() + " and started with no stored values");
  return prefs;
}

SqlitePreferences::OpenResult SqlitePreferences::OpenFile(bool loadValues) {
  OpenResult result;
  sqlite3* raw = nullptr;
  const int openRc =
      sqlite3_open_v2(file_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  DbPtr db(raw);
  auto fail = [&result, &db](int rc) -> OpenResult {
    result.rc = rc;
    result.reason = ErrorText(db.get(), rc);
    result.connection = {};
    result.failed = std::move(db);
    return std::move(result);
  };
  if (openRc != SQLITE_OK) return fail(openRc);
  sqlite3_extended_result_codes(db.get(), 1);
  const auto timeoutMs = busyTimeout_.count();
  sqlite3_busy_timeout(db.get(), timeoutMs > INT_MAX ? INT_MAX : static_cast<int>(timeoutMs));

  // A damaged file often opens fine and only fails at a page read; the file is a few pages, so a
  // full check, indexes included, costs well under a millisecond and catches it here, not mid-game.
  {
    sqlite3_stmt* rawCheck = nullptr;
    int rc = sqlite3_prepare_v2(db.get(), "PRAGMA integrity_check(1)", -1, &rawCheck, nullptr);
    StmtPtr check(rawCheck);
    if (rc != SQLITE_OK) return fail(rc);
    rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW) return fail(rc);
    const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    if (!verdict || std::string_view(verdict) != "ok") {
      result.rc = SQLITE_CORRUPT;
      result.reason = verdict ? verdict : "integrity check failed";
      result.failed = std::move(db);
      return result;
    }
  }

  const bool readOnly = sqlite3_db_readonly(db.get(), "main") == 1;
  std::string hostile = SchemaProblem(db.get());
  if (!hostile.empty()) {
    // Its values may still be readable; the caller carries them over to a fresh file.
    if (loadValues) LoadValues(db.get(), result);
    result.rc = SQLITE_CORRUPT;
    result.reason = std::move(hostile);
    result.failed = std::move(db);
    return result;
  }
  if (!readOnly) {
    // WAL with synchronous=NORMAL: a write costs microseconds and a crash loses at most the
    // last few writes, never the file.
    // The WAL is kept small: checkpointed every few pages and cut back after, so a small or
    // nearly full disk still takes every write.
    // A scratch file skips the syncs from its first write on, the journal's set-up included.
    const bool scratch = durability_ == Durability::Scratch;
    if (scratch)
      if (int rc = Exec(db.get(), "PRAGMA synchronous=OFF"); rc != SQLITE_OK) return fail(rc);
    for (const char* sql :
         {// A scratch file keeps its journal in memory: no WAL to write back when it closes.
          scratch ? "PRAGMA journal_mode=MEMORY" : "PRAGMA journal_mode=WAL",
          scratch ? "PRAGMA synchronous=OFF" : "PRAGMA synchronous=NORMAL",
          "PRAGMA wal_autocheckpoint=16",
          "PRAGMA journal_size_limit=65536",
          "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value)"}) {
      if (int rc = Exec(db.get(), sql); rc != SQLITE_OK) return fail(rc);
    }
    auto prepare = [&db](const char* sql, StmtPtr& out) {
      sqlite3_stmt* stmt = nullptr;
      const int rc =
          sqlite3_prepare_v3(db.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
      out.reset(stmt);
      return rc;
    };
    if (int rc = prepare("INSERT INTO prefs (key, value) VALUES (?1, ?2) "
                         "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                         result.connection.upsert);
        rc != SQLITE_OK) {
      return fail(rc);
    }
    if (int rc = prepare("DELETE FROM prefs", result.connection.deleteAll); rc != SQLITE_OK) {
      return fail(rc);
    }
  }

  if (loadValues) {
    const int rc = LoadValues(db.get(), result);
    // A read-only file without our table simply has no values.
    if (rc != SQLITE_OK && !(readOnly && result.loaded.empty())) return fail(rc);
  }

  if (readOnly) {
    result.rc = SQLITE_READONLY;
    result.reason = "the file is read-only";
    result.connection = {};
    return result;
  }
  result.connection.db = std::move(db);
  return result;
}

int SqlitePreferences::LoadValues(sqlite3* db, OpenResult& result) {
  sqlite3_stmt* rawSelect = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &rawSelect, nullptr);
  StmtPtr select(rawSelect);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
    const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
    const int keyBytes = sqlite3_column_bytes(select.get(), 0);
    if (!key) {
      ++result.skipped;
      continue;
    }
    std::string keyText(key, static_cast<std::size_t>(keyBytes));
    switch (sqlite3_column_type(select.get(), 1)) {
      case SQLITE_INTEGER: {
        const sqlite3_int64 value = sqlite3_column_int64(select.get(), 1);
        if (value < INT_MIN || value > INT_MAX) {
          ++result.skipped;
        } else {
          result.loaded.insert_or_assign(std::move(keyText), static_cast<int>(value));
        }
        break;
      }
      case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 1));
        const int bytes = sqlite3_column_bytes(select.get(), 1);
        std::string valueText(text ? text : "", static_cast<std::size_t>(bytes));
        result.loaded.insert_or_assign(std::move(keyText), std::move(valueText));
        break;
      }
      default:
        ++result.skipped;
        break;
    }
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int SqlitePreferences::RemoveUnreadable(sqlite3* db) {
  // The same test as LoadValues: what it does not load goes.
  return Exec(db,
              "DELETE FROM prefs WHERE key IS NULL OR NOT (typeof(value) = 'text' OR "
              "(typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647))");
}

std::optional<SqlitePreferences::ValueMap> SqlitePreferences::ReadOnly(const fs::path& file) {
  // immutable: no -shm or lock is needed, so a file in a folder we may not write still reads.
  const std::string uri = "file:" + file.string() + "?immutable=1";
  sqlite3* raw = nullptr;
  const int openRc = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  DbPtr db(raw);
  if (openRc != SQLITE_OK) return std::nullopt;
  OpenResult result;
  if (LoadValues(db.get(), result) != SQLITE_OK) return std::nullopt;
  return std::move(result.loaded);
}

void SqlitePreferences::Adopt(Connection connection) {
  CloseConnection();
  db_ = std::move(connection.db);
  upsert_ = std::move(connection.upsert);
  deleteAll_ = std::move(connection.deleteAll);
}

void SqlitePreferences::CloseConnection() {
  upsert_.reset();
  deleteAll_.reset();
  db_.reset();
}

int SqlitePreferences::Upsert(const std::string& key, const PreferenceValue& value) {
  sqlite3_stmt* stmt = upsert_.get();
  sqlite3_bind_text64(stmt, 1, TextData(key), key.size(), SQLITE_STATIC, SQLITE_UTF8);
  if (const int* number = std::get_if<int>(&value)) {
    sqlite3_bind_int(stmt, 2, *number);
  } else {
    const std::string& text = std::get<std::string>(value);
    sqlite3_bind_text64(stmt, 2, TextData(text), text.size(), SQLITE_STATIC, SQLITE_UTF8);
  }
  const int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int SqlitePreferences::WriteAllValues() {
  if (int rc = Exec(db_.get(), "BEGIN"); rc != SQLITE_OK) return rc;
  for (const auto& [key, value] : Values()) {
    if (int rc = Upsert(key, value); rc != SQLITE_OK) {
      Exec(db_.get(), "ROLLBACK");
      return rc;
    }
  }
  if (int rc = Exec(db_.get(), "COMMIT"); rc != SQLITE_OK) {
    Exec(db_.get(), "ROLLBACK");
    return rc;
  }
  return SQLITE_OK;
}

void SqlitePreferences::Checkpoint() {
  if (db_ && !behind_) sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

bool SqlitePreferences::CatchUp() {
  if (!behind_) return true;
  // Memory holds every value of the run, wipes included, so the file is made equal to it.
  auto run = [&]() -> int {
    if (int rc = Exec(db_.get(), "BEGIN IMMEDIATE"); rc != SQLITE_OK) return rc;
    const int wipeRc = sqlite3_step(deleteAll_.get());
    sqlite3_reset(deleteAll_.get());
    if (wipeRc != SQLITE_DONE) return wipeRc;
    for (const auto& [key, value] : Values()) {
      if (int rc = Upsert(key, value); rc != SQLITE_OK) return rc;
    }
    return Exec(db_.get(), "COMMIT");
  };
  if (int rc = run(); rc != SQLITE_OK) {
    if (!sqlite3_get_autocommit(db_.get())) Exec(db_.get(), "ROLLBACK");
    if (IsDamage(rc)) {
      behind_ = false;
      RecoverFromWriteError(rc);
    }
    return false;
  }
  behind_ = false;
  log_.Info("preferences: saving to " + file_.string() + " again; every value of this run is stored");
  return true;
}

void SqlitePreferences::Persist(const std::string& key, const PreferenceValue& value) {
  if (!db_) return;
  if (behind_) {
    CatchUp();
    return;
  }
  if (int rc = Upsert(key, value); rc != SQLITE_OK) RecoverFromWriteError(rc);
}

void SqlitePreferences::PersistDeleteAll() {
  if (!db_) return;
  if (behind_) {
    CatchUp();
    return;
  }
  const int rc = sqlite3_step(deleteAll_.get());
  sqlite3_reset(deleteAll_.get());
  if (rc != SQLITE_DONE) RecoverFromWriteError(rc);
}

void SqlitePreferences::PersistTogether(bool wipeFirst, const std::vector<std::string>& keys) {
  if (!db_) return;
  if (behind_) {
    CatchUp();
    return;
  }
  auto run = [&]() -> int {
    if (int rc = Exec(db_.get(), "BEGIN IMMEDIATE"); rc != SQLITE_OK) return rc;
    if (wipeFirst) {
      const int rc = sqlite3_step(deleteAll_.get());
      sqlite3_reset(deleteAll_.get());
      if (rc != SQLITE_DONE) return rc;
    }
    for (const std::string& key : keys) {
      auto it = Values().find(key);
      if (it == Values().end()) continue;
      if (int rc = Upsert(it->first, it->second); rc != SQLITE_OK) return rc;
    }
    return Exec(db_.get(), "COMMIT");
  };
  if (int rc = run(); rc != SQLITE_OK) {
    // Nothing of it stays in the file; the recovery writes every value again, or none.
    if (!sqlite3_get_autocommit(db_.get())) Exec(db_.get(), "ROLLBACK");
    RecoverFromWriteError(rc);
  }
}

// Values() already holds everything written this run, so whatever happens to the file, reads
// keep answering correctly; the only question is whether later writes still reach a disk.
void SqlitePreferences::RecoverFromWriteError(int rc) {
  const std::string name = file_.string();
  const std::string reason = ErrorText(db_.get(), rc);
  const std::string inMemory = "; values are kept in memory only from now on";

  if (!IsDamage(rc)) {
    // A lock held by another program, a full disk or an I/O error passes: the connection stays
    // and the next write tries again with everything written since.
    behind_ = true;
    log_.Error("preferences: writing " + name + " failed (" + reason +
               "); values are kept in memory and saving is tried again at the next write");
    return;
  }
  const std::string problem = "preferences: " + name + " is damaged (" + reason + ")";
  std::string why;
  std::optional<fs::path> aside = MoveAside(file_, why);
  CloseConnection();  // only now: closing deletes the -wal and -shm that belong with the file
  if (!aside) {
    log_.Error(problem + " and cannot be moved aside (" + why + ")" + inMemory);
    return;
  }
  OpenResult fresh = OpenFile(false);
  if (!fresh.connection.db) {
    log_.Error(problem + "; moved it to " + aside->string() + " but cannot create a new one (" +
               fresh.reason + ")" + inMemory);
    return;
  }
  Adopt(std::move(fresh.connection));
  if (int writeRc = WriteAllValues(); writeRc != SQLITE_OK) {
    const std::string writeReason = ErrorText(db_.get(), writeRc);
    CloseConnection();
    log_.Error(problem + "; moved it to " + aside->string() + " but cannot write a new one (" +
               writeReason + ")" + inMemory);
    return;
  }
  log_.Error(problem + "; moved it to " + aside->string() +
             " and wrote the values of this run to a new one");
}

}  // namespace eng
