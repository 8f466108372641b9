/*
 * Searches a level's start list for a modifier, comparing all fields, not only the name.
 */
#include "levels/start_modifiers.h"

#include <algorithm>

namespace rf {

bool HasModifier(const Level& level, const StartModifier& modifier) {
  if (!level.onStart) return false;
  return std::find(level.onStart->begin(), level.onStart->end(), modifier) != level.onStart->end();
}

}  // namespace rf
