#pragma once
// The game's own advertising provider, standing in for an SDK. It behaves
// like one: it must be initialised with an app id, serves one rewarded video
// at a time, takes a moment to load, and raises its notifications on a
// service thread of its own.
//
// Timing. The service thread keeps the timeline of every video (load done
// 1.5 s after the request, the video's opening, reward and close), stamped on
// the run clock (the engine's unscaled time). Once a frame, on the frame
// thread, Tick hands that clock to the service thread and waits until it has
// raised everything due. So notifications do come from another thread, yet
// which frame sees them depends only on the run clock: a headless run gives
// the same trace every time. The wait is short: nothing is computed there
// but the notifications themselves, and nothing at all when nothing is due.
//
// While a video is on screen the game is in the background, as on a phone:
// game time stands still (time scale 0) from the show until the close. The
// timeline runs on the run clock, so it goes on meanwhile.
//
// What a shown video does comes from AdSettings::mode, read when it is
// shown; whether a load fails or is slow, read when the load comes due. A
// shown video always puts an advert on screen that covers the game and takes
// its touches. With a window (or AdSettings::showAdvert) the viewer decides
// instead: watching to the end pays the reward, "close ad" ends it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "services/ad_provider.h"

namespace rf {

class LocalAdProvider : public AdProvider, public std::enable_shared_from_this<LocalAdProvider> {
 public:
  static constexpr double kLoadSeconds = 1.5;
  static constexpr double kSlowLoadSeconds = 10;        // from the request, in SlowLoad
  static constexpr double kVideoSeconds = 5;            // until the reward
  static constexpr double kCloseAfterRewardSeconds = 0.5;
  static constexpr double kAbortAfterSeconds = 2;       // closed early, in Abort

  // Makes the provider, puts it in the engine context as the AdProvider and
  // plugs Tick into the frame.
  static std::shared_ptr<LocalAdProvider> Install(eng::Engine& engine);

  explicit LocalAdProvider(eng::Engine& engine);
  ~LocalAdProvider() override;
  LocalAdProvider(const LocalAdProvider&) = delete;
  LocalAdProvider& operator=(const LocalAdProvider&) = delete;

  void Initialize(const std::string& appId) override;
  std::unique_ptr<RewardedAd> CreateRewardedAd(const std::string& unitId) override;

  // Frame thread, once a frame.
  void Tick();

  bool initialised() const { return initialised_; }
  const std::string& appId() const { return appId_; }
  bool showingVideo() const { return static_cast<bool>(showing_); }
  std::thread::id serviceThread() const { return worker_.get_id(); }

  // From the on-screen advert (frame thread).
  void AdvertWatched(std::uint64_t adId);
  void AdvertClosed(std::uint64_t adId);

 private:
  class Video;
  enum class State { Created, Loading, Loaded, LoadFailed, Showing, ShowFailed, Closed };
  struct Core {
    std::uint64_t id = 0;
    std::string unitId;
    std::atomic<State> state{State::Created};
    std::shared_ptr<RewardedAdNotifier> notifier;
    bool rewardSent = false;  // frame thread
    bool closeSent = false;   // frame thread
  };
  enum class What { LoadDue, Loaded, FailedToLoad, Opening, FailedToShow, Reward, Closed };
  struct Item {
    double at = 0;
    What what = What::Loaded;
    std::string message;
    double requestedAt = 0;  // LoadDue
    std::uint64_t seq = 0;
    std::shared_ptr<Core> ad;
  };
  struct Command {
    enum class Kind { Schedule, Drop, Tick, Stop } kind = Kind::Schedule;
    std::shared_ptr<Core> ad;
    std::vector<Item> items;
    double now = 0;
    AdProviderMode mode = AdProviderMode::Reward;
    std::uint64_t tick = 0;
  };

  // Frame thread.
  void RequestLoad(const std::shared_ptr<Core>& ad);
  void RequestShow(const std::shared_ptr<Core>& ad);
  void Drop(const std::shared_ptr<Core>& ad);
  void Send(Command command);
  void Schedule(const std::shared_ptr<Core>& ad, std::vector<Item> items);
  void EndShowing();
  double Now() const;
  AdProviderMode Mode();
  bool ShowsAdvert();

  // Service thread.
  void Serve();
  void Deliver(const Item& item);

  eng::Engine& engine_;
  std::string appId_;
  bool initialised_ = false;
  std::uint64_t nextAdId_ = 1;
  std::weak_ptr<Core> current_;
  std::shared_ptr<Core> showing_;
  eng::ObjectHandle advert_;
  float savedTimeScale_ = 1;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable ticked_;
  std::deque<Command> commands_;  // guarded by mutex_
  std::vector<Item> timeline_;    // guarded by mutex_; service thread
  std::uint64_t nextSeq_ = 1;     // guarded by mutex_
  std::uint64_t ticksSent_ = 0;   // guarded by mutex_
  std::uint64_t ticksDone_ = 0;   // guarded by mutex_
  std::thread worker_;
};

}  // namespace rf
