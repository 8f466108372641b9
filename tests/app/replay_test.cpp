// Recorded runs: the record reads back what was written, damaged records are
// refused before anything plays, and a replay in a fresh process writes the
// trace of the run it was recorded from, byte for byte.
#include <gtest/gtest.h>

#include "tests/app/program_fixture.h"
#include <unistd.h>

#include <array>
#include <bit>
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
using rf::app::InputAction;
using rf::app::ReplayWriter;

// Adds nothing to ProgramRun. The two aliases of it give the tests separate suite names, and SetUp
// builds the folder name from the suite name, so each test works in a folder of its own.
class TempDir : public rf::testing::ProgramRun {
};

namespace in = rf::app::input;
using Kind = in::Touch::Kind;

using ReplayFormat = TempDir;

// Writes two runs with ReplayWriter, reads the file back and compares what was stored. The writer
// is used in the order Open, Header, then BeginRun, Add and EndRun for each run, and Close at the
// end.
TEST_F(ReplayFormat, EveryKindOfActionReadsBackAsWritten) {
  std::vector<std::pair<std::uint64_t, InputAction>> actions{
      {0, in::Press{"start"}},
      {3, in::Touch{Kind::DragStart, 10369, 53631}},
      {4, in::Touch{Kind::QuietMove, -5, 81920}},
      {4, in::TouchUp{true}},
      {9, in::Touch{Kind::Down, 6400, 57600}},
      {4, in::FrameTime{std::bit_cast<float>(0x3c888889u)}},
      {9, in::Touch{Kind::Move, 6401, 57601}},
      {10, in::TouchUp{false}},
      {11, in::Touch{Kind::QuietDown, 1, 2}},
      {12, in::Key{"left", true}},
      {13, in::Key{"left", false}},
      {14, in::Pref{"Level", std::int64_t{-7}}},
      {14, in::Pref{"Username", std::string("Ann \"the\" \\ # one")}},
      {15, in::Restart{}},
      {15, in::Ads{rf::app::AdsMode::FailLoad}},
      {16, in::Screenshot{"a b \"c\".png"}},
      {17, in::Quit{}}};

  std::string error;
  ReplayWriter w;
  ASSERT_TRUE(w.Open((dir / "r.rpl").string(), error)) << error;
  // Seed 42, 30 frames per second, a window size and an ads mode; each is compared after reading.
  w.Header(42, 30, rf::app::WindowSize{360, 640}, rf::app::AdsMode::Abort);
  w.BeginRun({{"CurrentLevel", 5}, {"Username", std::string("x y")}});
  for (const auto& [step, a] : actions) w.Add(step, a);
  w.EndRun(20);
  // Steps count from the start of their own run: this one adds at step 2 although the previous run
  // went up to step 17. It also has no preferences, which is a valid run.
  w.BeginRun({});
  w.Add(2, in::Quit{});
  w.EndRun(3);
  ASSERT_TRUE(w.Close());

  auto read = rf::app::ReadReplay((dir / "r.rpl").string());
  // ReadReplay returns either the record or an error text. The std::get for the text is evaluated
  // only when the assertion fails, so it does not throw on a good read.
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
  // Compares order, step and payload of every action. The frame time must match exactly, which is
  // why it is given by its bits: 0x3c888889 is the float nearest to 1/60.
  EXPECT_EQ(r.runs[0].actions, actions);
  EXPECT_EQ(r.runs[0].steps, 20u);
  EXPECT_EQ(r.runs[1].steps, 3u);
}

// Records already on disk keep playing: each letter reads as its action, and
// writing those actions again gives the same bytes.
TEST_F(ReplayFormat, StoredLetterCodesReadAsTheirActions) {
  // Each action line holds the steps since the previous action, a letter and the arguments. So 0
  // P, 2 E, 1 m, 0 U lands on steps 0, 2, 3 and 3, and a later 5 D on step 8. "size -" means no
  // window size. Changing a letter here would break records that already exist.
  const std::string body =
      "ringfall-replay 1\nseed 3\nfps 60\nsize -\nads reward\nrun\npref \"CurrentLevel\" i 2\n"
      "0 P \"start\"\n2 E 10369 53631\n1 m -5 81920\n0 U\n0 T 3c888889\n5 D 6400 57600\n0 M 6401 57601\n"
      "1 u\n1 d 1 2\n1 K left 1\n1 K left 0\n1 S \"Level\" i -7\n0 S \"Username\" s \"Ann\"\n1 R\n"
      "0 A \"fail-load\"\n1 C \"shot.png\"\n1 F\n1 Q\nend 20\n";
  char sum[40];
  // The last line is the FNV-1a hash of everything before it, as 16 hex digits padded with zeros.
  // With the prefix, newline and terminator that takes 22 of the 40 characters.
  std::snprintf(sum, sizeof sum, "sum %016llx\n", static_cast<unsigned long long>(rf::app::Fnv1a64(body)));
  // The same actions with the step differences added up, from 0 at the press to 17 at the quit.
  const std::vector<std::pair<std::uint64_t, InputAction>> want{
      {0, in::Press{"start"}},
      {2, in::Touch{Kind::DragStart, 10369, 53631}},
      {3, in::Touch{Kind::QuietMove, -5, 81920}},
      {3, in::TouchUp{true}},
      {3, in::FrameTime{std::bit_cast<float>(0x3c888889u)}},
      {8, in::Touch{Kind::Down, 6400, 57600}},
      {8, in::Touch{Kind::Move, 6401, 57601}},
      {9, in::TouchUp{false}},
      {10, in::Touch{Kind::QuietDown, 1, 2}},
      {11, in::Key{"left", true}},
      {12, in::Key{"left", false}},
      {13, in::Pref{"Level", std::int64_t{-7}}},
      {13, in::Pref{"Username", std::string("Ann")}},
      {14, in::Restart{}},
      {14, in::Ads{rf::app::AdsMode::FailLoad}},
      {15, in::Screenshot{"shot.png"}},
      {16, in::FocusLost{}},
      {17, in::Quit{}}};

  auto read = ParseReplay(body + sum, "old.rpl");
  ASSERT_TRUE(std::holds_alternative<Replay>(read)) << std::get<std::string>(read);
  const Replay& r = std::get<Replay>(read);
  ASSERT_EQ(r.runs.size(), 1u);
  EXPECT_EQ(r.runs[0].actions, want);

  std::string error;
  ReplayWriter w;
  ASSERT_TRUE(w.Open((dir / "again.rpl").string(), error)) << error;
  // Feeds the parsed values straight back to the writer, which has to turn the absolute steps into
  // differences again for the bytes to match.
  w.Header(r.seed, r.fps, r.size, r.ads);
  w.BeginRun(r.runs[0].prefs);
  for (const auto& [step, a] : r.runs[0].actions) w.Add(step, a);
  w.EndRun(r.runs[0].steps);
  ASSERT_TRUE(w.Close());
  EXPECT_EQ(Slurp(dir / "again.rpl"), body + sum);
}

TEST_F(ReplayFormat, DamagedOrForeignRecordsAreRefusedWithTheReason) {
  // Builds one valid record first; several cases below are damaged copies of it. Parsing it
  // unchanged shows that the refusals come from the damage.
  ReplayWriter w;
  std::string error;
  ASSERT_TRUE(w.Open((dir / "good.rpl").string(), error));
  w.Header(1, 60, std::nullopt, rf::app::AdsMode::Reward);
  w.BeginRun({});
  w.Add(5, in::Press{"start"});
  w.Add(40, in::Touch{Kind::DragStart, 100, 200});
  w.EndRun(90);
  ASSERT_TRUE(w.Close());
  const std::string good = Slurp(dir / "good.rpl");
  ASSERT_TRUE(std::holds_alternative<Replay>(ParseReplay(good, "good.rpl")));

  // A body with a checksum that matches it, for faults only the reader sees.
  auto sealed = [](std::string body) {
    // Without a matching checksum these bodies would be refused as damaged before the fault inside
    // them could be reported.
    char sum[40];
    std::snprintf(sum, sizeof sum, "sum %016llx\n", static_cast<unsigned long long>(rf::app::Fnv1a64(body)));
    return body + sum;
  };
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  // Messages that begin with a number name the line of the record: the format line is 1, "run" is
  // 2, and the first action is 3. Cutting the text, even by the last 5 characters of the checksum
  // line, reads as truncated, whereas a whole record with a wrong checksum reads as damaged. The
  // frame times are raw float bits: 7f800000 is infinity and 4b189680 is 1e7. The preference
  // 4294967296 is 2^32.
  const Case cases[] = {
      {"another version", sealed("ringfall-replay 2\nseed 1\n"), "format version 2"},
      {"cut short", good.substr(0, good.size() / 2), "truncated"},
      {"checksum line cut", good.substr(0, good.size() - 5), "truncated"},
      {"one byte changed", [&] {
         // The length and layout stay the same, so only the checksum can reveal this change.
         std::string t = good;
         t[t.find("start")] = 'S';
         return t;
       }(),
       "damaged"},
      {"not a record", "hello\n", "not a ringfall record"},
      {"a run without its end", sealed("ringfall-replay 1\nseed 1\nrun\n0 Q\n"), "truncated"},
      {"an unknown action", sealed("ringfall-replay 1\nrun\n0 Z\nend 1\n"), ":3: unknown action"},
      {"a NaN frame time", sealed("ringfall-replay 1\nrun\n0 T 7fc00000\nend 1\n"), ":3: frame time out of range"},
      {"an endless frame", sealed("ringfall-replay 1\nrun\n0 T 7f800000\nend 1\n"), ":3: frame time out of range"},
      {"a negative frame", sealed("ringfall-replay 1\nrun\n0 T bc83126f\nend 1\n"), ":3: frame time out of range"},
      {"a zero frame", sealed("ringfall-replay 1\nrun\n0 T 00000000\nend 1\n"), ":3: frame time out of range"},
      {"a 1e7 s frame", sealed("ringfall-replay 1\nrun\n0 T 4b189680\nend 1\n"), ":3: frame time out of range"},
      {"an endless run", sealed("ringfall-replay 1\nrun\n0 Q\nend 18446744073709551615\n"), ":4: bad end of run"},
      {"an action days away", sealed("ringfall-replay 1\nrun\n1 Q\n900000000 Q\nend 2\n"), ":4: an action past"},
      {"a far touch", sealed("ringfall-replay 1\nrun\n0 D 99999999999 5\nend 1\n"), ":3: touch position out of range"},
      {"a huge preference", sealed("ringfall-replay 1\nrun\n0 S \"A\" i 4294967296\nend 1\n"), ":3: bad preference"},
  };
  for (const auto& c : cases) {
    auto r = ParseReplay(c.text, "x.rpl");
    // Stops here if the record was accepted, since the next line takes the error text out of the
    // variant.
    ASSERT_TRUE(std::holds_alternative<std::string>(r)) << c.what;
    EXPECT_NE(std::get<std::string>(r).find(c.message), std::string::npos) << c.what << ": " << std::get<std::string>(r);
  }
}

using ReplayRun = TempDir;

TEST_F(ReplayRun, AutoplayedLevelsReplayInAFreshProcessToTheSameTrace) {
  auto rec = Run("--autoplay --headless --levels 0-2 --record r.rpl --trace a.jsonl");
  ASSERT_EQ(rec.exitCode, 0) << rec.out;
  // Gets neither the levels nor --autoplay again: what happens has to come from the record.
  auto play = Run("--replay r.rpl --trace b.jsonl");
  ASSERT_EQ(play.exitCode, 0) << play.out;
  const std::string a = Slurp(dir / "a.jsonl"), b = Slurp(dir / "b.jsonl");
  // Guards the comparison below, which two empty or missing traces would also pass, because Slurp
  // gives an empty string for a file it cannot open.
  EXPECT_GT(a.size(), 10000u);
  EXPECT_EQ(a, b);
  for (const char* ev : {R"("ev":"level_complete","level":0)", R"("ev":"level_complete","level":2)"})
    EXPECT_NE(b.find(ev), std::string::npos) << ev;
  // Compact: a few bytes per step of the three runs.
  std::size_t steps = 0;
  // Each run closes with "end N", where N is its step count, so adding the numbers after the four
  // characters "end " gives the steps of all runs.
  std::istringstream lines(Slurp(dir / "r.rpl"));
  for (std::string l; std::getline(lines, l);)
    if (l.rfind("end ", 0) == 0) steps += std::stoul(l.substr(4));
  // Enough steps that the size limit measures the actions rather than the fixed header lines. At
  // 2001 steps the limit would be 16008 bytes.
  EXPECT_GT(steps, 2000u);
  EXPECT_LT(fs::file_size(dir / "r.rpl"), steps * 8);
}

TEST_F(ReplayRun, SameSeedAndInputGiveTheSameRecordAndTrace) {
  std::ofstream(dir / "s.scn") << "0.2 press start\n0.4 press hint\n1.0 turn 90 0.7\n2.5 touch down 100 900\n"
                                  "2.6 touch move 300 950\n2.7 touch up\n3 pref set Username \"Bob\"\n"
                                  "3.2 key left down\n3.6 key left up\n3.8 ads abort\n4 restart\n4.5 press start\n"
                                  "5 quit\n";
  // Each pass has its own data folder, so nothing saved by the first can reach the second. Record
  // and trace are named after the pass too: a.rpl and a.jsonl, then b.rpl and b.jsonl.
  for (const char* run : {"a", "b"}) {
    auto r = Run(std::string("--headless --seed 9 --data-dir ") + run + " --scenario s.scn --record " + run +
                 ".rpl --trace " + run + ".jsonl");
    ASSERT_EQ(r.exitCode, 0) << r.out;
  }
  EXPECT_EQ(Slurp(dir / "a.rpl"), Slurp(dir / "b.rpl"));
  const std::string a = Slurp(dir / "a.jsonl");
  EXPECT_EQ(a, Slurp(dir / "b.jsonl"));
  EXPECT_NE(a.find(R"("ev":"pref","key":"Username","value":"Bob")"), std::string::npos);
  // No seed or scenario is passed, so the record alone must supply the seed and all the input for
  // the trace to equal the first one.
  auto play = Run("--replay a.rpl --trace c.jsonl");
  ASSERT_EQ(play.exitCode, 0) << play.out;
  EXPECT_EQ(a, Slurp(dir / "c.jsonl"));
}

TEST_F(ReplayRun, ARefusedRecordPlaysNothing) {
  ASSERT_EQ(Run("--autoplay --headless --levels 0 --record r.rpl").exitCode, 0);
  const std::string good = Slurp(dir / "r.rpl");
  std::string other = good;
  // Replaces just the first line and leaves the checksum as it was. The checks below therefore ask
  // for a refusal that names the file, not for a particular reason.
  other.replace(0, good.find('\n'), "ringfall-replay 9");
  std::string flipped = good;
  // Flips the lowest bit of one byte in the middle, leaving the length unchanged.
  flipped[good.size() / 2] ^= 0x01;
  const std::pair<const char*, std::string> files[] = {
      {"other.rpl", other}, {"flipped.rpl", flipped}, {"cut.rpl", good.substr(0, good.size() * 2 / 3)}};
  for (const auto& [name, text] : files) {
    std::ofstream(dir / name, std::ios::binary) << text;
    auto r = Run(std::string("--replay ") + name + " --trace t.jsonl");
    EXPECT_NE(r.exitCode, 0) << name;
    EXPECT_NE(r.out.find(std::string(name) + ": "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("nothing was played"), std::string::npos) << r.out;
    // The trace file may have been created before the refusal, but nothing may be in it. The
    // existence test comes first because file_size throws for a file that does not exist.
    EXPECT_TRUE(!fs::exists(dir / "t.jsonl") || fs::file_size(dir / "t.jsonl") == 0) << name;
  }
}

}  // namespace

namespace {

// A record is outside input: its screenshots land only in the current folder, and its quit ends
// it however many steps its end line names.
TEST_F(ReplayRun, ARecordWritesNoFileOutsideTheFolderAndEndsAtItsQuit) {
  fs::create_directories(dir / "elsewhere");
  // Known content, so that an overwrite would show up in the comparison below.
  std::ofstream(dir / "elsewhere" / "keep.png") << "precious";
  ReplayWriter w;
  std::string error;
  ASSERT_TRUE(w.Open((dir / "r.rpl").string(), error)) << error;
  w.Header(1, 60, std::nullopt, rf::app::AdsMode::Reward);
  w.BeginRun({});
  // Three places in turn: the current folder, a folder below it and the folder above. Only the
  // first may be written.
  w.Add(3, in::Screenshot{"shot.png"});
  w.Add(4, in::Screenshot{"elsewhere/keep.png"});
  w.Add(5, in::Screenshot{"../keep.png"});
  w.Add(6, in::Quit{});
  // At 60 steps per second this is 10,000,000 seconds, about 115 days, so the program would not
  // finish in reasonable time if it kept to the end line instead of the quit.
  w.EndRun(600'000'000);  // days of frames beyond the quit
  ASSERT_TRUE(w.Close());
  const auto r = Run("--replay r.rpl --trace t.jsonl");
  // The two refused screenshots do not make the run fail.
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // Also fails when the file is absent, because file_size throws then.
  EXPECT_TRUE(fs::file_size(dir / "shot.png") > 0);
  EXPECT_EQ(Slurp(dir / "elsewhere" / "keep.png"), "precious");
  // Run changes into dir before starting the program, so "../keep.png" would land here.
  EXPECT_FALSE(fs::exists(dir.parent_path() / "keep.png"));
  const std::string trace = Slurp(dir / "t.jsonl");
  // A refusal is visible twice: as "ok":false in the trace and as a message in the program's log,
  // which Run merges into the output by default.
  EXPECT_NE(trace.find(R"("ev":"screenshot","file":"elsewhere/keep.png","ok":false)"), std::string::npos) << trace;
  EXPECT_NE(r.out.find("not taken"), std::string::npos) << r.out;
}

}  // namespace
