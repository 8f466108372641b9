#pragma once
// The catalogue as text for tools: one JSON object per line, one line per level
// in index order, each line ending in '\n'.
#include <string>

#include "levels/level.h"

namespace rf {

// {"index":0,"speed":0.25,"players":[true,false,false,false],"rotating":0,
//  "onStart":[],"spawnWallDelayBase":0.6,"breakers":[false,false,false,false],
//  "pattern":["...www..",...],"waves":6,"count":6,"pieces":{"w":18}}
// Numbers are written in the shortest form that reads back as the same float;
// "onStart" is [] for a level without modifiers, whether its list is missing or
// empty; "pieces" counts the cells of each letter that occurs, in code order.
std::string LevelJson(const Level& level, int index);

// LevelJson for every level of the catalogue.
std::string CatalogueJson();

}  // namespace rf
