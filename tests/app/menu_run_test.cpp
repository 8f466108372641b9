// The program run from a scenario: the start screen, the menu, a level and
// back into the game scene at that level.
#include "tests/app/program_fixture.h"

namespace {

class MenuRun : public rf::testing::ProgramRun {};

// Where each line must come, in this order, in the trace.
void ExpectInOrder(const std::string& out, std::initializer_list<const char*> lines) {
  std::size_t at = 0;
  for (const char* line : lines) {
    std::size_t found = out.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\nafter offset " << at << " of\n" << out;
    at = found;
  }
}

TEST_F(MenuRun, StartScreenToTheMenuToALevelStartsTheGameThere) {
  WriteScenario("s.scn",
                "0 pref set LevelsUnlocked 9\n"
                "0.5 press levels\n"
                "1.0 press level 12\n"  // locked: only the notice
                "1.2 key back\n"        // closes the notice
                "1.5 press level 10\n"
                "2.5 press start\n"
                "3 quit\n");
  RunResult r = Run("--headless --data-dir data --scenario s.scn --trace -");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  ExpectInOrder(r.out, {R"("ev":"scene","name":"Game")", R"("ev":"press","name":"levels","found":true)",
                        R"("ev":"scene","name":"Menu")", R"("ev":"selector","playable":10,"locked":90)",
                        R"("ev":"notice","level":11)", R"("ev":"panel","name":"notice","open":true)",
                        R"("ev":"panel","name":"notice","open":false)", R"("ev":"press","name":"level 10","found":true)",
                        R"("ev":"pref","key":"CurrentLevel","value":9)", R"("ev":"scene","name":"Game")",
                        R"("ev":"level_start","level":9,)", R"("ev":"playing","level":9)"});
  EXPECT_EQ(r.out.find(R"("ev":"log","level":"warning")"), std::string::npos) << r.out;
}

}  // namespace
