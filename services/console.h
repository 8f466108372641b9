#pragma once
// Lines for the on-screen log console. The console listens to the engine
// log, so by default a line goes there; a run can instead point the lines
// straight at a console of its own with SetConsoleSink.
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/engine.h"

namespace rf {

struct ConsoleSink {
  std::function<void(std::string_view)> add;
};

inline void SetConsoleSink(eng::Engine& engine, std::function<void(std::string_view)> add) {
  engine.Context<ConsoleSink>().add = std::move(add);
}

inline void ConsoleLine(eng::Engine& engine, std::string_view line) {
  if (auto* sink = engine.FindContext<ConsoleSink>(); sink && sink->add)
    sink->add(line);
  else
    engine.log().Info(line);
}

}  // namespace rf
