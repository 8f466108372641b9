/*
 * Plays named clips that set a panel's CanvasGroup alpha and, where a clip asks for it, its local
 * scale. Play and CrossFade pick the current state and restart its clock; Update hands frame time
 * to Advance, which moves the clocks and calls Apply. Apply works the pose out afresh from those
 * clocks, mixes in the state being left while a transition runs, and writes the result to the
 * object.
 */
#include "engine/ui/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/canvas.h"

namespace eng {

namespace {

float Mix(float a, float b, float t) { return a + (b - a) * t; }
Vec3 Mix(Vec3 a, Vec3 b, float t) { return {Mix(a.x, b.x, t), Mix(a.y, b.y, t), Mix(a.z, b.z, t)}; }

}  // namespace

Animator::Animator() {
  AddState("Fade-in", AnimationClip{kDefaultFadeSeconds, 0, 1, {}, {}, Ease::Linear});
  AddState("Fade-out", AnimationClip{kDefaultFadeSeconds, 1, 0, {}, {}, Ease::Linear});
}

void Animator::AddState(std::string name, AnimationClip clip) {
  // Length 0 means "already finished": Evaluate and normalizedTime test for it before dividing.
  if (!std::isfinite(clip.length) || clip.length < 0) clip.length = 0;
  for (auto& s : states_)
    if (s.name == name) {
      s.clip = clip;
      return;
    }
  states_.push_back({std::move(name), clip});
}

const Animator::State* Animator::Find(std::string_view name) const {
  for (const auto& s : states_)
    if (s.name == name) return &s;
  return nullptr;
}

bool Animator::HasState(std::string_view name) const { return Find(name) != nullptr; }

const AnimationClip* Animator::FindState(std::string_view name) const {
  const State* s = Find(name);
  return s ? &s->clip : nullptr;
}

void Animator::Play(std::string_view state) {
  if (!Find(state)) {
    engine().log().Warn("ui: animator on \"" + gameObject().name() + "\" has no state \"" + std::string(state) + "\"");
    return;
  }
  current_ = std::string(state);
  time_ = 0;
  transition_.reset();
  // Applied at once, so the first pose shows without waiting for the next Update.
  Apply();
}

void Animator::CrossFade(std::string_view state, float normalizedTransition) {
  const State* to = Find(state);
  if (!to) {
    engine().log().Warn("ui: animator on \"" + gameObject().name() + "\" has no state \"" + std::string(state) + "\"");
    return;
  }
  const float n = std::isfinite(normalizedTransition) ? std::max(0.0f, normalizedTransition) : 0.0f;
  // The length is the new state's: 0.5 into a 0.25 s clip blends for 0.125 s. A zero duration goes
  // to Play, which also keeps Apply from dividing by zero.
  const float duration = n * to->clip.length;
  if (current_.empty() || duration <= 0) return Play(state);
  // A cross-fade during another blends from the state being entered; the one
  // it was leaving is dropped.
  transition_ = Transition{current_, time_, duration, 0, transform().localScale()};
  // The transition must have copied the old name and clock before these are overwritten.
  current_ = std::string(state);
  time_ = 0;
  Apply();
}

float Animator::normalizedTime() const {
  const State* s = Find(current_);
  if (!s) return 0;
  return s->clip.length > 0 ? time_ / s->clip.length : 1.0f;
}

Animator::Pose Animator::Evaluate(const State& s, float time) const {
  const AnimationClip& c = s.clip;
  // Eased gives exactly 1 past the end, so a clip holds its last value however far time runs on.
  const float t = c.length > 0 ? Eased(c.ease, time / c.length) : 1.0f;
  Pose p;
  p.alpha = Mix(c.alphaFrom, c.alphaTo, t);
  if (c.scaleFrom && c.scaleTo) p.scale = Mix(*c.scaleFrom, *c.scaleTo, t);
  return p;
}

void Animator::Advance(float dt) {
  if (current_.empty()) return;
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  time_ += dt;
  if (transition_) {
    transition_->fromTime += dt;
    transition_->elapsed += dt;
    // The small tolerance keeps rounding in the summed steps from adding a frame. Resetting before
    // Apply makes this frame show the new state alone.
    if (transition_->elapsed >= transition_->duration - 1e-6f) transition_.reset();
  }
  Apply();
}

void Animator::Update() { Advance(engine().deltaTime()); }

void Animator::Apply() {
  const State* s = Find(current_);
  if (!s) return;
  Pose pose = Evaluate(*s, time_);
  if (transition_) {
    if (const State* from = Find(transition_->from)) {
      const Pose src = Evaluate(*from, transition_->fromTime);
      // Example: a finished Fade-in, 0.05 s into a 0.125 s blend to Fade-out, has w = 0.4; alphas
      // 1 and 0.8 mix to 0.92.
      const float w = std::clamp(transition_->elapsed / transition_->duration, 0.0f, 1.0f);
      pose.alpha = Mix(src.alpha, pose.alpha, w);
      // A source without scale contributes the scale captured when the blend began.
      if (pose.scale) pose.scale = Mix(src.scale ? *src.scale : transition_->startScale, *pose.scale, w);
    }
  }
  auto* group = gameObject().GetComponent<CanvasGroup>();
  if (!group) group = &gameObject().AddComponent<CanvasGroup>();
  group->alpha = std::clamp(pose.alpha, 0.0f, 1.0f);
  if (pose.scale) transform().SetLocalScale(*pose.scale);
}

}  // namespace eng
