// The player arms: contact rule, death, pause, revive, cannons and the start modifiers.
#include <optional>

#include "arena/arm_modifiers.h"
#include "arena/touch_turn_control.h"
#include "arena/arm.h"
#include "engine/physics/physics.h"
#include "engine/render/renderer.h"
#include "engine/tween/tween.h"
#include "levels/catalogue.h"
#include "levels/start_modifiers.h"
#include "levels/tags.h"
#include "scenes/templates.h"
#include "tests/game/game_fixture.h"

namespace rf::testing {
namespace {

class Arms : public GameFixture {
 protected:
  // Finds switched-off arms too, which several tests rely on to look at arm 1 on a level that does
  // not use it. The result is dereferenced unchecked, so a level must be booted first, and the
  // tests look the arm up again after each Boot.
  eng::GameObject& ArmObject(int i) { return *engine->FindObject("arm " + std::to_string(i)); }
  Arm& ArmOf(int i) { return *ArmObject(i).GetComponent<Arm>(); }
  // An object that overlaps arm 0 from the next physics step on.
  eng::GameObject& Probe(std::optional<Tag> tag) {
    eng::GameObject& o = engine->CreateObject("probe");
    o.transform().SetPosition(ArmObject(0).transform().position());
    if (tag) o.AddTag(*tag);
    o.AddComponent<eng::CircleCollider>(0.2f);
    return o;
  }
};

TEST_F(Arms, ContactRuleInItsOrder) {
  struct Case {
    const char* name;
    bool invincible, paused;
    std::optional<Tag> tag;
    bool otherDestroyed, dies;
  };
  // The rows follow the order in which the rule decides. Invincibility comes before both pause and
  // tag, so the first two probes are destroyed; pause comes next and leaves the probe alone. Of
  // the contacts that kill, the kill ball is destroyed with the hit while a plain piece stays.
  const Case cases[] = {
      {"invincible destroys even ignored objects", true, false, Tag::Ignore, true, false},
      {"invincible destroys while paused", true, true, std::nullopt, true, false},
      {"paused ignores contacts", false, true, std::nullopt, false, false},
      {"ignored tag", false, false, Tag::Ignore, false, false},
      {"kill ball is destroyed and kills", false, false, Tag::KillBall, true, true},
      {"a piece kills", false, false, std::nullopt, false, true},
  };
  for (const Case& c : cases) {
    Boot(1);
    if (c.invincible) ArmOf(0).EnableInvincibility();
    if (c.paused) gm().PauseGame();
    // Held by handle because the contact may destroy the probe; the handle then tests false, where
    // a reference would dangle.
    eng::ObjectHandle probe = Probe(c.tag).handle();
    Frame(2);
    EXPECT_EQ(!probe, c.otherDestroyed) << c.name;
    EXPECT_EQ(gm().GetPlayerDead(), c.dies) << c.name;
    EXPECT_EQ(Count("death"), c.dies ? 1 : 0) << c.name;
  }
}

TEST_F(Arms, DeathTakesTheFingerColourBackStopsInputAndVibratesUnlessSwitchedOff) {
  struct Case {
    int stored;  // -1: absent
    bool vibrates;
  };
  // A missing key and 0 both leave vibration on, and both nonzero values switch it off, so the
  // setting is tested for being nonzero and not for being 1.
  for (Case c : {Case{-1, true}, Case{0, true}, Case{1, false}, Case{2, false}}) {
    // Fresh preferences for each case, set before Boot, so that the value stored by the previous
    // case cannot leak into the row with no key.
    prefs = std::make_shared<eng::MemoryPreferences>();
    if (c.stored >= 0) prefs->SetInt("VibrationDisabled", c.stored);
    Boot(1);
    DisarmArms();
    StartPlaying();
    // The first wave has to be out, because the colour below is read from the first piece in the
    // field.
    FramesUntil([&] { return gm().GetWave() >= 1; });
    auto* ctrl = engine->FindObject("Controls")->GetComponent<TouchTurnControl>();
    eng::Input::Of(*engine).InjectTouchDown({100, 1000});
    Frame(2);
    ASSERT_TRUE(ctrl->IsTouching());
    eng::Renderer* r = World().transform().children()[0]->GetComponentInChildren<eng::Renderer>();
    // Read while the finger is down, so this is the darkened colour; death has to add 0.05 to its
    // red again.
    eng::Color dark = r->GetColor();
    gm().OnPlayerCollided(ArmObject(0));
    EXPECT_FALSE(gm().GetFingerDown());
    EXPECT_NEAR(r->GetColor().r, dark.r + 0.05f, 1e-4) << "brightened back";
    EXPECT_TRUE(ctrl->IgnoreInputs());
    EXPECT_EQ(Count("vibrate"), c.vibrates ? 1 : 0) << c.stored;
    EXPECT_TRUE(engine->FindObject("resume")->activeSelf()) << "shown at death too";
    // Touches are ignored until a revive.
    eng::Input::Of(*engine).InjectTouchUp();
    eng::Input::Of(*engine).InjectTouchDown({100, 1000});
    Frame(2);
    EXPECT_FALSE(ctrl->IsTouching());
    eng::Input::Of(*engine).InjectTouchUp();
    Frame(2);
  }
}

TEST_F(Arms, PauseStopsKillBallsAndResumeSendsThemAtTheCentre) {
  Boot(50);
  // The resume does not bring back the old velocity of 7 along z. It aims the ball at (0, 0.3, 0)
  // with speed 3: from the spawn point that would be about (-2.57, -0.10, -1.54). The ball has
  // moved by a frame since, so the expected value below starts from its present position.
  eng::GameObject& ball = engine->Instantiate(scene::KillBall(), {5, 0.5f, 3});
  ball.GetComponent<eng::Rigidbody>()->SetVelocity({0, 0, 7});
  Frame();
  gm().PauseGame();
  EXPECT_EQ(ball.GetComponent<eng::Rigidbody>()->velocity(), eng::Vec3(0, 0, 0));
  gm().ResumeGame();
  eng::Vec3 v = ball.GetComponent<eng::Rigidbody>()->velocity();
  eng::Vec3 expected = (eng::Vec3{0, 0.3f, 0} - ball.transform().position()).Normalized() * 3.0f;
  EXPECT_NEAR(v.x, expected.x, 1e-4);
  EXPECT_NEAR(v.z, expected.z, 1e-4);
  EXPECT_NEAR(v.Length(), 3.0f, 1e-4);
}

TEST_F(Arms, ReviveGivesTouchAtOnceAndMovesThePiecesOneAndAHalfSecondsLater) {
  Boot(1);
  StartPlaying();
  FramesUntil([&] { return gm().GetPlayerDead(); });
  // Pieces change scale as they travel, so an unchanged scale shows that the field stands still.
  eng::GameObject* piece = World().transform().children()[0];
  eng::Vec3 frozen = piece->transform().localScale();
  Seconds(1);
  EXPECT_EQ(piece->transform().localScale(), frozen) << "the field is frozen";
  gm().RevivePlayer();
  auto* ctrl = engine->FindObject("Controls")->GetComponent<TouchTurnControl>();
  EXPECT_FALSE(ctrl->IgnoreInputs());
  EXPECT_TRUE(ArmOf(0).IsInvincible());
  // 1.4 s is just short of the 1.5 s wait and the next 0.2 s passes it, so the two checks bracket
  // the moment the pieces start again.
  Seconds(1.4f);
  EXPECT_EQ(piece->transform().localScale(), frozen);
  EXPECT_TRUE(gm().GetPaused());
  Seconds(0.2f);
  EXPECT_FALSE(gm().GetPaused());
  // The pieces need a running frame after the resume before their scale differs.
  Frame();
  EXPECT_NE(piece->transform().localScale(), frozen);
}

TEST_F(Arms, ACompletionCancelledByADeathComesBackAfterTheRevive) {
  Boot(1);
  StartPlaying();
  // Sucks in as many rings as the level still wants. The count is read once at the start because
  // the calls themselves lower it. Completion is then due a second later, and the death below
  // falls half a second into that wait.
  for (int i = gm().GetCountLeft(); i > 0; --i) gm().OnRingSuckIn(true);
  Seconds(0.5f);
  gm().OnPlayerCollided(ArmObject(0));
  Seconds(1);
  EXPECT_FALSE(gm().GetLevelComplete()) << "the death cancelled it";
  gm().RevivePlayer();
  // The revive waits 1.5 s before it resumes and the completion takes a full second from there,
  // 2.5 s in all. The checks come at 2.4 s and 2.6 s, so a completion that kept its earlier half
  // second would show up too soon.
  Seconds(1.5f + 0.9f);
  EXPECT_FALSE(gm().GetLevelComplete());
  Seconds(0.2f);
  EXPECT_TRUE(gm().GetLevelComplete()) << "one second after the resume";
  EXPECT_EQ(Count("level_complete"), 1);
}

TEST_F(Arms, CannonsFireOnlyWhenAliveActiveAndInCannonMode) {
  Boot(35);  // EnableCannon
  ASSERT_TRUE(ArmOf(0).IsCannon());
  ASSERT_TRUE(ArmOf(1).IsCannon()) << "modifiers reach the inactive arms too";
  // Called directly, as if a ring had just been broken. The count adds up over the level, so
  // staying at 1 in the later checks means no further shot. Boot starts the count afresh, hence
  // the 0 at the end.
  ArmOf(0).OnRingDestroyed();
  EXPECT_EQ(Count("cannon"), 1);
  ArmOf(1).OnRingDestroyed();
  EXPECT_EQ(Count("cannon"), 1) << "switched off";
  gm().SetPlayerDead();
  ArmOf(0).OnRingDestroyed();
  EXPECT_EQ(Count("cannon"), 1) << "the run has ended";
  Boot(1);
  ArmOf(0).OnRingDestroyed();
  EXPECT_EQ(Count("cannon"), 0) << "not a cannon";
}

TEST_F(Arms, ModifiersAddUpAndTheNextLevelsResetUndoesThem) {
  Boot(1);
  Arm& p = ArmOf(1);  // turned 90 degrees: its own z is world +x
  eng::Vec3 pos0 = p.transform().localPosition();
  // Sizes are relative and add up: the z scale goes 1, 4, 7 over the two calls, and the arm moves
  // outward by half of each growth, 1.5 and then 3 in total.
  p.SetRelativeSize({0, 0, 3});
  EXPECT_NEAR(p.transform().localScale().z, 4, 1e-5);
  EXPECT_NEAR(p.transform().localPosition().x - pos0.x, 1.5f, 1e-4) << "half the growth, outward";
  p.SetRelativeSize({0, 0, 3});
  EXPECT_NEAR(p.transform().localScale().z, 7, 1e-5);
  EXPECT_NEAR(p.transform().localPosition().x - pos0.x, 3.0f, 1e-4);
  // The two modifiers work on different axes: the width takes the x scale from 1 to 4 without a
  // net shift, and the offset moves the arm 6 along z without changing its size.
  Boot(86);  // MakeWide + OffsetLong
  Arm& w = ArmOf(0);
  eng::Vec3 shift = w.transform().localPosition() - w.InitPos();
  EXPECT_NEAR(shift.x, -1.5f + 1.5f, 1e-4) << "widened about its middle";
  EXPECT_NEAR(shift.z, 6, 1e-4);
  EXPECT_NEAR(w.transform().localScale().x, 4, 1e-5);
  // Arm 2 is lengthened here while switched off and comes into play on level 3. If the reset
  // covered just the active arms, it would still be 4 long there.
  Boot(22);  // MakeLong on every arm, only arm 0 active
  EXPECT_NEAR(ArmOf(2).transform().localScale().z, 4, 1e-5);
  Boot(3);  // arms 0 and 2, no modifiers
  EXPECT_TRUE(ArmObject(2).activeSelf());
  EXPECT_EQ(ArmOf(2).transform().localScale(), eng::Vec3(1, 1, 1));
  EXPECT_EQ(ArmOf(2).transform().localPosition(), ArmOf(2).InitPos());
}

TEST_F(Arms, EachStartModifierReshapesTheArmsInTheirOwnFrame) {
  // Vectors in the arm's own frame: x to its right, y up, z out along it.
  struct Case {
    StartModifier modifier;
    eng::Vec3 grown, shifted;
    // `slides` tells whether the modifier starts a tween on the arm. With `everyArm` false the
    // modifier reaches arm 0 but must leave arm 1 as it was.
    bool cannon, slides, everyArm = true;
  };
  using namespace modifiers;
  const Case cases[] = {
      {EnableCannon, {}, {}, true, false},
      {MakeLongShort, {0, 0, 1.5f}, {0, 0, 0.75f}, false, false},
      {MakeLong, {0, 0, 3}, {0, 0, 1.5f}, false, false},
      {MakeLonger, {0, 0, 5}, {0, 0, 2.5f}, false, false},
      {MakeWide, {3, 0, 0}, {}, false, false},  // about its middle
      {OffsetLong, {}, {0, 0, 6}, false, false},
      {OffsetLongTop, {}, {0, 6, 0}, false, false, false},
      {MoveInOut, {}, {}, false, true},
      {MoveInOutLittle, {}, {}, false, true},
      {MoveLeftRight, {}, {-4, 0, 0}, false, true},
      {MoveLeftRightOffset, {}, {-4, 0, 3}, false, true},
      {MoveDiagonal, {}, {-4, 0, 6}, false, true},
      {MoveInOutRotate, {}, {}, false, true},
  };
  // Ties the table to the list of modifiers: adding one without a row here stops the build.
  static_assert(std::size(cases) == kAll.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.modifier.name));
    ApplyStartModifier(c.modifier, PlayerArms{});  // no arms: nothing to touch
    Boot(1);  // arm 0 alone, still, no modifiers
    ApplyStartModifier(c.modifier, {&ArmObject(0), &ArmObject(1), &ArmObject(2), &ArmObject(3)});
    // Arm 0's axes are the arms frame's; arm 1, a quarter turn on, points its
    // z along the frame's +x and its x along -z. Arm 1 is not in the level.
    const Arm& first = ArmOf(0);
    const Arm& turned = ArmOf(1);
    const eng::Vec3 moved0 = first.transform().localPosition() - first.InitPos();
    const eng::Vec3 moved1 = turned.transform().localPosition() - turned.InitPos();
    // Turns the shift from arm 1's own frame into the arms' frame, (x, y, z) to (z, y, -x). The
    // row with (-4, 0, 3), for instance, must move arm 1 by (3, 0, 4).
    const eng::Vec3 shifted1 = c.everyArm ? eng::Vec3{c.shifted.z, c.shifted.y, -c.shifted.x} : eng::Vec3{};
    for (int axis = 0; axis < 3; ++axis) {
      auto at = [axis](eng::Vec3 v) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
      EXPECT_NEAR(at(first.transform().localScale()), 1 + at(c.grown), 1e-5) << "axis " << axis;
      // Scale is kept in the arm's own frame, so unlike the shift it needs no turning for arm 1.
      EXPECT_NEAR(at(turned.transform().localScale()), 1 + at(c.everyArm ? c.grown : eng::Vec3{}), 1e-5)
          << "axis " << axis;
      EXPECT_NEAR(at(moved0), at(c.shifted), 1e-4) << "axis " << axis;
      EXPECT_NEAR(at(moved1), at(shifted1), 1e-4) << "axis " << axis;
    }
    EXPECT_EQ(first.IsCannon(), c.cannon);
    EXPECT_EQ(turned.IsCannon(), c.cannon && c.everyArm);
    // MovingInOutTween() is -1 while the arm has no slide running.
    EXPECT_EQ(first.MovingInOutTween() != -1, c.slides);
    EXPECT_EQ(turned.MovingInOutTween() != -1, c.slides && c.everyArm);
  }
}

TEST_F(Arms, MoveDiagonalSlidesToATargetSixUnitsBackFromWhereItEnds) {
  Boot(58);
  Arm& p = ArmOf(0);  // arm 0: its axes are the world's
  // Taken before any time passes, while the arm still waits out its delay: 4 to the left and 6 out
  // from its initial position. The first leg then carries it to 4 on the right and 0 out, so it
  // crosses 8 and comes back 6.
  eng::Vec3 end = p.transform().localPosition();
  eng::Vec3 init = p.InitPos();
  EXPECT_NEAR(end.x - init.x, -4, 1e-4);
  EXPECT_NEAR(end.z - init.z, 6, 1e-4);
  EXPECT_EQ(p.GetRotating(), 0);
  Seconds(1.0f + 2.5f);  // the delay, then the first leg
  eng::Vec3 target = p.transform().localPosition();
  EXPECT_NEAR(target.x - init.x, 4, 1e-3);
  EXPECT_NEAR(target.z - init.z, 0, 1e-3) << "six back along the arm from its end position";
}

TEST_F(Arms, SlidingStopsTheLevelsTurnAndTurningArmsTurn) {
  Boot(7);  // turn 100
  float yaw0 = ArmObject(0).transform().eulerAngles().y;
  Seconds(0.5f);
  float turned = ArmObject(0).transform().eulerAngles().y - yaw0;
  // 100 degrees a second for half a second is 50. The plain subtraction works as long as the yaw
  // does not wrap at 360 in that time.
  EXPECT_NEAR(turned, 50, 2);
  // The level asks for a turn of 30, but its slide modifier has to bring the rotation to zero.
  Boot(63);  // turn 30, MoveInOutLittle
  EXPECT_EQ(ArmOf(0).GetRotating(), 0);
}

}  // namespace
}  // namespace rf::testing

namespace rf::testing {
namespace {

TEST_F(Arms, ArrowKeysTurnTheFieldAndSpacePressesStart) {
  Boot(2);
  eng::Input::Of(*engine).InjectKeyDown(eng::Key::Space);
  // Down and up arrive before a single frame has run, so a tap shorter than a frame must still
  // count as a press.
  eng::Input::Of(*engine).InjectKeyUp(eng::Key::Space);
  Frame(2);
  EXPECT_TRUE(gm().enabled()) << "Space pressed the start button";
  eng::Input::Of(*engine).InjectKeyDown(eng::Key::Right);
  Frame(31);  // the down frame, then 30 steps at 180 degrees a second
  EXPECT_TRUE(gm().GetFingerDown()) << "held keys colour the pieces like a finger";
  eng::Input::Of(*engine).InjectKeyUp(eng::Key::Right);
  Frame(2);
  EXPECT_FALSE(gm().GetFingerDown());
  // 30 steps of 3 degrees make 90. The tolerance of 3.5 allows for one step more or less.
  EXPECT_NEAR(World().transform().eulerAngles().y, 90, 3.5);
}

}  // namespace
}  // namespace rf::testing
