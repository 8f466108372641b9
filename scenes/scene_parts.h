#pragma once
// The builders of the "Game" scene's parts and the small helpers they share.
// Only the scene's own files include this.
#include <array>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "levels/level.h"

namespace rf {
class GameManager;
class TextSetter;
}  // namespace rf

namespace eng {
class Renderer;
}  // namespace eng

namespace rf::scene {

inline const eng::Color kInk{0.13f, 0.14f, 0.18f, 1};
inline const eng::Color kPaper{0.98f, 0.97f, 0.94f, 1};
// Panels that carry text are opaque: the field must not show through words.
inline const eng::Color kPanel{0.12f, 0.13f, 0.17f, 1};
inline const eng::Color kAccent{1.0f, 0.78f, 0.25f, 1};

// ------------------------------------------------------------- UI helpers
inline eng::GameObject& UiNode(eng::Engine& e, const std::string& name, eng::GameObject& parent, eng::Vec2 anchor,
                               eng::Vec2 size, eng::Vec2 pos) {
  return eng::CreateUiObject(e, name, parent, anchor, size, pos);
}
inline eng::GameObject& FullScreen(eng::Engine& e, const std::string& name, eng::GameObject& parent) {
  return eng::CreateStretchedUiObject(e, name, parent);
}
inline eng::Text& Label(eng::GameObject& o, const std::string& text, float size, eng::Color color, bool bold = false) {
  return eng::AddText(o, text, size, color, bold);
}
eng::Image& Panel(eng::GameObject& o, eng::Color color, eng::Image::Shape shape = eng::Image::Shape::RoundedRectangle,
                  float radius = 28);
// A rounded button with a label; its object carries the control's name.
eng::Button& MakeButton(eng::Engine& e, const std::string& name, eng::GameObject& parent, eng::Vec2 anchor,
                        eng::Vec2 size, eng::Vec2 pos, const std::string& caption, eng::Color fill, eng::Color ink,
                        float fontSize = 40);
TextSetter& SetterOn(eng::GameObject& o);
// A world object at a local position.
eng::GameObject& Shape(eng::Engine& e, const std::string& name, eng::Vec3 pos, eng::Transform* parent = nullptr);

// ------------------------------------------------------------- the parts
// What the arena's builder hands to the others.
struct ArenaParts {
  eng::ObjectHandle world, center, floor;
  eng::Ref<eng::Renderer> floorRenderer;
  std::array<eng::ObjectHandle, kArms> arms{}, breakers{};
  std::vector<eng::Ref<eng::Renderer>> breakerRenderers;
};

// The cross-promotion panel and the start screen's control that opens it.
void BuildPromoPanel(eng::Engine& e, eng::GameObject& canvas, eng::GameObject& startScreen);
// The privacy-policy control: reports it and opens the policy's address.
eng::Button& AddPrivacyControl(eng::Engine& e, eng::GameObject& parent, eng::Vec2 position);
// The process-wide services: analytics, push, social.
void BuildServices(eng::Engine& e);
// The physics layers, the save object, the camera, the floor, the rim, the
// play surface, the world, the centre, the arms and the breakers.
ArenaParts BuildArena(eng::Engine& e);
// The game manager's object (manager, colours, suck-in sound, ads) and the touch control.
GameManager& BuildManager(eng::Engine& e, const ArenaParts& arena);
// The canvas with the play-time texts, the progress bar, pause and resume; returns the canvas.
eng::GameObject& BuildHud(eng::Engine& e, GameManager& gm);
// The start screen; returns its play button.
eng::Button& BuildStartScreen(eng::Engine& e, eng::GameObject& canvas, GameManager& gm);
// The start screen's settings and leaderboard controls with their panels,
// and the log console with the version label.
void BuildSettingsAndLeaderboard(eng::Engine& e, eng::GameObject& canvas, eng::Button& start, GameManager& gm);
// The first level's controls hint; returns its full-screen button.
eng::Button& BuildHint(eng::Engine& e, eng::GameObject& canvas, GameManager& gm);
// The lose screen, the level-completed panel, the keys that press the big
// buttons, and the advertising outcomes.
void BuildLoseScreenAndLevelEnd(eng::Engine& e, eng::GameObject& canvas, GameManager& gm, eng::Button& start,
                                eng::Button& hint);
// The scene-wide flow: frame rate, first start, the back key.
void BuildScreenFlow(eng::Engine& e, eng::GameObject& canvas, GameManager& gm);

}  // namespace rf::scene
