/*
 * Works out how much of its present size a piece keeps at each coming step, and between which
 * steps it can meet anything. The constructor groups the pieces that shrink alike and finds each
 * one's near and gone steps; after that the Refresh methods fill the group's one cache entry as
 * the header's getters ask for a step.
 */
#include "autoplay/piece_bands.h"

namespace rf::autoplay {

namespace {

// The first step from 1 at which `test` holds, for a test that holds from
// some step on; kBandSteps for none.
template <typename Test>
int FirstStep(Test test) {
  return FirstStepFrom(1, kBandSteps - 1, test);
}

bool ShrinksAlike(const Piece& p, const Piece& q) { return p.scale == q.scale && p.size == q.size; }

}  // namespace

// `pieces` is kept by reference, so it must outlive this object with its order unchanged.
PieceBands::PieceBands(const std::vector<Piece>& pieces, float outer, float inner)
    : pieces_(pieces), like_(pieces.size()), reach_(pieces.size()), cache_(pieces.size()) {
  for (std::size_t j = 0; j < pieces.size(); ++j) {
    like_[j] = j;
    for (std::size_t q = 0; q < j; ++q)
      if (like_[q] == q && ShrinksAlike(pieces[j], pieces[q])) {
        like_[j] = q;
        break;
      }
    const Piece& p = pieces[j];
    // The pieces of a ring shrink alike between the same radii: the same steps.
    std::size_t same = like_[j];
    // Starts at the group's first piece, as none before it shrinks like j; a piece that is itself
    // the first stops at once with same == j and gets its own search.
    while (same < j && !(ShrinksAlike(pieces[same], p) && pieces[same].shape.r0 == p.shape.r0 &&
                         pieces[same].shape.r1 == p.shape.r1))
      ++same;
    if (same < j) {
      reach_[j] = reach_[same];
      continue;
    }
    // The widest band decides both.
    reach_[j].near = FirstStep([&](int k) {
      return p.shape.r0 * SizeFactor(p, (k - 1) * kStep + kTimeMargins[0]) < outer + kRadialMargin;
    });
    reach_[j].gone =
        FirstStep([&](int k) { return p.shape.r1 * SizeFactor(p, (k - 1) * kStep - kTimeMargins[0]) < inner; });
  }
}

void PieceBands::Refresh(Cached& c, std::size_t first, int k) const {
  const Piece& p = pieces_[first];
  // Step 1 is now: with the 0.07 margin, early reads the size 0.07 s ahead and late 0.07 s back.
  const double ahead = (k - 1) * kStep;
  if (c.widestK != k) {
    c.early[0] = SizeFactor(p, ahead + kTimeMargins[0]);
    c.late[0] = SizeFactor(p, ahead - kTimeMargins[0]);
  }
  for (std::size_t m = 1; m < kTimeMargins.size(); ++m) {
    c.early[m] = SizeFactor(p, ahead + kTimeMargins[m]);
    c.late[m] = SizeFactor(p, ahead - kTimeMargins[m]);
  }
  c.k = c.widestK = k;
}

void PieceBands::RefreshWidest(Cached& c, std::size_t first, int k) const {
  const Piece& p = pieces_[first];
  const double ahead = (k - 1) * kStep;
  c.early[0] = SizeFactor(p, ahead + kTimeMargins[0]);
  c.late[0] = SizeFactor(p, ahead - kTimeMargins[0]);
  c.widestK = k;
}

void PieceBands::RefreshNow(Cached& c, std::size_t first, int k) const {
  c.now = SizeFactor(pieces_[first], (k - 1) * kStep);
  c.nowK = k;
}

}  // namespace rf::autoplay
