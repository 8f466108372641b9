/*
 * Checks that the scenario and replay loaders turn away paths that are not ordinary files of an
 * acceptable size. Each case builds its path in a temporary folder, and the same path goes through
 * both loaders, whose error texts must give the same reason.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/input_file.h"
#include "app/replay.h"
#include "app/scenario.h"

namespace {

namespace fs = std::filesystem;
using namespace rf::app;

class InputFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side out of each other's folder; the
    // removal below clears what an earlier process with the same id left.
    dir_ = fs::temp_directory_path() / ("rf_input_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// What a player may point --scenario or --replay at by mistake (or on purpose): each is refused
// with its reason before anything is read whole.
TEST_F(InputFiles, OnlyRegularFilesOfASaneSizeAreRead) {
  struct Case {
    const char* name;
    std::function<std::string(const fs::path& dir)> make;  // the path to read
    const char* reason;
  };
  const Case cases[] = {
      {"endless device", [](const fs::path&) { return std::string("/dev/zero"); }, "is not a regular file"},
      {"folder", [](const fs::path& d) { return d.string(); }, "is not a regular file"},
      {"pipe",
       [](const fs::path& d) {
         // A pipe without a writer blocks a plain open for reading, so a loader that opened it
         // before checking its type would hang here.
         const fs::path p = d / "pipe";
         ::mkfifo(p.c_str(), 0600);
         return p.string();
       },
       "is not a regular file"},
      {"huge file",
       [](const fs::path& d) {
         const fs::path p = d / "huge";
         // Starts as a valid scenario, so the size, one byte over the limit, is what must cause
         // the refusal.
         std::ofstream(p) << "0 quit\n";
         fs::resize_file(p, kMaxReplayBytes + 1);  // sparse: costs no disk
         return p.string();
       },
       "is larger than"},
      {"missing", [](const fs::path& d) { return (d / "absent").string(); }, "cannot open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.make(dir_);
    ScenarioResult scenario = LoadScenario(path);
    ASSERT_TRUE(std::holds_alternative<ScenarioError>(scenario));
    EXPECT_NE(std::get<ScenarioError>(scenario).message.find(c.reason), std::string::npos)
        << std::get<ScenarioError>(scenario).message;
    auto replay = ReadReplay(path);
    ASSERT_TRUE(std::holds_alternative<std::string>(replay));
    EXPECT_NE(std::get<std::string>(replay).find(c.reason), std::string::npos) << std::get<std::string>(replay);
    EXPECT_EQ(std::get<std::string>(replay).rfind(path + ":", 0), 0u) << "the message names the file";
  }
}

}  // namespace
