#pragma once
// Panels that arrive with motion whenever they are switched on: a slide down
// from above the screen, a growth from nothing, and the fade states of the
// element's animation-state machine. Enabling the object is what starts them.
#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/ui/animator.h"

namespace rf {

// Slides its element from above the top edge down to where it was laid out.
class TweenMoveInUI : public eng::Component {
 public:
  static constexpr float kSlideSeconds = 1.5f;

  float startY = 0;           // local y where the slide ends, taken at creation
  eng::Vec3 resetHeight{};    // anchored position the slide starts from

  void Awake() override;
  void OnEnable() override;
};

// Grows its element from scale zero to the scale it was laid out with.
class TweenScaleUpUI : public eng::Component {
 public:
  eng::Vec3 startScale{1, 1, 1};  // taken at creation
  float scaleTime = 0.4f;

  void Awake() override;
  void OnEnable() override;
};

// Plays "Fade-in" on every enabling and "Fade-out" on every disabling of the
// animation-state machine on the same object (one is added when missing).
class UIAnimator : public eng::Component {
 public:
  bool sharpAnimations = false;
  eng::Ref<eng::Animator> animator;

  void Awake() override;
  void OnEnable() override { OpenWindow(); }
  void OnDisable() override { CloseWindow(); }
  void OpenWindow();
  void CloseWindow();

 private:
  void Enter(const char* state);
};

}  // namespace rf
