// The settings, the leaderboard and the console as a player reaches them:
// scenarios run by the program, checked through its trace.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/program_fixture.h"

namespace {

class FrontEndRun : public rf::testing::ProgramRun {
 protected:
  // Each search starts where the last match began, not after it, so two fragments of one trace
  // line can be listed in turn. Two equal neighbours in the list would therefore match the same
  // event. A missing fragment leaves the position alone and the rest are still checked.
  void ExpectInOrder(const std::string& out, std::initializer_list<const char*> events) {
    std::size_t at = 0;
    for (const char* ev : events) {
      std::size_t found = out.find(ev, at);
      EXPECT_NE(found, std::string::npos) << "missing, or out of order: " << ev;
      if (found != std::string::npos) at = found;
    }
  }
};

TEST_F(FrontEndRun, EverySettingIsChangedStoredAndKeptAcrossARestart) {
  // The two escapes are the UTF-8 bytes of é; the second ends at the l because that is no
  // hexadecimal digit.
  WriteScenario("s.scn",
                "0.3 press settings\n"
                "0.5 press sound\n"
                "0.7 press vibration\n"
                "0.9 press username\n"
                "1.0 type \"\xC3\xA9lodie\"\n"
                "1.1 key enter\n"
                "1.3 press close\n"
                "1.5 restart\n"
                "1.8 press settings\n"
                "2.0 press vibration\n"
                "2.2 press close\n"
                "2.4 quit\n");
  auto r = Run("--headless --data-dir data --scenario s.scn --trace -");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  // The name is typed with a small é and stored with a capital. The last press of vibration must
  // give 0: had the stored 1 been lost in the restart, the toggle would give 1 again.
  ExpectInOrder(r.out, {R"("ev":"panel","name":"settings","open":true)", R"("ev":"volume","volume":0)",
                        R"("ev":"setting","key":"SoundDisabled","value":1)",
                        R"("ev":"setting","key":"VibrationDisabled","value":1)",
                        R"("ev":"type","text":"élodie","taken":true)",
                        R"("ev":"setting","key":"Username","value":"Élodie")",
                        R"("ev":"panel","name":"settings","open":false)",
                        // after the restart the stored flag turns the sound off again
                        R"("ev":"volume","volume":0)", R"("ev":"setting","key":"VibrationDisabled","value":0)"});
}

TEST_F(FrontEndRun, TheWipeAsksFirstAndThenStartsAfresh) {
  // The sound flag is stored before the first restart, so volume 1 after prefs_cleared shows that
  // the wipe undid it. The question is answered no once, then opened again and answered yes.
  WriteScenario("s.scn",
                "0 pref set Highscore 500\n"
                "0 pref set SoundDisabled 1\n"
                "0.1 restart\n"
                "0.3 press settings\n"
                "0.5 press wipe\n"
                "0.6 screenshot wipe.png\n"
                "0.7 press wipe_no\n"
                "0.9 press wipe\n"
                "1.1 press wipe_yes\n"
                "1.5 quit\n");
  auto r = Run("--headless --data-dir data --scenario s.scn --trace -");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  ExpectInOrder(r.out, {R"("ev":"panel","name":"wipe","open":true)", R"("ev":"panel","name":"wipe","open":false)",
                        R"("ev":"panel","name":"wipe","open":true)", R"("ev":"prefs_cleared")",
                        R"("ev":"volume","volume":1)", R"("ev":"restart","level":0)", R"("ev":"scene","name":"Game")"});
}

TEST_F(FrontEndRun, TheLeaderboardPlacesTheUserAndTheConsoleToggles) {
  // Without a high score no row is highlighted and the separate row shows. With 3000 the user
  // takes the fifth row, index 4, and the separate row hides. The touch at 690, 1250 is held for
  // one second and opens the console a third time, after two key presses opened and closed it.
  WriteScenario("s.scn",
                "0 pref set Username \"Bea\"\n"
                "0.2 press leaderboard\n"
                "0.4 press close\n"
                "0.5 pref set Highscore 3000\n"
                "0.6 press leaderboard\n"
                "0.8 press close\n"
                "1.0 key backquote\n"
                "1.2 key backquote\n"
                "1.4 touch down 690 1250\n"
                "2.4 touch up\n"
                "2.6 quit\n");
  auto r = Run("--headless --data-dir data --scenario s.scn --trace -");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  // The longer raw string delimiter is needed where the text holds (You)" because a bracket
  // followed by a quote would end a plain one.
  ExpectInOrder(r.out, {R"("highlighted":[0,0,0,0,0,0,0,0,0,0,0,0,0],"separate":[)",
                        R"("separateShown":true)", R"("panel","name":"leaderboard","open":true)",
                        R"x("name":["Tobin Ravelle","QuillJ_","Norvasso","Petrik0291","Bea (You)",)x",
                        R"x("highlighted":[0,0,0,0,1,0,0,0,0,0,0,0,0],"separate":["#5","Bea (You)","3000"],"separateShown":false)x",
                        R"("ev":"console","shown":true)", R"("ev":"console","shown":false)",
                        R"("ev":"console","shown":true)"});
}

}  // namespace
