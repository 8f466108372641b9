/*
 * Brings up push registration and the social SDK once per engine, with the state kept in the
 * engine context. The first manager to start takes a slot there and survives scene loads; a later
 * one finds the slot taken and destroys its own game object. Push runs straight through in Start,
 * while the social result comes back through callbacks that only post to a frame queue. Update
 * drains that queue, so the reactions run in the manager's own frame step.
 */
#include "services/push_social.h"

#include "services/analytics.h"
#include "services/console.h"
#include "services/service_settings.h"

namespace rf {

namespace {

struct PushInstance {
  eng::Ref<PushManager> manager;
};
struct SocialInstance {
  eng::Ref<SocialManager> manager;
};

class LocalPushProvider : public PushProvider {
 public:
  explicit LocalPushProvider(eng::Engine& e) : engine_(e) {}
  PushInitBuilder StartInit(const std::string& appId, const std::string& senderProject) override {
    return {appId, senderProject, nullptr};
  }
  // Both refusals leave registered_ false and only log. The id is checked first, so a malformed id
  // is reported even when pushFails is set.
  void EndInit(const PushInitBuilder& b) override {
    const auto& s = engine_.Context<ServiceSettings>();
    if (!IsUuid(b.appId)) {
      engine_.log().Error("push: the application id is not a UUID (8-4-4-4-12 hexadecimal digits); not registered");
      return;
    }
    if (s.pushFails) {
      engine_.log().Error("push: the push service refused the registration");
      return;
    }
    registered_ = true;
  }
  void SetInFocusDisplaying(PushDisplay mode) override {
    // Success is announced here and not in EndInit, so this must be called after it; Notification
    // is traced as display 2.
    if (!registered_) return;
    engine_.trace().Emit("push_registered", {{"display", static_cast<int>(mode)}});
    engine_.log().Info("push: registered");
  }

 private:
  eng::Engine& engine_;
  bool registered_ = false;
};

class LocalSocialProvider : public SocialProvider {
 public:
  explicit LocalSocialProvider(eng::Engine& e) : engine_(e) {}
  bool IsInitialized() const override { return initialised_; }
  void Init(std::function<void()> done, std::function<void(bool)> /*hide*/) override {
    // Failure is not passed to done: it shows only as IsInitialized() staying false, which
    // InitCallback asks for afterwards.
    initialised_ = !engine_.Context<ServiceSettings>().socialFails;
    done();
  }
  void ActivateApp() override {
    engine_.trace().Emit("social_activation", {});
    // The activation is counted with the other reports of the app.
    WithAnalytics(engine_, [](AnalyticsManager& a) { a.Report({"app_activation", {}}); });
  }

 private:
  eng::Engine& engine_;
  bool initialised_ = false;
};

}  // namespace

PushProvider& PushProvider::Of(eng::Engine& engine) {
  if (auto* p = engine.FindContext<PushProvider>()) return *p;
  engine.SetContext<PushProvider>(std::make_shared<LocalPushProvider>(engine));
  return *engine.FindContext<PushProvider>();
}

SocialProvider& SocialProvider::Of(eng::Engine& engine) {
  if (auto* p = engine.FindContext<SocialProvider>()) return *p;
  engine.SetContext<SocialProvider>(std::make_shared<LocalSocialProvider>(engine));
  return *engine.FindContext<SocialProvider>();
}

PushManager* PushManager::Instance(eng::Engine& engine) {
  auto* s = engine.FindContext<PushInstance>();
  return s ? s->manager.Get() : nullptr;
}

void PushManager::Start() {
  auto& slot = engine().Context<PushInstance>();
  if (slot.manager && slot.manager.Get() != this) {
    engine().Destroy(gameObject());
    return;
  }
  slot.manager = eng::RefOf(this);
  engine().DontDestroyOnLoad(gameObject());
  PushProvider& push = PushProvider::Of(engine());
  PushInitBuilder b = push.StartInit(engine().Context<ServiceSettings>().pushAppId, "");
  // The handler must be in the builder before EndInit receives it. It is static, so the provider
  // holds no pointer to this manager.
  b.notificationOpened = &PushManager::HandleNotificationOpened;
  push.EndInit(b);
  push.SetInFocusDisplaying(PushDisplay::Notification);
}

SocialManager* SocialManager::Instance(eng::Engine& engine) {
  auto* s = engine.FindContext<SocialInstance>();
  return s ? s->manager.Get() : nullptr;
}

void SocialManager::Awake() {
  auto& slot = engine().Context<SocialInstance>();
  if (slot.manager) {
    engine().Destroy(gameObject());
    return;
  }
  slot.manager = eng::RefOf(this);
  engine().DontDestroyOnLoad(gameObject());
  SocialProvider& social = SocialProvider::Of(engine());
  // A provider that is already up gets no second Init, only the activation.
  if (social.IsInitialized()) {
    social.ActivateApp();
    return;
  }
  // The callbacks may come late and from another thread. The weak pointer covers a queue that died
  // with its manager, and self is tested again when the posted job runs.
  std::weak_ptr<FrameQueue> queue = queue_;
  auto self = eng::RefOf(this);
  social.Init(
      [queue, self] {
        if (auto q = queue.lock()) q->Post([self] {
            if (auto* m = self.Get()) m->InitCallback();
          });
      },
      [queue, self](bool shown) {
        if (auto q = queue.lock()) q->Post([self, shown] {
            if (auto* m = self.Get()) m->OnHideGame(shown);
          });
      });
}

void SocialManager::InitCallback() {
  SocialProvider& social = SocialProvider::Of(engine());
  if (social.IsInitialized()) {
    social.ActivateApp();
    return;
  }
  ConsoleLine(engine(), "Social SDK init failed");
  engine().log().Info("social: the social SDK failed to initialise");
}

void SocialManager::OnHideGame(bool isGameShown) {
  if (!isGameShown) {
    // Only the first of several hides saves the scale. With a scale of 1, a second save would
    // store the 0 set below, and showing the game would leave it frozen.
    if (!hidden_) scaleBeforeHide_ = engine().timeScale();
    hidden_ = true;
    engine().SetTimeScale(0);
  } else if (hidden_) {
    hidden_ = false;
    engine().SetTimeScale(scaleBeforeHide_);
  }
}

}  // namespace rf
