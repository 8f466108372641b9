#include "arena/arena_events.h"

#include "engine/physics/physics.h"

namespace rf {

ArenaEvents& ArenaEvents::Of(eng::Engine& engine) {
  if (auto* events = engine.FindContext<ArenaEvents>()) return *events;
  eng::PhysicsWorld::Of(engine);  // its step, and so its contacts, come first
  auto events = std::make_shared<ArenaEvents>();
  std::weak_ptr<ArenaEvents> weak = events;
  // Registered after the physics world's own step, so contacts are in by then.
  engine.hooks().physicsStep.push_back([weak](float) {
    if (auto live = weak.lock()) live->DeliverHeld();
  });
  // The reader belongs to the scene that set it.
  engine.hooks().sceneUnloading.push_back([weak] {
    if (auto live = weak.lock()) {
      live->reader_ = nullptr;
      live->held_.clear();
      ++live->sceneCount_;
    }
  });
  engine.SetContext<ArenaEvents>(events);
  return *events;
}

void ArenaEvents::Report(const ArenaEvent& event) {
  if (std::holds_alternative<arena_event::ArmTouched>(event)) {
    held_.push_back(event);
    return;
  }
  if (reader_) reader_(event);
}

void ArenaEvents::DeliverHeld() {
  if (held_.empty()) return;
  auto events = std::move(held_);
  held_.clear();
  for (const auto& e : events)
    if (reader_) reader_(e);
}

}  // namespace rf
