// Level start, the spawn clock, spawning and colouring of waves.
#include <algorithm>
#include <cmath>

#include "arena/piece_life.h"
#include "engine/render/renderer.h"
#include "game_fixture.h"
#include "levels/catalogue.h"
#include "levels/color_gen.h"
#include "levels/tags.h"

namespace rf::testing {
namespace {

using WaveLoop = GameFixture;

// Lists the pieces in the order of the world's children, leaving out those already marked for
// destruction. The pointers are good only while the pieces live; a test that runs frames past a
// deletion keeps a handle instead.
std::vector<eng::GameObject*> Pieces(eng::GameObject& world) {
  std::vector<eng::GameObject*> out;
  for (auto* c : world.transform().children())
    if (!c->isBeingDestroyed()) out.push_back(c);
  return out;
}

// The turn about the vertical axis in degrees, relative to the parent, so a turned field does not
// change it.
float Yaw(const eng::GameObject& o) { return o.transform().localEulerAngles().y; }

TEST_F(WaveLoop, StartScreenWaitsThenWavesComeAtTheLevelsRhythm) {
  Boot(0);
  // Taken before the start screen is dismissed, because the first wave is timed from the level's
  // setup and not from the press.
  float levelStart = engine->sceneTime();
  EXPECT_FALSE(gm().enabled()) << "the start screen spawns nothing";
  Seconds(1);
  EXPECT_EQ(gm().GetWave(), 0);
  ASSERT_TRUE(Press("start"));
  EXPECT_FALSE(gm().enabled()) << "the first level shows its controls hint first";
  EXPECT_TRUE(engine->FindObject("hint")->activeSelf());
  ASSERT_TRUE(Press("hint"));
  ASSERT_TRUE(gm().enabled());
  // Level 0: base 0.6 at speed 0.25 is 2.4 s between waves, the first one delay in.
  EXPECT_FLOAT_EQ(gm().GetSpawnWallDelaySecs(), 2.4f);
  while (gm().GetWave() == 0 && engine->sceneTime() < levelStart + 5) Frame();
  // The first wave comes one delay after the level was set up.
  EXPECT_NEAR(engine->sceneTime() - levelStart, 2.4f, 1.5f / 60.0f);
  auto pieces = Pieces(World());
  ASSERT_EQ(pieces.size(), 3u);
  // Row ". . . w w w . .": sectors 3, 4, 5 turned by 45 degrees each.
  EXPECT_NEAR(Yaw(*pieces[0]), 135, 1e-3);
  EXPECT_NEAR(Yaw(*pieces[1]), 180, 1e-3);
  EXPECT_NEAR(Yaw(*pieces[2]), 225, 1e-3);
  EXPECT_NEAR(pieces[0]->transform().position().y, -0.5f, 1e-5);
}

TEST_F(WaveLoop, EmptyRowUsesASlotAndTheClockStopsAfterTheLastRow) {
  Boot(17);  // speed 0.8, with pause rows
  const Level& level = Levels()[17];
  // Looks for a row with no piece in any sector. Without one the test would say nothing about
  // pause rows, so the assertion below stops it.
  int firstEmpty = -1;
  for (int r = 0; r < level.Waves(); ++r) {
    bool empty = true;
    for (auto c : level.pattern[static_cast<std::size_t>(r)]) empty = empty && c == piece::none;
    if (empty) {
      firstEmpty = r;
      break;
    }
  }
  ASSERT_GE(firstEmpty, 0);
  DisarmArms();
  StartPlaying();
  float delay = gm().GetSpawnWallDelaySecs();
  // Walk the waves: each row, empty or not, takes one delay.
  std::vector<float> spawnTimes;
  int lastWave = 0;
  float t0 = engine->sceneTime();
  while (gm().GetWave() < level.Waves() && engine->sceneTime() < t0 + 60) {
    Frame();
    // The wave number also rises for an empty row, so every row leaves one time in the list and a
    // skipped slot would show as a missing entry or a wrong gap.
    if (gm().GetWave() != lastWave) {
      spawnTimes.push_back(engine->sceneTime());
      lastWave = gm().GetWave();
    }
  }
  ASSERT_EQ(static_cast<int>(spawnTimes.size()), level.Waves());
  for (std::size_t i = 1; i < spawnTimes.size(); ++i)
    EXPECT_NEAR(spawnTimes[i] - spawnTimes[i - 1], delay, 1.5f / 60.0f) << "wave " << i;
  // The last row has only just spawned; the clock needs one more full delay to find that no row is
  // left.
  EXPECT_FALSE(gm().GetWaitingForNextLevel());
  Seconds(delay + 0.05f);
  EXPECT_TRUE(gm().GetWaitingForNextLevel());
  int waves = Count("wave");
  Seconds(3 * delay);
  EXPECT_EQ(Count("wave"), waves) << "nothing more spawns";
}

TEST_F(WaveLoop, PauseHoldsTheClockAndTheNextWaveComesAFullDelayAfterResume) {
  Boot(1);
  DisarmArms();
  StartPlaying();
  float delay = gm().GetSpawnWallDelaySecs();
  // Half the delay has passed when the pause begins. A clock that merely went on would bring the
  // wave half a delay after the resume; the check below expects a whole one.
  Seconds(delay * 0.5f);
  gm().PauseGame();
  Seconds(10);
  EXPECT_EQ(gm().GetWave(), 0);
  gm().ResumeGame();
  float resumed = engine->sceneTime();
  FramesUntil([&] { return gm().GetWave() > 0; });
  EXPECT_NEAR(engine->sceneTime() - resumed, delay, 2.0f / 60.0f);
}

class LongRun : public GameFixture {
 protected:
  // Everything level 89 does from the press of start to its last wave, each line with its frame
  // counted from the press, on a fresh store and a game clock that reads `clockAtBoot` seconds
  // when the scene loads, as after hours of play.
  std::vector<std::string> PlayLevelAt(double clockAtBoot) {
    // With the store dropped, no run inherits progress from the one before, so the clock is the
    // only difference between them.
    prefs.reset();
    // Both clocks move by the same amount, so the distance between game time and unscaled time
    // stays as in a fresh start.
    beforeScene = [clockAtBoot](eng::Engine& e) {
      e.clock().time += clockAtBoot;
      e.clock().unscaledTime += clockAtBoot;
    };
    Boot(89);
    DisarmArms();
    StartPlaying();
    std::vector<std::string> played;
    // Drops what the boot and the start logged, so the list holds only what is logged from the
    // first counted frame on.
    events.clear();
    // Ends when the level has no more rows; 60 * 120 frames, two minutes at 60 a second, keep a
    // stalled level from looping forever.
    for (int frame = 1; frame <= 60 * 120 && !gm().GetWaitingForNextLevel(); ++frame) {
      Frame();
      // Emptied after every frame, so each line can carry the number of the frame that logged it.
      for (auto& e : events) played.push_back(std::to_string(frame) + " " + e);
      events.clear();
    }
    return played;
  }
};

TEST_F(LongRun, ALevelHoursIntoARunPlaysOnTheFramesOfAFreshStart) {
  const auto reference = PlayLevelAt(0);
  // Makes sure the reference run got through every wave; two runs that stopped early in the same
  // way would otherwise compare as equal.
  ASSERT_EQ(std::count_if(reference.begin(), reference.end(),
                          [](const std::string& l) { return l.find(" wave wave=") != std::string::npos; }),
            Levels()[89].Waves());
  // A float's steps grow with its value: at 30 hours, 108000 s, they are 1/128 s, almost half a
  // frame at 60 a second. Times kept as floats from the engine's start would shift events to other
  // frames there.
  for (double clock : {2000.37, 5 * 3600.0 + 0.21, 30 * 3600.0}) {
    const auto played = PlayLevelAt(clock);
    // Compared first, so the index below is valid in both lists.
    ASSERT_EQ(played.size(), reference.size()) << "clock " << clock;
    for (std::size_t i = 0; i < played.size(); ++i)
      ASSERT_EQ(played[i], reference[i]) << "clock " << clock << ", line " << i;
  }
}

TEST_F(WaveLoop, PiecesTakeTheRingColourUnbreakableGreyAndFingerDownDarkens) {
  Boot(73);  // w and u pieces
  DisarmArms();
  StartPlaying();
  eng::Color ring = ColorGen::ColorsOfLevel(73).rings;
  // Pressed before the first wave, so the pieces have to take the darkening when they spawn and
  // not from a change made to them later.
  gm().OnFingerDown();
  FramesUntil([&] { return gm().GetWave() >= 3; });
  bool sawGrey = false, sawRing = false;
  for (auto* p : Pieces(World())) {
    auto* r = p->GetComponentInChildren<eng::Renderer>();
    ASSERT_NE(r, nullptr);
    eng::Color c = r->GetColor();
    eng::Color expected = p->HasTag(Tag::Unbreakable) ? eng::Color(0.2f, 0.2f, 0.2f, 1) : ring;
    // The two flags prove that both kinds of piece were on the field; without them a field of one
    // kind would pass.
    sawGrey = sawGrey || p->HasTag(Tag::Unbreakable);
    sawRing = sawRing || !p->HasTag(Tag::Unbreakable);
    // Spawned while the finger is down: already darkened like the rest.
    EXPECT_NEAR(c.r, expected.r - 0.05f, 1e-4);
    EXPECT_NEAR(c.g, expected.g - 0.05f, 1e-4);
  }
  EXPECT_TRUE(sawGrey && sawRing);
  // Lifting the finger has to give back the exact colour: the grey goes from 0.15 to 0.2 again.
  gm().OnFingerUp();
  for (auto* p : Pieces(World())) {
    eng::Color c = p->GetComponentInChildren<eng::Renderer>()->GetColor();
    eng::Color expected = p->HasTag(Tag::Unbreakable) ? eng::Color(0.2f, 0.2f, 0.2f, 1) : ring;
    EXPECT_NEAR(c.r, expected.r, 1e-4);
    EXPECT_NEAR(c.b, expected.b, 1e-4);
  }
}

TEST_F(WaveLoop, DontColorPiecesKeepTheirTemplateColours) {
  Boot(80);  // an enemy, which keeps its own colours
  StartPlaying();
  FramesUntil([&] { return gm().GetWave() >= 1; });
  eng::GameObject* enemy = nullptr;
  for (auto* p : Pieces(World()))
    if (p->HasTag(Tag::DontColor)) enemy = p;
  ASSERT_NE(enemy, nullptr);
  eng::Color c = enemy->GetComponentInChildren<eng::Renderer>()->GetColor();
  EXPECT_NEAR(c.r, 0.85f, 1e-4);
  EXPECT_NEAR(c.g, 0.15f, 1e-4);
}

TEST(ColourSets, LevelsZeroAndFiveAndTheTenLevelCycle) {
  struct Case {
    int level;
    eng::Color rings, floor;
  };
  for (auto c : {Case{0, {0.9f, 0.225f, 0.394f}, {0.475f, 0.671f, 0.72f}},
                 Case{5, {0.225f, 0.9f, 0.731f}, {0.72f, 0.524f, 0.475f}}}) {
    auto s = ColorGen::ColorsOfLevel(c.level);
    EXPECT_NEAR(s.rings.r, c.rings.r, 2e-3) << c.level;
    EXPECT_NEAR(s.rings.g, c.rings.g, 2e-3) << c.level;
    EXPECT_NEAR(s.rings.b, c.rings.b, 2e-3) << c.level;
    EXPECT_NEAR(s.floor.r, c.floor.r, 2e-3) << c.level;
    EXPECT_NEAR(s.floor.g, c.floor.g, 2e-3) << c.level;
    EXPECT_NEAR(s.floor.b, c.floor.b, 2e-3) << c.level;
    EXPECT_EQ(s.breaker, eng::Color(0.6f, 0.6f, 0.6f, 1));
    // Ninety levels are nine whole cycles, and 90 and 95 are still valid level indices.
    auto later = ColorGen::ColorsOfLevel(c.level + 90);
    EXPECT_EQ(later.rings, s.rings);
  }
}

TEST_F(WaveLoop, StoredLevelOutOfRangeStartsTheFirstLevelAndIsOverwritten) {
  // The last index is 99. A stored 150 goes to the first level, not to the nearest valid one.
  Boot(150);
  EXPECT_EQ(gm().GetCurrentLevel(), 0);
  EXPECT_EQ(prefs->GetInt("CurrentLevel", -1), 0);
}

TEST_F(WaveLoop, SkipMenuGoesStraightIntoPlayOnce) {
  Boot(3);
  gm().SetSkipMenu();
  gm().ResetGame();
  Frame();  // the reload
  Frame();
  EXPECT_TRUE(gm().enabled());
  EXPECT_FALSE(engine->FindObject("start screen")->activeSelf());
  ASSERT_NE(Savegame::Save(*engine), nullptr);
  // The load that used the flag has cleared it, which is why the second reset below ends on the
  // start screen.
  EXPECT_FALSE(Savegame::Save(*engine)->skipMenu);
  gm().ResetGame();
  Frame(2);
  EXPECT_FALSE(gm().enabled()) << "the following load shows the start screen again";
}

TEST_F(WaveLoop, ArmsAndBreakersFollowTheLevel) {
  Boot(42);  // arms 1 and 3, breakers 0 and 2
  std::vector<bool> arms, breakers;
  for (int i = 0; i < 4; ++i) {
    // The arms and breakers a level does not use still exist but are inactive, so the lookup
    // succeeds and activeSelf tells them apart.
    arms.push_back(engine->FindObject("arm " + std::to_string(i))->activeSelf());
    breakers.push_back(engine->FindObject("breaker " + std::to_string(i))->activeSelf());
  }
  EXPECT_EQ(arms, (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(breakers, (std::vector<bool>{true, false, true, false}));
}

// ------------------------------------------------------------------ PieceLife

TEST_F(WaveLoop, ShrinkCrossesTheThresholdSucksInReportsAndDeletes) {
  Boot(1);
  DisarmArms();
  StartPlaying();
  FramesUntil([&] { return gm().GetWave() >= 1; });
  auto pieces = Pieces(World());
  ASSERT_FALSE(pieces.empty());
  // The handle turns false once the piece is deleted, which the raw pointers cannot show.
  auto handle = pieces[0]->handle();
  auto* s = pieces[0]->GetComponent<PieceLife>();
  Frame();
  // At speed 0.45 the whole shrink takes 2 / 0.45, about 4.44 s.
  EXPECT_NEAR(s->ShrinkDuration(), 2.0f / 0.45f, 1e-4);
  EXPECT_FALSE(s->IsDestroying());
  // Also stops if the piece is already gone, so the component is not looked up through an empty
  // handle; the assertion below then tells the two endings apart.
  FramesUntil([&] { return !handle || handle->GetComponent<PieceLife>()->IsDestroying(); });
  ASSERT_TRUE(handle);
  EXPECT_LT(handle->transform().localScale().Length(), 1.0f);
  // The threshold is a scale vector of length 1. The lower bound shows that the suck-in has hardly
  // begun to reduce the piece further.
  EXPECT_GT(handle->transform().localScale().Length(), 0.85f) << "sucked in the first frame below the threshold";
  EXPECT_EQ(gm().GetScoreThisLevel(), 1) << "a wave scores once";
  Seconds(0.25f);
  EXPECT_FALSE(handle) << "deleted after the suck-in";
}

TEST_F(WaveLoop, CancelSuckInOnlyFreezesARunningSuckIn) {
  Boot(1);
  DisarmArms();
  StartPlaying();
  FramesUntil([&] { return gm().GetWave() >= 1; });
  Frame();
  auto* piece = Pieces(World())[0];
  auto* s = piece->GetComponent<PieceLife>();
  eng::Vec3 before = piece->transform().localScale();
  // The suck-in has not begun, so this call must change nothing, and the piece still has to reach
  // its suck-in afterwards.
  s->CancelSuckIn();
  EXPECT_EQ(piece->transform().localScale(), before) << "still shrinking: not touched";
  auto handle = piece->handle();
  FramesUntil([&] { return s->IsDestroying(); });
  Frame(3);
  eng::Vec3 frozen = piece->transform().localScale();
  s->CancelSuckIn();
  // Cancelling a running suck-in also enlarges the piece by a tenth, once.
  EXPECT_NEAR(piece->transform().localScale().x, frozen.x * 1.1f, 1e-5);
  // Much longer than a suck-in takes, so a piece that was not frozen would be deleted by now.
  Seconds(1);
  EXPECT_TRUE(handle) << "a frozen suck-in keeps the piece";
  s->ResumeSuckIn();
  Seconds(0.3f);
  EXPECT_FALSE(handle) << "resumed, it finishes";
}

TEST_F(WaveLoop, ForceShrinkNowScoresOnceDespiteTheCooldown) {
  Boot(1);
  DisarmArms();
  StartPlaying();
  FramesUntil([&] { return gm().GetWave() >= 1; });
  Frame();
  auto pieces = Pieces(World());
  ASSERT_GE(pieces.size(), 2u);
  int before = gm().GetScoreThisLevel();
  // An ordinary suck-in first: it scores one point and starts the cool-down, so the second point
  // can only come from the forced one.
  gm().OnRingSuckIn(false);
  auto* s = pieces[0]->GetComponent<PieceLife>();
  s->SetShrinkToSize(0);
  s->ForceShrinkNow();
  EXPECT_EQ(gm().GetScoreThisLevel(), before + 2) << "forced: scored beside the cool-down";
  // Long enough for the forced piece to finish its suck-in, and far short of the 4.4 s the others
  // need to shrink.
  Seconds(0.5f);
  // Its own suck-in that follows does not score again (the rest of the wave is still shrinking).
  EXPECT_EQ(gm().GetScoreThisLevel(), before + 2);
}

TEST_F(WaveLoop, DeletionStillReportsWhenThePieceWasDestroyedMeanwhile) {
  Boot(35);  // a cannon level: the report fires the arm's cannon
  DisarmArms();
  StartPlaying();
  FramesUntil([&] { return gm().GetWave() >= 1; });
  auto* piece = Pieces(World())[0];
  auto* s = piece->GetComponent<PieceLife>();
  // Destroying the piece only after its suck-in has begun leaves the report of its deletion still
  // outstanding.
  FramesUntil([&] { return s->IsDestroying(); });
  engine->Destroy(*piece);
  Frame();
  // Counted after the piece is gone, so the one extra shot below comes from the delayed report and
  // not from the destruction itself.
  int cannons = Count("cannon");
  Seconds(0.3f);
  EXPECT_EQ(Count("cannon"), cannons + 1) << "OnRingDestroyed still reached the cannon arm";
}

}  // namespace
}  // namespace rf::testing
