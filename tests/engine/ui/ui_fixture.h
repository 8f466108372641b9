/*
 * Builds an engine with one canvas and gives tests short ways to add elements, step frames and
 * make touches. Box creates the object and places its rectangle; ImageBox and ButtonBox add
 * components on top of it. Tests give positions in canvas units and pass them through Screen
 * before handing them to At.
 */
#pragma once
// A canvas to build small UI trees on.
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/ui_system.h"

namespace eng::testing_ui {

constexpr float kDt = 1.0f / 60.0f;

struct UiScene {
  // Must stay the first member: ui and canvas refer into it and are initialised after it, in
  // declaration order.
  Engine engine;
  UISystem& ui;
  GameObject& canvas;

  UiScene() : ui(Init(engine)), canvas(MakeCanvas(engine, "Canvas", 0)) {}

  static UISystem& Init(Engine& e) {
    e.log().SetEcho(false);
    return UISystem::Of(e);
  }
  static GameObject& MakeCanvas(Engine& e, std::string name, int sortOrder) {
    auto& c = e.CreateObject(std::move(name));
    c.AddComponent<Canvas>().sortOrder = sortOrder;
    c.AddComponent<RectTransform>();
    return c;
  }

  // An element at `anchor` of its parent with its pivot at `pivot`.
  GameObject& Box(std::string name, Vec2 size, Vec2 pos = {}, GameObject* parent = nullptr,
                  Vec2 anchor = {0.5f, 0.5f}, Vec2 pivot = {0.5f, 0.5f}) {
    // Without a parent the element hangs directly under the scene's canvas.
    auto& o = engine.CreateObject(std::move(name), &(parent ? *parent : canvas).transform());
    o.AddComponent<RectTransform>().Place(anchor, size, pos, pivot);
    return o;
  }
  Image& ImageBox(std::string name, Vec2 size, Vec2 pos = {}, GameObject* parent = nullptr) {
    return Box(std::move(name), size, pos, parent).AddComponent<Image>();
  }
  Button& ButtonBox(std::string name, Vec2 size, Vec2 pos = {}, GameObject* parent = nullptr) {
    auto& o = Box(std::move(name), size, pos, parent);
    o.AddComponent<Image>();
    return o.AddComponent<Button>();
  }

  // Target pixels of a canvas point on the default 720 x 1280 target.
  Vec2 Screen(Vec2 canvasPoint) const { return ui.mapping().ToScreen(canvasPoint); }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(kDt);
  }
};

// The default finger is the same on each call, so a Began and a later Ended belong to one touch.
inline Touch At(Vec2 screen, TouchPhase phase, int finger = 0) {
  Touch t;
  t.fingerId = finger;
  t.position = screen;
  t.phase = phase;
  return t;
}

}  // namespace eng::testing_ui
