// The pieces of a ring kept off an arm with one arc for each run of them
// side by side: the cells cleared are those one arc for each piece clears,
// wherever round the circle the run lies, and however near all round it goes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "autoplay/alike.h"

namespace {

using namespace rf::autoplay;

Piece At(float a0, float a1) {
  Piece p;
  p.shape = {2, 3, a0, a1, true};
  return p;
}

// A ring of `n` pieces of `width` degrees from `start`, every `skip`th left out.
std::vector<Piece> Ring(float start, int n, float width, int skip) {
  std::vector<Piece> ring;
  for (int i = 0; i < n; ++i)
    if (skip == 0 || i % skip != 0) ring.push_back(At(start + width * static_cast<float>(i), start + width * static_cast<float>(i + 1)));
  return ring;
}

TEST(ClearMet, ClearsWhatAnArcForEachPieceClears) {
  struct Row {
    const char* what;
    std::vector<Piece> pieces;
    float a0, a1, margin;
  } rows[] = {
      {"a ring with gaps", Ring(0, 16, 22.5f, 4), 10, 25, 7},
      {"written across -180", Ring(-200, 12, 30, 5), -3, 3, 3.5f},
      {"a closed ring", Ring(13, 8, 45, 0), 40, 52, 0.5f},
      {"all round but a gap narrower than the arm", Ring(0, 35, 10, 0), -6, 6, 0.5f},
      {"a gap that frees one cell", {At(0, 30.6f), At(33.5f, 60)}, 0, 0, 0},
      {"as one arc, short of all round by a cell", Ring(0, 34, 10, 0), -0.5f, 16.5f, 0.5f},
      {"a piece all round", {At(0, 360), At(10, 20)}, 0, 10, 7},
      {"pieces that overlap", {At(0, 30), At(20, 50), At(200, 230)}, 300, 320, 3.5f},
  };
  for (const Row& r : rows) {
    std::vector<std::size_t> set(r.pieces.size());
    for (std::size_t i = 0; i < set.size(); ++i) set[i] = i;
    for (std::size_t out = 0; out <= set.size(); ++out) {  // each piece in turn out of play, then none
      auto meets = [&](std::size_t i) { return i != out; };
      Mask one, each;
      one.set();
      each.set();
      ClearMet(one, r.a0, r.a1, r.margin, r.pieces, set, meets);
      for (std::size_t i = 0; i < set.size(); ++i)
        if (meets(i))
          ClearArc(each, r.a0 - r.pieces[i].shape.a1 - r.margin, r.a1 - r.pieces[i].shape.a0 + r.margin);
      EXPECT_EQ(one, each) << r.what << ", piece " << out << " out of play";
    }
  }
}

TEST(ClearMet, RandomRingsClearAsPieceByPiece) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> start(-540, 540), width(1, 60), arm(0, 40), margin(0, 8);
  std::bernoulli_distribution gap(0.3);
  for (int trial = 0; trial < 2000; ++trial) {
    std::vector<Piece> pieces;
    float at = start(rng);
    for (int i = 0; i < 12; ++i) {
      const float w = width(rng);
      if (!gap(rng)) pieces.push_back(At(at, at + w));
      at += w;
    }
    if (pieces.empty()) continue;
    std::vector<std::size_t> set(pieces.size());
    for (std::size_t i = 0; i < set.size(); ++i) set[i] = i;
    const float a0 = start(rng), a1 = a0 + arm(rng), m = margin(rng);
    Mask one, each;
    one.set();
    each.set();
    ClearMet(one, a0, a1, m, pieces, set, [](std::size_t) { return true; });
    for (const Piece& p : pieces) ClearArc(each, a0 - p.shape.a1 - m, a1 - p.shape.a0 + m);
    ASSERT_EQ(one, each) << "trial " << trial;
  }
}

TEST(SetsAlike, RingsApartEachInOrderRoundTheField) {
  std::vector<Piece> pieces{At(90, 120), At(0, 30), At(30, 60)};
  pieces[0].scale = 1.5f;
  pieces[1].scale = pieces[2].scale = 1.2f;
  pieces.push_back(At(-30, 0));
  pieces[3].scale = 1.2f;
  pieces[3].breakable = false;
  const auto sets = SetsAlike(pieces);
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_EQ(sets[0], (std::vector<std::size_t>{0}));
  EXPECT_EQ(sets[1], (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(sets[2], (std::vector<std::size_t>{3}));
}

}  // namespace
