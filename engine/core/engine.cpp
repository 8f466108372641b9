// The engine: objects' slots and lifetimes, scenes, delayed calls and the frame.
#include "engine/core/engine.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/timestep.h"

namespace eng {

// ----------------------------------------------------------------- engine

Engine::Engine() = default;

Engine::~Engine() {
  for (auto& s : objects_)
    if (s.obj && !s.obj->transform_.parent_) MarkDestroy(*s.obj);
  RemoveDestroyed();
  delayed_.clear();
  hooks_ = Hooks{};
  // In reverse order of their types' first use: a system that came later may lean on an earlier one.
  for (std::size_t i = context_.size(); i-- > 0;) context_[i].reset();
}

std::size_t NextTypeSlot() {
  static std::atomic<std::size_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

GameObject* Engine::Get(SlotId id) const {
  if (id.index >= objects_.size()) return nullptr;
  const auto& s = objects_[id.index];
  return s.generation == id.generation ? s.obj.get() : nullptr;
}

Component* Engine::GetComponentBySlot(SlotId id) const {
  if (id.index >= comps_.size()) return nullptr;
  const auto& s = comps_[id.index];
  return s.generation == id.generation ? s.comp : nullptr;
}

namespace {
// A free slot's index (reused ones first), growing the table when none is free.
template <class Slots>
std::uint32_t TakeSlot(Slots& slots, std::vector<std::uint32_t>& freeList) {
  if (!freeList.empty()) {
    std::uint32_t index = freeList.back();
    freeList.pop_back();
    return index;
  }
  slots.push_back({});
  return static_cast<std::uint32_t>(slots.size() - 1);
}
}  // namespace

// Drops c from a list kept in creation order (every component in it alive).
void Engine::EraseInOrder(std::vector<Component*>& list, Component* c) {
  auto it = std::lower_bound(list.begin(), list.end(), c->order_,
                             [](const Component* p, std::uint64_t order) { return p->order_ < order; });
  if (it != list.end() && *it == c) list.erase(it);
}

GameObject& Engine::CreateObject(std::string name, Transform* parent) {
  std::uint32_t index = TakeSlot(objects_, freeObjects_);
  auto& slot = objects_[index];
  slot.obj = std::make_unique<GameObject>(*this, std::move(name));
  slot.obj->id_ = SlotId{index, slot.generation};
  ++liveObjects_;
  ++objectsEpoch_;
  GameObject& obj = *slot.obj;
  if (parent) obj.transform_.SetParent(parent, false);
  return obj;
}

GameObject& Engine::Instantiate(const Template& tmpl, Vec3 position, Quat rotation, Transform* parent,
                                std::string name) {
  BeginBatch();
  GameObject& obj = CreateObject(std::move(name));
  if (tmpl) tmpl(obj);
  if (parent) obj.transform_.SetParent(parent, false);
  obj.transform_.SetPosition(position);
  obj.transform_.SetRotation(rotation);
  EndBatch();
  return obj;
}

void Engine::RegisterComponent(GameObject& obj, std::unique_ptr<Component> c) {
  std::uint32_t index = TakeSlot(comps_, freeComps_);
  Component* raw = c.get();
  comps_[index].comp = raw;
  raw->id_ = SlotId{index, comps_[index].generation};
  raw->owner_ = &obj;
  raw->engine_ = this;
  raw->order_ = nextOrder_++;
  obj.components_.push_back(std::move(c));
  order_.push_back(raw);
  if (raw->ticks_) updating_.push_back(raw);
  if (raw->fixedTicks_) fixedUpdating_.push_back(raw);
  ComponentsChanged();
  if (batchDepth_ > 0)
    batchWake_.push_back(raw);
  else if (obj.activeInHierarchy())
    Wake(*raw);
}

void Engine::Wake(Component& c) {
  if (c.pendingDestroy_ || c.owner_->pendingDestroy_) return;
  if (!c.awoken_) {
    c.awoken_ = true;
    c.Awake();
  }
  if (c.enabled_ && !c.inEnabledState_ && c.owner_->activeInHierarchy() && !c.pendingDestroy_) {
    c.inEnabledState_ = true;
    c.OnEnable();
    if (!c.started_) pendingStart_.push_back(&c);
  }
}

void Engine::ActivateTree(GameObject& obj) {
  if (!obj.activeInHierarchy()) return;
  // Copy: callbacks may add components or children.
  std::vector<Component*> comps;
  for (auto& c : obj.components_) comps.push_back(c.get());
  for (auto* c : comps) {
    if (batchDepth_ > 0)
      batchWake_.push_back(c);
    else
      Wake(*c);
  }
  auto children = obj.transform_.children_;
  for (auto* ch : children)
    if (ch->activeSelf_) ActivateTree(*ch);
}

void Engine::DeactivateTree(GameObject& obj) {
  std::vector<Component*> comps;
  for (auto& c : obj.components_) comps.push_back(c.get());
  for (auto* c : comps) {
    if (c->inEnabledState_) {
      c->inEnabledState_ = false;
      c->OnDisable();
    }
  }
  auto children = obj.transform_.children_;
  for (auto* ch : children)
    if (ch->activeSelf_) DeactivateTree(*ch);
}

void Engine::BeginBatch() { ++batchDepth_; }

void Engine::EndBatch() {
  if (batchDepth_ == 0 || --batchDepth_ > 0) return;
  // Components woken here may open batches of their own (Instantiate in Awake).
  while (!batchWake_.empty()) {
    auto list = std::move(batchWake_);
    batchWake_.clear();
    // Keep only components still alive: compare against the registry.
    for (auto* c : list) {
      bool alive = false;
      if (c->id_.index < comps_.size() && comps_[c->id_.index].comp == c) alive = true;
      if (alive && c->owner_->activeInHierarchy()) Wake(*c);
    }
  }
}

void Engine::Destroy(GameObject& obj) {
  if (obj.pendingDestroy_) return;
  MarkDestroy(obj);
}

void Engine::MarkDestroy(GameObject& obj) {
  if (obj.pendingDestroy_) return;
  obj.pendingDestroy_ = true;
  ++objectsEpoch_;
  pendingRemove_.push_back(&obj);
  for (auto* ch : obj.transform_.children_) MarkDestroy(*ch);
}

void Engine::Destroy(Component& c) {
  if (c.pendingDestroy_) return;
  c.pendingDestroy_ = true;
  ComponentsChanged();
  // Removed with the end-of-frame pass: queue its object with a marker-free path.
  pendingComponentRemove_.push_back(&c);
}

void Engine::DestroyImmediate(GameObject& obj) {
  MarkDestroy(obj);
  if (isIterating()) return;  // the running frame or removal pass takes it
  RemoveDestroyed();
}

void Engine::DontDestroyOnLoad(GameObject& obj) {
  Transform& root = obj.transform_.root();
  root.owner_.persistent_ = true;
}

void Engine::RemoveObjectNow(GameObject& obj) {
  // Children first, so a parent outlives the callbacks of its children.
  auto children = obj.transform_.children_;
  for (auto* ch : children) RemoveObjectNow(*ch);
  // A component added by these callbacks goes through them too: every one
  // must leave its slot below, or the slot would outlive it.
  std::vector<Component*> comps;
  while (comps.size() < obj.components_.size()) {
    const std::size_t from = comps.size();
    for (std::size_t i = from; i < obj.components_.size(); ++i) comps.push_back(obj.components_[i].get());
    for (std::size_t i = from; i < comps.size(); ++i) {
      if (comps[i]->inEnabledState_) {
        comps[i]->inEnabledState_ = false;
        comps[i]->OnDisable();
      }
    }
    for (std::size_t i = from; i < comps.size(); ++i) {
      if (comps[i]->awoken_) comps[i]->OnDestroy();
      comps[i]->pendingDestroy_ = true;
    }
  }
  ComponentsChanged();
  if (obj.transform_.parent_) std::erase(obj.transform_.parent_->transform_.children_, &obj);
  obj.transform_.parent_ = nullptr;
  // Children added by callbacks during removal are detached to the root and destroyed next pass.
  for (auto* ch : obj.transform_.children_) {
    ch->transform_.parent_ = nullptr;
    MarkDestroy(*ch);
  }
  obj.transform_.children_.clear();
  Transform::Moved();
  for (auto* c : comps) {
    auto& slot = comps_[c->id_.index];
    slot.comp = nullptr;
    ++slot.generation;
    freeComps_.push_back(c->id_.index);
  }
  auto& slot = objects_[obj.id_.index];
  std::unique_ptr<GameObject> dying = std::move(slot.obj);
  ++slot.generation;
  freeObjects_.push_back(obj.id_.index);
  --liveObjects_;
  ++objectsEpoch_;
  // Purge pending starts of the dying components before freeing them.
  std::erase_if(pendingStart_, [&](Component* p) { return std::find(comps.begin(), comps.end(), p) != comps.end(); });
  std::erase_if(batchWake_, [&](Component* p) { return std::find(comps.begin(), comps.end(), p) != comps.end(); });
  // Found by creation number rather than by asking every live component whose it is.
  for (auto& c : obj.components_) {
    EraseInOrder(order_, c.get());
    if (c->ticks_) EraseInOrder(updating_, c.get());
    if (c->fixedTicks_) EraseInOrder(fixedUpdating_, c.get());
  }
  ComponentsChanged();
  dying.reset();
}

void Engine::RemoveDestroyed() {
  // OnDisable and OnDestroy run from here; an object they destroy joins this same pass.
  ++iterating_;
  while (!pendingRemove_.empty() || !pendingComponentRemove_.empty()) {
    auto comps = std::move(pendingComponentRemove_);
    pendingComponentRemove_.clear();
    for (auto* c : comps) {
      if (c->id_.index >= comps_.size() || comps_[c->id_.index].comp != c) continue;
      GameObject& owner = *c->owner_;
      if (owner.pendingDestroy_) continue;  // goes with its object
      if (c->inEnabledState_) {
        c->inEnabledState_ = false;
        c->OnDisable();
      }
      if (c->awoken_) c->OnDestroy();
      auto& slot = comps_[c->id_.index];
      slot.comp = nullptr;
      ++slot.generation;
      freeComps_.push_back(c->id_.index);
      std::erase(pendingStart_, c);
      std::erase(batchWake_, c);
      EraseInOrder(order_, c);
      if (c->ticks_) EraseInOrder(updating_, c);
      if (c->fixedTicks_) EraseInOrder(fixedUpdating_, c);
      ComponentsChanged();
      auto it = std::find_if(owner.components_.begin(), owner.components_.end(),
                             [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
      if (it != owner.components_.end()) owner.components_.erase(it);
    }
    auto objs = std::move(pendingRemove_);
    pendingRemove_.clear();
    // Remove roots of the marked set; their descendants go with them.
    std::vector<ObjectHandle> roots;
    for (auto* o : objs) {
      bool parentMarked = o->transform_.parent_ && o->transform_.parent_->pendingDestroy_;
      if (!parentMarked) roots.push_back(o->handle());
    }
    for (auto& h : roots)
      if (GameObject* o = h.Get()) RemoveObjectNow(*o);
  }
  --iterating_;
}

std::vector<GameObject*> Engine::FindObjectsWithTags(const TagSet& all) const {
  auto it = std::find_if(tagFound_.begin(), tagFound_.end(), [&](const TagFound& f) { return f.tags == all; });
  if (it == tagFound_.end()) {
    tagFound_.emplace_back();
    it = std::prev(tagFound_.end());
    it->tags = all;
  }
  if (it->objectsEpoch != objectsEpoch_ || it->findEpoch != findEpoch_) {
    it->objectsEpoch = objectsEpoch_;
    it->findEpoch = findEpoch_;
    it->items.clear();
    for (auto& s : objects_)
      if (s.obj && !s.obj->pendingDestroy_ && s.obj->activeInHierarchy() && s.obj->tags().HasAll(all))
        it->items.push_back(s.obj.get());
  }
  return it->items;
}

std::vector<GameObject*> Engine::RootObjects() const {
  std::vector<GameObject*> out;
  for (auto& s : objects_)
    if (s.obj && !s.obj->pendingDestroy_ && !s.obj->transform_.parent_) out.push_back(s.obj.get());
  return out;
}

GameObject* Engine::FindObject(std::string_view name) const {
  for (auto& s : objects_)
    if (s.obj && !s.obj->pendingDestroy_ && s.obj->name_ == name) return s.obj.get();
  return nullptr;
}

// ----------------------------------------------------------------- scenes

void Engine::RegisterScene(std::string name, SceneBuilder builder) { scenes_[std::move(name)] = std::move(builder); }

bool Engine::HasScene(std::string_view name) const { return scenes_.count(std::string(name)) > 0; }

void Engine::LoadScene(std::string name) {
  pendingScene_ = std::move(name);
  hasPendingScene_ = true;
}

void Engine::UnloadScene() {
  for (auto& h : hooks_.sceneUnloading) h();
  for (auto& s : objects_)
    if (s.obj && !s.obj->transform_.parent_ && !s.obj->persistent_) MarkDestroy(*s.obj);
  RemoveDestroyed();
  // Delayed calls of components that are gone.
  std::erase_if(delayed_, [this](const Delayed& d) { return d.bound && !GetComponentBySlot(d.owner); });
}

void Engine::LoadSceneNow(const std::string& name) {
  if (isIterating()) {
    LoadScene(name);
    return;
  }
  auto it = scenes_.find(name);
  if (it == scenes_.end()) {
    log_.Error("Scene '" + name + "' does not exist");
    return;
  }
  UnloadScene();
  activeScene_ = name;
  sceneLoadedAt_ = clock_.time;
  BeginBatch();
  it->second(*this);
  EndBatch();
  if (onSceneLoaded) onSceneLoaded(name);
}

// ---------------------------------------------------------- delayed calls

std::uint64_t Engine::Schedule(std::function<void()> fn, float delaySeconds, SlotId owner) {
  std::uint64_t id = nextDelayedId_++;
  bool bound = owner.index != UINT32_MAX;
  delayed_.push_back({clock_.time + static_cast<double>(delaySeconds), id, owner, bound, std::move(fn)});
  return id;
}

void Engine::CancelScheduled(std::uint64_t id) {
  std::erase_if(delayed_, [id](const Delayed& d) { return d.id == id; });
}

void Engine::RunDelayed() {
  if (delayed_.empty()) return;
  std::vector<std::pair<double, std::uint64_t>> due;
  for (auto& d : delayed_)
    if (d.due <= clock_.time) due.emplace_back(d.due, d.id);
  if (due.empty()) return;
  std::sort(due.begin(), due.end());
  for (auto& [t, id] : due) {
    auto it = std::find_if(delayed_.begin(), delayed_.end(), [id = id](const Delayed& d) { return d.id == id; });
    if (it == delayed_.end()) continue;  // cancelled by an earlier call
    Delayed d = std::move(*it);
    delayed_.erase(it);
    if (d.bound) {
      Component* c = GetComponentBySlot(d.owner);
      if (!c || c->pendingDestroy_ || c->owner_->pendingDestroy_) continue;
    }
    d.fn();
  }
}

// ------------------------------------------------------------------ frame

void Engine::RunStarts() {
  auto list = std::move(pendingStart_);
  pendingStart_.clear();
  for (auto* c : list) {
    // Entries are purged when their component is removed, so c is alive.
    if (c->started_ || !c->isActiveAndEnabled()) continue;
    c->started_ = true;
    c->Start();
  }
}

void Engine::Frame(float unscaledDelta) {
  if (unscaledDelta < 0) unscaledDelta = 0;
  clock_.unscaledDeltaTime = unscaledDelta;
  clock_.unscaledTime += unscaledDelta;
  clock_.deltaTime = unscaledDelta * clock_.timeScale;
  clock_.time += clock_.deltaTime;
  ++clock_.frame;

  // 1. A requested scene load.
  if (hasPendingScene_) {
    hasPendingScene_ = false;
    std::string name = std::move(pendingScene_);
    LoadSceneNow(name);
  }
  // From here on the frame walks components and the hooks walk their own lists; immediate
  // removals and scene loads wait (see DestroyImmediate, LoadSceneNow).
  ++iterating_;
  // 2. Input.
  if (hooks_.input) hooks_.input();
  // 3. First-frame calls.
  RunStarts();
  // 4. Physics steps.
  const FixedSteps plan =
      PlanFixedSteps(clock_.physicsAccumulator, clock_.deltaTime, clock_.fixedDeltaTime, clock_.maxStepsPerFrame);
  // Over the components with calls of their own, in creation order; those added meanwhile
  // wait for the next pass (nothing is removed while the frame runs).
  for (int step = 0; step < plan.steps; ++step) {
    std::size_t n = fixedUpdating_.size();
    for (std::size_t i = 0; i < n; ++i) {
      Component* c = fixedUpdating_[i];
      if (c->started_ && c->isActiveAndEnabled()) c->FixedUpdate();
    }
    for (auto& h : hooks_.physicsStep) h(clock_.fixedDeltaTime);
  }
  clock_.physicsAccumulator = plan.accumulator;
  // 5. Per-frame calls.
  {
    std::size_t n = updating_.size();
    for (std::size_t i = 0; i < n; ++i) {
      Component* c = updating_[i];
      if (c->started_ && c->isActiveAndEnabled()) c->Update();
    }
  }
  // 6. Delayed calls, then tweens.
  RunDelayed();
  for (auto& h : hooks_.late) h(clock_.deltaTime);
  // 7. Removal.
  if (hooks_.beforeRemove) hooks_.beforeRemove();
  --iterating_;
  RemoveDestroyed();
  // 8. Drawing (walks objects too; anything it destroys goes at the next frame's removal).
  ++iterating_;
  if (hooks_.render) hooks_.render();
  --iterating_;
}

}  // namespace eng
