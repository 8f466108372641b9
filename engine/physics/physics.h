#pragma once
// Flat collision for a top-down arena. y is up and every shape lies in its
// object's local x-z plane; each physics step the shapes follow their
// object's full world transform (parents, rotation and non-uniform scale) and
// are projected onto the world x-z plane, which Box2D sees as its x-y plane.
//
// Only Box2D's collision module is used (a dynamic AABB tree and its overlap
// tests), not its world: its sensors fire only for dynamic bodies, and our
// pieces are moved by tweens. So the enter bookkeeping below is ours:
//
// - A trigger contact starts when a trigger and any other collider begin to
//   overlap (two triggers included); no rigid body is needed. Both objects'
//   components get OnTriggerEnter(other collider).
// - A solid contact starts when two solid colliders begin to overlap and at
//   least one of them has a rigid body (kinematic ones count). Both objects'
//   components get OnCollisionEnter. Contacts are reported only: nothing is
//   pushed apart.
// - Enter events are delivered after the step, pair by pair in the order the
//   colliders were enabled with the world (the lower one's components first),
//   and within an object in component order. Disabled components receive them
//   too, so a contact can wake a switched-off behaviour.
// - A collider that is disabled, on an inactive object or on an object being
//   destroyed takes no part and loses its contacts: enabling it again while it
//   still overlaps enters again. Once an object is destroyed (or its collider
//   switched off) by a callback, it gets no further events of that delivery.
// - Colliders of one object, or of one rigid body, never touch each other.
// - Polygons carry Box2D's skin of b2_polygonRadius. Shapes are handed to Box2D
//   ten times larger than in world units, so the skin is 0.001 world units:
//   small next to an arena 10 to 20 units across, and next to a piece shrunk
//   to a tenth of its size.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"

namespace eng {

class Rigidbody;
class PhysicsWorld;

inline constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
// The mask bit of one layer (0..31); 0 for anything else.
constexpr std::uint32_t LayerBit(int layer) {
  return layer >= 0 && layer < 32 ? 1u << static_cast<unsigned>(layer) : 0u;
}

// One convex piece of a collider in its object's local x-z plane. Vec2 holds
// (x, z) here and in every collider setter.
struct ColliderPart {
  enum class Kind { Circle, Polygon };
  Kind kind = Kind::Polygon;
  Vec2 centre;               // circle
  float radius = 0;          // circle
  std::vector<Vec2> points;  // polygon: 3 to 8 points, convex, counter-clockwise seen from above
};

// What the other side of a solid contact was.
struct Collision {
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the other collider's attached rigid body, if any
  GameObject* gameObject = nullptr;  // the rigid body's object, else the collider's
};

struct RaycastHit {
  Vec3 point{};
  float distance = 0;
  Collider* collider = nullptr;
};

// Base of every shape. Registers with the engine's physics world while it is
// enabled on an active object. The layer is the object's layer.
class Collider : public Component {
 public:
  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool trigger) { isTrigger_ = trigger; }

  // The nearest enabled rigid body on this object or an ancestor.
  Rigidbody* attachedRigidbody() const;

  // The shape in local x-z, rebuilt after a geometry change.
  const std::vector<ColliderPart>& localParts() const;

  void OnEnable() final;
  void OnDisable() final;

 protected:
  Collider() = default;
  // Fills `out` with the convex parts of the shape (out arrives empty).
  virtual void BuildParts(std::vector<ColliderPart>& out) const = 0;
  void MarkShapeChanged() { partsDirty_ = true; }
  // Adds the convex hull of `points` as one or more parts; logs points that
  // were not convex or too few to make an area.
  void AddConvex(std::span<const Vec2> points, std::vector<ColliderPart>& out, const char* what) const;

 private:
  friend class PhysicsWorld;
  mutable std::vector<ColliderPart> parts_;
  mutable bool partsDirty_ = true;
  mutable std::uint64_t partsVersion_ = 0;  // counts the rebuilds of parts_
  bool isTrigger_ = false;
  std::uint64_t serial_ = 0;  // the world's order of colliders
};

// A circle. Under non-uniform scale it stays a circle, with the radius scaled
// by the larger of the world x and z stretch of its object.
class CircleCollider : public Collider {
 public:
  explicit CircleCollider(float radius = 0.5f, Vec2 centre = {});
  float radius() const { return radius_; }
  Vec2 centre() const { return centre_; }
  void SetRadius(float radius);
  void SetCentre(Vec2 centre);

 protected:
  void BuildParts(std::vector<ColliderPart>& out) const override;

 private:
  float radius_;
  Vec2 centre_;
};

// An axis-aligned rectangle in local x-z; size is the full width (x) and depth (z).
class BoxCollider : public Collider {
 public:
  explicit BoxCollider(Vec2 size = {1, 1}, Vec2 centre = {});
  Vec2 size() const { return size_; }
  Vec2 centre() const { return centre_; }
  void SetSize(Vec2 size);
  void SetCentre(Vec2 centre);

 protected:
  void BuildParts(std::vector<ColliderPart>& out) const override;

 private:
  Vec2 size_;
  Vec2 centre_;
};

// A convex polygon in local x-z. Points that are not convex are replaced by
// their hull (with a log line); more than 8 hull points are split into parts.
class PolygonCollider : public Collider {
 public:
  explicit PolygonCollider(std::vector<Vec2> points = {});
  const std::vector<Vec2>& points() const { return points_; }
  void SetPoints(std::vector<Vec2> points);

 protected:
  void BuildParts(std::vector<ColliderPart>& out) const override;

 private:
  std::vector<Vec2> points_;
};

// Several convex polygons as one collider, for concave outlines.
class CompoundCollider : public Collider {
 public:
  explicit CompoundCollider(std::vector<std::vector<Vec2>> parts = {});
  const std::vector<std::vector<Vec2>>& parts() const { return parts_; }
  void SetParts(std::vector<std::vector<Vec2>> parts);

  // A ring segment between two radii, as convex quads. Angles are in degrees
  // measured like a turn about +y: 0 along +z, positive toward +x (clockwise
  // seen from above). The arcs become chords; quads <= 0 picks one quad per
  // 11.25 degrees, which keeps the chord within 0.5% of the radius.
  static std::vector<std::vector<Vec2>> AnnularSector(float innerRadius, float outerRadius, float fromDegrees,
                                                      float toDegrees, int quads = 0);

 protected:
  void BuildParts(std::vector<ColliderPart>& out) const override;

 private:
  std::vector<std::vector<Vec2>> parts_;
};

// Moves its object by its velocity each physics step, unless kinematic (moved
// by tweens or code). Only x and z of the velocity are used; y is kept.
class Rigidbody : public Component {
 public:
  Vec3 velocity() const { return velocity_; }
  void SetVelocity(Vec3 velocity) { velocity_ = velocity; }
  bool isKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool kinematic) { isKinematic_ = kinematic; }

  void OnEnable() final;
  void OnDisable() final;

 private:
  friend class PhysicsWorld;
  Vec3 velocity_{};
  bool isKinematic_ = false;
  std::uint64_t serial_ = 0;
};

// The engine's physics: one per Engine, stepped from the physicsStep hook.
class PhysicsWorld {
 public:
  // Returns the engine's world, creating it and hooking it into the frame on
  // first use.
  static PhysicsWorld& Of(Engine& engine);

  // Not hooked into any frame: Of() is the usual way in; Step drives a
  // free-standing one by hand.
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Integrates velocities, follows every collider's transform, finds the
  // overlapping pairs and then delivers the enter events of new ones.
  void Step(float dt);

  // A ray against the flat shapes: each collider is met where the ray crosses
  // the horizontal plane at its object's world height. Fills `hits` nearest
  // first (ties in collider order) and returns how many it wrote. Triggers
  // are hit too. Shapes are taken at their current transforms.
  int Raycast(Vec3 origin, Vec3 direction, float maxDistance, std::uint32_t layerMask, std::span<RaycastHit> hits);

  // Colliders whose shape overlaps a circle in the x-z plane (centre.y is not
  // used), in collider order; returns how many it wrote.
  int OverlapCircle(Vec3 centre, float radius, std::uint32_t layerMask, std::span<Collider*> results);

  // Colliders enabled with the world, and pairs touching after the last step.
  // Layers whose colliders never touch (queries still see both).
  void IgnoreLayerCollision(int a, int b, bool ignore = true);
  bool GetIgnoreLayerCollision(int a, int b) const;

  std::size_t colliderCount() const;
  std::size_t touchingPairCount() const;

 private:
  friend class Collider;
  friend class Rigidbody;
  struct Impl;
  void Register(Collider& c);
  void Unregister(Collider& c);
  void Register(Rigidbody& rb);
  void Unregister(Rigidbody& rb);
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
