/*
 * Brings interface elements in with a slide, a growth or a fade whenever they are enabled. Each
 * Awake records the laid-out state or finds the animator, and OnEnable depends on that having
 * happened. The slide and the growth jump to their start state and then tween to the recorded one.
 */
#include "ui/ui_animations.h"

#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"

namespace rf {

void TweenMoveInUI::Awake() {
  eng::RectTransform& rt = eng::EnsureRectTransform(gameObject());
  // The topmost object of the hierarchy is the screen's canvas.
  const eng::GameObject& top = transform().root().gameObject();
  const float screenHeight = eng::FrameOf(top).local.size.y;
  const eng::Vec2 anchored = rt.anchoredPosition();
  // On a screen 1080 high, an element 200 high starts at anchored y 1280, with x unchanged.
  resetHeight = {anchored.x, screenHeight + rt.rect().size.y, 0};
  startY = transform().localPosition().y;
}

void TweenMoveInUI::OnEnable() {
  if (!gameObject().activeInHierarchy()) return;
  auto& tweens = eng::Tweens::Of(engine());
  // A tween left from an earlier enabling would otherwise pull against the new slide.
  tweens.Cancel(gameObject());
  eng::EnsureRectTransform(gameObject()).SetAnchoredPosition({resetHeight.x, resetHeight.y});
  tweens.MoveLocalY(gameObject(), startY, kSlideSeconds).SetEase(eng::Ease::OutCubic);
}

// Has to be read before OnEnable sets the scale to zero, or the growth would have nothing to grow
// to.
void TweenScaleUpUI::Awake() { startScale = transform().localScale(); }

void TweenScaleUpUI::OnEnable() {
  if (!gameObject().activeInHierarchy()) return;
  auto& tweens = eng::Tweens::Of(engine());
  tweens.Cancel(gameObject());
  transform().SetLocalScale({0, 0, 0});
  tweens.Scale(gameObject(), startScale, scaleTime).SetEase(eng::Ease::OutQuint);
}

void UIAnimator::Awake() {
  eng::Animator* a = gameObject().GetComponent<eng::Animator>();
  if (!a) a = &gameObject().AddComponent<eng::Animator>();
  animator = eng::RefOf(a);
}

void UIAnimator::Enter(const char* state) {
  eng::Animator* a = animator.Get();
  if (!a) return;
  if (sharpAnimations)
    a->Play(state);
  else
    a->CrossFade(state, 0.1f);
}

void UIAnimator::OpenWindow() {
  if (!sharpAnimations) engine().log().Info("open");
  Enter("Fade-in");
}

void UIAnimator::CloseWindow() { Enter("Fade-out"); }

}  // namespace rf
