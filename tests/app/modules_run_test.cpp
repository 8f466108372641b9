// The program without the modules it loads on first use (FFmpeg for the
// promotion clip, libcurl for the analytics uploads), as on a device that
// lacks them: it says so once each and plays on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/app/program_fixture.h"

namespace {

namespace fs = std::filesystem;

class ModulesRun : public rf::testing::ProgramRun {
 protected:
  // The promotion clip for a while, then a level started; reports go to an
  // address where nothing listens, so a loaded uploader would only retry.
  RunResult PromoThenPlay() {
    WriteScenario("s.scn",
                  "0.3 press promo\n"
                  "2.5 press promo_close\n"
                  "3 press start\n"
                  "3.5 press hint\n"
                  "6 quit\n");
    return Run("--headless --data-dir data --analytics-url http://127.0.0.1:9/ --scenario s.scn --trace -");
  }
};

TEST_F(ModulesRun, WithTheModulesTheClipPlays) {
  RunResult r = PromoThenPlay();
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find(R"("ev":"video","state":"playing")"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("[info] video: decoding through "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("[info] analytics: uploads through "), std::string::npos) << r.out;
}

TEST_F(ModulesRun, MissingOrDamagedModulesLeaveAStillAndLocalReports) {
  struct Case {
    const char* name;
    const char* moduleBytes;  // null: no module files at all
    const char* reason;
  };
  for (const Case& c : {Case{"missing", nullptr, "cannot open shared object file"},
                        Case{"damaged", "not a shared object\n", "ringfall-video.so: "}}) {
    SCOPED_TRACE(c.name);
    const fs::path alone = dir / c.name;
    fs::create_directories(alone);
    program = alone / "ringfall";
    fs::copy_file(RINGFALL_BINARY_DIR "/app/ringfall", program);
    if (c.moduleBytes)
      for (const char* file : {"ringfall-video.so", "ringfall-http.so"}) std::ofstream(alone / file) << c.moduleBytes;
    fs::remove_all(dir / "data");

    RunResult r = PromoThenPlay();
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const std::string video = "[error] promo: the clip cannot be played, showing a still: video decoding is unavailable: ";
    const std::string uploads = "[warning] analytics: uploads are unavailable, reports stay local: ";
    for (const std::string& line : {video, uploads}) {
      std::size_t at = r.out.find(line);
      ASSERT_NE(at, std::string::npos) << line << "\n" << r.out;
      EXPECT_EQ(r.out.find(line, at + 1), std::string::npos) << "said once: " << line;
    }
    EXPECT_NE(r.out.find(c.reason, r.out.find(video)), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(R"("ev":"video","state":"failed")"), std::string::npos) << r.out;
    // The game goes on: the level starts and the reports are kept.
    EXPECT_NE(r.out.find(R"("ev":"level_start","level":0)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(R"("ev":"analytics","event":"screen_view","screen_name":"Main","screen_class":"StartPage")",
                         r.out.find(video)),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(fs::exists(dir / "data/analytics.db"));
  }
}

}  // namespace
