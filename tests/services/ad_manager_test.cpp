/*
 * Runs an AdManager inside a headless engine and checks what the game gets from it: completed and
 * aborted events, trace and log lines, and the time scale. AdsRun owns the engine, attaches its
 * recorders before the manager exists and moves time on in whole frames. Behind the manager stands
 * either the local provider, which plays a video out by itself in the mode set in AdSettings, or a
 * HandProvider, whose video stays silent until the test raises its notifications. Where a test
 * changes AdSettings, it does so before calling Make. Two tests leave the manager out and use the
 * local provider directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"
#include "services/ad_manager.h"
#include "services/ad_provider.h"
#include "services/local_ad_provider.h"

namespace rf {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// A provider the test drives by hand: its video raises whatever the test says,
// from whichever thread the test calls it on.
class HandVideo : public RewardedAd {
 public:
  // Only records the request. No loaded notification follows, so a test that wants the video ready
  // has to set the loaded flag itself.
  void Load(const AdRequest& request) override {
    ++loads;
    lastRequest = request;
  }
  bool IsLoaded() const override { return loaded; }
  void Show() override { ++shows; }
  RewardedAdNotifier& raise() { return *notifier(); }
  // Shared ownership keeps the notifier usable after the manager has let the video go, which the
  // test with the replaced video relies on.
  std::shared_ptr<RewardedAdNotifier> sharedNotifier() { return notifier(); }

  bool loaded = false;
  int loads = 0;
  int shows = 0;
  AdRequest lastRequest;
};

// Keeps what the manager passed in, so that tests can check the ids. The length of unitIds also
// tells how many videos have been requested so far.
class HandProvider : public AdProvider {
 public:
  void Initialize(const std::string& id) override { appId = id; }
  std::unique_ptr<RewardedAd> CreateRewardedAd(const std::string& unitId) override {
    unitIds.push_back(unitId);
    auto v = std::make_unique<HandVideo>();
    // The raw pointer is taken before ownership moves to the caller. It is good only while the
    // manager keeps this video, so a test must not use an old copy once a close has brought in the
    // next one.
    current = v.get();
    return v;
  }
  std::string appId;
  std::vector<std::string> unitIds;
  HandVideo* current = nullptr;  // the last video made; owned by the AdManager
};

// The callbacks registered here capture this object's address, so an AdsRun has to stay where it
// was built. Without a provider argument none is put in the context, and the manager then works
// with the local one.
struct AdsRun {
  explicit AdsRun(std::shared_ptr<AdProvider> provider = nullptr) {
    engine.log().SetEcho(false);
    engine.log().Subscribe([this](eng::LogLevel, std::string_view line) { logLines.emplace_back(line); });
    // Each trace event becomes one line: the frame number, the event name, then its string fields.
    // Fields of other types are dropped, which keeps the expected lists in the tests free of
    // numbers.
    engine.trace().SetSink([this](std::string_view ev, std::span<const eng::TraceField> fields) {
      std::string line = std::to_string(engine.frameCount()) + " " + std::string(ev);
      for (auto& f : fields)
        if (auto* s = std::get_if<std::string>(&f.value)) line += " " + *s;
      trace.push_back(line);
    });
    if (provider) engine.SetContext<AdProvider>(provider);
  }
  // Listeners are attached before any further frame runs, so outcomes raised from the first frame
  // on are counted. Each listener also notes its thread, which lets a test prove where the game
  // was called.
  AdManager& Make() {
    auto& ads = engine.CreateObject("ads").AddComponent<AdManager>();
    ref = eng::RefOf(&ads);
    ads.onRewardedAdCompleted.AddListener([this] {
      ++completed;
      listenerThreads.push_back(std::this_thread::get_id());
    });
    ads.onRewardedAdAborted.AddListener([this] {
      ++aborted;
      listenerThreads.push_back(std::this_thread::get_id());
    });
    return ads;
  }
  // Make has to run first, because the reference is empty until then.
  AdManager& ads() { return *ref.Get(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(kDt);
  }
  // Rounds to the nearest frame: 1.6 s gives 96 frames and 9.8 s gives 588. The half guards
  // against a product that lands just below a whole number.
  void Seconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }
  // Strips the frame number and the "ad " mark, and skips lines without that mark. For "12 ad
  // opening" the space is at 2, the mark fills 3 to 5, and the text from 6 on, "opening", is
  // returned.
  std::vector<std::string> AdEvents() const {
    std::vector<std::string> out;
    for (auto& l : trace) {
      auto sp = l.find(' ');
      if (l.compare(sp + 1, 3, "ad ") == 0) out.push_back(l.substr(sp + 4));
    }
    return out;
  }
  // The whole line must match; a part of it is not enough.
  bool Logged(const std::string& line) const {
    for (auto& l : logLines)
      if (l == line) return true;
    return false;
  }

  eng::Engine engine;
  eng::Ref<AdManager> ref;
  int completed = 0;
  int aborted = 0;
  std::vector<std::thread::id> listenerThreads;
  std::vector<std::string> trace;
  std::vector<std::string> logLines;
};

TEST(AdManager, AskedBeforeTheLoadHasFinishedAbortsAtOnce) {
  AdsRun run;
  run.engine.Context<AdSettings>().mode = AdProviderMode::Reward;
  run.Make();
  run.Frames(1);
  EXPECT_FALSE(run.ads().GetRewardedAdReady());
  run.ads().ShowRewardedAd();
  EXPECT_EQ(run.aborted, 1) << "raised before ShowRewardedAd returned";
  EXPECT_EQ(run.completed, 0);
  // 120 frames, past the 90 a normal load takes. That "loaded" is then the only event shows that
  // the early request was not kept for later: no opening follows once the video is there.
  run.Seconds(2);
  EXPECT_TRUE(run.ads().GetRewardedAdReady()) << "the video still loads";
  EXPECT_EQ(run.AdEvents(), (std::vector<std::string>{"loaded"}));
}

TEST(AdManager, InterstitialIsNeverReadyAndEndsBeforeShowReturns) {
  AdsRun run;
  auto& ads = run.Make();
  int left = 0;
  ads.onInterstitialLeft.AddListener([&] { ++left; });
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(ads.GetInterstitialReady());
    ads.ShowInterstitial();
    EXPECT_EQ(left, i + 1);
    // These pauses add up to 180 frames, which is also what gives the rewarded video time to load
    // before the last check.
    run.Seconds(1);
  }
  ads.DestroyAllAds();
  EXPECT_TRUE(run.ads().GetRewardedAdReady()) << "DestroyAllAds leaves the rewarded video alone";
}

// What a shown video does in each headless mode, watched from the scene start.
TEST(AdManager, ShownVideoOutcomes) {
  struct Case {
    AdProviderMode mode;
    std::vector<std::string> events;  // after "loaded"
    int completed, aborted;
    bool nextLoads;
  };
  const Case cases[] = {
      {AdProviderMode::Reward, {"opening", "reward", "closed", "loaded"}, 1, 0, true},
      {AdProviderMode::Abort, {"opening", "closed", "loaded"}, 0, 1, true},
      {AdProviderMode::FailShow,
       {"failed_to_show The local ad service could not show the video"}, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ToString(c.mode)));
    AdsRun run;
    run.engine.Context<AdSettings>().mode = c.mode;
    run.Make();
    // 96 frames: the local video is ready after 90.
    run.Seconds(1.6);
    ASSERT_TRUE(run.ads().GetRewardedAdReady());
    run.ads().ShowRewardedAd();
    run.Frames(2);
    if (c.mode != AdProviderMode::FailShow) {
      EXPECT_EQ(run.engine.timeScale(), 0.0f) << "the game stands still behind the video";
      EXPECT_EQ(run.aborted, 0) << "nothing is decided at the opening";
    }
    // Long enough for the video to end, close and be followed by a freshly loaded one. After a
    // failed show the same wait brings nothing, so no new video is requested in that case.
    run.Seconds(8);
    std::vector<std::string> expected{"loaded"};
    expected.insert(expected.end(), c.events.begin(), c.events.end());
    EXPECT_EQ(run.AdEvents(), expected);
    EXPECT_EQ(run.completed, c.completed);
    EXPECT_EQ(run.aborted, c.aborted);
    EXPECT_EQ(run.ads().GetRewardedAdReady(), c.nextLoads);
    EXPECT_EQ(run.engine.timeScale(), 1.0f);
    // A flag left set would make the next video count as rewarded even if it were closed early.
    EXPECT_FALSE(run.ads().rewardEarnedFlag());
  }
}

TEST(AdManager, RewardComesWhileTheVideoIsOnAndTheNextLoadsAtTheClose) {
  AdsRun run;
  run.Make();
  run.Seconds(1.6);
  run.ads().ShowRewardedAd();
  run.Seconds(LocalAdProvider::kVideoSeconds + 0.1);
  EXPECT_EQ(run.completed, 1);
  EXPECT_EQ(run.AdEvents().back(), "reward");
  EXPECT_TRUE(run.ads().rewardEarnedFlag()) << "set until the close is handled";
  EXPECT_EQ(run.engine.timeScale(), 0.0f) << "still on screen";
  // Now 0.4 s after the end of the video, still short of the half second at which it closes. The
  // next step reaches 0.6 s.
  run.Seconds(0.3);
  EXPECT_EQ(run.AdEvents().back(), "reward");
  run.Seconds(0.2);
  EXPECT_EQ(run.AdEvents().back(), "closed") << "half a second after the reward";
  // Had the next video been requested at the reward, half a second before the close, it would
  // already be ready here.
  run.Seconds(LocalAdProvider::kLoadSeconds - 0.1);
  EXPECT_FALSE(run.ads().GetRewardedAdReady());
  run.Seconds(0.2);
  EXPECT_TRUE(run.ads().GetRewardedAdReady()) << "a fresh video, requested at the close";
}

TEST(AdManager, LoadFailuresAndSlowLoads) {
  {
    AdsRun run;
    run.engine.Context<AdSettings>().mode = AdProviderMode::FailLoad;
    run.Make();
    // Far longer than any load, yet only one failure is traced: the manager does not try again by
    // itself. A later show request then aborts at once.
    run.Seconds(20);
    EXPECT_FALSE(run.ads().GetRewardedAdReady());
    EXPECT_EQ(run.AdEvents(),
              (std::vector<std::string>{"failed_to_load No fill: the local ad service has no video to offer"}));
    EXPECT_TRUE(run.Logged(
        "HandleRewardedAdFailedToLoad event received with message: No fill: the local ad service has no video to offer"));
    run.ads().ShowRewardedAd();
    EXPECT_EQ(run.aborted, 1);
  }
  {
    AdsRun run;
    run.engine.Context<AdSettings>().mode = AdProviderMode::SlowLoad;
    run.Make();
    // Brackets the slow load: not ready after 588 frames, ready after 612, so it takes about ten
    // seconds.
    run.Seconds(9.8);
    EXPECT_FALSE(run.ads().GetRewardedAdReady());
    run.Seconds(0.4);
    EXPECT_TRUE(run.ads().GetRewardedAdReady());
  }
}

TEST(AdManager, TestIdsUnlessRealAdsAreAsked) {
  struct Case {
    // Empty means the scene has no say and the settings decide. The last case shows that a scene's
    // explicit false wins over settings that ask for real ads.
    std::optional<bool> sceneUsesReal;
    bool settingsUseReal;
    std::string appId, unitId;
  };
  const Case cases[] = {
      {std::nullopt, false, "test-app-id", "test-rewarded-unit-id"},
      {std::nullopt, true, "own-app", "own-unit"},
      {false, true, "test-app-id", "test-rewarded-unit-id"},
  };
  for (const Case& c : cases) {
    auto provider = std::make_shared<HandProvider>();
    AdsRun run(provider);
    auto& s = run.engine.Context<AdSettings>();
    s.useRealAds = c.settingsUseReal;
    s.appId = "own-app";
    s.rewardedUnitId = "own-unit";
    // Setting the field inside the batch gives the manager its scene value before the batch ends
    // and the first frame runs.
    run.engine.BeginBatch();
    run.Make().useRealAds = c.sceneUsesReal;
    run.engine.EndBatch();
    run.Frames(1);
    EXPECT_EQ(provider->appId, c.appId);
    EXPECT_EQ(provider->unitIds, std::vector<std::string>{c.unitId});
    ASSERT_NE(provider->current, nullptr);
    EXPECT_EQ(provider->current->loads, 1);
    EXPECT_TRUE(provider->current->lastRequest.keywords.empty()) << "a plain request";
  }
}

TEST(AdManager, NotificationsFromAnotherThreadReachTheGameOnlyOnTheFrameThread) {
  auto provider = std::make_shared<HandProvider>();
  AdsRun run(provider);
  run.Make();
  run.Frames(1);
  HandVideo* video = provider->current;
  // The hand video never reports a load, so without this flag the request would abort instead of
  // reaching Show.
  video->loaded = true;
  run.ads().ShowRewardedAd();
  EXPECT_EQ(video->shows, 1);
  std::thread sdk([video] {
    video->raise().Opening();
    video->raise().UserEarnedReward();
    video->raise().Closed();
  });
  // Joining first means all three notifications are already waiting when the checks run, and
  // nothing is recorded at the same time as it is read.
  sdk.join();
  EXPECT_EQ(run.completed, 0) << "nothing reaches the game from the provider's thread";
  EXPECT_TRUE(run.AdEvents().empty());
  EXPECT_EQ(provider->unitIds.size(), 1u) << "no new request yet";
  // One frame delivers the whole queue in the order it was raised. The reward comes before the
  // close, so the close does not count as an abort.
  run.Frames(1);
  EXPECT_EQ(run.completed, 1);
  EXPECT_EQ(run.aborted, 0);
  ASSERT_EQ(run.listenerThreads.size(), 1u);
  EXPECT_EQ(run.listenerThreads[0], std::this_thread::get_id());
  EXPECT_EQ(run.AdEvents(), (std::vector<std::string>{"opening", "reward", "closed"}));
  EXPECT_EQ(provider->unitIds.size(), 2u) << "the close asks for the next video";
}

TEST(AdManager, NotificationsOfAReplacedVideoAreIgnored) {
  auto provider = std::make_shared<HandProvider>();
  AdsRun run(provider);
  run.Make();
  run.Frames(1);
  std::shared_ptr<RewardedAdNotifier> first = provider->current->sharedNotifier();
  // Both wait in the queue; the close replaces the video, so the second is stale.
  first->Closed();
  first->FailedToShow("stale");
  run.Frames(1);
  ASSERT_EQ(provider->unitIds.size(), 2u);
  // The one abort comes from closing without a reward. Had the stale failure been delivered too,
  // there would be two.
  EXPECT_EQ(run.aborted, 1);
  EXPECT_EQ(run.AdEvents(), std::vector<std::string>{"closed"});
  // Once the video object is gone its notifications reach nobody.
  first->FailedToShow("late");
  run.Frames(1);
  EXPECT_EQ(run.aborted, 1);
}

TEST(LocalAdProvider, NotifiesFromItsServiceThreadAtRunClockTimes) {
  std::vector<std::string> lines[2];
  // Two runs must give the same lines, which shows that the timing does not depend on how the
  // threads happen to be scheduled.
  for (auto& out : lines) {
    eng::Engine engine;
    engine.log().SetEcho(false);
    auto provider = LocalAdProvider::Install(engine);
    provider->Initialize("test-app-id");
    auto video = provider->CreateRewardedAd("test-rewarded-unit-id");
    std::vector<std::thread::id> threads;
    std::mutex m;
    video->OnLoaded([&] {
      // The callback runs on the service thread, so the vectors it fills are guarded.
      std::lock_guard lock(m);
      threads.push_back(std::this_thread::get_id());
      out.push_back("loaded at frame " + std::to_string(engine.frameCount()));
    });
    video->Load(AdRequestBuilder().Build());
    // The loop finishes far sooner than two real seconds, so the load can only come at an exact
    // frame if the service follows the engine's clock.
    for (int i = 0; i < 120; ++i) engine.Frame(kDt);
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(threads[0], std::this_thread::get_id());
    EXPECT_EQ(threads[0], provider->serviceThread());
    EXPECT_TRUE(video->IsLoaded());
    // A second video replaces the first, which says nothing more.
    auto next = provider->CreateRewardedAd("test-rewarded-unit-id");
    EXPECT_FALSE(video->IsLoaded());
  }
  EXPECT_EQ(lines[0], lines[1]);
  EXPECT_EQ(lines[0], std::vector<std::string>{"loaded at frame 90"}) << "1.5 s of 1/60 s frames";
}

// Both passes use an empty unit id. In the first the provider is uninitialised as well, and that
// message is the one reported, so it takes precedence.
TEST(LocalAdProvider, UninitialisedOrWithoutUnitTheLoadFails) {
  for (bool initialise : {false, true}) {
    eng::Engine engine;
    engine.log().SetEcho(false);
    auto provider = LocalAdProvider::Install(engine);
    if (initialise) provider->Initialize("test-app-id");
    auto video = provider->CreateRewardedAd("");
    std::string message;
    video->OnFailedToLoad([&](const std::string& m) { message = m; });
    video->Load(AdRequestBuilder().Build());
    // Three frames suffice because these failures do not wait for the usual load time.
    for (int i = 0; i < 3; ++i) engine.Frame(kDt);
    EXPECT_EQ(message, initialise ? "Invalid ad unit id" : "The ad service is not initialised");
    EXPECT_FALSE(video->IsLoaded());
  }
}

// With an advert on screen the viewer decides: closing early forfeits the reward.
TEST(LocalAdProvider, OnScreenAdvertPaysOnlyWhenWatchedToTheEnd) {
  struct Case {
    float closeAfter;
    int completed, aborted;
  };
  // Closing after 2 s comes before the reward and aborts; after 5.5 s the reward has already been
  // paid, and the close must not add an abort.
  for (Case c : {Case{2.0f, 0, 1}, Case{5.5f, 1, 0}}) {
    SCOPED_TRACE(c.closeAfter);
    AdsRun run;
    run.engine.Context<AdSettings>().showAdvert = true;
    auto& ui = eng::UISystem::Of(run.engine);
    run.Make();
    run.Seconds(1.6);
    run.ads().ShowRewardedAd();
    run.Frames(1);
    eng::GameObject* advert = run.engine.FindObject("advert");
    ASSERT_NE(advert, nullptr);
    EXPECT_EQ(advert->GetComponent<eng::Canvas>()->sortOrder, 1000);
    run.Seconds(c.closeAfter);
    EXPECT_EQ(run.completed, c.completed) << "the reward comes while the advert is still up";
    // Even in the early case nothing is decided until the advert is closed.
    EXPECT_EQ(run.aborted, 0);
    ASSERT_TRUE(ui.Press("close ad"));
    run.Frames(3);
    EXPECT_EQ(run.completed, c.completed);
    EXPECT_EQ(run.aborted, c.aborted);
    EXPECT_EQ(run.engine.FindObject("advert"), nullptr);
    EXPECT_EQ(run.engine.timeScale(), 1.0f);
    run.Seconds(1.6);
    EXPECT_TRUE(run.ads().GetRewardedAdReady()) << "the next video";
  }
}

}  // namespace
}  // namespace rf
