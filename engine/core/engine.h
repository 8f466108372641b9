#pragma once
// The object model and the frame: objects with a transform, components with
// their fixed moments, handles, scenes, the clock and delayed calls. One
// Engine is one running game: everything process-wide hangs off it, so a
// simulated app restart is simply a new Engine.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/tags.h"
#include "engine/core/trace.h"

namespace eng {

class Engine;
class GameObject;
class Component;
class Collider;
struct Collision;

// Systems and lookups by type are asked for many times a frame: by a number each type
// draws once, not by hashing its name.
std::size_t NextTypeSlot();
template <class T>
std::size_t TypeSlot() {
  static const std::size_t slot = NextTypeSlot();
  return slot;
}

struct SlotId {
  std::uint32_t index = UINT32_MAX;
  std::uint32_t generation = 0;
  bool operator==(const SlotId&) const = default;
};

// A reference to an object that reads as empty once the object is gone.
class ObjectHandle {
 public:
  ObjectHandle() = default;
  ObjectHandle(const Engine* engine, SlotId id) : engine_(engine), id_(id) {}
  GameObject* Get() const;
  GameObject* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const ObjectHandle& o) const { return engine_ == o.engine_ && id_ == o.id_; }
  SlotId id() const { return id_; }

 private:
  const Engine* engine_ = nullptr;
  SlotId id_;
};

// A reference to a component that reads as empty once the component is gone.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(const Engine* engine, SlotId id) : engine_(engine), id_(id) {}
  T* Get() const;
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  template <class U>
  Ref<U> As() const {
    return Ref<U>(engine_, id_);
  }
  bool operator==(const Ref& o) const { return engine_ == o.engine_ && id_ == o.id_; }

 private:
  const Engine* engine_ = nullptr;
  SlotId id_;
};

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}

  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  void SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    Moved();
  }
  void SetLocalRotation(Quat q) {
    localRotation_ = q.Normalized();
    Moved();
  }
  void SetLocalScale(Vec3 s) {
    localScale_ = s;
    Moved();
  }
  Vec3 localEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(Quat::Euler(degrees)); }

  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const { return rotation().EulerAngles(); }
  void SetPosition(Vec3 p);
  void SetRotation(Quat q);
  void SetEulerAngles(Vec3 degrees) { SetRotation(Quat::Euler(degrees)); }
  Vec3 lossyScale() const;

  Vec3 forward() const { return rotation() * Vec3::Forward(); }
  Vec3 right() const { return rotation() * Vec3::Right(); }
  Vec3 up() const { return rotation() * Vec3::Up(); }

  Mat4 localToWorld() const;
  Mat4 worldToLocal() const { return localToWorld().Inverse(); }
  Vec3 TransformPoint(Vec3 p) const { return localToWorld().MultiplyPoint(p); }
  Vec3 InverseTransformPoint(Vec3 p) const { return worldToLocal().MultiplyPoint(p); }

  // Turns position and orientation about `axis` through `point` (world space).
  void RotateAround(Vec3 point, Vec3 axis, float degrees);
  // Turns in place about a world axis.
  void Rotate(Vec3 axis, float degrees);
  void LookAt(Vec3 worldPoint, Vec3 worldUp = Vec3::Up());

  GameObject& gameObject() const { return owner_; }
  Transform* parent() const;
  const std::vector<GameObject*>& children() const { return children_; }
  std::size_t childCount() const { return children_.size(); }
  Transform& GetChild(std::size_t i) const;
  // Keeps the local values unless worldPositionStays.
  void SetParent(Transform* parent, bool worldPositionStays = false);
  Transform& root();
  bool IsChildOf(const Transform& other) const;

 private:
  friend class Engine;
  friend class GameObject;
  // Any change to any transform anywhere outdates every cached world matrix:
  // cheap to keep right, and between changes (a physics step, a draw) each
  // matrix of the hierarchy is built once instead of once per descendant.
  static void Moved() { epoch_.fetch_add(1, std::memory_order_relaxed); }
  static inline std::atomic<std::uint64_t> epoch_{1};

  GameObject& owner_;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};
  mutable Mat4 world_{};
  mutable std::uint64_t worldEpoch_ = 0;
};

class Component {
 public:
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  Engine& engine() const { return *engine_; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;
  bool started() const { return started_; }
  SlotId id() const { return id_; }

  // A delayed call of this component's own operation, dropped when the
  // component is destroyed. Returns an id for CancelInvoke.
  std::uint64_t Invoke(std::function<void()> fn, float delaySeconds);
  void CancelInvoke(std::uint64_t id);
  void CancelAllInvokes();

  // The fixed moments.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnDestroy() {}

 protected:
  Component() = default;

 private:
  friend class Engine;
  friend class GameObject;
  GameObject* owner_ = nullptr;
  Engine* engine_ = nullptr;
  SlotId id_;
  std::uint64_t order_ = 0;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool inEnabledState_ = false;  // OnEnable ran and OnDisable has not
  bool pendingDestroy_ = false;
  // False when the type is known not to override them: the frame skips it.
  bool ticks_ = true, fixedTicks_ = true;
  // The slot of the type it was made as (see Engine::As).
  std::uint32_t typeSlot_ = UINT32_MAX;
};

class GameObject {
 public:
  GameObject(Engine& engine, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Engine& engine() const { return *engine_; }
  ObjectHandle handle() const;

  // The object's tags (none by default).
  const TagSet& tags() const { return tags_; }
  template <TagEnum E>
  void AddTag(E tag) {
    tags_.Add(tag);
    ObjectsChanged();
  }
  template <TagEnum E>
  bool HasTag(E tag) const {
    return tags_.Has(tag);
  }

  int layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);
  bool isBeingDestroyed() const { return pendingDestroy_; }

  template <class T, class... Args>
  T& AddComponent(Args&&... args);
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  // This object and its descendants, depth first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Runs fn on every component of this object and of each ancestor that
  // implements the message interface I; no receiver is required.
  template <class I, class F>
  void SendMessageUpwards(F&& fn);

 private:
  friend class Engine;
  friend class Transform;
  friend class Component;
  Engine* engine_;
  std::string name_;
  TagSet tags_;
  int layer_ = 0;
  bool activeSelf_ = true;
  // activeInHierarchy as of the engine's lookup epoch (see Engine::ComponentsChanged).
  mutable std::uint64_t activeEpoch_ = 0;
  mutable bool activeCached_ = false;
  bool pendingDestroy_ = false;
  bool persistent_ = false;  // survives scene loads
  void ObjectsChanged();
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const;
  SlotId id_;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

// A template builds one object; creating from it is a call.
using Template = std::function<void(GameObject&)>;

struct Clock {
  double time = 0;          // scaled game time, seconds
  double unscaledTime = 0;  // the run clock
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  float fixedDeltaTime = 1.0f / 60.0f;
  float timeScale = 1;
  int maxStepsPerFrame = 4;
  int targetFrameRate = 60;
  std::uint64_t frame = 0;
  double physicsAccumulator = 0;
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Log& log() { return log_; }
  Trace& trace() { return trace_; }
  Random& random() { return random_; }
  Clock& clock() { return clock_; }
  const Clock& clock() const { return clock_; }
  // Scaled game time since the run began.
  double time() const { return clock_.time; }
  // Scaled game time since the active scene was loaded. Timers a scene's components keep in
  // single precision are set from this: a scene loaded hours into a run sees the same small
  // numbers, rounded the same way, as a fresh start, so it plays on the same frames.
  float sceneTime() const { return static_cast<float>(clock_.time - sceneLoadedAt_); }
  float deltaTime() const { return clock_.deltaTime; }
  float fixedDeltaTime() const { return clock_.fixedDeltaTime; }
  float timeScale() const { return clock_.timeScale; }
  void SetTimeScale(float s) { clock_.timeScale = s < 0 ? 0 : s; }
  std::uint64_t frameCount() const { return clock_.frame; }

  // Objects.
  GameObject& CreateObject(std::string name, Transform* parent = nullptr);
  // Builds an object from a template, then places it (world position and
  // rotation) under parent; components wake once the object is complete.
  GameObject& Instantiate(const Template& tmpl, Vec3 position = {}, Quat rotation = {},
                          Transform* parent = nullptr, std::string name = {});
  void Destroy(GameObject& obj);
  void Destroy(Component& c);
  // Removes the object at once, except while the frame or a removal pass is walking the
  // components: then it only marks the object, like Destroy, and the frame's removal step takes
  // it, so no loop is left holding a freed component.
  void DestroyImmediate(GameObject& obj);
  void DontDestroyOnLoad(GameObject& obj);
  GameObject* Get(SlotId id) const;
  Component* GetComponentBySlot(SlotId id) const;
  std::size_t objectCount() const { return liveObjects_; }

  // Every live object carrying the tag (active in the hierarchy only), in creation-slot order.
  template <TagEnum E>
  std::vector<GameObject*> FindObjectsWithTag(E tag) const {
    return FindObjectsWithTags(TagSet{tag});
  }
  std::vector<GameObject*> FindObjectsWithTags(const TagSet& all) const;
  GameObject* FindObject(std::string_view name) const;
  // Every live object without a parent, in creation-slot order.
  std::vector<GameObject*> RootObjects() const;
  template <class T>
  T* FindComponent() const;
  template <class T>
  std::vector<T*> FindComponents() const;

  // Batches: components added while one is open wake (Awake, OnEnable) in
  // creation order when the outermost batch closes, like a scene load.
  void BeginBatch();
  void EndBatch();

  // Scenes.
  using SceneBuilder = std::function<void(Engine&)>;
  void RegisterScene(std::string name, SceneBuilder builder);
  bool HasScene(std::string_view name) const;
  // Takes effect at the start of the next frame.
  void LoadScene(std::string name);
  // Loads at once (the start-up scene, tests). Called from inside a frame it waits for the
  // start of the next frame instead, like LoadScene: the scene's objects are still being walked.
  void LoadSceneNow(const std::string& name);
  // True while Frame runs its calls and hooks, or while objects are being removed.
  bool isIterating() const { return iterating_ > 0; }
  const std::string& activeScene() const { return activeScene_; }
  std::function<void(const std::string&)> onSceneLoaded;

  // The frame.
  void Frame(float unscaledDelta);
  // Hooks the platform layers plug into the frame.
  struct Hooks {
    std::function<void()> input;
    std::vector<std::function<void(float)>> physicsStep;  // after every FixedUpdate pass
    std::vector<std::function<void(float)>> late;         // after delayed calls (tweens)
    std::function<void()> beforeRemove;
    std::function<void()> render;
    std::vector<std::function<void()>> sceneUnloading;
  };
  Hooks& hooks() { return hooks_; }

  // Process-wide singletons by type (the per-process context).
  template <class T>
  T& Context();
  template <class T>
  T* FindContext() const;
  template <class T>
  void SetContext(std::shared_ptr<T> value);

  // dynamic_cast<T*>(c), with whether the type c was made as is a T worked out once per pair
  // of types: lookups by type test every component they pass, most of them not a T.
  template <class T>
  T* As(Component* c) const;

  // Delayed calls not bound to a component when owner is empty.
  std::uint64_t Schedule(std::function<void()> fn, float delaySeconds, SlotId owner = {});
  void CancelScheduled(std::uint64_t id);

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;
  friend class ObjectHandle;
  template <class T>
  friend class Ref;

  struct ObjectSlot {
    std::unique_ptr<GameObject> obj;
    std::uint32_t generation = 1;
  };
  struct ComponentSlot {
    Component* comp = nullptr;
    std::uint32_t generation = 1;
  };
  struct Delayed {
    double due;
    std::uint64_t id;
    SlotId owner;
    bool bound;
    std::function<void()> fn;
  };

  void RegisterComponent(GameObject& obj, std::unique_ptr<Component> c);
  void Wake(Component& c);
  void ActivateTree(GameObject& obj);
  void DeactivateTree(GameObject& obj);
  void MarkDestroy(GameObject& obj);
  void RemoveDestroyed();
  void RemoveObjectNow(GameObject& obj);
  static void EraseInOrder(std::vector<Component*>& list, Component* c);
  void UnloadScene();
  void RunStarts();
  void RunDelayed();

  Log log_;
  Trace trace_;
  Random random_;
  Clock clock_;
  Hooks hooks_;
  std::vector<ObjectSlot> objects_;
  std::vector<std::uint32_t> freeObjects_;
  std::vector<ComponentSlot> comps_;
  std::vector<std::uint32_t> freeComps_;
  std::vector<Component*> order_;  // live components in creation order
  // The same, only those whose type has its own Update, or FixedUpdate.
  std::vector<Component*> updating_, fixedUpdating_;
  // FindComponents answers by type, valid while findEpoch_ is unchanged: any
  // component added or removed, any object's activity or parent changed.
  struct Found {
    std::uint64_t epoch = 0;
    std::vector<void*> items;
  };
  mutable std::vector<Found> found_;  // by TypeSlot
  // isA_[TypeSlot<T>][type made as]: whether that type is a T, and for a T reached by a
  // cross-cast (an interface) where its T part lies from its Component part.
  struct Cast {
    std::uint8_t known = 0;  // 0 not known yet, 1 a T, 2 not a T
    std::ptrdiff_t offset = 0;
  };
  mutable std::vector<std::vector<Cast>> isA_;
  std::uint64_t findEpoch_ = 1;
  void ComponentsChanged() { ++findEpoch_; }
  // FindObjectsWithTags answers, valid while objectsEpoch_ (objects made, marked for removal
  // or removed, tags added) and findEpoch_ (activity) are unchanged.
  struct TagFound {
    TagSet tags;
    std::uint64_t objectsEpoch = 0, findEpoch = 0;
    std::vector<GameObject*> items;
  };
  mutable std::vector<TagFound> tagFound_;
  std::uint64_t objectsEpoch_ = 1;
  template <class T>
  const std::vector<void*>& FoundOf() const;
  std::vector<Component*> pendingStart_;
  std::vector<Component*> batchWake_;
  std::vector<GameObject*> pendingRemove_;
  std::vector<Component*> pendingComponentRemove_;
  std::vector<Delayed> delayed_;
  std::uint64_t nextDelayedId_ = 1;
  std::uint64_t nextOrder_ = 1;
  std::size_t liveObjects_ = 0;
  int batchDepth_ = 0;
  int iterating_ = 0;  // depth of frames and removal passes in progress
  std::unordered_map<std::string, SceneBuilder> scenes_;
  std::string activeScene_;
  double sceneLoadedAt_ = 0;  // clock_.time when the active scene was loaded
  std::string pendingScene_;
  bool hasPendingScene_ = false;
  std::vector<std::shared_ptr<void>> context_;  // by TypeSlot
};

// A handle to a live component.
template <class T>
Ref<T> RefOf(T& component) {
  return Ref<T>(&component.engine(), component.id());
}
template <class T>
Ref<T> RefOf(T* component) {
  return component ? RefOf(*component) : Ref<T>();
}

// ---- template implementations ----

template <class T>
T* Ref<T>::Get() const {
  if (!engine_) return nullptr;
  return static_cast<T*>(engine_->GetComponentBySlot(id_));
}

template <class T, class... Args>
T& GameObject::AddComponent(Args&&... args) {
  auto c = std::make_unique<T>(std::forward<Args>(args)...);
  T& ref = *c;
  // Naming an inherited member gives a pointer of the class that declares it,
  // so these are true only for types that declare their own.
  c->ticks_ = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
  c->fixedTicks_ = !std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>;
  c->typeSlot_ = static_cast<std::uint32_t>(TypeSlot<T>());
  engine_->RegisterComponent(*this, std::move(c));
  return ref;
}

template <class T>
T* Engine::As(Component* c) const {
  if constexpr (std::is_same_v<T, Component>) {
    return c;
  } else {
    if (!c) return nullptr;
    const std::uint32_t made = c->typeSlot_;
    if (made == UINT32_MAX) return dynamic_cast<T*>(c);
    const std::size_t want = TypeSlot<T>();
    if (want >= isA_.size()) isA_.resize(want + 1);
    std::vector<Cast>& row = isA_[want];
    if (made >= row.size()) row.resize(made + 1);
    Cast& cast = row[made];
    if (cast.known == 0) {
      T* t = dynamic_cast<T*>(c);
      cast.known = t ? 1 : 2;
      if (t) cast.offset = reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c);
    }
    if (cast.known == 2) return nullptr;
    // A plain downcast where one is allowed; otherwise (an interface, a virtual base) the T
    // part stands at the same place in every object made as this type.
    if constexpr (requires(Component* p) { static_cast<T*>(p); })
      return static_cast<T*>(c);
    else
      return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + cast.offset);
  }
}

template <class T>
T* GameObject::GetComponent() const {
  for (auto& c : components_)
    if (!c->pendingDestroy_)
      if (auto* t = engine_->As<T>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (!c->pendingDestroy_)
      if (auto* t = engine_->As<T>(c.get())) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  if (auto* t = GetComponent<T>()) return t;
  for (auto* ch : transform_.children_)
    if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  CollectInChildren(out, includeInactive);
  return out;
}

template <class T>
void GameObject::CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return;
  for (auto& c : components_)
    if (!c->pendingDestroy_)
      if (auto* t = engine_->As<T>(c.get())) out.push_back(t);
  for (auto* ch : transform_.children_) ch->CollectInChildren(out, includeInactive);
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const GameObject* o = this; o; o = o->transform_.parent_)
    if (auto* t = o->GetComponent<T>()) return t;
  return nullptr;
}

template <class I, class F>
void GameObject::SendMessageUpwards(F&& fn) {
  std::vector<ObjectHandle> chain;
  for (GameObject* o = this; o; o = o->transform_.parent_) chain.push_back(o->handle());
  for (auto& h : chain) {
    GameObject* o = h.Get();
    if (!o) continue;
    for (auto* i : o->GetComponents<I>()) fn(*i);
  }
}

template <class T>
T* Engine::FindComponent() const {
  const std::vector<void*>& found = FoundOf<T>();
  return found.empty() ? nullptr : static_cast<T*>(found.front());
}

// Looked up every frame by systems (cameras, canvases); the answer only
// changes when components come or go or objects change activity.
template <class T>
const std::vector<void*>& Engine::FoundOf() const {
  const std::size_t s = TypeSlot<T>();
  if (s >= found_.size()) found_.resize(s + 1);
  Found& found = found_[s];
  if (found.epoch != findEpoch_) {
    found.epoch = findEpoch_;
    found.items.clear();
    for (auto* c : order_)
      if (!c->pendingDestroy_ && c->gameObject().activeInHierarchy())
        if (auto* t = As<T>(c)) found.items.push_back(t);
  }
  return found.items;
}

template <class T>
std::vector<T*> Engine::FindComponents() const {
  const std::vector<void*>& found = FoundOf<T>();
  std::vector<T*> out;
  out.reserve(found.size());
  for (void* t : found) out.push_back(static_cast<T*>(t));
  return out;
}

template <class T>
T& Engine::Context() {
  const std::size_t s = TypeSlot<T>();
  if (s < context_.size() && context_[s]) return *static_cast<T*>(context_[s].get());
  // Made before its slot is taken: a constructor may look up other systems,
  // which can grow the table.
  auto made = std::make_shared<T>();
  if (s >= context_.size()) context_.resize(s + 1);
  context_[s] = made;
  return *made;
}

template <class T>
T* Engine::FindContext() const {
  const std::size_t s = TypeSlot<T>();
  return s < context_.size() ? static_cast<T*>(context_[s].get()) : nullptr;
}

template <class T>
void Engine::SetContext(std::shared_ptr<T> value) {
  const std::size_t s = TypeSlot<T>();
  if (s >= context_.size()) context_.resize(s + 1);
  context_[s] = std::move(value);
}

}  // namespace eng
