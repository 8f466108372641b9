// The built-in player, run as the program: it wins levels through the touch
// input alone, within a person's turning speed, and reports each level.
#include <gtest/gtest.h>

#include "tests/app/program_fixture.h"
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class AutoplayRun : public rf::testing::ProgramRun {
 protected:
  // The level lines are the output: keep the log out of it.
  RunResult Run(const std::string& args, bool withLog = false) { return ProgramRun::Run(args, withLog); }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
      if (!l.empty()) out.push_back(l);
    return out;
  }
};

double Number(const std::string& line, const std::string& key) {
  std::size_t at = line.find("\"" + key + "\":");
  return at == std::string::npos ? NAN : std::stod(line.substr(at + key.size() + 3));
}

TEST_F(AutoplayRun, WinsLevelsWithOnlyTouchesAndWithinAPersonsSpeed) {
  // Two one-arm levels and a faster one with two arms.
  RunResult r = Run("--autoplay --headless --levels 1-3 --trace t.jsonl");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::vector<std::string> levels = Lines(r.out);
  ASSERT_EQ(levels.size(), 3u) << r.out;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const std::string& l = levels[i];
    EXPECT_EQ(l.rfind("{\"index\":" + std::to_string(i + 1) + ",\"won\":true,", 0), 0u) << l;
    EXPECT_EQ(Number(l, "deaths"), 0) << l;
    EXPECT_GT(Number(l, "turns"), 0) << l;
    EXPECT_GT(Number(l, "time"), 5) << l;
  }
  // Every frame's field turn stays within 720 degrees a second, and the
  // player took no revive and pressed only the screens' own controls.
  std::ifstream trace(dir / "t.jsonl");
  double last = NAN, fastest = 0;
  int frameOfLast = -1, turns = 0;
  for (std::string l; std::getline(trace, l);) {
    if (l.find("\"ev\":\"level_start\"") != std::string::npos) last = NAN;
    EXPECT_EQ(l.find("\"ev\":\"revive\""), std::string::npos) << l;
    if (l.find("\"ev\":\"press\"") != std::string::npos) {
      EXPECT_TRUE(l.find("\"start\"") != std::string::npos || l.find("\"hint\"") != std::string::npos) << l;
    }
    if (l.find("\"ev\":\"turn\"") == std::string::npos) continue;
    double angle = Number(l, "angle");
    int frame = static_cast<int>(Number(l, "frame"));
    if (!std::isnan(last) && frame == frameOfLast + 1) {
      double d = std::fabs(std::remainder(angle - last, 360.0));
      fastest = std::max(fastest, d);
      ++turns;
    }
    last = angle;
    frameOfLast = frame;
  }
  EXPECT_GT(turns, 50);
  EXPECT_LE(fastest, 720.0 / 60.0 + 0.5);
}

TEST_F(AutoplayRun, ReportsLevelsOneLineEachAndRefusesAWindowedCatalogue) {
  RunResult r = Run("--autoplay --headless --levels 0");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 1u) << r.out;
  // Level 1 is six waves, each scored, plus the completion bonus of 1.
  EXPECT_EQ(lines[0].rfind(R"({"index":0,"won":true,"wave":6,"time":)", 0), 0u) << lines[0];
  EXPECT_EQ(Number(lines[0], "score"), 7) << lines[0];
  EXPECT_EQ(lines[0].find("\"piece\""), std::string::npos) << "a won level names no piece";

  RunResult window = Run("--autoplay --levels 0-3", true);
  EXPECT_NE(window.exitCode, 0);
  EXPECT_NE(window.out.find("--headless"), std::string::npos) << window.out;
  RunResult range = Run("--autoplay --headless --levels 98-100", true);
  EXPECT_NE(range.exitCode, 0);
  EXPECT_NE(range.out.find("0 to 99"), std::string::npos) << range.out;
}

}  // namespace

namespace {

// After every app restart the player starts from nothing: it taps "start" about as soon as it
// would on a first start, and the run is the same bytes every time it is played.
TEST_F(AutoplayRun, RestartsLeaveNothingOfTheOldEngineInThePlayer) {
  WriteScenario("restarts.scn", "9 restart\n18 restart\n27 restart\n31 restart\n40 quit\n");
  std::string first;
  for (int attempt = 0; attempt < 4; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    fs::remove_all(dir / "data");
    const std::string trace = "trace" + std::to_string(attempt) + ".txt";
    ASSERT_EQ(Run("--headless --autoplay --seed 5 --scenario restarts.scn --data-dir data --trace " + trace).exitCode, 0);
    const std::string text = Slurp(dir / trace);
    if (attempt == 0) {
      first = text;
      // Each boot's first tap, in that engine's own time.
      int boots = 0;
      std::istringstream in(text);
      bool waiting = false;
      for (std::string l; std::getline(in, l);) {
        if (l.find("\"t\":0,\"frame\":0,\"ev\":\"scene\"") != std::string::npos) {
          ++boots;
          waiting = true;
        } else if (waiting && l.find("\"ev\":\"press\"") != std::string::npos) {
          waiting = false;
          EXPECT_LT(Number(l, "t"), 1.0) << "boot " << boots << ": " << l;
        }
      }
      EXPECT_EQ(boots, 5);
      EXPECT_FALSE(waiting) << "the last boot never tapped";
    } else {
      EXPECT_TRUE(text == first) << "the trace differs from the first run's";
    }
  }
}

}  // namespace
