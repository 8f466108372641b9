/*
 * Simulates rewarded videos with two threads that share a command queue and a timeline under one
 * mutex. Frame-thread calls check the video's state and queue timed items; the service thread
 * merges them into the timeline and raises each one when a Tick command carries the clock past its
 * time. Tick blocks until that is done, then restores the game if the video on screen has ended.
 * Each video's Core is shared by its Video object and its queued items, so an item can outlive the
 * Video that asked for it.
 */
#include "services/local_ad_provider.h"

#include <algorithm>
#include <utility>

#include "engine/render/render_system.h"
#include "services/advert_view.h"

namespace rf {

namespace {
constexpr const char* kNoFill = "No fill: the local ad service has no video to offer";
constexpr const char* kShowFailed = "The local ad service could not show the video";
constexpr const char* kNotReady = "The rewarded video is not ready";
constexpr const char* kNotInitialised = "The ad service is not initialised";
constexpr const char* kBadUnit = "Invalid ad unit id";
}  // namespace

// ------------------------------------------------------------ the video

class LocalAdProvider::Video : public RewardedAd {
 public:
  // The Core keeps its own reference to the notifier, so Deliver can reach it without the Video.
  // The provider is held weakly: a video that outlives it turns Load and Show into no-ops.
  Video(std::weak_ptr<LocalAdProvider> provider, std::shared_ptr<Core> core)
      : provider_(std::move(provider)), core_(std::move(core)) {
    core_->notifier = notifier();
  }
  ~Video() override {
    notifier()->Detach();
    if (auto p = provider_.lock()) p->Drop(core_);
  }
  void Load(const AdRequest& /*request*/) override {
    if (auto p = provider_.lock()) p->RequestLoad(core_);
  }
  bool IsLoaded() const override { return core_->state == State::Loaded; }
  void Show() override {
    if (auto p = provider_.lock()) p->RequestShow(core_);
  }

 private:
  std::weak_ptr<LocalAdProvider> provider_;
  std::shared_ptr<Core> core_;
};

// --------------------------------------------------------- frame thread

std::shared_ptr<LocalAdProvider> LocalAdProvider::Install(eng::Engine& engine) {
  // Shared ownership is required, since videos and the advert get their pointer from
  // weak_from_this.
  auto provider = std::make_shared<LocalAdProvider>(engine);
  engine.SetContext<AdProvider>(provider);
  std::weak_ptr<LocalAdProvider> weak = provider;
  // The weak capture keeps the hook from prolonging the provider's life; once the provider is gone
  // the hook does nothing.
  engine.hooks().late.push_back([weak](float) {
    if (auto p = weak.lock()) p->Tick();
  });
  return provider;
}

LocalAdProvider::LocalAdProvider(eng::Engine& engine) : engine_(engine) {
  // worker_ is the last member declared, so the mutex, queue and timeline exist before Serve uses
  // them.
  worker_ = std::thread([this] { Serve(); });
}

LocalAdProvider::~LocalAdProvider() {
  // Stop queues behind earlier commands; items still on the timeline after it are never raised.
  Send(Command{Command::Kind::Stop, {}, {}, 0, AdProviderMode::Reward, 0});
  if (worker_.joinable()) worker_.join();
}

void LocalAdProvider::Initialize(const std::string& appId) {
  if (appId.empty()) {
    engine_.log().Error("ads: initialised without an app id; no video will load");
    return;
  }
  // Repeating the same id is harmless, while a different one replaces it.
  if (initialised_ && appId == appId_) return;
  appId_ = appId;
  initialised_ = true;
  engine_.log().Info("ads: local ad service initialised for app " + appId);
}

std::unique_ptr<RewardedAd> LocalAdProvider::CreateRewardedAd(const std::string& unitId) {
  // One video at a time: the one before is dropped without further notifications.
  if (auto old = current_.lock()) {
    old->notifier->Detach();
    Drop(old);
    // Closed makes a later Load on the old video only warn, and a later Show count as not ready.
    old->state = State::Closed;
  }
  auto core = std::make_shared<Core>();
  core->id = nextAdId_++;
  core->unitId = unitId;
  // current_ is weak, so it does not keep a finished video's Core alive.
  current_ = core;
  return std::make_unique<Video>(weak_from_this(), core);
}

double LocalAdProvider::Now() const { return engine_.clock().unscaledTime; }

AdProviderMode LocalAdProvider::Mode() { return engine_.Context<AdSettings>().mode; }

bool LocalAdProvider::ShowsAdvert() {
  // An explicit setting wins in both directions; otherwise an advert is for the viewer only when
  // there is a renderer with a window.
  if (auto forced = engine_.Context<AdSettings>().showAdvert) return *forced;
  auto* render = engine_.FindContext<eng::RenderSystem>();
  return render && !render->headless();
}

void LocalAdProvider::RequestLoad(const std::shared_ptr<Core>& ad) {
  // Any state but Created means Load was already called or the video was replaced.
  if (ad->state != State::Created) {
    engine_.log().Warn("ads: a rewarded video loads once; create a new one for the next");
    return;
  }
  ad->state = State::Loading;
  double now = Now();
  Item item;
  item.at = now;
  // Failure is the starting assumption, and only an initialised provider with a unit id turns it
  // into a load. Failures go through the timeline too, so the caller hears of them in a
  // notification, not inside Load.
  item.what = What::FailedToLoad;
  if (!initialised_) {
    item.message = kNotInitialised;
  } else if (ad->unitId.empty()) {
    item.message = kBadUnit;
  } else {
    item.what = What::LoadDue;
    item.at = now + kLoadSeconds;
    item.requestedAt = now;
  }
  Schedule(ad, {item});
}

void LocalAdProvider::RequestShow(const std::shared_ptr<Core>& ad) {
  double now = Now();
  Item item;
  item.at = now;
  // The state is left alone here, so a video that is still loading can be shown once it has
  // loaded.
  if (ad->state != State::Loaded) {
    item.what = What::FailedToShow;
    item.message = kNotReady;
    Schedule(ad, {item});
    return;
  }
  AdProviderMode mode = Mode();
  if (mode == AdProviderMode::FailShow) {
    ad->state = State::ShowFailed;
    item.what = What::FailedToShow;
    item.message = kShowFailed;
    Schedule(ad, {item});
    return;
  }
  ad->state = State::Showing;
  showing_ = ad;
  // The scale is saved before it is zeroed so that EndShowing can put back whatever the game was
  // using.
  savedTimeScale_ = engine_.timeScale();
  engine_.SetTimeScale(0);
  std::vector<Item> items;
  item.what = What::Opening;
  items.push_back(item);
  const bool viewerDecides = ShowsAdvert();
  // A real video covers the game and takes every touch, also when the
  // service's timeline decides how it ends.
  advert_ = AdvertView::Create(engine_, weak_from_this(), ad->id, static_cast<float>(kVideoSeconds), viewerDecides);
  if (viewerDecides) {
    // Watching to the end or "close ad" decides.
  } else if (mode == AdProviderMode::Abort) {
    // Setting closeSent in advance makes AdvertClosed ignore the advert. Shown at 20 s, the video
    // closes at 22 s with no reward.
    ad->closeSent = true;
    items.push_back(Item{now + kAbortAfterSeconds, What::Closed, {}, 0, 0, {}});
  } else {
    // Both flags are set because both outcomes are already scheduled: shown at 20 s, it pays at 25
    // s and closes at 25.5 s.
    ad->rewardSent = ad->closeSent = true;
    items.push_back(Item{now + kVideoSeconds, What::Reward, {}, 0, 0, {}});
    items.push_back(Item{now + kVideoSeconds + kCloseAfterRewardSeconds, What::Closed, {}, 0, 0, {}});
  }
  Schedule(ad, std::move(items));
}

void LocalAdProvider::AdvertWatched(std::uint64_t adId) {
  // The id check rejects an advert left from an earlier video, and the flags allow one reward at
  // most and none after a close. The video stays on screen until AdvertClosed.
  if (!showing_ || showing_->id != adId || showing_->rewardSent || showing_->closeSent) return;
  showing_->rewardSent = true;
  Schedule(showing_, {Item{Now(), What::Reward, {}, 0, 0, {}}});
}

void LocalAdProvider::AdvertClosed(std::uint64_t adId) {
  if (!showing_ || showing_->id != adId || showing_->closeSent) return;
  showing_->closeSent = true;
  Schedule(showing_, {Item{Now(), What::Closed, {}, 0, 0, {}}});
}

void LocalAdProvider::Drop(const std::shared_ptr<Core>& ad) {
  // Dropping the video on screen must also unfreeze the game, because its Closed item will no
  // longer arrive.
  if (showing_ == ad) EndShowing();
  Send(Command{Command::Kind::Drop, ad, {}, 0, AdProviderMode::Reward, 0});
}

void LocalAdProvider::EndShowing() {
  showing_.reset();
  engine_.SetTimeScale(savedTimeScale_);
  if (auto* view = advert_.Get()) engine_.Destroy(*view);
  advert_ = {};
}

void LocalAdProvider::Schedule(const std::shared_ptr<Core>& ad, std::vector<Item> items) {
  // The pointer keeps the Core alive until delivery and is what Drop matches items by.
  for (auto& i : items) i.ad = ad;
  Send(Command{Command::Kind::Schedule, ad, std::move(items), 0, AdProviderMode::Reward, 0});
}

void LocalAdProvider::Send(Command command) {
  std::lock_guard lock(mutex_);
  commands_.push_back(std::move(command));
  wake_.notify_one();
}

void LocalAdProvider::Tick() {
  const double now = Now();
  {
    std::unique_lock lock(mutex_);
    // A waiting command counts as due because its items may be for this very frame and are not on
    // the timeline yet.
    bool due = !commands_.empty() ||
               std::any_of(timeline_.begin(), timeline_.end(), [now](const Item& i) { return i.at <= now; });
    if (due) {
      std::uint64_t tick = ++ticksSent_;
      // The queue is first in, first out, so everything sent earlier is merged or dropped before
      // this tick looks for due items.
      commands_.push_back(Command{Command::Kind::Tick, {}, {}, now, Mode(), tick});
      wake_.notify_one();
      // Waiting releases the mutex, which the service thread needs to do its work.
      ticked_.wait(lock, [&] { return ticksDone_ >= tick; });
    }
  }
  // Deliver sets Closed on the service thread; checking after the wait restores the game in the
  // same frame.
  if (showing_ && showing_->state != State::Showing) EndShowing();
}

// ------------------------------------------------------- service thread

void LocalAdProvider::Serve() {
  std::unique_lock lock(mutex_);
  // The mutex is held throughout, except while waiting for a command and while delivering.
  for (;;) {
    wake_.wait(lock, [this] { return !commands_.empty(); });
    Command c = std::move(commands_.front());
    commands_.pop_front();
    switch (c.kind) {
      case Command::Kind::Stop:
        return;
      case Command::Kind::Schedule:
        for (auto& i : c.items) {
          // Numbers follow the order of scheduling and settle ties between items with equal times.
          i.seq = nextSeq_++;
          timeline_.push_back(std::move(i));
        }
        break;
      case Command::Kind::Drop:
        std::erase_if(timeline_, [&](const Item& i) { return i.ad == c.ad; });
        break;
      case Command::Kind::Tick: {
        std::vector<Item> due;
        // Takes the earliest due item each round, so one long frame still raises reward before
        // close.
        for (;;) {
          auto next = timeline_.end();
          for (auto it = timeline_.begin(); it != timeline_.end(); ++it)
            if (it->at <= c.now && (next == timeline_.end() || it->at < next->at ||
                                    (it->at == next->at && it->seq < next->seq)))
              next = it;
          if (next == timeline_.end()) break;
          Item item = std::move(*next);
          timeline_.erase(next);
          if (item.what == What::LoadDue) {
            // How the load ends is the service's decision at the moment it ends.
            if (c.mode == AdProviderMode::FailLoad) {
              item.what = What::FailedToLoad;
              item.message = kNoFill;
            } else if (c.mode == AdProviderMode::SlowLoad && item.requestedAt + kSlowLoadSeconds > item.at) {
              // Asked for at 0 s, the load comes due at 1.5 s and is moved to 10 s. It is now a
              // Loaded item, so a later change of mode no longer affects it, and if the clock is
              // already past 10 s this same loop picks it up.
              item.what = What::Loaded;
              item.at = item.requestedAt + kSlowLoadSeconds;
              item.seq = nextSeq_++;
              timeline_.push_back(std::move(item));
              continue;
            } else {
              item.what = What::Loaded;
            }
          }
          due.push_back(std::move(item));
        }
        // A listener may call back into the provider, for instance to show the video, and Send
        // takes this same mutex.
        lock.unlock();
        for (const auto& item : due) Deliver(item);
        lock.lock();
        // Set only after delivery, as this is what lets the frame thread go on.
        ticksDone_ = c.tick;
        ticked_.notify_all();
        break;
      }
    }
  }
}

void LocalAdProvider::Deliver(const Item& item) {
  Core& ad = *item.ad;
  RewardedAdNotifier& n = *ad.notifier;
  switch (item.what) {
    case What::Loaded:
      // The state changes before the notification, so a listener that asks IsLoaded gets the new
      // answer.
      ad.state = State::Loaded;
      n.Loaded();
      break;
    case What::FailedToLoad:
      ad.state = State::LoadFailed;
      n.FailedToLoad(item.message);
      break;
    case What::Opening:
      n.Opening();
      break;
    case What::FailedToShow:
      // No state is set here: RequestShow has already chosen between ShowFailed and leaving it as
      // it was.
      n.FailedToShow(item.message);
      break;
    case What::Reward:
      n.UserEarnedReward();
      break;
    case What::Closed:
      ad.state = State::Closed;
      n.Closed();
      break;
    // Serve turns these into Loaded or FailedToLoad before delivery.
    case What::LoadDue:
      break;
  }
}

}  // namespace rf
