#pragma once
// Holding still while nothing new shows. A plan that finds standing still
// safe all the way through what it foresees would find the same a frame
// later, as long as the field goes as foreseen: it is carried on, a step
// shorter each frame, until something new is seen (a piece or a ball taken
// in, a piece sucked in early, an arm or a breaker turning otherwise) or it
// has been carried a while.
#include <cstdint>
#include <optional>
#include <vector>

#include "autoplay/perception.h"
#include "autoplay/route.h"

namespace rf::autoplay {

inline constexpr int kHoldFrames = 30;  // a hold is planned afresh at least this often

class HeldPlan {
 public:
  // Keeps the decision, made on the look at `now`, if it holds still all the way.
  void Keep(const Decision& d, const Perception& seen, const Sight& sight, double now);
  // The decision carried on to the look at `now`, if it still holds.
  std::optional<Decision> Carry(const Perception& seen, const Sight& sight, double now) const;
  void Forget() { valid_ = false; }

 private:
  // What the plan was made on, as far as it can change other than foreseen.
  struct Seen {
    std::vector<const Track*> pieces;
    std::vector<std::uint8_t> flags;  // collapsing, full row, cut, all round
    std::size_t balls = 0;
    std::vector<int> active;
    std::vector<float> turns;  // the arms' and breakers' rates; a sliding arm is never held for
    bool operator==(const Seen&) const = default;
  };
  static std::optional<Seen> SeenNow(const Perception& seen, const Sight& sight);

  bool valid_ = false;
  double time_ = 0;
  Decision decision_;
  Seen seen_;
};

}  // namespace rf::autoplay
