#pragma once
// Which of the screens' controls show, the way a tap could find them (on an
// active canvas, visible through every group above them, with a graphic or a
// control switched on). The controls are found by name once for each scene
// (they are built with it) and then looked at where they are, rather than
// by walking the whole screen every frame.
#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"

namespace rf::autoplay {

// Whether `o` shows on the screen's tree: under an active root canvas, no
// canvas switched off on the way, the groups' alpha above 0.
bool ShowsOnScreen(const eng::GameObject& o);

template <std::size_t N>
class MenuWatch {
 public:
  explicit MenuWatch(const std::array<std::string_view, N>& names) : names_(names) {}

  // Finds the controls of the scene now loaded.
  void Find(eng::Engine& e) {
    for (auto& list : found_) list.clear();
    std::vector<eng::GameObject*> open = e.RootObjects();
    while (!open.empty()) {
      eng::GameObject* o = open.back();
      open.pop_back();
      for (std::size_t i = 0; i < N; ++i)
        if (o->name() == names_[i]) found_[i].push_back(o->handle());
      for (eng::GameObject* child : o->transform().children())
        if (child) open.push_back(child);
    }
  }

  std::array<bool, N> Shown() const {
    std::array<bool, N> shown{};
    for (std::size_t i = 0; i < N; ++i)
      for (const eng::ObjectHandle& h : found_[i])
        if (const eng::GameObject* o = h.Get(); o && ShowsOnScreen(*o)) shown[i] = true;
    return shown;
  }

 private:
  std::array<std::string_view, N> names_;
  std::array<std::vector<eng::ObjectHandle>, N> found_;
};

}  // namespace rf::autoplay
