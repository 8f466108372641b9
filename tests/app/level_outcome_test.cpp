// A level's outcome follows the game's run events: the first ending counts,
// and a level that neither is won nor lost reports how far it got.
#include <gtest/gtest.h>

#include <vector>

#include "app/level_outcome.h"
#include "game/run_events.h"

namespace {

using rf::RunEvent;
namespace ev = rf::run_event;

TEST(LevelOutcome, TheFirstEndingOfALevelIsItsResult) {
  struct Case {
    const char* what;
    std::vector<RunEvent> events;
    bool won;
    // For a win, wave is the 6 passed to Result. For a loss it is the last field of Died, such as
    // 3 for "L", and it is -1 for "killball" and for a level that ran out of time.
    int wave, score, deaths;
    const char* piece;
  };
  // Scored carries the running total, not an increment: Scored{1} then Scored{2} gives 2, not 3.
  // Scored{5} after the death leaves the score at 2.
  const Case cases[] = {
      {"won", {ev::Playing{4}, ev::Scored{3}, ev::LevelCompleted{4, 9}}, true, 6, 9, 0, ""},
      {"lost", {ev::Playing{4}, ev::Scored{2}, ev::Died{4, 2, "L", 3}}, false, 3, 2, 1, "L"},
      {"a death after the win", {ev::Playing{4}, ev::LevelCompleted{4, 9}, ev::Died{4, 9, "L", 3}}, true, 6, 9, 0, ""},
      {"a win after the death", {ev::Playing{4}, ev::Died{4, 2, "killball", -1}, ev::LevelCompleted{4, 7}}, false, -1,
       2, 1, "killball"},
      {"scores after the end", {ev::Playing{4}, ev::Died{4, 2, "T", 1}, ev::Scored{5}}, false, 1, 2, 1, "T"},
      {"out of time", {ev::Playing{4}, ev::Scored{1}, ev::Scored{2}}, false, -1, 2, 0, "timeout"},
  };
  for (const auto& c : cases) {
    rf::app::LevelOutcome outcome;
    eng::Engine engine;
    outcome.Follow(engine);
    for (const auto& e : c.events) rf::PublishRunEvent(engine, e);
    EXPECT_EQ(outcome.ended(), c.won || c.deaths > 0) << c.what;
    const rf::app::LevelResult r = outcome.Result(4, 6, 0.0);
    EXPECT_EQ(r.won, c.won) << c.what;
    EXPECT_EQ(r.wave, c.wave) << c.what;
    EXPECT_EQ(r.score, c.score) << c.what;
    EXPECT_EQ(r.deaths, c.deaths) << c.what;
    // The piece is compared only when the level was not won, so the won rows make no claim about
    // it.
    if (!c.won) {
      EXPECT_EQ(r.piece, c.piece) << c.what;
    }
  }
}

}  // namespace
