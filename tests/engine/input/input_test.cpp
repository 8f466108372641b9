/*
 * Feeds SDL events and injected touches into Input, steps an Engine frame by frame and checks the
 * touches and keys reported. Tests follow one order: feed, run a frame, then read, because the
 * reported state belongs to the last frame. A left mouse press acts as a finger and goes through
 * Began, Moved or Stationary, and Ended, one phase per frame. Input that arrives faster than that
 * is spread over later frames instead of being lost, and several tests count frames to prove it.
 */
#include "engine/input/input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using eng::Engine;
using eng::Input;
using eng::Key;
using eng::Touch;
using eng::TouchPhase;
using eng::Vec2;

constexpr float kDt = 1.0f / 60.0f;

// SDL_Event is a union whose members all start with the type, so setting the type first and the
// button fields afterwards is consistent.
SDL_Event MouseButton(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// The state claims a held left button even when no press was sent, so the hover check shows that a
// touch starts from the press event and not from this flag.
SDL_Event MouseMotion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.state = SDL_BUTTON_LMASK;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

// Positions are fractions of the window, as SDL reports them for touch. Every finger uses the same
// touch device, so fingerId alone tells them apart.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float nx, float ny) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 7;
  e.tfinger.fingerId = id;
  e.tfinger.x = nx;
  e.tfinger.y = ny;
  return e;
}

SDL_Event KeyEvent(bool down, SDL_Scancode sc, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = sc;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

class InputTest : public ::testing::Test {
 protected:
  InputTest() { engine.log().SetEcho(false); }
  void Frame() { engine.Frame(kDt); }
  // An index out of range gives a default touch with fingerId 0, so a test that needs a real touch
  // must check touchCount as well.
  Touch First() const { return input.GetTouch(0); }
  Engine engine;
  Input& input = Input::Of(engine);
};

TEST_F(InputTest, SyntheticSdlEventsAreSwitchedOff) {
  // With these hints on, SDL would also send a mouse event for a finger, or a finger event for the
  // mouse, and one tap could be counted twice. A hint that was never set reads as null, hence the
  // fatal checks before the string comparison.
  ASSERT_NE(SDL_GetHint(SDL_HINT_TOUCH_MOUSE_EVENTS), nullptr);
  ASSERT_NE(SDL_GetHint(SDL_HINT_MOUSE_TOUCH_EVENTS), nullptr);
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_TOUCH_MOUSE_EVENTS), "0");
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_MOUSE_TOUCH_EVENTS), "0");
  EXPECT_EQ(&Input::Of(engine), &input);
}

TEST_F(InputTest, MouseDragGoesThroughEveryPhase) {
  input.HandleSdlEvent(MouseMotion(50, 50));  // hovering: no touch
  Frame();
  EXPECT_EQ(input.touchCount(), 0);

  input.HandleSdlEvent(MouseButton(true, 100, 200));
  Frame();
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(First().phase, TouchPhase::Began);
  EXPECT_EQ(First().fingerId, 0);
  EXPECT_EQ(First().position, Vec2(100, 200));
  EXPECT_EQ(First().deltaPosition, Vec2(0, 0));

  // Two motions in a frame: one Moved with the whole movement.
  input.HandleSdlEvent(MouseMotion(104, 198));
  input.HandleSdlEvent(MouseMotion(110, 195));
  Frame();
  EXPECT_EQ(First().phase, TouchPhase::Moved);
  EXPECT_EQ(First().position, Vec2(110, 195));
  // Measured from the position reported last frame: 110 - 100 and 195 - 200. The stop at (104,
  // 198) leaves no trace.
  EXPECT_EQ(First().deltaPosition, Vec2(10, -5));

  Frame();
  EXPECT_EQ(First().phase, TouchPhase::Stationary);
  EXPECT_EQ(First().deltaPosition, Vec2(0, 0));
  EXPECT_EQ(First().position, Vec2(110, 195));

  // The right button is not a finger.
  input.HandleSdlEvent(MouseButton(false, 110, 195, SDL_BUTTON_RIGHT));
  Frame();
  EXPECT_EQ(First().phase, TouchPhase::Stationary);

  input.HandleSdlEvent(MouseButton(false, 113, 195));
  Frame();
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(First().phase, TouchPhase::Ended);
  // The release carries its own position, so the last 3 pixels arrive with Ended instead of
  // costing an extra Moved frame.
  EXPECT_EQ(First().deltaPosition, Vec2(3, 0));

  // Ended is shown for exactly one frame, then the touch is gone.
  Frame();
  EXPECT_EQ(input.touchCount(), 0);
}

// Frame by frame: what is fed before the frame, and the first touch's phase
// after it ('-' for no touch).
struct Script {
  const char* name;
  std::vector<std::string> frames;  // per frame: d=down u=up m=move
  std::string expected;             // B M S E -
};

TEST_F(InputTest, TapsWithinOneFrameStillShowEveryPhase) {
  // In "dud" the first frame shows B, the second E for the queued release, and the third B for the
  // second press; the later release gives E, then nothing. In "dm" the move is folded into Began,
  // so M appears only for the next frame's move.
  const Script scripts[] = {
      {"down and up in one frame", {"du", "", ""}, "BE-"},
      {"down, up, down in one frame", {"dud", "", "", "u", ""}, "BEBE-"},
      {"up then new down in one frame", {"d", "ud", "", ""}, "BEBS"},
      {"move after down in its frame", {"dm", "m", "u", ""}, "BME-"},
  };
  for (const Script& s : scripts) {
    SCOPED_TRACE(s.name);
    // A fresh Engine per script, because a script may end with the finger still down, as "BEBS"
    // does, and that touch would leak into the next one.
    Engine e;
    e.log().SetEcho(false);
    Input& in = Input::Of(e);
    float x = 10;
    std::string got;
    for (const std::string& f : s.frames) {
      for (char c : f) {
        if (c == 'd') in.HandleSdlEvent(MouseButton(true, static_cast<int>(x), 20));
        // x grows before it is used, so each move covers a real distance, and it keeps its value
        // so that the release happens where the last move ended.
        if (c == 'm') in.HandleSdlEvent(MouseMotion(static_cast<int>(x += 5), 20));
        if (c == 'u') in.HandleSdlEvent(MouseButton(false, static_cast<int>(x), 20));
      }
      e.Frame(kDt);
      // The first letter of the phase name is enough to tell the expected phases apart.
      got += in.touchCount() == 0 ? '-' : eng::ToString(in.GetTouch(0).phase)[0];
    }
    EXPECT_EQ(got, s.expected);
  }
}

TEST_F(InputTest, TapWithinOneFrameEndsWhereTheFingerLifted) {
  input.InjectTouchDown({5, 5});
  input.InjectTouchMove({8, 9});
  input.InjectTouchUp();
  Frame();
  EXPECT_EQ(First().phase, TouchPhase::Began);
  // The move came before the frame that shows Began, so Began already reports the final spot and
  // Ended has no distance left to report.
  EXPECT_EQ(First().position, Vec2(8, 9));
  Frame();
  EXPECT_EQ(First().phase, TouchPhase::Ended);
  EXPECT_EQ(First().position, Vec2(8, 9));
  EXPECT_EQ(First().deltaPosition, Vec2(0, 0));
}

TEST_F(InputTest, InjectedTouchesMatchTheMouse) {
  Engine other;
  other.log().SetEcho(false);
  Input& mouse = Input::Of(other);
  // Runs one frame and stores what it shows. A frame without a touch is stored with fingerId -1,
  // since 0 is a valid finger.
  auto record = [](Input& in, Engine& e, std::vector<Touch>& out) {
    e.Frame(kDt);
    out.push_back(in.touchCount() ? in.GetTouch(0) : Touch{-1, {}, {}, TouchPhase::Cancelled});
  };
  std::vector<Touch> injected, fromMouse;
  // The third point repeats the second, so a move that covers no distance must also be treated
  // alike by both routes.
  const Vec2 path[] = {{300, 600}, {320, 610}, {320, 610}, {350, 590}};
  input.InjectTouchDown(path[0]);
  mouse.HandleSdlEvent(MouseButton(true, 300, 600));
  record(input, engine, injected);
  record(mouse, other, fromMouse);
  for (int i = 1; i < 4; ++i) {
    input.InjectTouchMove(path[i]);
    mouse.HandleSdlEvent(MouseMotion(static_cast<int>(path[i].x), static_cast<int>(path[i].y)));
    record(input, engine, injected);
    record(mouse, other, fromMouse);
  }
  input.InjectTouchUp();
  mouse.HandleSdlEvent(MouseButton(false, 350, 590));
  // One frame shows Ended and the next shows that the touch is gone.
  for (int i = 0; i < 2; ++i) {
    record(input, engine, injected);
    record(mouse, other, fromMouse);
  }
  ASSERT_EQ(injected.size(), fromMouse.size());
  for (std::size_t i = 0; i < injected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(injected[i].phase, fromMouse[i].phase);
    EXPECT_EQ(injected[i].position, fromMouse[i].position);
    EXPECT_EQ(injected[i].deltaPosition, fromMouse[i].deltaPosition);
    EXPECT_EQ(injected[i].fingerId, fromMouse[i].fingerId);
  }
  // Entry 0 is the press, 1 to 3 are the moves, 4 is the release and 5 is the empty frame. These
  // fixed checks keep the comparison from passing when both routes are wrong in the same way.
  EXPECT_EQ(injected[4].phase, TouchPhase::Ended);
  EXPECT_EQ(injected[5].fingerId, -1);
}

TEST_F(InputTest, WindowPixelsAreMappedToTheRenderTarget) {
  // The pairs act as scale, offset and window size. The mouse at (5, 5) becomes 5 * 2 + 10 = 20
  // and 5 * 2 + 0 = 10. The finger is first turned into window pixels, 0.5 * 360 = 180 and 0.25 *
  // 640 = 160, and then mapped to 370 and 320.
  input.SetPointerMapping({{2, 2}, {10, 0}, {360, 640}});
  input.HandleSdlEvent(MouseButton(true, 5, 5));
  Frame();
  EXPECT_EQ(First().position, Vec2(20, 10));
  input.HandleSdlEvent(MouseButton(false, 5, 5));
  // Two frames, one to show Ended and one to drop the touch, so that the finger below is the only
  // touch left.
  Frame();
  Frame();

  // Fingers come normalised to the window.
  input.HandleSdlEvent(Finger(SDL_FINGERDOWN, 3, 0.5f, 0.25f));
  Frame();
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(First().position, Vec2(370, 320));
}

TEST_F(InputTest, MultiTouchOffReportsOnlyTheFirstFinger) {
  input.multiTouchEnabled = false;
  // No scaling and a window of 100 by 100, so a fraction reads as a percentage: 0.25 becomes 25.
  input.SetPointerMapping({{1, 1}, {}, {100, 100}});
  input.HandleSdlEvent(Finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f));
  input.HandleSdlEvent(Finger(SDL_FINGERDOWN, 2, 0.9f, 0.9f));
  Frame();
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(First().phase, TouchPhase::Began);

  input.HandleSdlEvent(Finger(SDL_FINGERMOTION, 2, 0.5f, 0.5f));  // ignored finger
  input.HandleSdlEvent(Finger(SDL_FINGERUP, 1, 0.1f, 0.1f));
  Frame();
  EXPECT_EQ(First().phase, TouchPhase::Ended);
  Frame();
  EXPECT_EQ(input.touchCount(), 0) << "finger 2 stays ignored until it is lifted";

  // Neither an ignored finger nor a new one takes over while another is still down.
  input.HandleSdlEvent(Finger(SDL_FINGERDOWN, 3, 0.3f, 0.3f));  // finger 2 still down
  Frame();
  EXPECT_EQ(input.touchCount(), 0);

  input.HandleSdlEvent(Finger(SDL_FINGERUP, 2, 0.5f, 0.5f));
  input.HandleSdlEvent(Finger(SDL_FINGERUP, 3, 0.3f, 0.3f));
  // Both older fingers must be lifted before this press. The order within the frame matters, as
  // finger 4 would otherwise be ignored like finger 3.
  input.HandleSdlEvent(Finger(SDL_FINGERDOWN, 4, 0.25f, 0.75f));
  Frame();
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(First().phase, TouchPhase::Began);
  EXPECT_EQ(First().position, Vec2(25, 75));
}

TEST_F(InputTest, MultiTouchOnReportsEveryFinger) {
  input.SetPointerMapping({{1, 1}, {}, {100, 100}});
  input.HandleSdlEvent(Finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f));
  input.HandleSdlEvent(Finger(SDL_FINGERDOWN, 2, 0.9f, 0.9f));
  Frame();
  ASSERT_EQ(input.touchCount(), 2);
  // Reported ids count from 0 and are not the SDL ids, which are 1 and 2 here.
  EXPECT_EQ(input.GetTouch(0).fingerId, 0);
  EXPECT_EQ(input.GetTouch(1).fingerId, 1);
  EXPECT_EQ(input.GetTouch(1).position, Vec2(90, 90));
  // Out of range reads as a default touch, not a crash.
  EXPECT_EQ(input.GetTouch(2).fingerId, 0);
}

TEST_F(InputTest, PointerOverUiAsksTheRegisteredHitTest) {
  input.InjectTouchDown({100, 1100});
  Frame();
  EXPECT_FALSE(input.IsPointerOverUI(0)) << "no hit test registered";
  std::vector<Vec2> asked;
  input.uiHitTest = [&](Vec2 p) {
    asked.push_back(p);
    return p.y > 1000;
  };
  EXPECT_TRUE(input.IsPointerOverUI(0));
  EXPECT_FALSE(input.IsPointerOverUI(1)) << "no such finger";
  // The question about finger 1 must be answered without calling the hit test, as there is no
  // position to pass.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], Vec2(100, 1100));
  // The answer follows the finger's current position: y drops from 1100 to 500, below the limit of
  // 1000.
  input.InjectTouchMove({100, 500});
  Frame();
  EXPECT_FALSE(input.IsPointerOverUI(0));
}

TEST_F(InputTest, BackIsReleasedOncePerRelease) {
  // Runs the given number of frames and writes one character for each, R where a release of Back
  // was reported, so a missing, late or doubled release shows up in the string.
  auto releasedOver = [&](int frames) {
    std::string got;
    for (int i = 0; i < frames; ++i) {
      Frame();
      got += input.backReleasedThisFrame() ? 'R' : '.';
    }
    return got;
  };
  input.HandleSdlEvent(KeyEvent(true, SDL_SCANCODE_ESCAPE));
  EXPECT_EQ(releasedOver(1), ".");
  EXPECT_TRUE(input.KeyHeld(Key::Back));
  input.HandleSdlEvent(KeyEvent(false, SDL_SCANCODE_ESCAPE));
  EXPECT_EQ(releasedOver(2), "R.");
  EXPECT_FALSE(input.KeyHeld(Key::Back));

  // Two quick presses within one frame are two releases.
  for (int i = 0; i < 2; ++i) {
    // Escape and the dedicated back key both count as Key::Back.
    input.HandleSdlEvent(KeyEvent(true, SDL_SCANCODE_AC_BACK));
    input.HandleSdlEvent(KeyEvent(false, SDL_SCANCODE_AC_BACK));
  }
  // The second release waits for the next frame, so a reader that polls once per frame sees both.
  EXPECT_EQ(releasedOver(3), "RR.");

  input.InjectKeyDown(Key::Back);
  input.InjectKeyUp(Key::Back);
  EXPECT_EQ(releasedOver(2), "R.");
}

TEST_F(InputTest, DesktopKeysHoldAndPress) {
  input.HandleSdlEvent(KeyEvent(true, SDL_SCANCODE_LEFT));
  Frame();
  EXPECT_TRUE(input.KeyPressedThisFrame(Key::Left));
  EXPECT_TRUE(input.KeyHeld(Key::Left));
  EXPECT_FALSE(input.KeyHeld(Key::Right));
  // A repeat keeps the key held but must not count as a new press.
  input.HandleSdlEvent(KeyEvent(true, SDL_SCANCODE_LEFT, /*repeat=*/true));
  // The keypad's enter key is reported as Key::Enter.
  input.HandleSdlEvent(KeyEvent(true, SDL_SCANCODE_KP_ENTER));
  Frame();
  EXPECT_FALSE(input.KeyPressedThisFrame(Key::Left)) << "auto-repeat is not a press";
  EXPECT_TRUE(input.KeyHeld(Key::Left));
  EXPECT_TRUE(input.KeyPressedThisFrame(Key::Enter));
  input.HandleSdlEvent(KeyEvent(false, SDL_SCANCODE_LEFT));
  Frame();
  EXPECT_FALSE(input.KeyHeld(Key::Left));
  EXPECT_TRUE(input.KeyReleasedThisFrame(Key::Left));
  EXPECT_EQ(eng::KeyFromName("back"), Key::Back);
  EXPECT_EQ(eng::KeyFromScancode(SDL_SCANCODE_GRAVE), Key::Backquote);
  EXPECT_EQ(eng::KeyFromName("backquote"), Key::Backquote);
  // Names are matched by exact case, and an unknown one gives an empty result.
  EXPECT_EQ(eng::KeyFromName("Back"), std::nullopt);
}

TEST_F(InputTest, LosingFocusCancelsTheTouch) {
  input.HandleSdlEvent(MouseButton(true, 10, 10));
  Frame();
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  // The touch must end without a button release, and as Cancelled, so that it is not taken for a
  // finished tap.
  input.HandleSdlEvent(e);
  Frame();
  EXPECT_EQ(First().phase, TouchPhase::Cancelled);
  Frame();
  EXPECT_EQ(input.touchCount(), 0);
  input.HandleSdlEvent(MouseButton(false, 10, 10));  // the late up is stray
  Frame();
  EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(InputTest, InstallReplacesTheHookedLayer) {
  input.InjectTouchDown({1, 1});
  // After this call the test uses only the address of the old layer, so it does not depend on that
  // object still being alive.
  Input& fresh = Input::Install(engine);
  ASSERT_NE(&fresh, &input);
  fresh.InjectTouchDown({2, 2});
  Frame();
  // The touch queued at (1, 1) is not carried over; the frame reaches the new layer and shows its
  // own touch alone.
  ASSERT_EQ(fresh.touchCount(), 1);
  EXPECT_EQ(fresh.GetTouch(0).position, Vec2(2, 2));
}

}  // namespace
