/*
 * Passes each text change straight to the one listener bound to its entry; nothing is queued, so a
 * change told while no listener is bound is lost.
 */
#include "game/hud_model.h"

#include <memory>

namespace rf {

HudModel& HudModel::Of(eng::Engine& engine) {
  if (auto* model = engine.FindContext<HudModel>()) return *model;
  auto model = std::make_shared<HudModel>();
  // The hook holds the model weakly, so the engine's hook list does not keep it alive.
  std::weak_ptr<HudModel> weak = model;
  engine.hooks().sceneUnloading.push_back([weak] {
    if (auto live = weak.lock()) {
      for (auto& l : live->listeners_) l = nullptr;
      live->placeholders = HudPlaceholders{};
    }
  });
  engine.SetContext<HudModel>(model);
  return *model;
}

void HudModel::Bind(HudText which, Listener listener) {
  listeners_[static_cast<std::size_t>(which)] = std::move(listener);
}

void HudModel::Tell(HudText which, Change change, const HudValue& value) {
  if (auto& l = listeners_[static_cast<std::size_t>(which)]) l(change, value);
}

}  // namespace rf
