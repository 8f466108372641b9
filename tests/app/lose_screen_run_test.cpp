// The lose screen as a scenario plays it: which press shows a video, which
// restarts, and that the video takes the touches while it is on screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/program_fixture.h"

namespace {

using LoseScreenRun = rf::testing::ProgramRun;

TEST_F(LoseScreenRun, PressesOnTheLoseScreenByWhatItShows) {
  // Level index 3 left alone: a piece reaches an arm about 2.3 s into the run.
  const std::string start = "0 pref set CurrentLevel 3\n0 restart\n0.1 press start\n";
  struct Case {
    const char* what;
    const char* ads;
    const char* presses;
    std::vector<const char*> present;
    std::vector<const char*> absent;
  };
  const Case cases[] = {
      {"plain message, the video loaded after the death",
       "slow-load",
       "11 press revive\n14 quit\n",
       {R"("ev":"lose_screen","kind":"plain")", R"("ev":"ad","event":"loaded")", R"("ev":"restart")"},
       {R"("event":"opening")", R"("ev":"revive")"}},
      {"offer, pressed again while the video plays",
       "reward",
       "3 press revive\n4 press revive\n5 press decline\n12 quit\n",
       {R"("ev":"lose_screen","kind":"offer")", R"("event":"opening")", R"("ev":"revive")"},
       {R"("ev":"restart")"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteScenario("s.scn", start + c.presses);
    std::filesystem::remove_all(dir / "data");
    auto r = Run(std::string("--headless --data-dir data --ads ") + c.ads + " --scenario s.scn --trace -", false);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    for (const char* ev : c.present) EXPECT_NE(r.out.find(ev), std::string::npos) << ev;
    for (const char* ev : c.absent) EXPECT_EQ(r.out.find(ev), std::string::npos) << ev;
  }
}

}  // namespace
