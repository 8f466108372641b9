// Behaviour shared by every store: the type rules and the observers live in the base class, so
// each case runs against the memory store and a SQLite file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/prefs/preferences.h"

namespace {

namespace fs = std::filesystem;

// The name becomes the suffix of the generated test name, so it may hold only letters, digits and
// underscores.
struct StoreKind {
  const char* name;
  bool onDisk;
};

// Each test body runs once per StoreKind and sees the store only through the base class. Errors
// logged at any time, closing included, are gathered in errors_ and fail the test at the end.
class AnyPreferencesTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    log_.SetEcho(false);
    log_.Subscribe([this](eng::LogLevel level, std::string_view message) {
      if (level == eng::LogLevel::Error) errors_.emplace_back(message);
    });
    if (GetParam().onDisk) {
      // The process id and the test name keep parallel runs out of each other's folders.
      std::string name = "rf_prefs_any_" + std::to_string(::getpid()) + "_" +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name();
      // A parameterised test name holds a slash, as in "OnWriteSeesEveryWriteInOrder/Sqlite",
      // which would otherwise be taken as a folder separator.
      for (char& c : name) c = (c == '/') ? '_' : c;
      dir_ = fs::temp_directory_path() / name;
      fs::remove_all(dir_);
      store_ = eng::SqlitePreferences::Open(dir_ / "prefs.db", log_);
    } else {
      store_ = std::make_unique<eng::MemoryPreferences>();
    }
  }
  void TearDown() override {
    // The store goes first, so that its file is closed before the folder is removed and anything
    // it logs while closing is still counted below.
    store_.reset();
    // dir_ stays empty for the memory store, which has nothing on disk to remove.
    if (!dir_.empty()) fs::remove_all(dir_);
    EXPECT_EQ(errors_, std::vector<std::string>{});
  }

  eng::Log log_;
  std::vector<std::string> errors_;
  fs::path dir_;
  std::unique_ptr<eng::Preferences> store_;
};

TEST_P(AnyPreferencesTest, DefaultsForAbsentAndWrongTypeKeys) {
  eng::Preferences& p = *store_;
  EXPECT_EQ(p.GetInt("Absent", 7), 7);
  EXPECT_EQ(p.GetString("Absent", "fallback"), "fallback");
  EXPECT_FALSE(p.HasKey("Absent"));

  p.SetString("Text", "12");
  p.SetInt("Number", 5);
  EXPECT_EQ(p.GetInt("Text", -1), -1) << "a string is not read as an int, even a numeric one";
  EXPECT_EQ(p.GetString("Number", "d"), "d");
  EXPECT_TRUE(p.HasKey("Text"));
  EXPECT_TRUE(p.HasKey("Number"));

  // A key takes the type of its last write.
  p.SetInt("Text", 3);
  EXPECT_EQ(p.GetInt("Text", -1), 3);
  EXPECT_EQ(p.GetString("Text", "d"), "d");

  // Keys are exact: no trimming, no case folding.
  EXPECT_FALSE(p.HasKey("number"));
  EXPECT_FALSE(p.HasKey("Number "));
}

TEST_P(AnyPreferencesTest, DeleteAllRemovesEveryKeyAndStoreStaysWritable) {
  eng::Preferences& p = *store_;
  int wipes = 0;
  p.onDeleteAll = [&wipes] { ++wipes; };
  p.SetInt("A", 1);
  p.SetString("B", "two");
  p.DeleteAll();
  EXPECT_EQ(wipes, 1);
  EXPECT_FALSE(p.HasKey("A"));
  EXPECT_FALSE(p.HasKey("B"));
  EXPECT_EQ(p.GetInt("A", 9), 9);

  // A wipe must not leave the store closed to writes, nor let the old value 1 come back.
  p.SetInt("A", 4);
  EXPECT_EQ(p.GetInt("A", 9), 4);
}

TEST_P(AnyPreferencesTest, OnWriteSeesEveryWriteInOrder) {
  eng::Preferences& p = *store_;
  std::vector<std::pair<std::string, eng::PreferenceValue>> seen;
  p.onWrite = [&seen](std::string_view key, const eng::PreferenceValue& value) {
    seen.emplace_back(std::string(key), value);
  };
  p.SetInt("Level", 3);
  p.SetInt("Level", 3);  // an unchanged value is still a write
  p.SetString("Name", "Ann");
  p.SetInt("Name", INT_MIN);
  p.DeleteAll();  // not a write

  const std::vector<std::pair<std::string, eng::PreferenceValue>> expected = {
      {"Level", 3}, {"Level", 3}, {"Name", std::string("Ann")}, {"Name", INT_MIN}};
  EXPECT_EQ(seen, expected);
}

TEST_P(AnyPreferencesTest, ObserverMayWriteAndWipeFromInsideTheCallback) {
  eng::Preferences& p = *store_;
  std::vector<std::string> keys;
  // The key is noted before any nested call, so an outer write is listed ahead of the writes it
  // causes. "Echoed" matches neither branch, which ends the recursion after one level.
  p.onWrite = [&p, &keys](std::string_view key, const eng::PreferenceValue& value) {
    keys.emplace_back(key);
    if (key == "Wipe") p.DeleteAll();
    if (key == "Echo") p.SetString("Echoed", std::get<std::string>(value));
  };
  // The nested SetString reads this text through the callback's reference, so the value has to
  // stay valid while the store is being changed.
  p.SetString("Echo", std::string(1000, 'e'));
  p.SetInt("Wipe", 1);
  EXPECT_EQ(keys, (std::vector<std::string>{"Echo", "Echoed", "Wipe"}));
  // The wipe comes from the callback of "Wipe" itself, and that key is gone too: a value is stored
  // before its observer is called.
  EXPECT_FALSE(p.HasKey("Echoed"));
  EXPECT_FALSE(p.HasKey("Wipe"));
}

INSTANTIATE_TEST_SUITE_P(Stores, AnyPreferencesTest,
                         ::testing::Values(StoreKind{"Memory", false}, StoreKind{"Sqlite", true}),
                         [](const ::testing::TestParamInfo<StoreKind>& kind) {
                           return std::string(kind.param.name);
                         });

}  // namespace
