#pragma once
// Push registration and the social SDK's start-up: one instance of each for
// the whole process, later copies removing themselves. The SDKs are reached
// through provider interfaces; the local providers do the bookkeeping a real
// SDK would and can be told to fail (ServiceSettings).
#include <functional>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "services/frame_queue.h"

namespace rf {

// ---- push
enum class PushDisplay { None = 0, InAppAlert = 1, Notification = 2 };

struct PushInitBuilder {
  std::string appId;
  std::string senderProject;  // empty: none
  std::function<void(const std::string&)> notificationOpened;
};

class PushProvider {
 public:
  virtual ~PushProvider() = default;
  virtual PushInitBuilder StartInit(const std::string& appId, const std::string& senderProject) = 0;
  virtual void EndInit(const PushInitBuilder& builder) = 0;
  virtual void SetInFocusDisplaying(PushDisplay mode) = 0;
  // The local provider unless a test put another in the context.
  static PushProvider& Of(eng::Engine& engine);
};

class PushManager : public eng::Component {
 public:
  static PushManager* Instance(eng::Engine& engine);
  static void HandleNotificationOpened(const std::string& /*result*/) {}
  void Start() override;
};

// ---- social
class SocialProvider {
 public:
  virtual ~SocialProvider() = default;
  virtual bool IsInitialized() const = 0;
  // `done` and `hide` may be called from any thread.
  virtual void Init(std::function<void()> done, std::function<void(bool)> hide) = 0;
  virtual void ActivateApp() = 0;
  static SocialProvider& Of(eng::Engine& engine);
};

class SocialManager : public eng::Component {
 public:
  static SocialManager* Instance(eng::Engine& engine);
  void Awake() override;
  void Update() override { queue_->Drain(); }
  void InitCallback();
  // Covered by the SDK (false) or shown again (true). Showing again brings
  // back the time scale that held before the cover, so a game paused or
  // stopped for a video stays stopped.
  void OnHideGame(bool isGameShown);

 private:
  std::shared_ptr<FrameQueue> queue_ = std::make_shared<FrameQueue>();
  bool hidden_ = false;
  float scaleBeforeHide_ = 1;
};

}  // namespace rf
