// The ringfall program run headless, as a player's scenario would drive it.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "tests/app/program_fixture.h"
#include <unistd.h>

#include <array>
#include <cmath>
#include <tuple>
#include <vector>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int exitCode = -1;
  std::string out;
};

class HeadlessRun : public rf::testing::ProgramRun {
};

TEST_F(HeadlessRun, FirstLevelUntouchedEndsOnTheFirstWaveCoveringTheArm) {
  WriteScenario("s.scn",
                "# start, dismiss the hint, keep hands off\n"
                "0.5 press start\n"
                "1.0 press hint\n"
                "12 quit\n");
  RunResult r = Run("--headless --data-dir data --scenario s.scn --trace -");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  // The first wave leaves sector 0 free, so it scores 1 and the count drops from 6 to 5.
  for (const char* ev : {R"("ev":"scene","name":"Game")", R"("ev":"press","name":"start","found":true)",
                         R"("ev":"level_start","level":0,"waves":6,"count":6)", R"("ev":"playing")",
                         R"("ev":"wave","wave":0,"pieces":[[3,"w"],[4,"w"],[5,"w"]])",
                         R"("ev":"score","score":1,"scoreThisLevel":1,"countLeft":5)"})
    EXPECT_NE(r.out.find(ev), std::string::npos) << ev;
  // Wave 2 is the first to cover sector 0, where arm 0 stands.
  std::size_t death = r.out.find(R"("ev":"death")");
  ASSERT_NE(death, std::string::npos) << r.out;
  // The search starts at the death event, so an earlier mention of the piece cannot satisfy it.
  EXPECT_NE(r.out.find(R"("piece":"w","wave":2)", death), std::string::npos) << r.out.substr(death, 200);
  EXPECT_EQ(r.out.find(R"("ev":"wave","wave":4)"), std::string::npos) << "the spawn clock is held after a death";
}

TEST_F(HeadlessRun, SameSeedAndScenarioGiveTheSameTraceByteForByte) {
  WriteScenario("s.scn", "0.2 press start\n0.4 press hint\n1.0 turn 90 1\n3 turn -45 0.5\n6 quit\n");
  // Each run has its own data directory; sharing one would let the second start from the progress
  // and preferences the first had saved.
  ASSERT_EQ(Run("--headless --data-dir a --seed 7 --scenario s.scn --trace a.jsonl").exitCode, 0);
  ASSERT_EQ(Run("--headless --data-dir b --seed 7 --scenario s.scn --trace b.jsonl").exitCode, 0);
  std::string a = Slurp(dir / "a.jsonl"), b = Slurp(dir / "b.jsonl");
  // Guards the comparison below, which two empty traces would also pass.
  EXPECT_GT(a.size(), 1000u);
  EXPECT_EQ(a, b);
}

TEST_F(HeadlessRun, MalformedScenarioStopsBeforeTheRunWithItsLineNumber) {
  // The first line is valid and the second is not. That no scene event appears shows the whole
  // file is parsed before the engine starts, not line by line as time passes.
  WriteScenario("bad.scn", "0.5 press start\n1.0 jump high\n");
  RunResult r = Run("--headless --data-dir data --scenario bad.scn --trace -");
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.out.find("bad.scn:2:"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(R"("ev":"scene")"), std::string::npos) << "nothing ran";
  RunResult opt = Run("--headless --fps 0");
  EXPECT_NE(opt.exitCode, 0);
  EXPECT_NE(opt.out.find("--fps"), std::string::npos) << opt.out;
}

TEST_F(HeadlessRun, ScreenshotShowsFloorCentreAndTheFirstWave) {
  // There is no quit line, so the run has to end by itself once the screenshot is taken.
  WriteScenario("s.scn", "0.3 press start\n0.6 press hint\n");
  RunResult r = Run("--headless --data-dir data --scenario s.scn --screenshot 3.2:shot.png");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  SDL_Surface* raw = IMG_Load((dir / "shot.png").string().c_str());
  ASSERT_NE(raw, nullptr) << IMG_GetError();
  // RGBA32 fixes the bytes in memory as red, green, blue, alpha whatever the PNG was loaded as.
  // The lookup below relies on that order and on four bytes per pixel.
  SDL_Surface* img = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  ASSERT_EQ(img->w, 720);
  ASSERT_EQ(img->h, 1280);
  auto at = [&](int x, int y) {
    // Rows are stepped by pitch, since a surface may pad them beyond width times four.
    auto* px = static_cast<const Uint8*>(img->pixels) + y * img->pitch + x * 4;
    return std::array<int, 3>{px[0], px[1], px[2]};
  };
  // Wanted colours run from 0 to 1 and are rounded to bytes: 0.475 becomes 121, so 115 to 127
  // pass. The slack of 6 applies to each channel separately.
  auto near = [](std::array<int, 3> got, std::array<float, 3> want) {
    for (int i = 0; i < 3; ++i)
      if (std::abs(got[static_cast<std::size_t>(i)] - static_cast<int>(want[static_cast<std::size_t>(i)] * 255.0f + 0.5f)) > 6)
        return false;
    return true;
  };
  // Level 1's floor, away from everything.
  EXPECT_TRUE(near(at(20, 1200), {0.475f, 0.671f, 0.72f}));
  // The dark core of the centre.
  EXPECT_TRUE(near(at(360, 659), {0.2f, 0.21f, 0.26f}));  // below the count
  // The first wave (sectors 3 to 5, the lower half) in the ring colour.
  int ring = 0;
  // Every fourth pixel is sampled both ways, 85 rows of 160 points, 13600 in all. More than 400
  // must have the ring colour, which leaves room for the gaps between the pieces and for the empty
  // floor.
  for (int y = 660; y < 1000; y += 4)
    for (int x = 40; x < 680; x += 4) ring += near(at(x, y), {0.9f, 0.225f, 0.394f}) ? 1 : 0;
  EXPECT_GT(ring, 400);
  int ringTop = 0;
  // The same columns above the centre, 12800 points. The two bands leave out the rows around y
  // 640, where the centre stands.
  for (int y = 300; y < 620; y += 4)
    for (int x = 40; x < 680; x += 4) ringTop += near(at(x, y), {0.9f, 0.225f, 0.394f}) ? 1 : 0;
  EXPECT_LT(ringTop, 20) << "nothing on the upper sectors yet";
  SDL_FreeSurface(img);
}

}  // namespace

namespace {

// The last field angle the trace reports (0 when it never turned).
double LastTurn(const std::string& trace) {
  // Searches from the end for the latest turn; std::stod then reads the number and stops at the
  // character after it.
  std::size_t at = trace.rfind(R"("ev":"turn","angle":)");
  if (at == std::string::npos) return 0;
  return std::stod(trace.substr(at + std::string(R"("ev":"turn","angle":)").size()));
}

TEST_F(HeadlessRun, ADragOfNinetyDegreesTurnsTheFieldNinetyDegrees) {
  WriteScenario("s.scn", "0.2 press start\n0.4 press hint\n1.0 turn 90 1\n2.5 quit\n");
  RunResult r = Run("--headless --data-dir data --scenario s.scn --trace -");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NEAR(LastTurn(r.out), 90.0, 0.5);
  // A fresh data directory keeps the first run's saves out of this one. The trace gives the angle
  // within one full turn, so -45 is expected as 315.
  WriteScenario("m.scn", "0.2 press start\n0.4 press hint\n1.0 turn -45 0.5\n2.5 quit\n");
  r = Run("--headless --data-dir data2 --scenario m.scn --trace -");
  EXPECT_NEAR(LastTurn(r.out), 315.0, 0.5);
}

TEST_F(HeadlessRun, ATouchThatBeginsOnThePauseButtonTurnsNothing) {
  // The finger lands on the button, then moves far across the field before lifting. The button
  // must keep the whole touch: no finger_down and no turn may reach the field, although the moves
  // would sweep a large angle.
  WriteScenario("s.scn",
                "0.2 press start\n0.4 press hint\n"
                "1.0 touch down 70 70\n"
                "1.1 touch move 200 600\n1.2 touch move 500 900\n1.3 touch move 600 300\n"
                "1.4 touch up\n"
                "2.0 quit\n");
  RunResult r = Run("--headless --data-dir data --scenario s.scn --trace -");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out.find(R"("ev":"turn")"), std::string::npos);
  EXPECT_EQ(r.out.find(R"("ev":"finger_down")"), std::string::npos);
  EXPECT_EQ(r.out.find(R"("ev":"pause")"), std::string::npos) << "released elsewhere: not a tap";
}

TEST_F(HeadlessRun, FirstLevelPlayedWithTwoTurnsCompletesAndProgressSurvivesARestart) {
  // Left alone, this level ends on wave 2. The half turn at 9.1 and the quarter turn back at 16.35
  // keep the arm clear of all six waves, so shifting either time or the wave timing can bring a
  // death.
  WriteScenario("s.scn",
                "0.2 press start\n0.4 press hint\n"
                "9.1 turn -180 0.45\n"
                "16.35 turn 90 0.4\n"
                "21 press continue\n"
                "23 restart\n"
                "24 quit\n");
  RunResult r = Run("--headless --data-dir data --scenario s.scn --trace -");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out.find(R"("ev":"death")"), std::string::npos);
  // Six suck-ins, pitch rising from 0.5; the last one plays the game-start sound.
  EXPECT_NE(r.out.find(R"("ev":"sound","clip":"suck_in","pitch":0.5,"volume":1)"), std::string::npos);
  EXPECT_NE(r.out.find(R"("ev":"sound","clip":"game_start","pitch":1,"volume":0.1)"), std::string::npos);
  // Six waves score 1 each and completion adds 1, hence 7.
  EXPECT_NE(r.out.find(R"("ev":"level_complete","level":0,"next":1,"score":7)"), std::string::npos);
  EXPECT_NE(r.out.find(R"("ev":"pref","key":"CurrentLevel","value":1)"), std::string::npos);
  // Continue: level 1 (index) straight into play; after the restart its start screen.
  std::size_t cont = r.out.find(R"("ev":"press","name":"continue")");
  ASSERT_NE(cont, std::string::npos);
  // Searched from the continue press on, so that only play begun by that press counts.
  EXPECT_NE(r.out.find(R"("ev":"playing","level":1)", cont), std::string::npos);
  // The last scene event belongs to the restart, so the text from there holds nothing of the
  // earlier play. Otherwise the playing event of the first session would fail the check for a
  // waiting start screen.
  std::size_t restart = r.out.rfind(R"("ev":"scene","name":"Game")");
  std::string after = r.out.substr(restart);
  EXPECT_NE(after.find(R"("ev":"level_start","level":1)"), std::string::npos);
  EXPECT_EQ(after.find(R"("ev":"playing")"), std::string::npos) << "the start screen waits";
  EXPECT_NE(r.out.find(R"("ev":"pref","key":"Highscore","value":7)"), std::string::npos);
  EXPECT_NE(r.out.find(R"("ev":"pref","key":"CurrentScore","value":7)"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(HeadlessRun, AdsModeChoosesBetweenTheOfferAndThePlainMessage) {
  // Nobody turns the field, so the arm is hit and the lose screen opens before the quit at 13.
  WriteScenario("s.scn", "0.2 press start\n0.4 press hint\n13 quit\n");
  RunResult offer = Run("--headless --data-dir a --ads reward --scenario s.scn --trace -");
  EXPECT_NE(offer.out.find(R"("ev":"lose_screen","kind":"offer")"), std::string::npos) << offer.out;
  RunResult plain = Run("--headless --data-dir b --ads fail-load --scenario s.scn --trace -");
  EXPECT_NE(plain.out.find(R"("ev":"lose_screen","kind":"plain")"), std::string::npos) << plain.out;
  // The scenario verb switches it for the next load.
  WriteScenario("v.scn", "0 ads fail-load\n0.2 press start\n0.4 press hint\n13 quit\n");
  // No --ads option is given here, so the plain message can come only from the verb at time 0.
  RunResult verb = Run("--headless --data-dir c --scenario v.scn --trace -");
  EXPECT_NE(verb.out.find(R"("ev":"lose_screen","kind":"plain")"), std::string::npos) << verb.out;
}

}  // namespace

namespace {

// The field follows the finger: whatever the frame rate and the path, the
// field turns by exactly the angle the finger swept around the arena centre.
struct FingerPath {
  // Becomes part of the test's name, so it may hold only letters and digits.
  const char* name;
  double seconds;
  std::vector<std::array<double, 2>> points;
};

// Gives points on a circle around the arena centre (360, 640), both ends included. Arc(-30, 30,
// 200, 1) makes 60 steps and 61 points. Each angle is worked out from the index, so rounding
// errors do not add up and the last point lands on toDeg.
std::vector<std::array<double, 2>> Arc(double fromDeg, double toDeg, double radius, double stepDeg) {
  std::vector<std::array<double, 2>> out;
  const int steps = static_cast<int>(std::lround(std::abs(toDeg - fromDeg) / stepDeg));
  for (int i = 0; i <= steps; ++i) {
    double a = (fromDeg + (toDeg - fromDeg) * i / steps) * M_PI / 180.0;
    out.push_back({360 + radius * std::cos(a), 640 + radius * std::sin(a)});
  }
  return out;
}

// Clockwise on screen (y down) is a positive field turn.
double SweptDegrees(const std::vector<std::array<double, 2>>& points) {
  double total = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    double a0 = std::atan2(points[i - 1][1] - 640, points[i - 1][0] - 360);
    double a1 = std::atan2(points[i][1] - 640, points[i][0] - 360);
    // Takes the short way round where atan2 jumps from 180 to -180 degrees. On the left flank the
    // angle goes from 150.3 to -150.3: the raw difference of -300.5 becomes +59.5. Each leg must
    // therefore sweep less than half a turn.
    double d = std::remainder(a1 - a0, 2 * M_PI);
    total += d * 180.0 / M_PI;
  }
  return total;
}

const FingerPath kFingerPaths[] = {
    {"VerticalOnTheRightFlank", 1.0, {{560, 540}, {560, 740}}},
    {"VerticalOnTheLeftFlankUpwards", 0.8, {{150, 760}, {150, 520}}},
    {"SlowOneDegreeArc", 3.0, Arc(-30, 30, 200, 1)},
    {"FastArc", 0.25, Arc(135, 255, 280, 5)},
    {"StraightAcrossTheBottom", 0.6, {{180, 900}, {540, 900}}},
    {"StationaryFinger", 1.0, {{560, 640}, {560, 640}}},
};

// Lets the test library print a path by its name in failure messages. It is found through the
// type's namespace, so it must stay beside FingerPath.
void PrintTo(const FingerPath& p, std::ostream* os) { *os << p.name; }

class FieldFollowsFinger : public rf::testing::ProgramRun,
                           public ::testing::WithParamInterface<std::tuple<FingerPath, int>> {};

TEST_P(FieldFollowsFinger, TotalTurnIsTheFingersAngle) {
  const auto& [path, fps] = GetParam();
  std::ostringstream scn;
  scn << "0.2 press start\n0.4 press hint\n1.0 drag " << path.seconds;
  for (const auto& p : path.points) scn << ' ' << p[0] << ' ' << p[1];
  // Quits half a second after the drag ends: a path of 3 seconds starts at 1.0, ends at 4.0 and
  // quits at 4.5.
  scn << "\n" << 1.5 + path.seconds << " quit\n";
  WriteScenario("s.scn", scn.str());
  RunResult r = Run("--headless --fps " + std::to_string(fps) + " --data-dir data --scenario s.scn --trace -");
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const double want = SweptDegrees(path.points);
  // Whole turns are taken out because the trace wraps its angle and the sum does not. Straight
  // across the bottom sweeps -69.4 and is reported as 290.6; the difference of 360 counts as 0.
  // The stationary finger passes through the 0 that LastTurn returns without a turn event.
  EXPECT_NEAR(std::remainder(LastTurn(r.out) - want, 360.0), 0.0, 0.1) << "wanted " << want;
}

// Six paths at three frame rates make 18 tests, with names such as FastArcAt60.
INSTANTIATE_TEST_SUITE_P(Paths, FieldFollowsFinger,
                         ::testing::Combine(::testing::ValuesIn(kFingerPaths), ::testing::Values(30, 60, 144)),
                         [](const auto& param) {
                           return std::string(std::get<0>(param.param).name) + "At" +
                                  std::to_string(std::get<1>(param.param));
                         });

}  // namespace
