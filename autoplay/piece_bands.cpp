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
    // The widest band decides both.
    reach_[j].near = FirstStep([&](int k) {
      return p.shape.r0 * SizeFactor(p, (k - 1) * kStep + kTimeMargins[0]) < outer + kRadialMargin;
    });
    reach_[j].gone =
        FirstStep([&](int k) { return p.shape.r1 * SizeFactor(p, (k - 1) * kStep - kTimeMargins[0]) < inner; });
  }
}

Band PieceBands::At(std::size_t j, int k) {
  Cached& c = cache_[like_[j]];
  if (c.k != k) {
    const Piece& p = pieces_[like_[j]];
    const double ahead = (k - 1) * kStep;
    for (std::size_t m = 0; m < kTimeMargins.size(); ++m) {
      c.early[m] = SizeFactor(p, ahead + kTimeMargins[m]);
      c.late[m] = SizeFactor(p, ahead - kTimeMargins[m]);
    }
    c.now = SizeFactor(p, ahead);
    c.k = k;
  }
  const Polar& shape = pieces_[j].shape;
  Band b;
  for (std::size_t m = 0; m < kTimeMargins.size(); ++m) {
    b.r0[m] = shape.r0 * c.early[m];
    b.r1[m] = shape.r1 * c.late[m];
  }
  b.now0 = shape.r0 * c.now;
  b.now1 = shape.r1 * c.now;
  return b;
}

}  // namespace rf::autoplay
