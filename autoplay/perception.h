#pragma once
// What the built-in player reads off the screen, the way a person does: the
// pieces on the field, the arms, the breakers and the kill balls, where they
// are and how big; and what it remembers of them from frame to frame (how
// each piece shrinks, how each arm and breaker moves).
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "autoplay/geometry.h"
#include "autoplay/shrink.h"
#include "engine/core/engine.h"
#include "engine/physics/physics.h"

namespace rf::autoplay {

inline constexpr int kArms = 4;      // arms and breakers the scene can have
inline constexpr int kBreakers = 4;

// One piece for the plan.
struct Piece {
  Polar shape;  // field-relative arc, radii now
  float scale = 1;
  Track* track = nullptr;
  ShrinkCurve size;  // its scale over the time ahead
  bool breakable = true;  // grey pieces are not
  bool enemy = false;     // the red star
  bool fullRow = false;   // one of a ring that closes (or closed) all round
  bool cut = false;       // ...and has lost a piece since
};

// A kill ball on its way in.
struct Ball {
  float angle = 0;  // world direction it comes from
  float r = 0;      // distance from the centre now
  float speed = 0;  // toward the centre
  float radius = 0.45f;
};

struct ArmSample {
  double t;
  eng::Vec2 centre;
  Polar shape;
};

struct ArmTrack {
  std::deque<ArmSample> history;
  float omega = 0;  // degrees per second about the centre
  bool slides = false;
  bool moving = false;
  eng::Vec2 lastDir{};
  std::vector<double> turns;  // when the slide changed direction (or began)
  Polar now;
  bool cannon = false;             // the barrel is showing
  std::vector<eng::Vec2> outline;  // world-space corners now
  eng::Vec2 forward{0, 1};         // the way it points (and shoots), on the ground
};

// A breaker as seen: where it stands and how fast it turns.
struct BreakerSeen {
  bool on = false;
  Polar now;
  float omega = 0;
  double t = -1;
  double sinceT = -1;  // where the rate is measured from
  float sinceMid = 0;
};

// What one look at the field takes in.
struct Sight {
  std::vector<Piece> pieces;  // those seen for at least the reaction time
  std::vector<int> active;    // the arms showing
  std::vector<Ball> balls;    // coming in, seen for at least the reaction time
};

// The world-space outline of a collider's convex parts, as one polar shape;
// the polygons' corners are also added to `outline`, where given. `pts` is
// space for one part's corners, kept from call to call.
Polar SeenInWorld(const eng::Collider& c, std::vector<eng::Vec2>& pts, std::vector<eng::Vec2>* outline = nullptr);

// The player's memory of the field.
struct Perception {
  double reactionSeconds = 0.15;  // before a new piece or ball is taken into account
  std::map<std::uint64_t, Track> tracks;
  std::map<std::uint64_t, std::pair<double, bool>> ballSeen;  // first seen, seen now
  std::array<ArmTrack, kArms> arms;
  std::array<BreakerSeen, kBreakers> breakers;
  ShrinkModel shrink;
  double lastGameTime = -1;  // of the last look
  int busiest = 0;           // most pieces and balls seen on the field at once

  // Forgets what was on the field (what was learnt of the shrink stays).
  void Forget() {
    tracks.clear();
    ballSeen.clear();
    arms = {};
    breakers = {};
    armObjects_ = {};
    breakerObjects_ = {};
    parts_.clear();
  }
  // Looks at the field under `world`, turned by `yaw` degrees.
  Sight Look(eng::Engine& e, eng::GameObject& world, float yaw);
  // A piece's scale `ahead` seconds after the last look.
  float ScaleAt(const Track& t, float sNow, double ahead) const {
    return autoplay::ScaleAt(shrink, lastGameTime, t, sNow, ahead);
  }

 private:
  void SeeField(eng::Engine& e, eng::GameObject& w, float yaw, const std::vector<eng::Rigidbody*>& bodies,
                std::vector<Piece>& pieces);
  void Follow(Track& t, float s, const Polar& shape, double now, double frameDt);
  void SeeArms(eng::Engine& e, std::vector<int>& active);
  void FollowArm(ArmTrack& a, eng::Vec2 c, double now);
  void SeeBalls(eng::Engine& e, const std::vector<eng::Rigidbody*>& bodies, std::vector<Ball>& balls);
  void SeeBreakers(eng::Engine& e);

  // The scene's arms and breakers, found by name once, and their colliders
  // found with them.
  template <typename C>
  struct Found {
    eng::ObjectHandle object;
    eng::Ref<C> collider;
  };
  std::array<Found<eng::BoxCollider>, kArms> armObjects_;
  std::array<Found<eng::Collider>, kBreakers> breakerObjects_;
  // The colliders of each object on the field, found when it first shows,
  // and its outline in its own ground plane, kept while the same colliders
  // are on: a piece that only turns about the centre and grows or shrinks
  // evenly is seen by turning and scaling that outline.
  struct Parts {
    std::vector<eng::Ref<eng::Collider>> colliders;
    bool seen = false;
    bool ownColliders = true;         // all of them on the object itself
    std::uint64_t outlineOf = ~0ull;  // the colliders on (a bit each) when the outline was made
    Polar outline;                    // at scale 1, unturned
    eng::Quat turnOf{0, 0, 0, 0};     // the rotation `turn` was read from
    float turn = 0;                   // degrees about the centre
  };
  std::map<std::uint64_t, Parts> parts_;
  Parts& PartsOf(const eng::GameObject& child);
  bool SeenTurnedAndScaled(const eng::GameObject& child, Parts& parts, float yaw, Polar& shape);
  std::vector<eng::Vec2> scratch_;     // a polygon's corners, the space kept from look to look
  std::vector<eng::Vec2> armOutline_;  // an arm's corners, likewise
};

}  // namespace rf::autoplay
