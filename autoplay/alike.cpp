/*
 * Groups piece indices into sets whose kind and size match exactly, whatever their shapes, then
 * orders each set by starting angle.
 */
#include "autoplay/alike.h"

namespace rf::autoplay {

namespace {

bool Alike(const Piece& p, const Piece& q) {
  return p.scale == q.scale && p.size == q.size && p.breakable == q.breakable && p.enemy == q.enemy &&
         p.fullRow == q.fullRow && p.cut == q.cut;
}

}  // namespace

std::vector<std::vector<std::size_t>> SetsAlike(const std::vector<Piece>& pieces) {
  std::vector<std::vector<std::size_t>> sets;
  for (std::size_t j = 0; j < pieces.size(); ++j) {
    // Alike tests plain equality, so a set's first piece stands for all of it.
    auto it = std::find_if(sets.begin(), sets.end(), [&](const auto& s) { return Alike(pieces[s.front()], pieces[j]); });
    if (it == sets.end())
      sets.push_back({j});
    else
      it->push_back(j);
  }
  // ClearMet joins a piece only to the arc it still has open, so neighbours must follow one
  // another.
  for (auto& s : sets)
    std::stable_sort(s.begin(), s.end(), [&](std::size_t x, std::size_t y) { return pieces[x].shape.a0 < pieces[y].shape.a0; });
  return sets;
}

}  // namespace rf::autoplay
