/*
 * Carries inputs to the running engine and, when a record is being made, writes them there first.
 * Press, Touch and the other input methods hand their action to Record, which stamps it with the
 * current step, and then apply it; SetStep therefore has to come before the inputs of a step. Play
 * turns a recorded action back into the same calls, so a replay takes the same path as live input.
 * BeginRun, EndRun and CloseRecord frame the record: one header, then the runs.
 */
#include "app/input_driver.h"

#include <cmath>
#include <cstdint>
#include <iostream>

#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"
#include "game/pref_keys.h"

namespace rf::app {

namespace {

// llround goes to the nearest step: with 64 steps a pixel, 10.3 becomes 659 and comes back as
// 10.296875. That value maps to 659 again, so a second pass changes nothing.
std::int64_t ToGrid(double reference) { return std::llround(reference * kRecordGrid); }
double FromGrid(std::int64_t grid) { return static_cast<double>(grid) / kRecordGrid; }

}  // namespace

PrefList StoredPrefs(const std::filesystem::path& dataDir) {
  PrefList out;
  eng::Log log;
  auto store = eng::SqlitePreferences::Open(dataDir / "prefs.db", log);
  for (const auto& info : prefs::kAllKeys) {
    // Only values really stored go in, so a key left at its default is absent from the list.
    if (!store->HasKey(info.key)) continue;
    if (info.isString)
      out.emplace_back(std::string(info.key), store->GetString(info.key, info.defaultString));
    else
      out.emplace_back(std::string(info.key), store->GetInt(info.key, info.defaultInt));
  }
  return out;
}

bool InputDriver::OpenRecord(const std::string& path, std::string& error) {
  recordPath_ = path;
  return record_.Open(path, error);
}

void InputDriver::BeginRun(const PrefList& prefs) {
  if (!record_.enabled()) return;
  if (!headerWritten_) {
    std::optional<WindowSize> size = header_.windowSize;
    // The renderer's real size wins over the one asked for, which is why the header waits for the
    // first run; without an engine or a renderer the asked size stays.
    if (auto* render = run_.engine() ? run_.engine()->FindContext<eng::RenderSystem>() : nullptr)
      size = WindowSize{render->width(), render->height()};
    record_.Header(header_.seed, header_.fps, size, run_.ads());
    headerWritten_ = true;
  }
  record_.BeginRun(prefs);
}

void InputDriver::EndRun(std::uint64_t steps) {
  if (record_.enabled()) record_.EndRun(steps);
}

bool InputDriver::CloseRecord(std::optional<std::uint64_t> lastRunSteps) {
  if (!record_.enabled()) return true;
  // A record closed before its first run still gets a header, followed by a run with no
  // preferences.
  if (!headerWritten_) BeginRun({});
  // RunLevels passes nothing here because it has already ended its runs itself; a headless run
  // leaves its end to this line.
  if (lastRunSteps) record_.EndRun(*lastRunSteps);
  if (!record_.Close()) {
    std::cerr << "ringfall: the record " << recordPath_ << " could not be written in full\n";
    return false;
  }
  return true;
}

void InputDriver::Record(const InputAction& action) {
  if (record_.enabled()) record_.Add(step_, action);
}

void InputDriver::Press(const std::string& name) {
  // Recorded before the lookup, so a press that finds no control is in the record too.
  Record(input::Press{name});
  eng::Engine& e = engine();
  auto& ui = eng::UISystem::Of(e);
  eng::GameObject* control = ui.FindControl(name);
  e.trace().Emit("press", {{"name", name}, {"found", control != nullptr}});
  if (!control) {
    e.log().Warn("press: no visible control named '" + name + "'");
    return;
  }
  eng::Vec2 p = ui.ScreenCenter(*control);
  auto& in = eng::Input::Of(e);
  in.InjectTouchDown(p);
  in.InjectTouchUp();
}

void InputDriver::Touch(input::Touch::Kind kind, double x, double y) {
  using Kind = input::Touch::Kind;
  // Recorded and replayed runs play exactly what the record can hold.
  if (quantise_ || record_.enabled()) {
    // Without this the live run would use 10.3 while its replay used 10.296875, and the two could
    // part.
    x = FromGrid(ToGrid(x));
    y = FromGrid(ToGrid(y));
  }
  Record(input::Touch{kind, ToGrid(x), ToGrid(y)});
  eng::Engine& e = engine();
  const bool move = kind == Kind::Move || kind == Kind::QuietMove;
  if (kind == Kind::Down || kind == Kind::Move)
    e.trace().Emit("touch", {{"phase", move ? "move" : "down"}, {"x", x}, {"y", y}});
  else if (kind == Kind::DragStart)
    e.trace().Emit("touch", {{"phase", "down"}, {"x", static_cast<float>(x)}, {"y", static_cast<float>(y)}});
  auto& ui = eng::UISystem::Of(e);
  eng::Vec2 p = ui.mapping().ToScreen(eng::ReferenceToCanvas({static_cast<float>(x), static_cast<float>(y)}));
  auto& in = eng::Input::Of(e);
  if (move)
    in.InjectTouchMove(p);
  else
    in.InjectTouchDown(p);
}

void InputDriver::TouchUp(bool traced) {
  Record(input::TouchUp{traced});
  if (traced) engine().trace().Emit("touch", {{"phase", "up"}});
  eng::Input::Of(engine()).InjectTouchUp();
}

void InputDriver::Key(eng::Key key, bool down) {
  Record(input::Key{eng::ToString(key), down});
  auto& in = eng::Input::Of(engine());
  if (down)
    in.InjectKeyDown(key);
  else
    in.InjectKeyUp(key);
}

void InputDriver::Text(const std::string& text, bool traced) {
  // The record does not hold `traced`, so Play passes false and replayed text leaves neither trace
  // nor warning here.
  Record(input::Text{text});
  eng::Engine& e = engine();
  const bool taken = eng::UISystem::Of(e).HandleTextInput(text);
  if (traced) e.trace().Emit("type", {{"text", text}, {"taken", taken}});
  if (!taken && traced) e.log().Warn("type: no text field has the focus");
}

void InputDriver::Pref(const std::string& key, const std::variant<std::int64_t, std::string>& value) {
  // Recorded before the range check: 3000000000 does not fit an int and is ignored with a warning,
  // now and again in the replay.
  Record(input::Pref{key, value});
  eng::Engine& e = engine();
  auto& prefs = *e.FindContext<eng::Preferences>();
  if (auto* i = std::get_if<std::int64_t>(&value)) {
    if (*i < INT32_MIN || *i > INT32_MAX) {
      e.log().Warn("pref set " + key + ": value out of range, ignored");
      return;
    }
    prefs.SetInt(key, static_cast<int>(*i));
  } else {
    prefs.SetString(key, std::get<std::string>(value));
  }
}

void InputDriver::FocusLost() {
  Record(input::FocusLost{});
  eng::Input::Of(engine()).InjectFocusLost();
  engine().trace().Emit("focus_lost", {});
}

void InputDriver::Ads(AdsMode mode) {
  Record(input::Ads{mode});
  run_.SetAds(mode);
}

void InputDriver::Play(const InputAction& action) {
  std::visit(
      [this](const auto& a) {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, input::Press>) {
          Press(a.control);
        } else if constexpr (std::is_same_v<T, input::Touch>) {
          // Touch takes pixels, so the grid steps are converted back; its own rounding then
          // returns the same steps.
          Touch(a.kind, FromGrid(a.x), FromGrid(a.y));
        } else if constexpr (std::is_same_v<T, input::TouchUp>) {
          TouchUp(a.traced);
        } else if constexpr (std::is_same_v<T, input::Key>) {
          // A key name the engine does not know costs only that one action; the replay goes on.
          if (auto k = eng::KeyFromName(a.name))
            Key(*k, a.down);
          else
            engine().log().Warn("replay: unknown key '" + a.name + "'");
        } else if constexpr (std::is_same_v<T, input::Text>) {
          Text(a.text, false);
        } else if constexpr (std::is_same_v<T, input::Pref>) {
          Pref(a.key, a.value);
        } else if constexpr (std::is_same_v<T, input::FocusLost>) {
          FocusLost();
        } else if constexpr (std::is_same_v<T, input::Ads>) {
          Ads(a.mode);
        }
      },
      action);
}

}  // namespace rf::app
