#pragma once
// Measures for rendered sound in the audio tests.
#include <cstddef>
#include <vector>

namespace eng::audio_testing {

// Frequency from the upward zero crossings between two frames.
inline double FrequencyHz(const std::vector<float>& x, std::size_t begin, std::size_t end, int rate) {
  std::size_t first = 0, last = 0, rises = 0;
  for (std::size_t i = begin + 1; i < end; ++i) {
    if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
      if (rises == 0) first = i;
      last = i;
      ++rises;
    }
  }
  return rises > 1 ? static_cast<double>(rises - 1) * rate / static_cast<double>(last - first) : 0.0;
}

}  // namespace eng::audio_testing
