/*
 * Tries the eight field turns against one grid row and keeps those where no active arm faces a
 * blocking piece. ClearTurns and OpenTurns share that search and differ only in which codes block.
 */
#include "levels/way_through.h"

namespace rf {

namespace {

int Wrap(int sector) {
  // C++ remainders keep the sign: -3 % 8 is -3, and adding 8 gives 5.
  return ((sector % kSectors) + kSectors) % kSectors;
}

template <typename Blocks>
std::vector<int> TurnsWhere(const Level& level, int row, Blocks blocks) {
  std::vector<int> turns;
  if (row < 0 || row >= level.Waves()) return turns;
  const Level::Row& cells = level.pattern[static_cast<std::size_t>(row)];
  for (int turn = 0; turn < kSectors; ++turn) {
    bool ok = true;
    for (int arm = 0; arm < kArms && ok; ++arm) {
      // Inactive arms block nothing, so a level without active arms accepts all eight turns.
      if (!level.players[static_cast<std::size_t>(arm)]) continue;
      ok = !blocks(cells[static_cast<std::size_t>(ColumnAtArm(arm, turn))]);
    }
    if (ok) turns.push_back(turn);
  }
  return turns;
}

}  // namespace

int ColumnAtArm(int arm, int turn) {
  return Wrap(2 * arm - turn);
}

bool ReachesArm(PieceCode code) {
  return code != piece::none && code != piece::a;
}

std::vector<int> ClearTurns(const Level& level, int row) {
  return TurnsWhere(level, row, ReachesArm);
}

std::vector<int> OpenTurns(const Level& level, int row) {
  return TurnsWhere(level, row, [](PieceCode code) { return code == piece::u; });
}

int TurnDistance(int from, int to) {
  const int d = Wrap(to - from);
  // From 1 to 7 is 6 one way, so the result is 8 - 6 = 2.
  return d <= kSectors / 2 ? d : kSectors - d;
}

}  // namespace rf
