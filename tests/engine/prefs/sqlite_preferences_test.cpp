/*
 * Runs the SQLite preference store against real files in a temporary folder, through reopening,
 * transactions, locks, foreign values, damage and unusable schemas. The shared fixture gives each
 * test its own folder and gathers the store's log, so the number of errors is checked along with
 * the values. A second raw connection looks at what has reached the file, or locks and spoils it
 * behind the store's back. Where a value must have been saved, the test closes the store and opens
 * it again, because a live store also answers from memory. The parameterised suites each run one
 * recovery scenario over several ways of spoiling the file.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/prefs/preferences.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file that cannot be opened gives nullopt, which keeps it apart from an empty file.
std::optional<std::string> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the whole content. The stream closes on return, so the bytes are in place for the next
// open.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

fs::path WithSuffix(const fs::path& path, const std::string& suffix) {
  fs::path result = path;
  // Appending with += adds no separator: "prefs.db" and "-wal" give "prefs.db-wal", the name
  // SQLite uses for its write-ahead log.
  result += suffix;
  return result;
}

// A second connection, standing in for another process or for an outside tool.
struct RawDb {
  explicit RawDb(const fs::path& file) { EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK); }
  // Closing also drops any lock this connection still holds, which is why the tests limit its life
  // with a scope.
  ~RawDb() { sqlite3_close_v2(db); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;
  void Exec(const std::string& sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (error ? error : "");
    // SQLite allocates the message and must free it; a null pointer is accepted, so success needs
    // no branch.
    sqlite3_free(error);
  }
  sqlite3* db = nullptr;
};

// Unlike a fixture that fails on any error, this one only gathers errors and warnings, since many
// tests here expect a certain number of them.
class SqlitePreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = "rf_prefs_" + std::to_string(::getpid()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) c = (c == '/') ? '_' : c;
    dir_ = fs::temp_directory_path() / name;
    // A process id can be used again, so an earlier run may have left a folder of the same name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    file_ = dir_ / "prefs.db";
    log_.SetEcho(false);
    log_.Subscribe([this](eng::LogLevel level, std::string_view message) {
      if (level == eng::LogLevel::Error) errors_.emplace_back(message);
      if (level == eng::LogLevel::Warning) warnings_.emplace_back(message);
    });
  }
  void TearDown() override {
    // The error_code overloads keep the clean-up from throwing, for example when file_ was never
    // created.
    std::error_code ec;
    fs::permissions(file_, fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }

  // Each call opens a new store on file_; a result that is not kept closes at the end of the
  // statement. Tests that hold a lock pass a short timeout so as not to wait the full second.
  std::unique_ptr<eng::SqlitePreferences> Open(std::chrono::milliseconds busyTimeout = 1000ms) {
    return eng::SqlitePreferences::Open(file_, log_, busyTimeout);
  }

  eng::Log log_;
  std::vector<std::string> errors_;
  std::vector<std::string> warnings_;
  fs::path dir_;
  fs::path file_;
};

TEST_F(SqlitePreferencesTest, ValuesSurviveCloseAndReopen) {
  std::string large;
  // Passes 100 KiB, more than the largest SQLite page of 64 KiB, so the value has to span several
  // pages. Each line also carries both kinds of quote, a two-byte letter and a newline.
  for (int i = 0; large.size() < 100 * 1024; ++i) large += "line " + std::to_string(i) + " 'é\"\n";
  const std::vector<std::pair<std::string, eng::PreferenceValue>> cases = {
      {"CurrentLevel", 4},
      {"Zero", 0},
      {"Min", INT_MIN},
      {"Max", INT_MAX},
      {"Username", std::string("User #035742")},
      {"Empty", std::string()},
      {"Quotes", std::string("it's \"quoted\"; '' \\ `x`")},
      {"Injection", std::string("'); DROP TABLE prefs; --")},
      {"Unicode", std::string("naïve café 日本語 🎯 שלום \t\r\n")},
      {"Large", large},
      {"ключ 'with' \"quotes\"", 17},
      {"", std::string("empty key")},
  };
  {
    auto store = Open();
    ASSERT_TRUE(store->IsPersistent());
    // The same key changes from int to string, so the reopened store must have kept the type as
    // well as the text.
    store->SetInt("Overwritten", 1);
    store->SetString("Overwritten", "last write wins");
    for (const auto& [key, value] : cases) {
      if (const int* number = std::get_if<int>(&value)) {
        store->SetInt(key, *number);
      } else {
        store->SetString(key, std::get<std::string>(value));
      }
    }
  }
  auto store = Open();
  ASSERT_TRUE(store->IsPersistent());
  for (const auto& [key, value] : cases) {
    SCOPED_TRACE("key \"" + key + "\"");
    ASSERT_TRUE(store->HasKey(key));
    if (const int* number = std::get_if<int>(&value)) {
      // None of the cases stores -7, so a default returned by mistake cannot pass for the saved
      // number.
      EXPECT_EQ(store->GetInt(key, -7), *number);
    } else {
      EXPECT_EQ(store->GetString(key, "default"), std::get<std::string>(value));
    }
  }
  EXPECT_EQ(store->GetString("Overwritten", ""), "last write wins");
  EXPECT_EQ(store->GetInt("Overwritten", -1), -1);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(SqlitePreferencesTest, WipeReachesTheFile) {
  {
    auto store = Open();
    store->SetInt("Highscore", 30);
    store->SetString("Username", "Ann");
    store->DeleteAll();
    // Written after the wipe, so it must survive the reopen while the two earlier keys do not.
    store->SetInt("StartedGame", 1);
  }
  auto store = Open();
  EXPECT_FALSE(store->HasKey("Highscore"));
  EXPECT_FALSE(store->HasKey("Username"));
  EXPECT_EQ(store->GetInt("StartedGame", 0), 1);
}

// What another connection finds in the file for `key`, as text; nullopt when the row is absent.
std::optional<std::string> FileValue(const fs::path& file, const std::string& key) {
  // A new connection for each call sees only what has been committed, never what the store merely
  // holds in memory.
  RawDb raw(file);
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(raw.db, "SELECT value FROM prefs WHERE key = ?1", -1, &stmt, nullptr),
            SQLITE_OK);
  // SQLITE_TRANSIENT makes SQLite take its own copy of the key.
  sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
  std::optional<std::string> out;
  if (sqlite3_step(stmt) == SQLITE_ROW) {
    // SQLite turns an integer into text here, so a stored 4 is compared as "4".
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    // A row holding NULL gives an empty string, apart from the nullopt of an absent row. The copy
    // is made before the statement is finalized, which ends the life of the text pointer.
    out = text ? text : "";
  }
  sqlite3_finalize(stmt);
  return out;
}

TEST_F(SqlitePreferencesTest, ATransactionReachesTheFileWhole) {
  auto store = Open();
  store->SetInt("CurrentLevel", 3);
  store->SetInt("CurrentScore", 10);
  store->SetInt("Gone", 5);
  std::vector<std::string> heard;
  // Set after the first three writes, so only what happens inside the transaction is heard.
  store->onWrite = [&heard](std::string_view key, const eng::PreferenceValue&) { heard.emplace_back(key); };
  store->Transaction([&] {
    store->SetInt("CurrentLevel", 4);
    store->SetInt("CurrentScore", 14);
    store->Transaction([&] { store->SetInt("LevelsUnlocked", 4); });  // joins the outer one
    EXPECT_EQ(store->GetInt("LevelsUnlocked", 0), 4) << "reads see the writes at once";
    EXPECT_EQ(FileValue(file_, "CurrentLevel"), "3") << "nothing reaches the file before the end";
    EXPECT_EQ(FileValue(file_, "LevelsUnlocked"), std::nullopt);
    store->SetInt("CurrentScore", 15);
  });
  // Observers hear both writes of CurrentScore, the nested write in its place between them,
  // although the file ends up with just the last value, 15.
  EXPECT_EQ(heard, (std::vector<std::string>{"CurrentLevel", "CurrentScore", "LevelsUnlocked", "CurrentScore"}));
  EXPECT_EQ(FileValue(file_, "CurrentLevel"), "4");
  EXPECT_EQ(FileValue(file_, "CurrentScore"), "15");
  EXPECT_EQ(FileValue(file_, "LevelsUnlocked"), "4");

  // A wipe inside goes first and takes only what was stored before it.
  store->Transaction([&] {
    store->SetInt("Highscore", 40);
    store->DeleteAll();
    store->SetInt("CurrentScore", 0);
  });
  // "Gone" was stored before the transaction and "Highscore" inside it but ahead of the wipe, so
  // both disappear. CurrentScore is written after the wipe and stays.
  EXPECT_EQ(FileValue(file_, "Gone"), std::nullopt);
  EXPECT_EQ(FileValue(file_, "Highscore"), std::nullopt);
  EXPECT_EQ(FileValue(file_, "CurrentScore"), "0");
  EXPECT_TRUE(errors_.empty());
}

TEST_F(SqlitePreferencesTest, ATransactionThatCannotBeWrittenLeavesNoneOfItInTheFile) {
  auto store = Open(50ms);
  store->SetInt("CurrentLevel", 3);
  {
    RawDb holder(file_);
    // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write, so the
    // store's commit runs into its 50 ms timeout.
    holder.Exec("BEGIN IMMEDIATE");  // another program holds the write lock
    store->Transaction([&] {
      store->SetInt("CurrentLevel", 4);
      store->SetInt("CurrentScore", 14);
    });
    holder.Exec("ROLLBACK");
  }
  EXPECT_EQ(errors_.size(), 1u);
  // Behind means that memory holds newer values than the file.
  EXPECT_TRUE(store->IsBehind());
  EXPECT_EQ(store->GetInt("CurrentLevel", 0), 4) << "this run keeps the values in memory";
  // One key was there before and one is new: the old 3 and the missing row together show that no
  // half of the transaction got through.
  EXPECT_EQ(FileValue(file_, "CurrentLevel"), "3");
  EXPECT_EQ(FileValue(file_, "CurrentScore"), std::nullopt);

  // The lock was passing: the next write stores it all, and saving goes on from there.
  store->SetInt("LevelsUnlocked", 4);
  EXPECT_FALSE(store->IsBehind());
  EXPECT_EQ(FileValue(file_, "CurrentLevel"), "4");
  EXPECT_EQ(FileValue(file_, "CurrentScore"), "14");
  EXPECT_EQ(FileValue(file_, "LevelsUnlocked"), "4");
  store->SetInt("Highscore", 20);
  EXPECT_EQ(FileValue(file_, "Highscore"), "20");
  EXPECT_EQ(errors_.size(), 1u) << "one line when saving stops";
}

// Values put there by hand or by another program: only an in-range integer or a text counts.
TEST_F(SqlitePreferencesTest, StoredValuesOfOtherShapesReadAsDefaults) {
  { Open()->SetInt("Good", 5); }
  {
    RawDb raw(file_);
    // The integers lie just outside what an int can hold or far beyond it: -2147483649 is INT_MIN
    // less one, and 1099511627776 is 2 to the power 40.
    raw.Exec("INSERT INTO prefs VALUES ('Big', 1099511627776), ('Negative', -2147483649), "
             "('Real', 1.5), ('Blob', x'0102'), ('Null', NULL)");
  }
  auto store = Open();
  for (const char* key : {"Big", "Negative", "Real", "Blob", "Null"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(store->GetInt(key, 42), 42);
    EXPECT_EQ(store->GetString(key, "d"), "d");
  }
  EXPECT_EQ(store->GetInt("Good", 0), 5);
  EXPECT_TRUE(errors_.empty());
  ASSERT_EQ(warnings_.size(), 1u);
  // All five rows are reported in one warning that gives their number, not in a line each.
  EXPECT_NE(warnings_[0].find("removed 5"), std::string::npos) << warnings_[0];

  // A key whose value was removed can be written again like any other.
  store->SetInt("Big", 7);
  EXPECT_EQ(store->GetInt("Big", 0), 7);
  store.reset();

  // Said once: they are gone from the file, so the next start is silent and reads the defaults.
  warnings_.clear();
  store = Open();
  // The message is evaluated only when the check fails, so an empty list is never indexed.
  EXPECT_TRUE(warnings_.empty()) << warnings_[0];
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(store->GetInt("Big", 0), 7);
  EXPECT_EQ(store->GetInt("Good", 0), 5);
  // "Big" is left out because it was given a proper value above.
  for (const char* key : {"Negative", "Real", "Blob", "Null"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(store->HasKey(key));
    EXPECT_EQ(FileValue(file_, key), std::nullopt);
  }
}

// One way of making a path that cannot be opened as a database. The name becomes the test suffix.
struct UnusableFile {
  const char* name;
  // Puts the unusable file in place; returns false where this machine cannot produce it.
  std::function<bool(const fs::path& file)> make;
};

// WithParamInterface adds the parameter to the existing fixture, so the folder, log capture and
// Open are shared with the plain tests.
class UnusableFileTest : public SqlitePreferencesTest,
                         public ::testing::WithParamInterface<UnusableFile> {};

TEST_P(UnusableFileTest, IsMovedAsideWithOneErrorAndStoreStartsEmpty) {
  if (!GetParam().make(file_)) GTEST_SKIP() << "cannot make this kind of file here";
  // Noted before the store opens, since afterwards a fresh file stands at this path. A folder has
  // no bytes to compare.
  const bool wasDirectory = fs::is_directory(file_);
  std::error_code ec;
  std::optional<std::string> original;
  if (!wasDirectory) {
    const fs::perms perms = fs::status(file_).permissions();
    // Read permission is added just for taking the copy and then put back, so the store meets the
    // file with the mode it was made with.
    fs::permissions(file_, fs::perms::owner_read, fs::perm_options::add, ec);
    original = ReadBytes(file_);
    fs::permissions(file_, perms, ec);
  }
  // Stays nullopt when there is no such companion, and the matching check below is then skipped.
  const std::optional<std::string> wal = ReadBytes(WithSuffix(file_, "-wal"));
  const bool hadShm = fs::exists(WithSuffix(file_, "-shm"));

  {
    auto store = Open();
    ASSERT_EQ(errors_.size(), 1u);
    const fs::path aside = WithSuffix(file_, ".corrupt-1");
    EXPECT_NE(errors_[0].find(aside.string()), std::string::npos) << errors_[0];
    EXPECT_TRUE(store->IsPersistent());
    EXPECT_FALSE(store->HasKey("Highscore"));
    EXPECT_EQ(store->GetInt("Highscore", 0), 0);

    if (wasDirectory) {
      EXPECT_TRUE(fs::is_directory(aside));
    } else {
      fs::permissions(aside, fs::perms::owner_read, fs::perm_options::add, ec);
      // Comparing inside EXPECT_TRUE keeps kilobytes of file content out of a failure message.
      EXPECT_TRUE(ReadBytes(aside) == original) << "the old file is kept as it was";
    }
    // The -shm is only an index that SQLite rewrites; the -wal may hold the latest values.
    if (wal) {
      EXPECT_TRUE(ReadBytes(WithSuffix(aside, "-wal")) == wal);
    }
    if (hadShm) {
      EXPECT_TRUE(fs::exists(WithSuffix(aside, "-shm")));
    }
    // Goes into the fresh file, and the reopen below shows that it was really saved there.
    store->SetInt("Highscore", 12);
  }
  auto reopened = Open();
  EXPECT_EQ(errors_.size(), 1u) << "the fresh file is healthy";
  EXPECT_EQ(reopened->GetInt("Highscore", 0), 12);
}

// The text does not start with the SQLite header, so the file is no database from its first byte.
// The two companions give the test a -wal and a -shm to follow.
bool MakeGarbage(const fs::path& file) {
  std::string text;
  while (text.size() < 8192) text += "not a database at all. ";
  WriteBytes(file, text);
  WriteBytes(WithSuffix(file, "-wal"), "stale wal");
  WriteBytes(WithSuffix(file, "-shm"), "stale shm");
  return true;
}

// Cuts a real database in half: the header survives, but pages that it counts on are gone.
bool MakeTruncated(const fs::path& file) {
  {
    // A log of its own keeps anything said while preparing the file out of the fixture's error
    // count.
    eng::Log quiet;
    quiet.SetEcho(false);
    auto store = eng::SqlitePreferences::Open(file, quiet);
    // 200 values of 500 characters come to 100,000 bytes, spread over many pages, so the cut takes
    // away real content.
    for (int i = 0; i < 200; ++i) {
      store->SetString("Key" + std::to_string(i), std::string(500, 'x'));
    }
  }
  const auto size = fs::file_size(file);
  fs::resize_file(file, size / 2);
  // Closing the last connection normally folds the log into the main file and deletes it. If it is
  // still there, the cut may have missed the data and the test is skipped.
  return !fs::exists(WithSuffix(file, "-wal"));  // everything must be in the file that is cut
}

bool MakeDirectory(const fs::path& file) {
  // The inner folder keeps the outer one from being empty, so a plain remove would not clear it
  // out of the way.
  fs::create_directories(file / "inside");
  return true;
}


INSTANTIATE_TEST_SUITE_P(Kinds, UnusableFileTest,
                         ::testing::Values(UnusableFile{"Garbage", MakeGarbage},
                                           UnusableFile{"Truncated", MakeTruncated},
                                           UnusableFile{"FolderInItsPlace", MakeDirectory}),
                         [](const ::testing::TestParamInfo<UnusableFile>& kind) {
                           return std::string(kind.param.name);
                         });

// One page a write, never folded back, filled a small disk after a few dozen writes.
TEST_F(SqlitePreferencesTest, TheWriteAheadLogStaysSmall) {
  auto store = Open();
  // Each call is a write of its own. With pages of 4 KiB, 400 of them would take about 1.6 MB if
  // the log only grew.
  for (int i = 0; i < 400; ++i) store->SetInt("CurrentScore", i);
  EXPECT_LT(fs::file_size(WithSuffix(file_, "-wal")), 160u * 1024);
  store->Checkpoint();
  // An explicit checkpoint must also bring the log file down to 64 KiB or less, without losing the
  // last value.
  EXPECT_LE(fs::file_size(WithSuffix(file_, "-wal")), 64u * 1024);
  EXPECT_EQ(FileValue(file_, "CurrentScore"), "399");
}

TEST_F(SqlitePreferencesTest, LaterRecoveryKeepsEarlierCopies) {
  WriteBytes(file_, std::string(4096, 'a'));
  Open();
  // Overwrites the fresh file left by the first recovery, so the second one finds .corrupt-1
  // already taken and must choose the next number.
  WriteBytes(file_, std::string(4096, 'b'));
  Open();
  EXPECT_EQ(errors_.size(), 2u);
  EXPECT_EQ(ReadBytes(WithSuffix(file_, ".corrupt-1")), std::string(4096, 'a'));
  EXPECT_EQ(ReadBytes(WithSuffix(file_, ".corrupt-2")), std::string(4096, 'b'));
}

TEST_F(SqlitePreferencesTest, LockedFileIsLeftAloneAndStoreRunsInMemory) {
  { Open()->SetInt("Highscore", 30); }
  {
    RawDb other(file_);
    // In WAL mode BEGIN EXCLUSIVE alone still lets others read. Exclusive locking mode, set before
    // it, shuts them out altogether.
    other.Exec("PRAGMA locking_mode=EXCLUSIVE");
    other.Exec("BEGIN EXCLUSIVE");

    auto store = Open(50ms);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("locked"), std::string::npos) << errors_[0];
    // A lock says nothing against the file, so the store neither moves it nor waits on: it works
    // in memory for this run.
    EXPECT_FALSE(store->IsPersistent());
    store->SetInt("CurrentLevel", 2);
    EXPECT_EQ(store->GetInt("CurrentLevel", 0), 2);
    // The store is destroyed before this connection, being declared later, so it never gets at the
    // unlocked file.
    other.Exec("COMMIT");
  }
  EXPECT_FALSE(fs::exists(WithSuffix(file_, ".corrupt-1")));
  auto store = Open();
  EXPECT_EQ(store->GetInt("Highscore", 0), 30) << "the healthy file is untouched";
  // Written only to memory while the file was locked, so it is gone with that store.
  EXPECT_FALSE(store->HasKey("CurrentLevel"));
  EXPECT_EQ(errors_.size(), 1u);
}

TEST_F(SqlitePreferencesTest, FileThatCannotBeCreatedFallsBackToMemory) {
  // A path below a regular file cannot be created whatever the user's rights, so this fails even
  // for root.
  WriteBytes(dir_ / "plain", "a file where a folder should be");
  file_ = dir_ / "plain" / "prefs.db";
  auto store = Open();
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_FALSE(store->IsPersistent());
  store->SetString("Username", "Ann");
  EXPECT_EQ(store->GetString("Username", ""), "Ann");
  store->DeleteAll();
  EXPECT_FALSE(store->HasKey("Username"));
  EXPECT_EQ(errors_.size(), 1u);
}

// Damage that appears while the game runs: the store must keep every value it knows and carry
// on in a fresh file.
TEST_F(SqlitePreferencesTest, DamageFoundAtAWriteMovesTheFileAsideAndKeepsTheValues) {
  auto store = Open();
  store->SetInt("Highscore", 30);
  store->SetString("Username", "Ann");
  {
    // Point the table at a page past the end of the file, as a damaged schema page would.
    RawDb outside(file_);
    outside.Exec("PRAGMA writable_schema=ON");
    outside.Exec("UPDATE sqlite_schema SET rootpage = 9999 WHERE name = 'prefs'");
    int version = 0;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(outside.db, "PRAGMA schema_version", -1, &stmt, nullptr);
    if (sqlite3_step(stmt) == SQLITE_ROW) version = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    // The raised version makes the store's open connection read the schema again. With the old
    // number it would go on using the root page it remembers and never meet the damage.
    outside.Exec("PRAGMA schema_version=" + std::to_string(version + 1));
  }
  ASSERT_TRUE(errors_.empty());

  // The first use of the table after the change, and so the call that finds the damage, moves the
  // file and has to save its own value as well.
  store->SetInt("CurrentLevel", 4);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find(".corrupt-1"), std::string::npos) << errors_[0];
  EXPECT_TRUE(store->IsPersistent());
  EXPECT_EQ(store->GetInt("Highscore", 0), 30);
  // A second write after the recovery goes to the fresh file without another error.
  store->SetInt("LevelsUnlocked", 4);
  EXPECT_EQ(errors_.size(), 1u) << "logged once";
  store.reset();

  EXPECT_TRUE(fs::exists(WithSuffix(file_, ".corrupt-1")));
  auto reopened = Open();
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_EQ(reopened->GetInt("Highscore", 0), 30);
  EXPECT_EQ(reopened->GetString("Username", ""), "Ann");
  EXPECT_EQ(reopened->GetInt("CurrentLevel", 0), 4);
  EXPECT_EQ(reopened->GetInt("LevelsUnlocked", 0), 4);
}

}  // namespace

namespace {

// Files that hold a good save but cannot be used as the store's own, each made in the test from
// a healthy store with CurrentLevel 4. A hostile schema is damage (moved aside, values carried
// over); a fault that says nothing of the file leaves it where it is, read-only.
struct StoreFault {
  const char* name;
  // Runs while no store has the file open.
  std::function<void(const fs::path& file)> make;
  // Also decides how far the test goes: a file left in place is compared byte for byte and the
  // test ends there.
  bool movedAside;
  bool keepsEverything = true;  // false where the schema itself cannot hold all of the old values
};

class StoreFaultTest : public SqlitePreferencesTest, public ::testing::WithParamInterface<StoreFault> {};

// The connection closes on return, so its changes are committed and no lock is left when the store
// opens.
void Hostile(const fs::path& file, const std::string& sql) {
  RawDb raw(file);
  raw.Exec(sql);
}

TEST_P(StoreFaultTest, KeepsTheSaveAndNamesWhatItDid) {
  {
    auto store = Open();
    store->SetInt("CurrentLevel", 4);
    store->SetString("Username", "Ann");
  }
  // Taken after the store has closed, as the state that a file left in place must still match.
  const std::optional<std::string> before = ReadBytes(file_);
  GetParam().make(file_);
  {
    auto store = Open(50ms);
    ASSERT_EQ(errors_.size(), 1u);
    if (GetParam().keepsEverything) {
      EXPECT_EQ(store->GetInt("CurrentLevel", 0), 4) << errors_[0];
      EXPECT_EQ(store->GetString("Username", ""), "Ann");
    }
    const fs::path aside = WithSuffix(file_, ".corrupt-1");
    EXPECT_EQ(fs::exists(aside), GetParam().movedAside) << errors_[0];
    if (!GetParam().movedAside) {
      EXPECT_EQ(ReadBytes(file_), before) << "the file is left as it was";
      // The fault is still there, so there is no fresh file to write to or reopen.
      return;
    }
    EXPECT_TRUE(store->IsPersistent());
    // 9 is also the value that the CHECK case refuses, so this write would fail if the old table
    // had been carried over.
    store->SetInt("Highscore", 9);  // reaches the fresh file: nothing there drops or refuses it
  }
  auto reopened = Open();
  EXPECT_EQ(errors_.size(), 1u) << "the fresh file is the store's own";
  if (GetParam().keepsEverything) {
    EXPECT_EQ(reopened->GetInt("CurrentLevel", 0), 4);
  }
  EXPECT_EQ(reopened->GetInt("Highscore", 0), 9);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, StoreFaultTest,
    ::testing::Values(
        StoreFault{"TriggerThatAborts",
                   [](const fs::path& f) {
                     // Fires on UPDATE alone: adding a new key would still work, and only changing
                     // an existing one fails.
                     Hostile(f, "CREATE TRIGGER no BEFORE UPDATE ON prefs BEGIN SELECT RAISE(ABORT, 'no'); END");
                   },
                   true},
        StoreFault{"TriggerThatDropsWrites",
                   [](const fs::path& f) {
                     // The insert reports success and the row is gone straight after, so the
                     // return code alone does not show the fault.
                     Hostile(f, "CREATE TRIGGER gone AFTER INSERT ON prefs BEGIN DELETE FROM prefs "
                                "WHERE key = new.key; END");
                   },
                   true},
        StoreFault{"IntegerKey",
                   [](const fs::path& f) {
                     // An INTEGER PRIMARY KEY cannot hold text, so neither of the saved names can
                     // be put back and the test asks for no old values.
                     Hostile(f, "DROP TABLE prefs; CREATE TABLE prefs (key INTEGER PRIMARY KEY, value)");
                     Hostile(f, "INSERT INTO prefs VALUES (1, 2)");
                   },
                   true, false},
        StoreFault{"CheckThatRefusesWrites",
                   [](const fs::path& f) {
                     // Looks like the usual table and takes both old values, refusing just the
                     // number 9.
                     Hostile(f, "DROP TABLE prefs; CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, "
                                "value CHECK (value <> 9))");
                     Hostile(f, "INSERT INTO prefs VALUES ('CurrentLevel', 4), ('Username', 'Ann')");
                   },
                   true},
        StoreFault{"StrictIntegerValues",
                   [](const fs::path& f) {
                     // A STRICT integer column refuses the text 'Ann', so only CurrentLevel is put
                     // back and the test does not ask for everything.
                     Hostile(f, "DROP TABLE prefs; CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value "
                                "INTEGER) STRICT");
                     Hostile(f, "INSERT INTO prefs VALUES ('CurrentLevel', 4)");
                   },
                   true, false},
        StoreFault{"ViewInItsPlace",
                   [](const fs::path& f) {
                     // Reading through the view still gives the old values, but SQLite does not
                     // write to a view without a trigger, so saving fails.
                     Hostile(f, "ALTER TABLE prefs RENAME TO kept; CREATE VIEW prefs AS SELECT * FROM kept");
                   },
                   true},
        StoreFault{"CompanionThatCannotBeUsed",
                   [](const fs::path& f) { fs::create_directories(WithSuffix(f, "-wal") / "x"); }, false}),
    [](const ::testing::TestParamInfo<StoreFault>& kind) { return std::string(kind.param.name); });

}  // namespace
