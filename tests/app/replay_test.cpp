// Recorded runs: the record reads back what was written, damaged records are
// refused before anything plays, and a replay in a fresh process writes the
// trace of the run it was recorded from, byte for byte.
#include <gtest/gtest.h>

#include "tests/app/program_fixture.h"
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "app/replay.h"

namespace {

namespace fs = std::filesystem;
using rf::app::ParseReplay;
using rf::app::Replay;
using rf::app::ReplayAction;
using rf::app::ReplayWriter;

class TempDir : public rf::testing::ProgramRun {
};

ReplayAction Act(char code, std::string text = {}, std::int64_t x = 0, std::int64_t y = 0) {
  ReplayAction a;
  a.code = code;
  a.text = std::move(text);
  a.x = x;
  a.y = y;
  return a;
}

using ReplayFormat = TempDir;

TEST_F(ReplayFormat, EveryKindOfActionReadsBackAsWritten) {
  std::vector<std::pair<std::uint64_t, ReplayAction>> actions{
      {0, Act('P', "start")},          {3, Act('E', {}, 10369, 53631)}, {4, Act('m', {}, -5, 81920)},
      {4, Act('U')},                   {9, Act('D', {}, 6400, 57600)},  {9, Act('M', {}, 6401, 57601)},
      {10, Act('u')},                  {11, Act('d', {}, 1, 2)},        {12, Act('K', "left", 1)},
      {13, Act('K', "left", 0)},       {14, Act('S', "Level", -7)},     {15, Act('R')},
      {15, Act('A', "fail-load")},     {16, Act('C', "a b \"c\".png")}, {17, Act('Q')}};
  ReplayAction named = Act('S', "Username");
  named.isString = true;
  named.value = "Ann \"the\" \\ # one";
  actions.insert(actions.begin() + 11, {14, named});
  ReplayAction time = Act('T');
  time.bits = 0x3c888889u;
  actions.insert(actions.begin() + 5, {4, time});

  std::string error;
  ReplayWriter w;
  ASSERT_TRUE(w.Open((dir / "r.rpl").string(), error)) << error;
  w.Header(42, 30, rf::app::WindowSize{360, 640}, rf::app::AdsMode::Abort);
  w.BeginRun({{"CurrentLevel", 5}, {"Username", std::string("x y")}});
  for (const auto& [step, a] : actions) w.Add(step, a);
  w.EndRun(20);
  w.BeginRun({});
  w.Add(2, Act('Q'));
  w.EndRun(3);
  ASSERT_TRUE(w.Close());

  auto read = rf::app::ReadReplay((dir / "r.rpl").string());
  ASSERT_TRUE(std::holds_alternative<Replay>(read)) << std::get<std::string>(read);
  const Replay& r = std::get<Replay>(read);
  EXPECT_EQ(r.seed, 42u);
  EXPECT_EQ(r.fps, 30);
  ASSERT_TRUE(r.size);
  EXPECT_EQ(r.size->width, 360);
  EXPECT_EQ(r.ads, rf::app::AdsMode::Abort);
  ASSERT_EQ(r.runs.size(), 2u);
  EXPECT_EQ(r.runs[0].prefs.size(), 2u);
  EXPECT_EQ(std::get<std::string>(r.runs[0].prefs[1].second), "x y");
  EXPECT_EQ(r.runs[0].actions, actions);
  EXPECT_EQ(r.runs[0].steps, 20u);
  EXPECT_EQ(r.runs[1].steps, 3u);
}

TEST_F(ReplayFormat, DamagedOrForeignRecordsAreRefusedWithTheReason) {
  ReplayWriter w;
  std::string error;
  ASSERT_TRUE(w.Open((dir / "good.rpl").string(), error));
  w.Header(1, 60, std::nullopt, rf::app::AdsMode::Reward);
  w.BeginRun({});
  w.Add(5, Act('P', "start"));
  w.Add(40, Act('E', {}, 100, 200));
  w.EndRun(90);
  ASSERT_TRUE(w.Close());
  const std::string good = Slurp(dir / "good.rpl");
  ASSERT_TRUE(std::holds_alternative<Replay>(ParseReplay(good, "good.rpl")));

  // A body with a checksum that matches it, for faults only the reader sees.
  auto sealed = [](std::string body) {
    char sum[40];
    std::snprintf(sum, sizeof sum, "sum %016llx\n", static_cast<unsigned long long>(rf::app::Fnv1a64(body)));
    return body + sum;
  };
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"another version", sealed("ringfall-replay 2\nseed 1\n"), "format version 2"},
      {"cut short", good.substr(0, good.size() / 2), "truncated"},
      {"checksum line cut", good.substr(0, good.size() - 5), "truncated"},
      {"one byte changed", [&] {
         std::string t = good;
         t[t.find("start")] = 'S';
         return t;
       }(),
       "damaged"},
      {"not a record", "hello\n", "not a ringfall record"},
      {"a run without its end", sealed("ringfall-replay 1\nseed 1\nrun\n0 Q\n"), "truncated"},
      {"an unknown action", sealed("ringfall-replay 1\nrun\n0 Z\nend 1\n"), ":3: unknown action"},
  };
  for (const auto& c : cases) {
    auto r = ParseReplay(c.text, "x.rpl");
    ASSERT_TRUE(std::holds_alternative<std::string>(r)) << c.what;
    EXPECT_NE(std::get<std::string>(r).find(c.message), std::string::npos) << c.what << ": " << std::get<std::string>(r);
  }
}

using ReplayRun = TempDir;

TEST_F(ReplayRun, AutoplayedLevelsReplayInAFreshProcessToTheSameTrace) {
  auto rec = Run("--autoplay --headless --levels 0-2 --record r.rpl --trace a.jsonl");
  ASSERT_EQ(rec.exitCode, 0) << rec.out;
  auto play = Run("--replay r.rpl --trace b.jsonl");
  ASSERT_EQ(play.exitCode, 0) << play.out;
  const std::string a = Slurp(dir / "a.jsonl"), b = Slurp(dir / "b.jsonl");
  EXPECT_GT(a.size(), 10000u);
  EXPECT_EQ(a, b);
  for (const char* ev : {R"("ev":"level_complete","level":0)", R"("ev":"level_complete","level":2)"})
    EXPECT_NE(b.find(ev), std::string::npos) << ev;
  // Compact: a few bytes per step of the three runs.
  std::size_t steps = 0;
  std::istringstream lines(Slurp(dir / "r.rpl"));
  for (std::string l; std::getline(lines, l);)
    if (l.rfind("end ", 0) == 0) steps += std::stoul(l.substr(4));
  EXPECT_GT(steps, 2000u);
  EXPECT_LT(fs::file_size(dir / "r.rpl"), steps * 8);
}

TEST_F(ReplayRun, SameSeedAndInputGiveTheSameRecordAndTrace) {
  std::ofstream(dir / "s.scn") << "0.2 press start\n0.4 press hint\n1.0 turn 90 0.7\n2.5 touch down 100 900\n"
                                  "2.6 touch move 300 950\n2.7 touch up\n3 pref set Username \"Bob\"\n"
                                  "3.2 key left down\n3.6 key left up\n3.8 ads abort\n4 restart\n4.5 press start\n"
                                  "5 quit\n";
  for (const char* run : {"a", "b"}) {
    auto r = Run(std::string("--headless --seed 9 --data-dir ") + run + " --scenario s.scn --record " + run +
                 ".rpl --trace " + run + ".jsonl");
    ASSERT_EQ(r.exitCode, 0) << r.out;
  }
  EXPECT_EQ(Slurp(dir / "a.rpl"), Slurp(dir / "b.rpl"));
  const std::string a = Slurp(dir / "a.jsonl");
  EXPECT_EQ(a, Slurp(dir / "b.jsonl"));
  EXPECT_NE(a.find(R"("ev":"pref","key":"Username","value":"Bob")"), std::string::npos);
  auto play = Run("--replay a.rpl --trace c.jsonl");
  ASSERT_EQ(play.exitCode, 0) << play.out;
  EXPECT_EQ(a, Slurp(dir / "c.jsonl"));
}

TEST_F(ReplayRun, ARefusedRecordPlaysNothing) {
  ASSERT_EQ(Run("--autoplay --headless --levels 0 --record r.rpl").exitCode, 0);
  const std::string good = Slurp(dir / "r.rpl");
  std::string other = good;
  other.replace(0, good.find('\n'), "ringfall-replay 9");
  std::string flipped = good;
  flipped[good.size() / 2] ^= 0x01;
  const std::pair<const char*, std::string> files[] = {
      {"other.rpl", other}, {"flipped.rpl", flipped}, {"cut.rpl", good.substr(0, good.size() * 2 / 3)}};
  for (const auto& [name, text] : files) {
    std::ofstream(dir / name, std::ios::binary) << text;
    auto r = Run(std::string("--replay ") + name + " --trace t.jsonl");
    EXPECT_NE(r.exitCode, 0) << name;
    EXPECT_NE(r.out.find(std::string(name) + ": "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("nothing was played"), std::string::npos) << r.out;
    EXPECT_TRUE(!fs::exists(dir / "t.jsonl") || fs::file_size(dir / "t.jsonl") == 0) << name;
  }
}

}  // namespace
