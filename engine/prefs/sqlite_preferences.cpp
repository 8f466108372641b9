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

// Failures that say nothing about the file's health: moving it aside could throw away good
// progress (another copy of the game holds it, the disk is full, the file is read-only).
bool LeaveFileAlone(int rc) {
  switch (Primary(rc)) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_INTERRUPT:
      return true;
    default:
      return false;
  }
}

bool IsDamage(int rc) {
  const int primary = Primary(rc);
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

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

SqlitePreferences::SqlitePreferences(fs::path file, Log& log, std::chrono::milliseconds busyTimeout)
    : file_(std::move(file)), log_(log), busyTimeout_(busyTimeout) {}

SqlitePreferences::~SqlitePreferences() = default;

std::unique_ptr<SqlitePreferences> SqlitePreferences::Open(const fs::path& file, Log& log,
                                                           std::chrono::milliseconds busyTimeout) {
  std::unique_ptr<SqlitePreferences> prefs(new SqlitePreferences(file, log, busyTimeout));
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
      log.Warn("preferences: " + name + ": ignored " + std::to_string(result.skipped) +
               " stored values that are neither a 32-bit integer nor text");
    }
    return prefs;
  }

  if (LeaveFileAlone(result.rc)) {
    result.failed.reset();
    prefs->Values() = std::move(result.loaded);
    log.Error("preferences: cannot use " + name + " (" + result.reason + "), leaving it as it is" +
              inMemory);
    return prefs;
  }
  if (!PathExists(file)) {
    log.Error("preferences: cannot create " + name + " (" + result.reason + ")" + inMemory);
    return prefs;
  }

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
  // full structural check costs well under a millisecond and catches it here, not mid-game.
  {
    sqlite3_stmt* rawCheck = nullptr;
    int rc = sqlite3_prepare_v2(db.get(), "PRAGMA quick_check", -1, &rawCheck, nullptr);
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
  if (!readOnly) {
    // WAL with synchronous=NORMAL: a write costs microseconds and a crash loses at most the
    // last few writes, never the file.
    for (const char* sql :
         {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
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
    sqlite3_stmt* rawSelect = nullptr;
    int rc = sqlite3_prepare_v2(db.get(), "SELECT key, value FROM prefs", -1, &rawSelect, nullptr);
    StmtPtr select(rawSelect);
    // A read-only file without our table simply has no values.
    if (rc != SQLITE_OK && !readOnly) return fail(rc);
    while (select && (rc = sqlite3_step(select.get())) == SQLITE_ROW) {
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
    if (select && rc != SQLITE_DONE) return fail(rc);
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

void SqlitePreferences::Persist(const std::string& key, const PreferenceValue& value) {
  if (!db_) return;
  if (int rc = Upsert(key, value); rc != SQLITE_OK) RecoverFromWriteError(rc);
}

void SqlitePreferences::PersistDeleteAll() {
  if (!db_) return;
  const int rc = sqlite3_step(deleteAll_.get());
  sqlite3_reset(deleteAll_.get());
  if (rc != SQLITE_DONE) RecoverFromWriteError(rc);
}

void SqlitePreferences::PersistTogether(bool wipeFirst, const std::vector<std::string>& keys) {
  if (!db_) return;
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
    CloseConnection();
    log_.Error("preferences: writing " + name + " failed (" + reason + ")" + inMemory);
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
