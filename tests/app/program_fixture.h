#pragma once
// Runs the ringfall program in a folder of its own, as a player's shell would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace rf::testing {

class ProgramRun : public ::testing::Test {
 protected:
  struct RunResult {
    int exitCode = -1;
    std::string out;
  };

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps concurrent runs of the same test apart.
    dir = std::filesystem::temp_directory_path() / ("ringfall-" + std::string(info->test_suite_name()) + "-" +
                                                    std::to_string(getpid()) + "-" + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Runs the program with these arguments in the test's folder; standard error
  // goes with the output unless withLog is false.
  RunResult Run(const std::string& args, bool withLog = true) {
    std::string cmd = "cd '" + dir.string() + "' && SDL_AUDIODRIVER=dummy '" + program.string() + "' " + args + (withLog ? " 2>&1" : " 2>/dev/null");
    RunResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }

  void WriteScenario(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }

  static std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  std::filesystem::path dir;
  std::filesystem::path program = RINGFALL_BINARY_DIR "/app/ringfall";
};

}  // namespace rf::testing
