// The object model: handles, transforms, components and game objects.
#include "engine/core/engine.h"

#include <algorithm>
#include <cmath>

namespace eng {

// ---------------------------------------------------------------- handles

GameObject* ObjectHandle::Get() const { return engine_ ? engine_->Get(id_) : nullptr; }

// -------------------------------------------------------------- transform

Transform* Transform::parent() const { return parent_ ? &parent_->transform_ : nullptr; }

// Throws std::out_of_range when i is not below the number of children.
Transform& Transform::GetChild(std::size_t i) const { return children_.at(i)->transform_; }

// Reuses the cached matrix while its stamp equals epoch_. Otherwise it rebuilds from the local
// values and the parent's matrix, and the recursion refreshes stale ancestors on the way.
Mat4 Transform::localToWorld() const {
  const std::uint64_t now = epoch_.load(std::memory_order_relaxed);
  if (worldEpoch_ == now) return world_;
  const Mat4 local = Mat4::TRS(localPosition_, localRotation_, localScale_);
  world_ = parent_ ? parent_->transform_.localToWorld() * local : local;
  worldEpoch_ = now;
  return world_;
}

Vec3 Transform::position() const {
  return parent_ ? parent_->transform_.TransformPoint(localPosition_) : localPosition_;
}

Quat Transform::rotation() const {
  return parent_ ? (parent_->transform_.rotation() * localRotation_).Normalized() : localRotation_;
}

void Transform::SetPosition(Vec3 p) {
  localPosition_ = parent_ ? parent_->transform_.InverseTransformPoint(p) : p;
  Moved();
}

void Transform::SetRotation(Quat q) {
  localRotation_ = parent_ ? (parent_->transform_.rotation().Inverse() * q).Normalized() : q.Normalized();
  Moved();
}

// Multiplies scales component by component and ignores rotation, so it is only approximate below
// an unevenly scaled parent. With a parent scale of (2, 1, 1) and a child of scale 1 turned 90
// degrees about y, it gives (2, 1, 1), although the child's z axis is the stretched one.
Vec3 Transform::lossyScale() const {
  return parent_ ? Scale(parent_->transform_.lossyScale(), localScale_) : localScale_;
}

void Transform::RotateAround(Vec3 point, Vec3 axis, float degrees) {
  Quat q = Quat::AngleAxis(degrees, axis);
  // Both world values are read before either is written. A 90 degree turn about +y around the
  // origin takes (0, 0, 1) to (1, 0, 0).
  Vec3 p = position();
  Quat r = rotation();
  SetPosition(point + q * (p - point));
  SetRotation(q * r);
}

// Multiplying on the left turns about a world axis, not the object's own.
void Transform::Rotate(Vec3 axis, float degrees) { SetRotation(Quat::AngleAxis(degrees, axis) * rotation()); }

void Transform::LookAt(Vec3 worldPoint, Vec3 worldUp) {
  Vec3 d = worldPoint - position();
  // A target within about 1e-6 units gives no usable direction, so the current rotation stays.
  if (d.SqrLength() < 1e-12f) return;
  SetRotation(Quat::LookRotation(d, worldUp));
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  GameObject* np = newParent ? &newParent->owner_ : nullptr;
  if (np == parent_) return;
  for (GameObject* p = np; p; p = p->transform_.parent_)
    if (p == &owner_) return;  // would make a cycle
  // World pose and active state must be read while the old parent is still linked; afterwards they
  // would describe the new place.
  Vec3 wp = position();
  Quat wr = rotation();
  bool wasActive = owner_.activeInHierarchy();
  if (parent_) std::erase(parent_->transform_.children_, &owner_);
  parent_ = np;
  Moved();
  owner_.engine_->ComponentsChanged();
  if (np) np->transform_.children_.push_back(&owner_);
  // Converts the saved world pose into the new parent's space. Local scale is left alone, so the
  // world scale can still change. Without this step the local values stay and the object moves
  // with its new parent.
  if (worldPositionStays) {
    SetPosition(wp);
    SetRotation(wr);
  }
  bool nowActive = owner_.activeInHierarchy();
  if (wasActive != nowActive) {
    if (nowActive)
      owner_.engine_->ActivateTree(owner_);
    else
      owner_.engine_->DeactivateTree(owner_);
  }
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = &t->parent_->transform_;
  return *t;
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent()) if (t == &other) return true;
  return false;
}

// -------------------------------------------------------------- component

Transform& Component::transform() const { return owner_->transform(); }

// Before awakening, or once destruction is pending, only the flag changes. inEnabledState_ pairs
// the callbacks: it is set before each one runs, so a nested SetEnabled from inside OnEnable or
// OnDisable sees the current state.
void Component::SetEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  if (!awoken_ || pendingDestroy_) return;
  if (e) {
    if (owner_->activeInHierarchy() && !inEnabledState_) {
      inEnabledState_ = true;
      OnEnable();
      if (!started_) engine_->pendingStart_.push_back(this);
    }
  } else if (inEnabledState_) {
    inEnabledState_ = false;
    OnDisable();
  }
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !pendingDestroy_ && !owner_->pendingDestroy_ && owner_->activeInHierarchy();
}

std::uint64_t Component::Invoke(std::function<void()> fn, float delaySeconds) {
  return engine_->Schedule(std::move(fn), delaySeconds, id_);
}

void Component::CancelInvoke(std::uint64_t id) { engine_->CancelScheduled(id); }

void Component::CancelAllInvokes() {
  // An unbound call is kept even if its owner field happens to match this id.
  std::erase_if(engine_->delayed_, [this](const Engine::Delayed& d) { return d.bound && d.owner == id_; });
}

// ------------------------------------------------------------- gameobject

GameObject::GameObject(Engine& engine, std::string name)
    : engine_(&engine), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

ObjectHandle GameObject::handle() const { return ObjectHandle(engine_, id_); }

void GameObject::ObjectsChanged() { ++engine_->objectsEpoch_; }

// The answer is cached under the engine's findEpoch_, so a change in the parent chain shows here
// only after that counter has moved.
bool GameObject::activeInHierarchy() const {
  if (activeEpoch_ == engine_->findEpoch_) return activeCached_;
  bool active = true;
  for (const GameObject* o = this; o && active; o = o->transform_.parent_) active = o->activeSelf_;
  activeEpoch_ = engine_->findEpoch_;
  activeCached_ = active;
  return active;
}

// Under an inactive parent only the flag changes and no tree is activated or deactivated. When
// switching on, the flag has to be set first, because activeInHierarchy reads it.
void GameObject::SetActive(bool active) {
  if (active == activeSelf_) return;
  if (!active) {
    bool was = activeInHierarchy();
    if (was) engine_->DeactivateTree(*this);
    activeSelf_ = false;
    // After the flag: lookups made from OnDisable above still saw the object.
    engine_->ComponentsChanged();
  } else {
    activeSelf_ = true;
    engine_->ComponentsChanged();
    if (activeInHierarchy()) engine_->ActivateTree(*this);
  }
}

}  // namespace eng
