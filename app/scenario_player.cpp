/*
 * Feeds parsed commands into the input driver as the run clock reaches them. Session calls PlayDue
 * and then AdvanceTurn in each scripted frame. Most commands act at once; a turn or drag puts the
 * touch down and leaves an ActiveTurn behind, which AdvanceTurn moves along until the touch is
 * lifted. Quit, restart and screenshots are passed back through RunRequests for the session to
 * carry out.
 */
#include "app/scenario_player.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"

namespace rf::app {

namespace {

constexpr float kTurnRadius = 280.0f;      // reference pixels from the arena centre
constexpr float kTurnStartAngle = 135.0f;  // degrees on screen, clockwise from +x (lower left)

eng::Key ToEngineKey(scenario::KeyName k) {
  switch (k) {
    case scenario::KeyName::Back: return eng::Key::Back;
    case scenario::KeyName::Left: return eng::Key::Left;
    case scenario::KeyName::Right: return eng::Key::Right;
    case scenario::KeyName::Space: return eng::Key::Space;
    case scenario::KeyName::Enter: return eng::Key::Enter;
    case scenario::KeyName::Backquote: return eng::Key::Backquote;
  }
  return eng::Key::Back;
}

// Where the arena centre is on the reference screen.
eng::Vec2 ArenaCentre(eng::Engine& e) {
  // Without a main camera the middle of the reference screen stands in for the arena centre.
  eng::Vec2 c{eng::kReferenceWidth * 0.5f, eng::kReferenceHeight * 0.5f};
  if (auto* cam = eng::Camera::main(e)) {
    // The arena centre is the world origin. Its projection goes from screen to canvas to reference
    // pixels, the units touches are given in.
    eng::Vec3 s = cam->WorldToScreenPoint({0, 0, 0});
    eng::Vec2 canvas = eng::UISystem::Of(e).mapping().ToCanvas({s.x, s.y});
    c = eng::CanvasToReference(canvas);
  }
  return c;
}

}  // namespace

void ScenarioPlayer::PlayDue(double clock, InputDriver& input, RunRequests& requests) {
  // The small tolerance lets a command play on its frame when rounding leaves the clock a hair
  // below its time. A quit or restart ends the loop after being counted as played, so the
  // session's second call after a restart goes on with the command behind it.
  while (next_ < commands_.size() && commands_[next_].time <= clock + 1e-9 && !requests.quit && !requests.restart) {
    Play(commands_[next_], clock, input, requests);
    ++next_;
  }
}

void ScenarioPlayer::Play(const ScenarioCommand& command, double clock, InputDriver& input,
                          RunRequests& requests) {
  using Kind = input::Touch::Kind;
  std::visit(
      [&](const auto& a) {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, scenario::Press>) {
          input.Press(a.name);
        } else if constexpr (std::is_same_v<T, scenario::TouchDown>) {
          input.Touch(Kind::Down, a.x, a.y);
        } else if constexpr (std::is_same_v<T, scenario::TouchMove>) {
          input.Touch(Kind::Move, a.x, a.y);
        } else if constexpr (std::is_same_v<T, scenario::TouchUp>) {
          input.TouchUp(true);
        } else if constexpr (std::is_same_v<T, scenario::Turn>) {
          ActiveTurn t;
          // Counted from the frame that puts the touch down, not from the command's written time,
          // so a late frame does not shorten the gesture.
          t.start = clock;
          t.seconds = a.seconds;
          t.degrees = a.degrees;
          t.centre = ArenaCentre(input.engine());
          t.radius = kTurnRadius;
          t.startAngle = kTurnStartAngle;
          turn_ = t;
          // Screen y grows downwards, so 135 degrees lies lower left: with radius 280 the touch
          // starts about 198 pixels left of and 198 below the centre.
          float rad = t.startAngle * eng::kDegToRad;
          eng::Vec2 ref{t.centre.x + t.radius * std::cos(rad), t.centre.y + t.radius * std::sin(rad)};
          input.Touch(Kind::DragStart, ref.x, ref.y);
        } else if constexpr (std::is_same_v<T, scenario::Drag>) {
          ActiveTurn t;
          t.start = clock;
          t.seconds = a.seconds;
          for (const auto& [x, y] : a.points) t.path.push_back({static_cast<float>(x), static_cast<float>(y)});
          turn_ = t;
          input.Touch(Kind::DragStart, t.path.front().x, t.path.front().y);
        } else if constexpr (std::is_same_v<T, scenario::Key>) {
          eng::Key k = ToEngineKey(a.key);
          // Back released on its own also counts as a tap, so the press is sent before the
          // release.
          if (a.tap || (a.key == scenario::KeyName::Back && !a.down)) {
            // "key NAME": a press and its release.
            input.Key(k, true);
            input.Key(k, false);
          } else {
            input.Key(k, a.down);
          }
        } else if constexpr (std::is_same_v<T, scenario::Type>) {
          input.Text(a.text, true);
        } else if constexpr (std::is_same_v<T, scenario::PrefSet>) {
          input.Pref(a.key, a.value);
        } else if constexpr (std::is_same_v<T, scenario::FocusLost>) {
          input.FocusLost();
        } else if constexpr (std::is_same_v<T, scenario::Restart>) {
          requests.restart = true;
        } else if constexpr (std::is_same_v<T, scenario::Screenshot>) {
          requests.screenshots.push_back(a.file);
        } else if constexpr (std::is_same_v<T, scenario::Quit>) {
          // The quit goes into the record here; a restart is recorded by the session when it
          // carries it out.
          input.Record(input::Quit{});
          requests.quit = true;
        } else if constexpr (std::is_same_v<T, scenario::Ads>) {
          input.Ads(a.mode);
        }
      },
      command.action);
}

void ScenarioPlayer::AdvanceTurn(double clock, InputDriver& input) {
  if (!turn_) return;
  // The lift waits for the call after the last move, so the end position gets a frame of its own.
  // Until then busy() stays true and the run is not done.
  if (turn_->finished) {
    input.TouchUp(true);
    turn_.reset();
    return;
  }
  double elapsed = clock - turn_->start;
  if (elapsed <= 0) return;  // the down frame sets the reference point
  // Capped at 1, so a late frame lands on the end point and not beyond it.
  double progress = std::min(1.0, elapsed / turn_->seconds);
  eng::Vec2 ref;
  if (!turn_->path.empty()) {
    // Each segment of the path takes an equal share of the time.
    const auto& path = turn_->path;
    // With three points and progress 0.75, along is 1.5: segment 1, half way from the second point
    // to the third.
    double along = progress * static_cast<double>(path.size() - 1);
    // At progress 1 along equals the last index, which starts no segment; the cap keeps the last
    // segment with f = 1, which is the last point.
    std::size_t seg = std::min(static_cast<std::size_t>(along), path.size() - 2);
    float f = static_cast<float>(along - static_cast<double>(seg));
    ref = path[seg] + (path[seg + 1] - path[seg]) * f;
  } else {
    // Positive degrees run clockwise on screen: a turn of 90 is at 180 degrees, straight left of
    // the centre, when half done.
    float angle = turn_->startAngle + static_cast<float>(turn_->degrees * progress);
    float rad = angle * eng::kDegToRad;
    ref = {turn_->centre.x + turn_->radius * std::cos(rad), turn_->centre.y + turn_->radius * std::sin(rad)};
  }
  input.Touch(input::Touch::Kind::QuietMove, ref.x, ref.y);
  if (progress >= 1.0) turn_->finished = true;
}

}  // namespace rf::app
