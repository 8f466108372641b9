// Breakers, balls that break what they hit, the out-of-range removal, enemies
// and moving pieces, each in a whole Game scene.
#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "arena/breaker.h"
#include "arena/destroy_on_touch.h"
#include "arena/moving_obstacle.h"
#include "arena/obstacle_enemy.h"
#include "arena/arm.h"
#include "arena/piece_life.h"
#include "engine/physics/physics.h"
#include "engine/render/renderer.h"
#include "engine/render/shape_renderer.h"
#include "engine/tween/tween.h"
#include "levels/tags.h"
#include "scenes/templates.h"
#include "tests/game/game_fixture.h"

namespace rf::testing {
namespace {

// True if the angle is one of the 45 headings 12, 20, 28 and so on up to 364. Angles are compared
// modulo 360, so 4 degrees matches the last heading, 364, while 8 matches none.
bool IsHeading(float degrees) {
  for (int k = 0; k <= 44; ++k) {
    float d = std::fmod(degrees - (12.0f + 8.0f * static_cast<float>(k)), 360.0f);
    // fmod keeps the sign of its first argument, so a negative difference is brought into 0 to
    // 360. An angle a hair below a heading then lands just under 360: 11.995 against 12 gives
    // 359.995, which the second half of the next test accepts.
    if (d < 0) d += 360.0f;
    if (d < 0.01f || d > 359.99f) return true;
  }
  return false;
}

class BreakersAndBalls : public GameFixture {
 protected:
  eng::GameObject& ArmObject(int i) { return *engine->FindObject("arm " + std::to_string(i)); }
  // A piece placed like the game manager places one, in sector `sector`.
  eng::GameObject& PieceAt(const eng::Template& t, int sector, eng::Vec3 scale = {2, 3, 2}) {
    eng::GameObject& p = engine->Instantiate(t, {0, -0.5f, 0}, {}, &World().transform());
    // The scale multiplies the template's own and does not replace it, so {1, 1, 1} leaves the
    // template's size as it is.
    p.transform().SetLocalScale(eng::Scale(p.transform().localScale(), scale));
    // Sectors are 45 degrees apart: sector 0 lies along +z and sector 4 at 180 degrees, where
    // breaker 2 stands on level 39.
    p.transform().SetLocalRotation(eng::Quat::AngleAxis(45.0f * static_cast<float>(sector), eng::Vec3::Up()));
    return p;
  }
  // A small solid object at a world point, overlapping what is there from the next step on.
  eng::GameObject& Probe(eng::Vec3 at, std::optional<Tag> tag = std::nullopt) {
    eng::GameObject& o = engine->CreateObject("probe");
    o.transform().SetPosition(at);
    if (tag) o.AddTag(*tag);
    o.AddComponent<eng::CircleCollider>(0.2f);
    return o;
  }
  eng::GameObject& Breaker2() { return *engine->FindObject("breaker 2"); }
};

// ------------------------------------------------------------------ breakers

TEST_F(BreakersAndBalls, BreakerCoolDownAndWhatItSpares) {
  struct Case {
    const char* name;
    std::optional<Tag> firstTag;
    int gapFrames;  // before the second probe arrives; 0: no second probe
    bool firstDestroyed, secondDestroyed, punched;
  };
  // The cool-down begins with the contact, whatever comes of it. In the two rows with a spared
  // first probe nothing is destroyed or punched, yet the plain second probe still survives because
  // it arrives too early.
  const Case cases[] = {
      {"a piece is struck and the breaker punches", std::nullopt, 0, true, false, true},
      {"a second piece 0.033 s later survives", std::nullopt, 1, true, false, true},
      {"a second piece after the cool-down is struck", std::nullopt, 3, true, true, true},
      {"an ignored contact starts the cool-down too", Tag::Ignore, 1, false, false, false},
      {"an unbreakable contact starts the cool-down too", Tag::Unbreakable, 1, false, false, false},
      {"an unbreakable piece passes without a punch", Tag::Unbreakable, 0, false, false, false},
  };
  for (const Case& c : cases) {
    Boot(39);  // breaker 2 only, standing still at 180 degrees
    eng::Vec3 at = Breaker2().transform().position();
    eng::Vec3 initScale = Breaker2().transform().localScale();
    eng::ObjectHandle first = Probe(at, c.firstTag).handle();
    Frame();
    EXPECT_EQ(!first, c.firstDestroyed) << c.name;
    Frame();  // the punch tween runs one frame behind the strike
    bool grown = Breaker2().transform().localScale().x > initScale.x + 1e-3f;
    EXPECT_EQ(grown, c.punched) << c.name;
    if (c.gapFrames > 0) {
      // The first contact was two frames ago by now, less one for the strike itself. A gap of 1
      // adds nothing here and puts the second contact two frames after the first, 0.033 s; a gap
      // of 3 makes it four frames, 0.067 s. The cool-down has to end between the two.
      Frame(c.gapFrames - 1);
      eng::ObjectHandle second = Probe(at).handle();
      Frame();
      EXPECT_EQ(!second, c.secondDestroyed) << c.name;
    }
    Frame(10);
    EXPECT_EQ(Breaker2().transform().localScale(), initScale) << c.name << ": the punch comes back";
  }
}

TEST_F(BreakersAndBalls, BreakerRemovesAnEnemyWithoutScoringIt) {
  Boot(39);
  // At scale 1 the enemy's body sits 5.05 to 6.75 units out: over breaker 2.
  eng::ObjectHandle enemy = PieceAt(scene::EnemyPiece(), 4, {1, 1, 1}).handle();
  Frame(3);
  EXPECT_FALSE(enemy);
  EXPECT_EQ(gm().GetScoreThisLevel(), 0);
  EXPECT_EQ(Count("enemy_scored"), 0);
  // The removal is traced once and under the enemy's name, although it is the enemy's body that
  // lies over the breaker.
  EXPECT_EQ(Count("destroyed what=enemy by=breaker"), 1);
}

// ------------------------------------------------------------ the hit rule

TEST_F(BreakersAndBalls, KillBallHitRuleInItsOrder) {
  struct Case {
    const char* name;
    int target;  // 0 plain piece, 1 unbreakable piece, 2 ignored object
    bool pieceGone, ballGone;
  };
  const Case cases[] = {
      {"a piece and the ball both go", 0, true, true},
      {"an unbreakable piece stays, the ball goes", 1, false, true},
      {"an ignored object: nothing happens", 2, false, false},
  };
  for (const Case& c : cases) {
    Boot(50);
    int logged = 0;
    // Counts the log messages that read exactly "Kill ball". The rule logs one for a hit on a
    // piece, breakable or not, and none for an ignored object.
    engine->log().Subscribe([&](eng::LogLevel, std::string_view m) { logged += m == "Kill ball"; });
    eng::ObjectHandle target;
    if (c.target == 2)
      target = Probe({0, 0, 11.8f}, Tag::Ignore).handle();
    else
      target = PieceAt(c.target == 0 ? scene::PlainRing() : scene::UnbreakableRing(), 0).handle();
    // Still, right on the segment (11 to 12.6 units out in sector 0).
    eng::ObjectHandle ball = engine->Instantiate(scene::KillBall(), {0, 0.5f, 11.8f}).handle();
    // The 0.05 s fade lasts three frames. Two frames in, the ball must still exist but be partly
    // transparent; after the six more below it must be gone.
    Frame(2);
    ASSERT_TRUE(ball) << c.name << ": the fade takes 0.05 s";
    if (c.ballGone) {
      EXPECT_LT(ball->GetComponent<eng::Renderer>()->GetColor().a, 1.0f) << c.name << ": fading";
    }
    Frame(6);
    EXPECT_EQ(!target, c.pieceGone) << c.name;
    EXPECT_EQ(!ball, c.ballGone) << c.name;
    EXPECT_EQ(logged, c.target == 2 ? 0 : 1) << c.name;
    EXPECT_EQ(gm().GetScoreThisLevel(), 0) << c.name << ": a broken piece scores nothing";
  }
}

TEST_F(BreakersAndBalls, KillBallAtAnArmEndsTheRunAndItsOwnRuleLeavesItStanding) {
  Boot(50);
  // Put far from the arms so that no physics contact occurs, and the direct Hit below is the one
  // thing that can end the run.
  eng::GameObject& ball = engine->Instantiate(scene::KillBall(), {20, 0.5f, 20});
  Frame();
  // Calling Hit runs the ball's rule alone. The arm's contact rule, which would destroy the ball,
  // never gets its turn, so the ball must outlive the death it caused.
  ball.GetComponent<DestroyOnTouch>()->Hit(ArmObject(0));
  Frame();  // the game reads contacts with the arms after the physics step
  EXPECT_TRUE(gm().GetPlayerDead());
  EXPECT_EQ(Count("death"), 1);
  Frame(10);
  EXPECT_TRUE(ball.handle()) << "the arm's contact rule removes kill balls, not the ball's";
  EXPECT_EQ(Count("destroyed"), 0);
}

TEST_F(BreakersAndBalls, ArmsFireKillBallsAtTheRingsSuckInAndABallReachingTheArmEndsTheRun) {
  Boot(50);
  StartPlaying();
  FramesUntil([&] { return !engine->FindObjectsWithTag(Tag::KillBall).empty(); }, 12);
  ASSERT_FALSE(gm().GetPlayerDead());
  // The arm fires from within the ring's suck-in.
  auto suck = std::find_if(events.begin(), events.end(), [](auto& e) { return e.rfind("suck_in piece=s", 0) == 0; });
  auto fired = std::find_if(events.begin(), events.end(), [](auto& e) { return e.rfind("killball_spawned", 0) == 0; });
  ASSERT_NE(suck, events.end());
  // The shot has to be traced directly before the suck-in that set it off, because the arm fires
  // before that suck-in writes its own event.
  EXPECT_EQ(fired + 1, suck);
  EXPECT_EQ(engine->FindObjectsWithTag(Tag::KillBall).size(), 1u) << "level 50 has one arm";
  // Nothing in its way: clear the field so that the ball flies on to the arm.
  for (auto* p : World().transform().children()) engine->Destroy(*p);
  // With the manager switched off, no new wave can get in the ball's way while it flies.
  gm().SetEnabled(false);
  FramesUntil([&] { return gm().GetPlayerDead(); }, 9);
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](auto& e) { return e.rfind("death level=50", 0) == 0 && e.find("piece=killball") != e.npos; }),
            1);
  // A real contact this time, so the arm's rule removes the ball, unlike in the test above where
  // Hit was called directly.
  EXPECT_TRUE(engine->FindObjectsWithTag(Tag::KillBall).empty());
}

// --------------------------------------------------------------- cannon balls

TEST_F(BreakersAndBalls, CannonShotBreaksThePieceInFrontOrLeavesTheField) {
  struct Case {
    const char* name;
    int target;  // 0 plain ring, 1 unbreakable ring, 2 none
    const char* ballEnd;
  };
  // The third column is the trace line that ends the shot: by=ball when it strikes a ring, even
  // one it cannot break, and by=range when it flies off.
  const Case cases[] = {
      {"breaks a ring", 0, "destroyed what=cannon ball by=ball"},
      {"stopped by an unbreakable ring", 1, "destroyed what=cannon ball by=ball"},
      {"nothing in front: out of range", 2, "destroyed what=cannon ball by=range"},
  };
  for (const Case& c : cases) {
    Boot(35);
    DisarmArms();
    eng::ObjectHandle piece;
    if (c.target < 2) piece = PieceAt(c.target == 0 ? scene::PlainRing() : scene::UnbreakableRing(), 0).handle();
    Frame();
    // Stands in for a broken ring, which is what makes a cannon arm fire, so one call gives one
    // shot.
    ArmObject(0).GetComponent<Arm>()->OnRingDestroyed();
    Seconds(0.4f);
    // With no target the handle was never set and tests false as well, so this line says something
    // about the two ring rows alone.
    EXPECT_EQ(!piece, c.target != 1) << c.name;
    // The extra time is for the row without a target, where the ball has to travel out of the
    // field before it is removed.
    Seconds(1.2f);
    EXPECT_EQ(Count(c.ballEnd), 1) << c.name;
    EXPECT_EQ(engine->FindObject("cannon ball"), nullptr) << c.name;
    EXPECT_FALSE(gm().GetPlayerDead()) << c.name;
  }
}

// ------------------------------------------------------ range and lifetime

TEST_F(BreakersAndBalls, OutOfRangeGoesAtOnceAndALongLifeFadesToTransparentBlack) {
  Boot(50);
  auto make = [&](eng::Vec3 at) {
    eng::GameObject& o = engine->CreateObject("drifter");
    o.transform().SetPosition(at);
    o.AddComponent<eng::ShapeRenderer>().SetDisc(0.3f);
    o.AddComponent<DestroyOutOfScreen>();
    return o.handle();
  };
  eng::ObjectHandle far = make({0, 0, 40.5f});
  // sqrt(28 * 28 + 28 * 28) = 39.6, which is still in range, while 40.5 is not, so the limit lies
  // between them.
  eng::ObjectHandle edge = make({28, 0, -28});  // 39.6 units
  eng::ObjectHandle near = make({1, 0, 1});
  Frame();
  EXPECT_FALSE(far) << "removed in its first frame, without fade";
  EXPECT_TRUE(edge);
  // With the first frame this makes about 4.97 s, just before the fade. The steps after it reach
  // 5.07 s, with the object fading but still there, and 5.17 s, when it must be gone. Together
  // they hold the lifetime to about 5 s and the fade to roughly a tenth.
  Seconds(4.95f);
  ASSERT_TRUE(near);
  EXPECT_EQ(near->GetComponent<eng::Renderer>()->GetColor(), eng::Color::White());
  Seconds(0.1f);
  ASSERT_TRUE(near) << "fading";
  eng::Color c = near->GetComponent<eng::Renderer>()->GetColor();
  EXPECT_LT(c.a, 1.0f);
  EXPECT_LT(c.r, 1.0f) << "toward black";
  Seconds(0.1f);
  EXPECT_FALSE(near);
  EXPECT_FALSE(edge);
}

// ------------------------------------------------------------------ enemies

TEST_F(BreakersAndBalls, EnemyStaysAtScaleOneAndAddsAHalfScalePieceEveryTwoSeconds) {
  Boot(80);
  DisarmArms();
  StartPlaying();
  FramesUntil([&] { return Count("enemy_spawn") > 0; }, 3);
  eng::GameObject* enemy = engine->FindObject("enemy");
  ASSERT_NE(enemy, nullptr);
  float firstSpawn = engine->sceneTime();
  std::set<std::pair<std::uint32_t, std::uint32_t>> seen;  // slots are reused: keep generations
  int added = 0;
  // Every new enemy ring is half its template's (4, 6, 4) at its first frame.
  while (engine->sceneTime() < firstSpawn + 9.9f) {
    for (auto* p : World().transform().children()) {
      eng::SlotId id = p->handle().id();
      // The name is tested first so that other pieces never enter the set. insert reports false
      // for a ring already seen, so each ring is measured once, in the first frame it shows up and
      // before it has shrunk.
      if (p->name() != "enemy ring" || !seen.insert({id.index, id.generation}).second) continue;
      ++added;
      EXPECT_EQ(p->transform().localScale(), eng::Vec3(2, 3, 2));
      // The heading is drawn relative to the enemy, so the enemy's own rotation is taken out
      // before the angle is checked.
      eng::Quat rel = enemy->transform().rotation().Inverse() * p->transform().rotation();
      EXPECT_TRUE(IsHeading(rel.EulerAngles().y)) << rel.EulerAngles().y;
    }
    Frame();
  }
  EXPECT_EQ(added, 5) << "at 0, 2, 4, 6 and 8 s";
  EXPECT_EQ(Count("enemy_spawn"), 5);
  eng::Vec3 s = enemy->transform().localScale();
  EXPECT_NEAR(s.x, 1, 1e-3);
  EXPECT_NEAR(s.y, 1, 1e-3);
  EXPECT_NEAR(s.z, 1, 1e-3);
  EXPECT_EQ(enemy->GetComponent<PieceLife>()->ShrinkToSize(), 1.0f);
  EXPECT_FALSE(gm().GetLevelComplete()) << "its rings score nothing";
}

TEST_F(BreakersAndBalls, OnDestroyedReachesTheEnemyThroughItsAncestorsOnce) {
  Boot(80);
  DisarmArms();
  eng::GameObject& enemy = PieceAt(scene::EnemyPiece(), 2);
  Frame(2);
  eng::GameObject& body = enemy.transform().GetChild(0).gameObject();
  ASSERT_EQ(body.name(), "enemy body");
  // The hit lands on the child body, and the enemy component sits on its parent, so the call has
  // to look up through the ancestors. The score is checked with no frame in between: it must not
  // wait for the fade.
  DestroyOnTouch::DestroyWithEffect(body, 0.05f, "ball");
  EXPECT_EQ(gm().GetScoreThisLevel(), 1) << "scored at the hit";
  EXPECT_EQ(Count("enemy_scored"), 1);
  EXPECT_FALSE(enemy.GetComponent<ObstacleEnemy>()->enabled());
  DestroyOnTouch::DestroyWithEffect(enemy, 0.05f, "ball");  // a second hit during the fade
  Seconds(0.5f);
  EXPECT_EQ(gm().GetScoreThisLevel(), 1) << "neither the second hit nor the suck-in scores again";
  // The one spawn comes from the two frames before the hit. Half a second alone would not bring a
  // second one, so the disabled component checked above is what rules out later pieces.
  EXPECT_EQ(Count("enemy_spawn"), 1) << "no pieces once scored";
}

TEST_F(BreakersAndBalls, KillBallScoresTheEnemyItHits) {
  Boot(80);
  DisarmArms();
  eng::GameObject& enemy = PieceAt(scene::EnemyPiece(), 0, {1, 1, 1});
  eng::ObjectHandle h = enemy.handle();
  Frame();
  // 5.9 units out in sector 0 lies inside the enemy's body, which at scale 1 reaches from 5.05 to
  // 6.75, so the ball overlaps it from the next step on.
  engine->Instantiate(scene::KillBall(), {0, 0.5f, 5.9f});
  Frame(2);
  EXPECT_EQ(gm().GetScoreThisLevel(), 1);
  Seconds(0.5f);
  EXPECT_FALSE(h);
  EXPECT_EQ(gm().GetScoreThisLevel(), 1);
}

// ----------------------------------------------------------- moving pieces

TEST_F(BreakersAndBalls, MovingPiecesSwingOnceToAnAbsoluteHeading) {
  Boot(91);
  DisarmArms();
  // Turns the field so that absolute and relative headings differ. A swing to 12 degrees relative
  // to the field would end at 45 in the world, and 45 is not of the form 12 + 8k, so IsHeading
  // would reject it.
  World().transform().SetRotation(eng::Quat::AngleAxis(33, eng::Vec3::Up()));
  // One that starts below the trigger size swings on its first frame.
  eng::GameObject& small = PieceAt(scene::MovingRing(), 0, {1, 1, 1});
  Frame();
  // The component switches itself off once it has started its swing, which is what keeps a piece
  // from swinging twice.
  EXPECT_FALSE(small.GetComponent<MovingObstacle>()->enabled());
  EXPECT_EQ(Count("swing"), 1);
  std::vector<eng::ObjectHandle> pieces;
  for (int i = 0; i < 8; ++i) pieces.push_back(PieceAt(scene::MovingRing(), i).handle());
  // Nine swings: the small piece from above and the eight new ones, which first have to shrink to
  // the trigger size.
  FramesUntil([&] { return Count("swing") == 9; }, 3);
  // Lets the last swing come to rest, since an angle read during the turn would not be a heading.
  Seconds(1.05f);
  for (auto& h : pieces) {
    ASSERT_TRUE(h);
    EXPECT_TRUE(IsHeading(h->transform().eulerAngles().y)) << h->transform().eulerAngles().y;
  }
  Seconds(1);
  EXPECT_EQ(Count("swing"), 9) << "once each";
}

TEST(Headings, AllFortyFiveAppear) {
  eng::Engine e;
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    float h = ObstacleEnemy::DrawHeading(e);
    int k = static_cast<int>(std::lround((h - 12.0f) / 8.0f));
    // Exact comparison is fine here: the headings are whole numbers up to 364, which a float holds
    // without rounding.
    ASSERT_EQ(12.0f + 8.0f * static_cast<float>(k), h);
    ASSERT_GE(k, 0);
    ASSERT_LE(k, 44);
    seen.insert(k);
  }
  // If the draw is even, the chance that 2000 draws miss one of the 45 values is about 45 *
  // (44/45)^2000, near 10^-18, so a failure points to a value that cannot come up.
  EXPECT_EQ(seen.size(), 45u);
}

}  // namespace
}  // namespace rf::testing
