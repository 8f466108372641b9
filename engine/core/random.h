#pragma once
// The game's one seeded generator (xoshiro128**), so results are the same on
// every standard library.
#include <cstdint>

namespace eng {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { Seed(seed); }
  void Seed(std::uint64_t seed);
  std::uint32_t NextU32();
  // Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  // Uniform float in [0, 1).
  float Value();
  float Range(float minInclusive, float maxInclusive);

 private:
  std::uint32_t s_[4]{};
};

}  // namespace eng
