#include "autoplay/perception.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "engine/physics/physics.h"
#include "levels/tags.h"
#include "scenes/object_names.h"

namespace rf::autoplay {

namespace names = scene::names;

namespace {

// Where a point of the ground plane (x, 0, z) lands on the ground under `m`:
// the sums of a full point transform in the same order, so the same bits,
// without the height.
eng::Vec2 OnGround(const eng::Mat4& m, eng::Vec2 q) {
  const float y = 0.0f;
  return {m.m[0] * q.x + m.m[4] * y + m.m[8] * q.y + m.m[12], m.m[2] * q.x + m.m[6] * y + m.m[10] * q.y + m.m[14]};
}

}  // namespace

Polar SeenInWorld(const eng::Collider& c, std::vector<eng::Vec2>& pts, std::vector<eng::Vec2>* outline) {
  Polar out;
  const eng::Mat4 m = c.transform().localToWorld();
  bool scaleKnown = false;
  float scale = 1;
  for (const auto& part : c.localParts()) {
    if (part.kind == eng::ColliderPart::Kind::Circle) {
      if (!scaleKnown) scale = c.transform().lossyScale().x;
      scaleKnown = true;
      Merge(out, OfCircle(OnGround(m, part.centre), part.radius * std::fabs(scale)));
      continue;
    }
    pts.clear();
    for (const auto& q : part.points) pts.push_back(OnGround(m, q));
    Merge(out, OfPolygon(pts));
    if (outline) outline->insert(outline->end(), pts.begin(), pts.end());
  }
  return out;
}

namespace {

// A collider's outline in its object's own ground plane, at scale 1.
Polar OutlineOf(const eng::Collider& c, std::vector<eng::Vec2>& pts) {
  Polar out;
  for (const auto& part : c.localParts()) {
    if (part.kind == eng::ColliderPart::Kind::Circle) {
      Merge(out, OfCircle(part.centre, part.radius));
      continue;
    }
    pts.assign(part.points.begin(), part.points.end());
    Merge(out, OfPolygon(pts));
  }
  return out;
}

// The object `found` holds, looked up by name while it holds none, and its
// collider of type C, looked up with it (and again while it has none).
template <typename C, typename Found, typename Name>
std::pair<eng::GameObject*, C*> Held(eng::Engine& e, Found& found, Name name) {
  eng::GameObject* o = found.object.Get();
  if (!o) {
    o = e.FindObject(name());
    if (!o) return {nullptr, nullptr};
    found.object = o->handle();
    found.collider = {};
  }
  if (C* c = found.collider.Get()) return {o, c};
  C* c = o->template GetComponent<C>();
  found.collider = eng::RefOf(c);
  return {o, c};
}

std::uint64_t KeyOf(const eng::GameObject& o) {
  eng::SlotId id = o.handle().id();
  return (static_cast<std::uint64_t>(id.index) << 32) | id.generation;
}

// Pieces that appeared together make a row; a row closed all round needs a
// breaker's cut.
void MarkRows(std::vector<Piece>& pieces) {
  for (std::size_t j = 0; j < pieces.size(); ++j) {
    float arc = 0;
    for (const Piece& q : pieces)
      if (std::fabs(q.track->firstSeen - pieces[j].track->firstSeen) < 1e-6) arc += q.shape.a1 - q.shape.a0;
    if (arc >= 350.0f) pieces[j].track->fullRow = true;
    pieces[j].fullRow = pieces[j].track->fullRow;
    pieces[j].cut = pieces[j].fullRow && arc < 350.0f;
  }
}

}  // namespace

Sight Perception::Look(eng::Engine& e, eng::GameObject& world, float yaw) {
  Sight sight;
  // The balls in flight are objects of their own, each with a body; the
  // engine keeps the bodies found until one comes or goes.
  const std::vector<eng::Rigidbody*> bodies = e.FindComponents<eng::Rigidbody>();
  SeeField(e, world, yaw, bodies, sight.pieces);
  MarkRows(sight.pieces);
  SeeArms(e, sight.active);
  SeeBalls(e, bodies, sight.balls);
  SeeBreakers(e);
  lastGameTime = e.time();
  for (Piece& p : sight.pieces) p.size = ShrinkCurve(shrink, lastGameTime, *p.track, p.scale);
  return sight;
}

void Perception::SeeField(eng::Engine& e, eng::GameObject& w, float yaw, const std::vector<eng::Rigidbody*>& bodies,
                          std::vector<Piece>& pieces) {
  const double now = e.time();
  const double frameDt = lastGameTime >= 0 ? now - lastGameTime : 0.0;
  for (auto& [k, t] : tracks) t.seen = false;
  for (auto& [k, p] : parts_) p.seen = false;
  // A field that only turns about the centre: its pieces' directions on it
  // are the world's less its turn, and their sizes the world's.
  const eng::Transform& wt = w.transform();
  const bool plainField = !wt.parent() && wt.localPosition().x == 0 && wt.localPosition().z == 0 &&
                          wt.localRotation().x == 0 && wt.localRotation().z == 0 &&
                          wt.localScale() == eng::Vec3{1, 1, 1};
  int count = 0;
  for (eng::GameObject* child : w.transform().children()) {
    if (!child || !child->activeInHierarchy()) continue;
    Parts& parts = PartsOf(*child);
    Polar shape;
    if (!plainField || !SeenTurnedAndScaled(*child, parts, yaw, shape)) {
      for (const auto& ref : parts.colliders)
        if (const eng::Collider* c = ref.Get(); c && c->enabled() && c->gameObject().activeInHierarchy())
          Merge(shape, SeenInWorld(*c, scratch_));
      shape.a0 -= yaw;
      shape.a1 -= yaw;
    }
    if (!shape.valid) continue;
    ++count;
    float s = child->transform().localScale().x;
    auto [it, fresh] = tracks.try_emplace(KeyOf(*child));
    Track& t = it->second;
    if (fresh) {
      t.firstSeen = now;
      t.s0 = s;
      t.lastScale = s;
      t.lastTime = now;
      t.lastMid = MidOf(shape);
    } else if (frameDt > 0) {
      Follow(t, s, shape, now, frameDt);
    }
    t.seen = true;
    if (now - t.firstSeen + 1e-9 < reactionSeconds) continue;  // not taken in yet
    Piece p;
    p.shape = shape;
    if (t.swingUntil > now) {
      p.shape.a0 = 0;
      p.shape.a1 = 360;
    }
    p.scale = s;
    p.track = &t;
    p.breakable = !child->HasTag(Tag::Unbreakable);
    p.enemy = child->name() == names::kEnemy;
    pieces.push_back(p);
  }
  for (auto it = tracks.begin(); it != tracks.end();)
    it = it->second.seen ? std::next(it) : tracks.erase(it);
  for (auto it = parts_.begin(); it != parts_.end();) it = it->second.seen ? std::next(it) : parts_.erase(it);
  int balls = 0;
  for (const eng::Rigidbody* body : bodies)
    if (!body->gameObject().transform().parent()) ++balls;
  busiest = std::max(busiest, count + balls);
}

// A piece is built whole: its colliders are found once, the inactive ones
// too (they are looked at again each time).
Perception::Parts& Perception::PartsOf(const eng::GameObject& child) {
  auto [it, fresh] = parts_.try_emplace(KeyOf(child));
  Parts& parts = it->second;
  if (fresh)
    for (auto* c : child.GetComponentsInChildren<eng::Collider>(true)) {
      parts.colliders.push_back(eng::RefOf(c));
      parts.ownColliders = parts.ownColliders && &c->gameObject() == &child;
    }
  parts.ownColliders = parts.ownColliders && parts.colliders.size() <= 64;
  parts.seen = true;
  return parts;
}

// A piece on a plain field whose colliders are all its own, standing at the
// centre, turned only about it and scaled evenly on the ground: its shape is
// its outline at scale 1 turned and scaled, with no corner looked at again.
// The directions are put in the range a look in the world gives them, less
// the field's turn `yaw`. False where the piece is not so placed.
bool Perception::SeenTurnedAndScaled(const eng::GameObject& child, Parts& parts, float yaw, Polar& shape) {
  const eng::Transform& t = child.transform();
  const eng::Vec3 pos = t.localPosition(), scale = t.localScale();
  const eng::Quat q = t.localRotation();
  if (!parts.ownColliders || pos.x != 0 || pos.z != 0 || q.x != 0 || q.z != 0 || scale.x != scale.z ||
      !(scale.x > 0))
    return false;
  std::uint64_t on = 0;
  for (std::size_t i = 0; i < parts.colliders.size(); ++i)
    if (const eng::Collider* c = parts.colliders[i].Get(); c && c->enabled()) on |= std::uint64_t{1} << i;
  if (on != parts.outlineOf) {
    parts.outline = {};
    for (std::size_t i = 0; i < parts.colliders.size(); ++i)
      if (on & (std::uint64_t{1} << i)) Merge(parts.outline, OutlineOf(*parts.colliders[i].Get(), scratch_));
    parts.outlineOf = on;
  }
  shape = parts.outline;
  if (!shape.valid) return true;
  shape.r0 *= scale.x;
  shape.r1 *= scale.x;
  if (shape.Full()) {
    shape.a0 -= yaw;
    shape.a1 -= yaw;
    return true;
  }
  if (!(q == parts.turnOf)) {
    parts.turnOf = q;
    parts.turn = 2.0f * std::atan2(q.y, q.w) * eng::kRadToDeg;
  }
  shape.a0 += parts.turn;
  shape.a1 += parts.turn;
  // Seen in the world, the first direction comes out within half a turn of 0.
  const float world = shape.a0 + yaw;
  const float wrapped = Wrap180(world);
  if (wrapped != world) {
    const float turns = std::round((wrapped - world) / 360.0f) * 360.0f;
    shape.a0 += turns;
    shape.a1 += turns;
  }
  return true;
}

// A piece seen again, `frameDt` after the last look: now at scale `s`.
void Perception::Follow(Track& t, float s, const Polar& shape, double now, double frameDt) {
  const float mid = MidOf(shape);
  float drop = t.lastScale - s;
  if (std::fabs(drop) < 1e-6f)
    ++t.still;
  else
    t.still = 0;
  if (!t.collapsing && drop > 0) {
    // Sucked in: it shrinks far faster than the slow draw toward the centre.
    float expected = t.lastScale - ScaleAt(t, t.lastScale, frameDt);
    if (drop > 2.5f * expected + 0.002f && s < 1.0f) {
      t.collapsing = true;
      double rate = drop / frameDt;
      t.collapseEnd = now + s / rate;
      shrink.LearnCollapse(t.lastScale);
    }
  }
  // A piece that swings about is taken to be anywhere for a moment.
  if (!shape.Full() && std::fabs(Wrap180(mid - t.lastMid)) > 0.2f) t.swingUntil = now + 0.15;
  shrink.LearnShrink(t, s, now - t.firstSeen);
  t.lastScale = s;
  t.lastTime = now;
  t.lastMid = mid;
}

void Perception::SeeArms(eng::Engine& e, std::vector<int>& active) {
  const double now = e.time();
  for (int i = 0; i < kArms; ++i) {
    ArmTrack& a = arms[static_cast<std::size_t>(i)];
    const auto [o, box] = Held<eng::BoxCollider>(e, armObjects_[static_cast<std::size_t>(i)], [i] { return names::Arm(i); });
    if (!o || !o->activeInHierarchy() || !box || !box->enabled()) {
      // Only a look that shows the arm puts anything in its track, and
      // always a sample: one with none is as new (and a new one allocates).
      if (!a.history.empty()) a = ArmTrack{};
      continue;
    }
    std::vector<eng::Vec2>& outline = armOutline_;
    outline.clear();
    Polar shape = SeenInWorld(*box, scratch_, &outline);
    if (!shape.valid || outline.empty()) continue;
    eng::Vec2 c{};
    for (auto& p : outline) c = {c.x + p.x, c.y + p.y};
    c = {c.x / static_cast<float>(outline.size()), c.y / static_cast<float>(outline.size())};
    if (!a.history.empty()) FollowArm(a, c, now);
    a.now = shape;
    a.outline = outline;
    eng::Vec3 fw = o->transform().rotation() * eng::Vec3::Forward();
    a.forward = {fw.x, fw.z};
    a.history.push_back({now, c, shape});
    while (a.history.size() > 2 && a.history.front().t < now - 6.5) a.history.pop_front();
    a.cannon = false;
    for (eng::GameObject* ch : o->transform().children())
      if (ch && ch->name() == names::kCannon && ch->activeInHierarchy()) a.cannon = true;
    active.push_back(i);
  }
}

// How an arm seen before, its middle now at `c`, moves: it turns about the
// centre at a steady rate, or slides back and forth.
void Perception::FollowArm(ArmTrack& a, eng::Vec2 c, double now) {
  const ArmSample& last = a.history.back();
  double dt = now - last.t;
  if (!(dt > 0)) return;
  eng::Vec2 d{c.x - last.centre.x, c.y - last.centre.y};
  float moved = std::sqrt(d.x * d.x + d.y * d.y);
  if (!(moved > 1e-5f)) return;
  float rNow = std::sqrt(c.x * c.x + c.y * c.y),
        rLast = std::sqrt(last.centre.x * last.centre.x + last.centre.y * last.centre.y);
  if (std::fabs(rNow - rLast) < 1e-3f * std::max(1.0f, moved * 100.0f) && !a.slides) {
    // Over a quarter of a second, not one frame: the arm turns in
    // physics steps, which frames need not match one to one.
    const ArmSample* from = &last;
    for (auto it = a.history.rbegin(); it != a.history.rend(); ++it) {
      from = &*it;
      if (now - it->t >= 0.25) break;
    }
    a.omega = static_cast<float>(Wrap180(AngleOf(c) - AngleOf(from->centre)) / (now - from->t));
  } else {
    a.slides = true;
    a.omega = 0;
  }
  if (a.slides) {
    // Turning points of a back-and-forth slide give its rhythm.
    eng::Vec2 dir{d.x / moved, d.y / moved};
    if (!a.moving) {
      a.turns.push_back(last.t);
    } else if (dir.x * a.lastDir.x + dir.y * a.lastDir.y < 0) {
      a.turns.push_back(now);
    }
    a.lastDir = dir;
    a.moving = true;
  }
}

void Perception::SeeBalls(eng::Engine& e, const std::vector<eng::Rigidbody*>& bodies, std::vector<Ball>& balls) {
  const double now = e.time();
  for (auto& [k, t] : ballSeen) t.second = false;
  // The kill balls among the bodies, taken in the order the engine keeps its
  // objects, as a look for the tag would find them.
  std::vector<eng::GameObject*> tagged;
  for (eng::Rigidbody* body : bodies) {
    eng::GameObject& o = body->gameObject();
    if (!o.isBeingDestroyed() && o.activeInHierarchy() && o.HasTag(Tag::KillBall)) tagged.push_back(&o);
  }
  std::sort(tagged.begin(), tagged.end(), [](const eng::GameObject* a, const eng::GameObject* b) {
    return a->handle().id().index < b->handle().id().index;
  });
  tagged.erase(std::unique(tagged.begin(), tagged.end()), tagged.end());
  for (eng::GameObject* o : tagged) {
    auto* rb = o->GetComponent<eng::Rigidbody>();
    auto* col = o->GetComponent<eng::Collider>();
    if (!rb || !col || !col->enabled()) continue;
    auto [it, fresh] = ballSeen.try_emplace(KeyOf(*o), std::make_pair(now, true));
    it->second.second = true;
    if (now - it->second.first + 1e-9 < reactionSeconds) continue;
    eng::Vec3 p = o->transform().position();
    eng::Vec3 v = rb->velocity();
    float r = std::sqrt(p.x * p.x + p.z * p.z);
    if (r < 1e-3f) continue;
    float inward = -(p.x * v.x + p.z * v.z) / r;
    if (inward <= 0.01f) continue;  // stopped (a pause) or going away
    Ball ball;
    ball.angle = AngleOf({p.x, p.z});
    ball.r = r;
    ball.speed = inward;
    ball.radius = 0.45f;
    if (auto* c = dynamic_cast<eng::CircleCollider*>(col)) ball.radius = c->radius() * o->transform().lossyScale().x;
    balls.push_back(ball);
  }
  for (auto it = ballSeen.begin(); it != ballSeen.end();) it = it->second.second ? std::next(it) : ballSeen.erase(it);
}

void Perception::SeeBreakers(eng::Engine& e) {
  const double now = e.time();
  for (std::size_t i = 0; i < breakers.size(); ++i) {
    BreakerSeen& b = breakers[i];
    const auto [o, c] = Held<eng::Collider>(e, breakerObjects_[i], [i] { return names::Breaker(static_cast<int>(i)); });
    if (!o || !o->activeInHierarchy() || !c || !c->enabled()) {
      b = {};
      continue;
    }
    Polar shape = SeenInWorld(*c, scratch_);
    if (!shape.valid) {
      b = {};
      continue;
    }
    // Its rate over a quarter of a second, for the same reason as an arm's.
    if (!b.on || now - b.sinceT > 0.25) {
      if (b.on && now > b.sinceT) b.omega = static_cast<float>(Wrap180(MidOf(shape) - b.sinceMid) / (now - b.sinceT));
      b.sinceT = now;
      b.sinceMid = MidOf(shape);
    }
    b.on = true;
    b.now = shape;
    b.t = now;
  }
}

}  // namespace rf::autoplay
