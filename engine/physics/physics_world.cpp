#include <box2d/b2_circle_shape.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_dynamic_tree.h>
#include <box2d/b2_polygon_shape.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "engine/physics/physics.h"

#include <array>

namespace eng {

namespace {

// Box2D units per world unit: keeps the polygon skin at 0.001 world units.
constexpr float kToBox2D = 10.0f;
constexpr float kWeldSq = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
// Room a tree proxy leaves around its part (0.2 world units), so that shapes
// creeping along (shrinking, turning with the world) stay in their proxy for
// a number of steps instead of being reinserted every step.
constexpr float kProxyMargin = 0.5f * kToBox2D;
// Up to this many part-against-collider box tests a step, pairs are found by
// testing every collider's box; beyond it the tree pays for its upkeep.
constexpr std::size_t kDirectPairTests = 4096;

b2Transform Identity() {
  b2Transform xf;
  xf.SetIdentity();
  return xf;
}

bool Finite(const b2AABB& box) {
  return std::isfinite(box.lowerBound.x) && std::isfinite(box.lowerBound.y) && std::isfinite(box.upperBound.x) &&
         std::isfinite(box.upperBound.y);
}

struct WorldPart {
  void* owner = nullptr;  // the entry, for tree queries
  std::int32_t proxy = b2_nullNode;
  b2AABB fat{};  // what the proxy was given
  bool circle = false;
  b2CircleShape c;
  b2AABB box;
  // Most parts are never tested against another shape, only boxed: a
  // polygon's winding and normals are settled the first time it is.
  const b2Shape* shape() const {
    if (circle) return &c;
    if (!settled) Settle();
    return &p;
  }
  void SetPolygonCorners() { settled = false; }
  b2PolygonShape& polygon() { return p; }

 private:
  void Settle() const {
    settled = true;
    const int n = p.m_count;
    b2Vec2* v = p.m_vertices;
    float area2 = 0;
    for (int i = 0; i < n; ++i) area2 += b2Cross(v[i], v[(i + 1) % n]);
    // A mirroring transform turns the winding round; Box2D wants it counter-clockwise.
    if (area2 < 0) std::reverse(v, v + n);
    b2Vec2 centroid(0, 0);
    for (int i = 0; i < n; ++i) {
      b2Vec2 edge = v[(i + 1) % n] - v[i];
      p.m_normals[i] = b2Cross(edge, 1.0f);
      p.m_normals[i].Normalize();
      centroid += v[i];
    }
    p.m_centroid = (1.0f / static_cast<float>(n)) * centroid;
  }
  mutable b2PolygonShape p;
  mutable bool settled = true;
};

}  // namespace

struct PhysicsWorld::Impl {
  struct Entry {
    Ref<Collider> ref;
    std::uint64_t serial = 0;
    // One tree proxy per part: a whole ring segment's box would cover much of the field.
    std::vector<WorldPart> parts;
    b2AABB aabb{};
    float planeY = 0;
    // Per step.
    Collider* collider = nullptr;
    bool live = false;
    bool bodyKnown = false;
    Rigidbody* body = nullptr;
    bool warnedTransform = false;
    bool warnedLayer = false;
    // What the world shape was last built from: the same world matrix (bit for bit) and the
    // same local parts give the same shape.
    bool shaped = false;
    std::uint64_t shapedParts = 0;
    Mat4 shapedWith{};
    // Pair finding, per step: the layer, whether it can start a pair (a
    // trigger or a body), and the query that last decided a pair with it.
    int layer = 0;
    bool active = false;
    std::uint64_t decidedBy = 0;
  };
  // Gathered as the colliders are refreshed, for this step's pair finding:
  // the live colliders' boxes side by side (a search straight through them
  // reads one short array, not every collider's entry), and those that can
  // start a pair, with their parts in all. Entries are held by pointer, so
  // these stay valid while the step runs.
  struct LiveBox {
    b2AABB box;
    Entry* entry;
  };
  std::vector<LiveBox> liveBoxes;
  std::vector<Entry*> searchers;
  std::size_t searchingParts = 0;
  struct Body {
    std::uint64_t serial;
    Ref<Rigidbody> ref;
  };
  struct Pair {
    std::uint64_t a, b;
    bool trigger;
  };
  struct Enter {
    Ref<Collider> a, b;
    bool trigger;
  };

  explicit Impl(Engine& e) : engine(e) {}

  Engine& engine;
  b2DynamicTree tree;
  std::vector<std::unique_ptr<Entry>> colliders;  // by serial
  std::vector<Body> bodies;                       // by serial
  std::vector<std::pair<std::uint64_t, std::uint64_t>> touching;  // sorted
  std::vector<Pair> current;
  std::uint64_t nextSerial = 1;
  std::uint64_t queryStamp = 0;
  bool stepping = false;
  // Bit j of entry i: layers i and j may touch.
  std::array<std::uint32_t, 32> collisionMask = [] {
    std::array<std::uint32_t, 32> m{};
    m.fill(kAllLayers);
    return m;
  }();

  void DropProxies(Entry& e) {
    for (auto& part : e.parts)
      if (part.proxy != b2_nullNode) {
        tree.DestroyProxy(part.proxy);
        part.proxy = b2_nullNode;
      }
  }

  Entry* Find(std::uint64_t serial) {
    auto it = std::lower_bound(colliders.begin(), colliders.end(), serial,
                               [](const std::unique_ptr<Entry>& e, std::uint64_t s) { return e->serial < s; });
    return it != colliders.end() && (*it)->serial == serial ? it->get() : nullptr;
  }

  int LayerOf(Entry& e, const Collider& c) {
    int layer = c.gameObject().layer();
    if (layer >= 0 && layer < 32) return layer;
    if (!e.warnedLayer) {
      e.warnedLayer = true;
      engine.log().Warn("Collider on '" + c.gameObject().name() + "' has layer " + std::to_string(layer) +
                        ", outside 0..31; treating it as layer 0");
    }
    return 0;
  }

  Rigidbody* BodyOf(Entry& e) {
    if (!e.bodyKnown) {
      e.bodyKnown = true;
      e.body = bodies.empty() ? nullptr : e.collider->attachedRigidbody();
    }
    return e.body;
  }

  // A local x-z point on the world's x-z plane, in Box2D units: MultiplyPoint's
  // sums term for term (y is 0), without the row that is not needed.
  static b2Vec2 OnPlane(const Mat4& m, Vec2 p) {
    const float y = 0;
    return {(m.m[0] * p.x + m.m[4] * y + m.m[8] * p.y + m.m[12]) * kToBox2D,
            (m.m[2] * p.x + m.m[6] * y + m.m[10] * p.y + m.m[14]) * kToBox2D};
  }

  static void SetPolygon(WorldPart& out, const std::vector<Vec2>& local, const Mat4& m) {
    b2Vec2 v[b2_maxPolygonVertices];
    b2Vec2 sum(0, 0);
    int n = 0;
    for (std::size_t i = 0; i < local.size() && i < b2_maxPolygonVertices; ++i) {
      const b2Vec2 q = OnPlane(m, local[i]);
      sum += q;
      if (n > 0 && b2DistanceSquared(q, v[n - 1]) < kWeldSq) continue;
      v[n++] = q;
    }
    if (n > 1 && b2DistanceSquared(v[n - 1], v[0]) < kWeldSq) --n;
    if (n < 3) {
      // Shrunk to (almost) nothing: a circle around what is left.
      b2Vec2 c = (1.0f / static_cast<float>(std::max<std::size_t>(local.size(), 1))) * sum;
      float r2 = 0;
      for (int i = 0; i < n; ++i) r2 = std::max(r2, b2DistanceSquared(c, v[i]));
      out.circle = true;
      out.c.m_p = c;
      out.c.m_radius = std::sqrt(r2);
      out.c.ComputeAABB(&out.box, Identity(), 0);
      return;
    }
    out.circle = false;
    b2PolygonShape& p = out.polygon();
    p.m_count = n;
    b2Vec2 lower = v[0], upper = v[0];
    for (int i = 0; i < n; ++i) {
      p.m_vertices[i] = v[i];
      lower = b2Min(lower, v[i]);
      upper = b2Max(upper, v[i]);
    }
    out.SetPolygonCorners();
    const b2Vec2 r(p.m_radius, p.m_radius);
    out.box.lowerBound = lower - r;
    out.box.upperBound = upper + r;
  }

  // Brings the entry's world shape up to its collider's transform; false
  // when there is nothing usable (no parts, a non-finite transform).
  bool UpdateShape(Entry& e, const Collider& c) {
    const auto& local = c.localParts();
    if (local.empty()) return false;
    const Mat4 m = c.transform().localToWorld();
    if (e.shaped && e.shapedParts == c.partsVersion_ && std::memcmp(m.m, e.shapedWith.m, sizeof m.m) == 0)
      return true;
    e.shaped = false;
    // Stretch of the local x and z axes in the world x-z plane.
    const float sx = std::hypot(m.m[0], m.m[2]), sz = std::hypot(m.m[8], m.m[10]);
    const float circleScale = std::max(sx, sz);
    e.planeY = m.m[13];
    if (e.parts.size() != local.size()) {
      // The proxies point into the parts: rebuild them with the new count.
      DropProxies(e);
      e.parts.resize(local.size());
      for (auto& part : e.parts) part.owner = &e;
    }
    b2AABB box;
    box.lowerBound.Set(b2_maxFloat, b2_maxFloat);
    box.upperBound.Set(-b2_maxFloat, -b2_maxFloat);
    for (std::size_t i = 0; i < local.size(); ++i) {
      const ColliderPart& lp = local[i];
      WorldPart& wp = e.parts[i];
      if (lp.kind == ColliderPart::Kind::Circle) {
        wp.circle = true;
        wp.c.m_p = OnPlane(m, lp.centre);
        wp.c.m_radius = lp.radius * circleScale * kToBox2D;
        wp.c.ComputeAABB(&wp.box, Identity(), 0);
      } else {
        SetPolygon(wp, lp.points, m);
      }
      box.Combine(wp.box);
    }
    if (!Finite(box) || !std::isfinite(e.planeY)) {
      if (!e.warnedTransform) {
        e.warnedTransform = true;
        engine.log().Warn("Collider on '" + c.gameObject().name() +
                          "' has a non-finite world transform; it takes no part until that is fixed");
      }
      return false;
    }
    e.aabb = box;
    e.shaped = true;
    e.shapedParts = c.partsVersion_;
    e.shapedWith = m;
    return true;
  }

  void Integrate(float dt) {
    for (auto& b : bodies) {
      Rigidbody* rb = b.ref.Get();
      if (!rb || rb->isKinematic() || !rb->isActiveAndEnabled()) continue;
      Vec3 v = rb->velocity();
      if (!std::isfinite(v.x) || !std::isfinite(v.z)) continue;
      Transform& t = rb->transform();
      Vec3 p = t.position();
      t.SetPosition({p.x + v.x * dt, p.y, p.z + v.z * dt});
    }
  }

  void Refresh() {
    liveBoxes.clear();
    searchers.clear();
    searchingParts = 0;
    for (std::size_t i = 0; i < colliders.size();) {
      Entry& e = *colliders[i];
      Collider* c = e.ref.Get();
      if (!c) {
        // Colliders leave in OnDisable; one that vanished without it is a bug elsewhere.
        engine.log().Error("A collider vanished without leaving the physics world");
        DropProxies(e);
        std::erase_if(touching, [s = e.serial](const auto& p) { return p.first == s || p.second == s; });
        colliders.erase(colliders.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      e.collider = c;
      e.bodyKnown = false;
      e.live = c->isActiveAndEnabled() && UpdateShape(e, *c);
      if (!e.live) {
        DropProxies(e);
      } else {
        // Read while the collider and its object are at hand: a crowded
        // field no longer fits in the caches by the time pairs are looked for.
        e.layer = LayerOf(e, *c);
        e.active = c->isTrigger() || BodyOf(e) != nullptr;
        liveBoxes.push_back({e.aabb, &e});
        if (e.active && collisionMask[static_cast<std::size_t>(e.layer)]) {
          searchers.push_back(&e);
          searchingParts += e.parts.size();
        }
      }
      ++i;
    }
  }

  // Brings the tree's proxies of the live colliders up to their shapes; only
  // steps that query the tree need it.
  void SyncProxies() {
    for (const LiveBox& live : liveBoxes) {
      for (auto& part : live.entry->parts) {
        if (part.proxy != b2_nullNode && part.fat.Contains(part.box)) continue;
        b2Vec2 moved = part.proxy == b2_nullNode ? b2Vec2_zero : part.box.GetCenter() - part.fat.GetCenter();
        // Lead the way it is going, as Box2D's own proxies do.
        part.fat.lowerBound = part.box.lowerBound - b2Vec2(kProxyMargin, kProxyMargin);
        part.fat.upperBound = part.box.upperBound + b2Vec2(kProxyMargin, kProxyMargin);
        (moved.x < 0 ? part.fat.lowerBound.x : part.fat.upperBound.x) += moved.x;
        (moved.y < 0 ? part.fat.lowerBound.y : part.fat.upperBound.y) += moved.y;
        if (part.proxy == b2_nullNode)
          part.proxy = tree.CreateProxy(part.fat, &part);
        else
          tree.MoveProxy(part.proxy, part.fat, b2Vec2_zero);
      }
    }
  }

  // Whether two colliders may touch at all, and as a trigger or solid pair.
  bool Eligible(Entry& a, Entry& b, bool& trigger) {
    if (&a.collider->gameObject() == &b.collider->gameObject()) return false;
    int la = LayerOf(a, *a.collider), lb = LayerOf(b, *b.collider);
    if (!(collisionMask[static_cast<std::size_t>(la)] & LayerBit(lb))) return false;
    trigger = a.collider->isTrigger() || b.collider->isTrigger();
    Rigidbody* ra = BodyOf(a);
    Rigidbody* rb = BodyOf(b);
    if (ra && ra == rb) return false;
    return trigger || ra || rb;
  }

  // Part-against-part candidates, decided once per collider pair. A pair
  // needs a trigger or a body on one side, so only such colliders look for
  // others (a field of plain pieces never tests itself), and a pair of two
  // such is taken by the one with the lower serial. The layer mask is tested
  // before any shape; a stamp marks the pairs a search has decided. The
  // candidates are every part whose box meets the searching part's: from the
  // tree in a crowded world, else straight from each collider's box. The
  // result is sorted, so the order of discovery is free.
  void FindPairs() {
    current.clear();
    if (searchingParts == 0) return;
    const bool useTree = searchingParts * liveBoxes.size() > kDirectPairTests;
    if (useTree) SyncProxies();
    struct Query {
      Impl* world;
      Entry* a;
      const WorldPart* part;
      std::uint64_t stamp;
      bool QueryCallback(std::int32_t id) {
        return Candidate(static_cast<const WorldPart*>(world->tree.GetUserData(id)));
      }
      bool Candidate(const WorldPart* other) {
        auto* b = static_cast<Entry*>(other->owner);
        if (b == a || !b->live || b->decidedBy == stamp) return true;
        if (!(world->collisionMask[static_cast<std::size_t>(a->layer)] & LayerBit(b->layer)) ||
            (b->active && b->serial < a->serial)) {
          b->decidedBy = stamp;
          return true;
        }
        if (!b2TestOverlap(part->box, other->box)) return true;
        Entry& lo = a->serial < b->serial ? *a : *b;
        Entry& hi = a->serial < b->serial ? *b : *a;
        bool trigger = false;
        if (!world->Eligible(lo, hi, trigger)) {
          b->decidedBy = stamp;
          return true;
        }
        // Always the lower serial's shape first, so the test reads the same from either side.
        const b2Transform xf = Identity();
        const b2Shape* first = &lo == a ? part->shape() : other->shape();
        const b2Shape* second = &lo == a ? other->shape() : part->shape();
        if (b2TestOverlap(first, 0, second, 0, xf, xf)) {
          world->current.push_back({lo.serial, hi.serial, trigger});
          b->decidedBy = stamp;
        }
        return true;
      }
    };
    Query q{this, nullptr, nullptr, 0};
    for (Entry* searcher : searchers) {
      Entry& e = *searcher;
      q.a = &e;
      q.stamp = ++queryStamp;
      for (auto& part : e.parts) {
        q.part = &part;
        if (useTree) {
          tree.Query(&q, part.box);
          continue;
        }
        for (const LiveBox& other : liveBoxes) {
          if (other.entry == &e || !b2TestOverlap(part.box, other.box)) continue;
          for (const WorldPart& op : other.entry->parts) q.Candidate(&op);
        }
      }
    }
    std::sort(current.begin(), current.end(),
              [](const Pair& x, const Pair& y) { return x.a < y.a || (x.a == y.a && x.b < y.b); });
  }

  std::vector<Enter> NewPairs() {
    std::vector<Enter> enters;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> now;
    now.reserve(current.size());
    for (const Pair& p : current) {
      std::pair<std::uint64_t, std::uint64_t> key{p.a, p.b};
      now.push_back(key);
      if (!std::binary_search(touching.begin(), touching.end(), key)) {
        Entry* a = Find(p.a);
        Entry* b = Find(p.b);
        if (a && b) enters.push_back({a->ref, b->ref, p.trigger});
      }
    }
    touching = std::move(now);
    return enters;
  }

  static bool Takes(const Collider* c) { return c && c->isActiveAndEnabled(); }

  static bool StillOn(const Component& comp) {
    for (Component* live : comp.gameObject().GetComponents<Component>())
      if (live == &comp) return true;
    return false;
  }

  void Deliver(const Enter& enter) {
    for (int side = 0; side < 2; ++side) {
      const Ref<Collider>& self = side == 0 ? enter.a : enter.b;
      const Ref<Collider>& other = side == 0 ? enter.b : enter.a;
      if (!Takes(self.Get()) || !Takes(other.Get())) return;
      std::vector<Ref<Component>> receivers;
      for (Component* comp : self->gameObject().GetComponents<Component>()) receivers.push_back(RefOf(*comp));
      for (auto& r : receivers) {
        // A callback may have destroyed or switched off either side.
        Collider* mine = self.Get();
        Collider* theirs = other.Get();
        if (!Takes(mine) || !Takes(theirs)) return;
        Component* comp = r.Get();
        if (!comp || !StillOn(*comp)) continue;
        if (enter.trigger) {
          comp->OnTriggerEnter(*theirs);
        } else {
          Rigidbody* body = theirs->attachedRigidbody();
          Collision collision{theirs, body, body ? &body->gameObject() : &theirs->gameObject()};
          comp->OnCollisionEnter(collision);
        }
      }
    }
  }
};

// ------------------------------------------------------------------- world

PhysicsWorld& PhysicsWorld::Of(Engine& engine) {
  if (PhysicsWorld* w = engine.FindContext<PhysicsWorld>()) return *w;
  auto world = std::make_shared<PhysicsWorld>(engine);
  std::weak_ptr<PhysicsWorld> weak = world;
  engine.hooks().physicsStep.push_back([weak](float dt) {
    if (auto live = weak.lock()) live->Step(dt);
  });
  engine.SetContext<PhysicsWorld>(world);
  return *world;
}

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}

PhysicsWorld::~PhysicsWorld() = default;

std::size_t PhysicsWorld::colliderCount() const { return impl_->colliders.size(); }

std::size_t PhysicsWorld::touchingPairCount() const { return impl_->touching.size(); }

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return;
  auto& m = impl_->collisionMask;
  auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
  if (ignore) {
    m[ua] &= ~LayerBit(b);
    m[ub] &= ~LayerBit(a);
  } else {
    m[ua] |= LayerBit(b);
    m[ub] |= LayerBit(a);
  }
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
  return !(impl_->collisionMask[static_cast<std::size_t>(a)] & LayerBit(b));
}

void PhysicsWorld::Register(Collider& c) {
  Impl& w = *impl_;
  const Ref<Collider> ref = RefOf(c);
  if (Impl::Entry* e = c.serial_ ? w.Find(c.serial_) : nullptr) {
    if (e->ref == ref) return;  // already here
    c.serial_ = 0;              // a number handed out by another world
  }
  // Keep the number from an earlier enabling, so the order stays creation order.
  if (c.serial_ == 0 || c.serial_ >= w.nextSerial) c.serial_ = w.nextSerial++;
  auto e = std::make_unique<Impl::Entry>();
  e->ref = ref;
  e->serial = c.serial_;
  auto it = std::lower_bound(w.colliders.begin(), w.colliders.end(), e->serial,
                             [](const std::unique_ptr<Impl::Entry>& x, std::uint64_t s) { return x->serial < s; });
  w.colliders.insert(it, std::move(e));
}

void PhysicsWorld::Unregister(Collider& c) {
  Impl& w = *impl_;
  Impl::Entry* e = c.serial_ ? w.Find(c.serial_) : nullptr;
  if (!e || !(e->ref == RefOf(c))) return;
  w.DropProxies(*e);
  const std::uint64_t s = e->serial;
  std::erase_if(w.touching, [s](const auto& p) { return p.first == s || p.second == s; });
  std::erase_if(w.colliders, [e](const std::unique_ptr<Impl::Entry>& x) { return x.get() == e; });
}

void PhysicsWorld::Register(Rigidbody& rb) {
  Impl& w = *impl_;
  const Ref<Rigidbody> ref = RefOf(rb);
  for (auto& b : w.bodies)
    if (b.ref == ref) return;
  if (rb.serial_ == 0 || rb.serial_ >= w.nextSerial) rb.serial_ = w.nextSerial++;
  auto it = std::lower_bound(w.bodies.begin(), w.bodies.end(), rb.serial_,
                             [](const Impl::Body& x, std::uint64_t s) { return x.serial < s; });
  w.bodies.insert(it, {rb.serial_, ref});
}

void PhysicsWorld::Unregister(Rigidbody& rb) {
  const Ref<Rigidbody> ref = RefOf(rb);
  std::erase_if(impl_->bodies, [&](const Impl::Body& b) { return b.ref == ref; });
}

void PhysicsWorld::Step(float dt) {
  Impl& w = *impl_;
  if (w.stepping) {
    w.engine.log().Error("PhysicsWorld::Step called from inside a physics step; ignored");
    return;
  }
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  w.stepping = true;
  w.Integrate(dt);
  w.Refresh();
  w.FindPairs();
  std::vector<Impl::Enter> enters = w.NewPairs();
  for (const auto& enter : enters) w.Deliver(enter);
  w.stepping = false;
}

int PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, std::uint32_t layerMask,
                          std::span<RaycastHit> hits) {
  Impl& w = *impl_;
  if (hits.empty() || !(maxDistance > 0)) return 0;
  const float len = direction.Length();
  if (!(len > 1e-12f) || !std::isfinite(len) || !std::isfinite(origin.x) || !std::isfinite(origin.y) ||
      !std::isfinite(origin.z)) {
    w.engine.log().Warn("Raycast with a zero or non-finite ray; nothing is hit");
    return 0;
  }
  const Vec3 d = direction / len;
  if (std::fabs(d.y) < 1e-6f) return 0;  // level with the arena: never crosses a shape's plane
  struct Found {
    RaycastHit hit;
    std::uint64_t serial;
  };
  std::vector<Found> found;
  for (auto& up : w.colliders) {
    Impl::Entry& e = *up;
    Collider* c = e.ref.Get();
    if (!Impl::Takes(c)) continue;
    if (!(layerMask & LayerBit(w.LayerOf(e, *c)))) continue;
    if (!w.UpdateShape(e, *c)) continue;
    const float t = (e.planeY - origin.y) / d.y;
    if (!(t >= 0) || t > maxDistance) continue;
    const Vec3 p = origin + d * t;
    const b2Vec2 q(p.x * kToBox2D, p.z * kToBox2D);
    const b2Transform xf = Identity();
    for (auto& part : e.parts)
      if (part.shape()->TestPoint(xf, q)) {
        found.push_back({{{p.x, e.planeY, p.z}, t, c}, e.serial});
        break;
      }
  }
  std::sort(found.begin(), found.end(), [](const Found& x, const Found& y) {
    return x.hit.distance < y.hit.distance || (x.hit.distance == y.hit.distance && x.serial < y.serial);
  });
  const std::size_t n = std::min(found.size(), hits.size());
  for (std::size_t i = 0; i < n; ++i) hits[i] = found[i].hit;
  return static_cast<int>(n);
}

int PhysicsWorld::OverlapCircle(Vec3 centre, float radius, std::uint32_t layerMask, std::span<Collider*> results) {
  Impl& w = *impl_;
  if (results.empty()) return 0;
  if (!(radius >= 0) || !std::isfinite(radius) || !std::isfinite(centre.x) || !std::isfinite(centre.z)) {
    w.engine.log().Warn("OverlapCircle with a bad centre or radius; nothing overlaps");
    return 0;
  }
  b2CircleShape probe;
  probe.m_p.Set(centre.x * kToBox2D, centre.z * kToBox2D);
  probe.m_radius = radius * kToBox2D;
  b2AABB probeBox;
  probe.ComputeAABB(&probeBox, Identity(), 0);
  const b2Transform xf = Identity();
  std::size_t n = 0;
  for (auto& up : w.colliders) {
    if (n == results.size()) break;
    Impl::Entry& e = *up;
    Collider* c = e.ref.Get();
    if (!Impl::Takes(c)) continue;
    if (!(layerMask & LayerBit(w.LayerOf(e, *c)))) continue;
    if (!w.UpdateShape(e, *c) || !b2TestOverlap(e.aabb, probeBox)) continue;
    for (auto& part : e.parts)
      if (b2TestOverlap(part.box, probeBox) && b2TestOverlap(part.shape(), 0, &probe, 0, xf, xf)) {
        results[n++] = c;
        break;
      }
  }
  return static_cast<int>(n);
}

}  // namespace eng
