#pragma once
// A small animation-state machine for panels: named states, each a clip that
// moves the object's CanvasGroup alpha (and, if asked, its local scale) from
// one value to another over the clip's length, then holds the end value.
// Advances with scaled game time in Update.
//
// "Fade-in" (alpha 0 -> 1) and "Fade-out" (alpha 1 -> 0) exist from the start,
// each kDefaultFadeSeconds long; AddState adds or replaces states.
//
// Play switches at once. CrossFade blends from the pose of the state playing
// (which keeps running) to the new state's over normalizedTransition times
// the new state's length. currentState() is the state last asked for, also
// while the blend into it runs.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/tween/tween.h"

namespace eng {

struct AnimationClip {
  float length = 0.25f;  // seconds
  float alphaFrom = 0;
  float alphaTo = 1;
  std::optional<Vec3> scaleFrom;  // both set: the clip animates local scale
  std::optional<Vec3> scaleTo;
  Ease ease = Ease::Linear;
};

class Animator : public Component {
 public:
  static constexpr float kDefaultFadeSeconds = 0.25f;

  Animator();

  void AddState(std::string name, AnimationClip clip);
  bool HasState(std::string_view name) const;
  const AnimationClip* FindState(std::string_view name) const;

  // An unknown state is logged and changes nothing.
  void Play(std::string_view state);
  void CrossFade(std::string_view state, float normalizedTransition);

  const std::string& currentState() const { return current_; }
  bool isInTransition() const { return transition_.has_value(); }
  // Seconds into the current state divided by its length (may pass 1).
  float normalizedTime() const;

  // Moves on by dt seconds and applies the pose; Update does this with the
  // frame's delta time.
  void Advance(float dt);
  void Update() override;

 private:
  struct State {
    std::string name;
    AnimationClip clip;
  };
  struct Pose {
    float alpha = 1;
    std::optional<Vec3> scale;
  };
  struct Transition {
    std::string from;
    float fromTime = 0;
    float duration = 0;
    float elapsed = 0;
    Vec3 startScale{1, 1, 1};  // for a source state that leaves scale alone
  };
  const State* Find(std::string_view name) const;
  Pose Evaluate(const State& s, float time) const;
  void Apply();

  std::vector<State> states_;
  std::string current_;
  float time_ = 0;
  std::optional<Transition> transition_;
};

}  // namespace eng
