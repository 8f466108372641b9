// Ctrl-C and `timeout` stop every headless run mode: the trace is written out whole and the
// exit code says the run was stopped.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/program_fixture.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

class StopSignal : public rf::testing::ProgramRun {
 protected:
  // Starts the program, signals it once it has run `after`, and waits for it (killing it, and
  // failing, if it does not stop within a generous while). Returns its exit code.
  int RunAndSignal(std::vector<std::string> args, int sig, std::chrono::milliseconds after) {
    args.insert(args.begin(), RINGFALL_BINARY_DIR "/app/ringfall");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 2, (dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const std::string here = std::filesystem::current_path().string();
    std::filesystem::current_path(dir);
    const int rc = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    std::filesystem::current_path(here);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) return -1;
    std::this_thread::sleep_for(after);
    ::kill(pid, sig);
    int status = 0;
    for (int waited = 0; waited < 300; ++waited) {
      if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(100ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    ADD_FAILURE() << "the program did not stop on signal " << sig;
    return -1;
  }

  void ExpectWholeTrace(const std::string& name) {
    const std::string trace = Slurp(dir / name);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), '\n') << "the last line is written whole";
    EXPECT_NE(trace.find("\"ev\":\"scene\""), std::string::npos);
    EXPECT_NE(Slurp(dir / "stderr.txt").find("stopped by signal"), std::string::npos);
  }
};

TEST_F(StopSignal, EveryHeadlessRunModeStopsWritesItsTraceAndSaysSo) {
  WriteScenario("long.scn", "1 press start\n50000 quit\n");
  // A scripted run, recorded, stopped by Ctrl-C...
  EXPECT_EQ(RunAndSignal({"--headless", "--scenario", "long.scn", "--data-dir", "data", "--trace", "a.txt",
                          "--record", "long.rec"},
                         SIGINT, 1500ms),
            128 + SIGINT);
  ExpectWholeTrace("a.txt");
  // ...leaves a whole record, whose replay is stopped by `timeout`'s signal.
  EXPECT_EQ(RunAndSignal({"--replay", "long.rec", "--trace", "b.txt"}, SIGTERM, 300ms), 128 + SIGTERM);
  ExpectWholeTrace("b.txt");
  EXPECT_EQ(RunAndSignal({"--headless", "--autoplay", "--levels", "0-99", "--trace", "c.txt"}, SIGTERM, 1500ms),
            128 + SIGTERM);
  ExpectWholeTrace("c.txt");
}

// A trace that cannot be written is an error, not a quiet success.
TEST_F(StopSignal, ATraceThatCannotBeWrittenFailsTheRun) {
  WriteScenario("short.scn", "0.5 press start\n1 quit\n");
  const RunResult r = Run("--headless --scenario short.scn --data-dir data --trace /dev/full");
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.out.find("the trace could not be written"), std::string::npos) << r.out;
}

}  // namespace

namespace {

class WriteFailures : public rf::testing::ProgramRun {};

// A screenshot that cannot be written is traced as failed, with the reason in the log.
TEST_F(WriteFailures, AScreenshotOnAFullDiskIsNotTracedAsSaved) {
  std::filesystem::create_symlink("/dev/full", dir / "full.png");  // every write: no space left
  const RunResult r = Run("--headless --data-dir data --trace - --screenshot 0.1:full.png");
  EXPECT_NE(r.out.find("\"ev\":\"screenshot\",\"file\":\"full.png\",\"ok\":false"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("cannot save screenshot full.png: No space left on device"), std::string::npos);
}

}  // namespace

namespace {

class DataFolder : public rf::testing::ProgramRun {};

// A second copy on the same folder would lose its saves to the first one's lock: it is refused.
TEST_F(DataFolder, ASecondCopyOnTheSameFolderIsRefusedWithAMessage) {
  WriteScenario("long.scn", "1 press start\n50000 quit\n");
  WriteScenario("short.scn", "0.2 quit\n");
  const std::string first = "cd '" + dir.string() + "' && SDL_AUDIODRIVER=dummy '" RINGFALL_BINARY_DIR
                            "/app/ringfall' --headless --scenario long.scn --data-dir data 2>/dev/null & echo $!";
  FILE* p = popen(first.c_str(), "r");
  ASSERT_NE(p, nullptr);
  int pid = 0;
  ASSERT_EQ(std::fscanf(p, "%d", &pid), 1);
  pclose(p);
  std::this_thread::sleep_for(1s);
  const RunResult second = Run("--headless --scenario short.scn --data-dir data");
  ::kill(pid, SIGTERM);
  EXPECT_NE(second.exitCode, 0);
  EXPECT_NE(second.out.find("another copy of Ringfall is running on the data folder"), std::string::npos)
      << second.out;
  // Once the first has gone, the folder is free again.
  for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(Run("--headless --scenario short.scn --data-dir data").exitCode, 0);
}

}  // namespace
