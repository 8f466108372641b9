/*
 * Checks the exact text of the trace, from single values up to whole files. The number, time and
 * string formatters are tried alone first, then complete lines as TraceWriter builds them, then a
 * writer attached to an engine and one writing to disk. Most writer tests collect output in a
 * string and compare it byte for byte, so field order counts too. The writer buffers, so a test
 * has to flush it, close it, log an error or let it be destroyed before it reads the result.
 */
#include "app/trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/core/engine.h"

namespace rf::app {
namespace {

// A writer whose output lands in a string.
struct Captured {
  // Declared before the writer so that it is destroyed after it: the writer may still hand over
  // buffered text while it is being destroyed, and that text is appended here.
  std::string text;
  TraceWriter writer;
  Captured() {
    // The callback keeps `this`, so a Captured has to stay where it was built; a copy would go on
    // appending to the first object's text.
    writer.OpenOutput([this](std::string_view chunk) { text += chunk; });
  }
  std::string Flushed() {
    writer.Flush();
    return text;
  }
};

TEST(TraceFormat, Numbers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    const char* text;
  };
  // The field is a double, so 0.1f arrives as 0.10000000149011612 and must still print as 0.1,
  // while 1.0 / 3 keeps its sixteen digits. Minus zero loses its sign. NaN and the infinities
  // become null because JSON has no numbers for them.
  const Case numbers[] = {
      {0.5, "0.5"},   {1.25, "1.25"},  {-0.0, "0"},   {0.1f, "0.1"},          {0.1, "0.1"},
      {1.0 / 3, "0.3333333333333333"}, {1.0f / 3, "0.33333334"},              {1e20, "1e+20"},
      {3, "3"},       {-2.5, "-2.5"},  {nan, "null"}, {inf, "null"},          {-inf, "null"},
      {1e300, "1e+300"},
  };
  for (const auto& c : numbers) {
    std::string out;
    trace_format::AppendNumber(out, c.value);
    EXPECT_EQ(out, c.text) << c.value;
  }
  // Times are rounded to four decimals and lose their trailing zeros: 2/3 gives 0.6667, 0.00005
  // rounds up to 0.0001 and 0.00004 falls to 0.
  const Case times[] = {
      {0, "0"},      {1.25, "1.25"},     {75 * (1.0 / 60), "1.25"}, {1.0 / 3, "0.3333"}, {2.0 / 3, "0.6667"},
      {0.00004, "0"}, {0.00005, "0.0001"}, {10, "10"},              {12.3456789, "12.3457"}, {-0.5, "-0.5"},
      {nan, "null"},
  };
  for (const auto& c : times) {
    std::string out;
    trace_format::AppendTime(out, c.value);
    EXPECT_EQ(out, c.text) << c.value;
  }
  std::string f;
  // Both calls share one string, which also shows that the formatter appends and does not
  // overwrite.
  trace_format::AppendFloat(f, 0.1f);
  trace_format::AppendFloat(f, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(f, "0.1null");
}

TEST(TraceFormat, StringEscaping) {
  struct Case {
    std::string_view in;
    const char* out;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"q\"b\\s/", "\"q\\\"b\\\\s/\""},
      {"a\nb\tc\rd", "\"a\\nb\\tc\\rd\""},
      {std::string_view("\x01\x1f\0", 3), "\"\\u0001\\u001f\\u0000\""},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xAF", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xAF\""},  // é € 🎯
      {"bad\xFFhere", "\"bad\\ufffdhere\""},
      {"cut\xE2\x82", "\"cut\\ufffd\\ufffd\""},
      {"\xC0\xAF", "\"\\ufffd\\ufffd\""},      // overlong '/'
      {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},  // surrogate
  };
  for (const auto& c : cases) {
    std::string out;
    trace_format::AppendString(out, c.in);
    EXPECT_EQ(out, c.out);
  }
}

TEST(TraceWriter, LinesKeepFieldOrderAndTypes) {
  Captured cap;
  const std::int64_t ints[] = {1, -2};
  const std::string strs[] = {"a", "b\"c"};
  const std::pair<std::int64_t, std::string> pieces[] = {{0, "w"}, {5, "b"}};
  cap.writer.Event(1.25, 75, "score").Int("score", 3).Float("pitch", 0.5f).Done();
  cap.writer.Event(2, 120, "wave")
      .Bool("ok", true)
      .Bool("no", false)
      .Double("d", 0.25)
      .Str("s", "x")
      .Ints("ints", ints)
      .Strs("strs", strs)
      .Pairs("pieces", pieces)
      .Ints("none", {});
  // The builder above wrote its line when it went out of scope.
  EXPECT_EQ(cap.Flushed(),
            "{\"t\":1.25,\"frame\":75,\"ev\":\"score\",\"score\":3,\"pitch\":0.5}\n"
            "{\"t\":2,\"frame\":120,\"ev\":\"wave\",\"ok\":true,\"no\":false,\"d\":0.25,\"s\":\"x\","
            "\"ints\":[1,-2],\"strs\":[\"a\",\"b\\\"c\"],\"pieces\":[[0,\"w\"],[5,\"b\"]],\"none\":[]}\n");
}

TEST(TraceWriter, WritesEngineFieldsInOrder) {
  Captured cap;
  cap.writer.Write(0.5, 30, "press",
                   {{eng::TraceField("name", "start"), eng::TraceField("found", true),
                     eng::TraceField("x", 0.1f), eng::TraceField("n", 7),
                     eng::TraceField("w", eng::TracePairs{{2, "w"}})}});
  EXPECT_EQ(cap.Flushed(),
            "{\"t\":0.5,\"frame\":30,\"ev\":\"press\",\"name\":\"start\",\"found\":true,\"x\":0.1,\"n\":7,"
            "\"w\":[[2,\"w\"]]}\n");
}

TEST(TraceWriter, DisabledOrClosedWriterWritesNothing) {
  // No output was ever opened, so the whole builder chain has to be harmless, and ok() stays true
  // because no write has failed.
  TraceWriter off;
  EXPECT_FALSE(off.enabled());
  off.Event(1, 1, "x").Int("a", 1).Str("b", "c").Done();
  off.Flush();
  EXPECT_TRUE(off.ok());

  Captured cap;
  cap.writer.Event(0, 0, "before").Done();
  // Close hands over the buffered line itself, which is why the text is read below without
  // Flushed().
  cap.writer.Close();
  cap.writer.Event(0, 1, "after").Done();
  EXPECT_EQ(cap.text, "{\"t\":0,\"frame\":0,\"ev\":\"before\"}\n");
}

TEST(TraceWriter, AttachedEngineStampsEventsAndLogLines) {
  Captured cap;
  {
    // The inner block destroys the engine before the writer its trace and log are attached to.
    eng::Engine engine;
    engine.log().SetEcho(false);
    cap.writer.Attach(engine);
    engine.clock().time = 1.0 / 3;
    engine.clock().frame = 20;
    engine.trace().Emit("scene", {{"name", "Game"}});
    engine.log().Info("not traced below warning");
    engine.log().Warn("odd \"thing\"");
    // An error flushes at once, so it is on disk even if the run dies next.
    engine.log().Error("broken");
    // Read without a flush: the error line has to push out the two lines buffered before it as
    // well.
    EXPECT_EQ(cap.text,
              "{\"t\":0.3333,\"frame\":20,\"ev\":\"scene\",\"name\":\"Game\"}\n"
              "{\"t\":0.3333,\"frame\":20,\"ev\":\"log\",\"level\":\"warning\",\"message\":\"odd \\\"thing\\\"\"}\n"
              "{\"t\":0.3333,\"frame\":20,\"ev\":\"log\",\"level\":\"error\",\"message\":\"broken\"}\n");
    // Once the writer is closed the engine's sink goes quiet.
    cap.writer.Close();
    engine.trace().Emit("late");
  }
  EXPECT_EQ(cap.text.find("late"), std::string::npos);
}

TEST(TraceWriter, FileOutputFlushesAndReportsOpenErrors) {
  std::string path = ::testing::TempDir() + "trace_writer_test.jsonl";
  {
    TraceWriter writer;
    std::string error;
    ASSERT_TRUE(writer.OpenFile(path, error)) << error;
    for (int i = 0; i < 5000; ++i) writer.Event(i / 60.0, static_cast<std::uint64_t>(i), "tick").Int("i", i).Done();
  }
  // Nothing above calls Flush, so the writer's destructor at the end of the block has to put the
  // last buffered lines into the file.
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5000);
  // These lines hold no nested braces, so the last "{" starts the last line. Its time is 4999 / 60
  // = 83.31666, rounded to 83.3167.
  EXPECT_EQ(text.substr(text.rfind("{")), "{\"t\":83.3167,\"frame\":4999,\"ev\":\"tick\",\"i\":4999}\n");
  std::remove(path.c_str());

  TraceWriter bad;
  std::string error;
  EXPECT_FALSE(bad.OpenFile("/nonexistent-dir/x/trace.jsonl", error));
  EXPECT_FALSE(bad.enabled());
  EXPECT_NE(error.find("/nonexistent-dir/x/trace.jsonl"), std::string::npos);
}

}  // namespace
}  // namespace rf::app
