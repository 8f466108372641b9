#pragma once
// Reading a file named on the command line: only a regular file, and only up to a size that a
// real one of its kind never reaches, so a device, a pipe or a runaway file cannot eat memory.
#include <cstddef>
#include <optional>
#include <string>

namespace rf::app {

inline constexpr std::size_t kMaxScenarioBytes = 16u << 20;
inline constexpr std::size_t kMaxReplayBytes = 256u << 20;

// The whole file, or nullopt with `error` saying why ("PATH: ..." with `what` naming the kind).
std::optional<std::string> ReadInputFile(const std::string& path, std::size_t maxBytes, const std::string& what,
                                         std::string& error);

}  // namespace rf::app
