// Scoring, completion, stored progress and the camera's jolt.
#include "arena/camera_shaker.h"
#include "arena/destroy_on_touch.h"
#include "engine/render/camera.h"
#include "engine/ui/graphic.h"
#include "game_fixture.h"
#include "levels/catalogue.h"

namespace rf::testing {
namespace {

using Scoring = GameFixture;

TEST_F(Scoring, SuckInsWithinAHundredMillisecondsScoreOnce) {
  struct Case {
    float gap;
    int scored;
  };
  for (auto c : {Case{0.05f, 1}, Case{0.15f, 2}}) {
    Boot(1);
    DisarmArms();
    StartPlaying();
    Seconds(0.2f);  // the cool-down also holds from time 0
    int count = gm().GetCountLeft();
    gm().OnRingSuckIn(false);
    Seconds(c.gap);
    gm().OnRingSuckIn(false);
    EXPECT_EQ(gm().GetScoreThisLevel(), c.scored) << c.gap;
    EXPECT_EQ(gm().GetCountLeft(), count - c.scored) << c.gap;
  }
}

TEST_F(Scoring, AForcedSuckInScoresWithoutMovingTheCooldown) {
  Boot(1);
  StartPlaying();
  Seconds(0.2f);
  gm().OnRingSuckIn(false);
  Seconds(0.05f);
  gm().OnRingSuckIn(true);
  EXPECT_EQ(gm().GetScoreThisLevel(), 2);
  Seconds(0.067f);  // 0.117 s after the normal one, 0.067 s after the forced one
  gm().OnRingSuckIn(false);
  EXPECT_EQ(gm().GetScoreThisLevel(), 3);
}

TEST_F(Scoring, CompletionAdvancesOncePerSceneLoadWithTheNextIndexAsBonus) {
  prefs = std::make_shared<eng::MemoryPreferences>();
  prefs->SetInt("CurrentScore", 40);
  Boot(4);
  StartPlaying();
  for (int i = gm().GetCountLeft(); i > 0; --i) {
    gm().OnRingSuckIn(true);
  }
  Seconds(1.1f);
  EXPECT_TRUE(gm().GetLevelComplete());
  EXPECT_EQ(prefs->GetInt("CurrentLevel", -1), 5);
  int total = 40 + 13 + 5;  // the score carried in, the level's 13 counts, bonus 5
  EXPECT_EQ(gm().GetCurrentScore(), total);
  EXPECT_EQ(Count("level_complete"), 1);
  // Late suck-ins and a resume schedule the completion again: it must not advance twice.
  gm().OnRingSuckIn(true);
  gm().PauseGame();
  gm().ResumeGame();
  Seconds(2.5f);
  EXPECT_EQ(Count("level_complete"), 1);
  EXPECT_EQ(prefs->GetInt("CurrentLevel", -1), 5);
  // Whatever else was sucked in meanwhile, the bonus was added once.
  EXPECT_EQ(gm().GetCurrentScore() - gm().GetScoreThisLevel(), 40 + 5);
  total = gm().GetCurrentScore();
  EXPECT_TRUE(engine->FindObject("level completed")->activeSelf());
  // The panel's continue control carries the total into the next level.
  ASSERT_TRUE(Press("continue"));
  Frame();
  EXPECT_EQ(gm().GetCurrentLevel(), 5);
  EXPECT_EQ(gm().GetCurrentScore(), total);
  EXPECT_TRUE(gm().enabled()) << "straight into play";
  EXPECT_GE(prefs->GetInt("LevelsUnlocked", 0), 5);
  EXPECT_GE(prefs->GetInt("Highscore", 0), total);
}

TEST_F(Scoring, CompletingTheLastLevelWrapsToTheFirstWithNoBonus) {
  prefs = std::make_shared<eng::MemoryPreferences>();
  prefs->SetInt("CurrentScore", 100);
  Boot(99);
  StartPlaying();
  for (int i = gm().GetCountLeft(); i > 0; --i) gm().OnRingSuckIn(true);
  int before = gm().GetCurrentScore();
  Seconds(1.1f);
  EXPECT_EQ(prefs->GetInt("CurrentLevel", -1), 0);
  EXPECT_EQ(gm().GetCurrentScore(), before);
}

TEST_F(Scoring, ResetAfterADeathStoresZeroAndKeepsTheLevel) {
  prefs = std::make_shared<eng::MemoryPreferences>();
  prefs->SetInt("CurrentScore", 30);
  Boot(4);
  StartPlaying();
  gm().OnRingSuckIn(true);
  gm().OnPlayerCollided(*engine->FindObject("arm 0"));
  EXPECT_EQ(prefs->GetInt("Highscore", 0), 31);
  gm().ResetGame();
  Frame(2);
  EXPECT_EQ(prefs->GetInt("CurrentScore", -1), 0);
  EXPECT_EQ(prefs->GetInt("CurrentLevel", -1), 4);
  EXPECT_EQ(gm().GetCurrentScore(), 0);
}

TEST_F(Scoring, ResetAfterAWipeWritesTheRunBack) {
  prefs = std::make_shared<eng::MemoryPreferences>();
  prefs->SetInt("CurrentScore", 12);
  prefs->SetInt("Highscore", 12);
  Boot(6);
  StartPlaying();
  gm().OnRingSuckIn(true);
  prefs->DeleteAll();
  gm().ResetGame();
  EXPECT_EQ(prefs->GetInt("Highscore", 0), 13);
  EXPECT_EQ(prefs->GetInt("CurrentScore", 0), 13);
  EXPECT_EQ(prefs->GetInt("LevelsUnlocked", 0), 6);
  Frame(2);
  EXPECT_EQ(gm().GetCurrentLevel(), 0) << "the wipe took the stored level; the first level starts";
}

TEST_F(Scoring, LevelsUnlockedOnlyRises) {
  prefs = std::make_shared<eng::MemoryPreferences>();
  prefs->SetInt("LevelsUnlocked", 9);
  Boot(3);
  gm().ResetGame();
  EXPECT_EQ(prefs->GetInt("LevelsUnlocked", 0), 9);
  Frame(2);
  prefs->SetInt("CurrentLevel", 12);
  gm().ResetGame();
  Frame(2);
  gm().ResetGame();
  EXPECT_EQ(prefs->GetInt("LevelsUnlocked", 0), 12);
}

TEST_F(Scoring, AJoltLastsThreeToFourFramesAndRepeatedShakesDoNotDrift) {
  Boot(1);
  eng::Camera* cam = eng::Camera::main(*engine);
  auto* shaker = cam->gameObject().GetComponent<CameraShaker>();
  eng::Vec3 rest = cam->transform().position();
  shaker->Shake();
  EXPECT_NEAR(cam->transform().position().z, rest.z - shaker->defaultStrength, 1e-5);
  int frames = 0;
  while (shaker->IsShaking()) {
    Frame();
    ++frames;
  }
  EXPECT_GE(frames, 3);
  EXPECT_LE(frames, 4);
  EXPECT_EQ(cam->transform().position(), rest);
  for (int i = 0; i < 50; ++i) {
    shaker->Shake();
    Frame();
  }
  EXPECT_NEAR(cam->transform().position().z, rest.z - shaker->defaultStrength, 1e-5);
  Frame(5);
  EXPECT_EQ(cam->transform().position(), rest);
}

}  // namespace
}  // namespace rf::testing

namespace rf::testing {
namespace {

TEST_F(Scoring, AfterCompletionTheRestOfTheSameLevelKeepsComing) {
  Boot(3);  // speed 0.6; level 4 plays at 0.45
  DisarmArms();
  StartPlaying();
  for (int i = gm().GetCountLeft(); i > 0; --i) gm().OnRingSuckIn(true);
  Seconds(1.1f);
  ASSERT_TRUE(gm().GetLevelComplete());
  ASSERT_EQ(gm().GetCurrentLevel(), 4);
  EXPECT_FLOAT_EQ(gm().GetShrinkSpeed(), Levels()[3].speed) << "pieces still shrink at this level's speed";
  int wave = gm().GetWave();
  FramesUntil([&] { return gm().GetWave() > wave; });
  EXPECT_EQ(Count("wave"), wave + 1);
  EXPECT_EQ(&gm().CurrentLevelRecord(), &Levels()[3]) << "the rows come from the level being played";
}

}  // namespace
}  // namespace rf::testing

namespace rf::testing {
namespace {

// Pieces that leave the field without a scored suck-in still move the level
// on: a level must end however its rows leave, or its field empties with the
// count short of zero and nothing left to play.
class RowsLeavingUnscored : public GameFixture, public ::testing::WithParamInterface<int> {
 protected:
  // Plays the level, breaking every piece the moment it appears, as breakers,
  // shots and an invincible arm do; true once the level completes.
  bool CompletesWithEveryPieceBroken(int level) {
    Boot(level);
    DisarmArms();
    StartPlaying();
    const Level& record = Levels()[static_cast<std::size_t>(level)];
    float limit = static_cast<float>(record.Waves() + 4) * gm().GetSpawnWallDelaySecs() + 5.0f;
    float end = engine->sceneTime() + limit;
    std::vector<eng::ObjectHandle> broken;
    while (!gm().GetLevelComplete() && engine->sceneTime() < end) {
      auto pieces = World().transform().children();
      for (auto* piece : pieces) {
        eng::ObjectHandle h = piece->handle();
        if (std::find(broken.begin(), broken.end(), h) != broken.end()) continue;
        broken.push_back(h);
        DestroyOnTouch::DestroyWithEffect(*piece, 0.05f, "test");
      }
      Frame();
    }
    return gm().GetLevelComplete();
  }
};

TEST_P(RowsLeavingUnscored, EveryLevelCompletesWhenAllItsPiecesAreBroken) {
  for (int level = GetParam(); level < GetParam() + 10; ++level) {
    EXPECT_TRUE(CompletesWithEveryPieceBroken(level))
        << "level index " << level << " stalled at count " << gm().GetCountLeft();
    EXPECT_EQ(gm().GetScoreThisLevel(), Count("enemy_scored")) << "broken pieces score nothing, level " << level;
  }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, RowsLeavingUnscored, ::testing::Range(0, 100, 10));

TEST_F(Scoring, ARowCountsDownOnceWhetherSuckedInOrGone) {
  // Level index 0, untouched with harmless arms: every row is sucked in and
  // scored, and none is counted a second time when its pieces are deleted.
  Boot(0);
  DisarmArms();
  StartPlaying();
  int length = gm().GetCountLeft();
  ASSERT_TRUE(FramesUntil([&] { return gm().GetLevelComplete(); }, 40));
  Seconds(2);
  EXPECT_EQ(gm().GetScoreThisLevel(), length);
  EXPECT_EQ(gm().GetCountLeft(), 0);
  EXPECT_EQ(Count("row_gone"), 0);
}

}  // namespace
}  // namespace rf::testing
