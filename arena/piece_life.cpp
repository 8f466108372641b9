/*
 * Shrinks a piece from its start and, once it is small enough, sucks it in, reports it and removes
 * it. Update starts the suck-in once and leaves two tweens running, one for the scale and one for
 * the removal, which are paused and resumed as a pair. Start reads the target size, so it has to
 * be set earlier.
 */
#include "arena/piece_life.h"

#include "arena/arena_state.h"
#include "engine/tween/tween.h"
#include "arena/arena_events.h"

namespace rf {

void PieceLife::Start() {
  // Holds a duration in seconds: a level speed of 4 gives 0.5. The level speed must not be zero.
  shrinkSpeed = 2.0f / ArenaStateOf(engine()).shrinkSpeed;
  idScaleDown = eng::Tweens::Of(engine())
                    .Scale(gameObject(), {shrinkToSize, shrinkToSize, shrinkToSize}, shrinkSpeed)
                    .SetEase(eng::Ease::OutCirc);
}

void PieceLife::Update() {
  if (destroy || ArenaPaused(engine())) return;
  // A uniform scale gets here just below 0.58.
  if (transform().localScale().Length() >= 1.0f) return;
  destroy = true;
  float t = ArenaStateOf(engine()).suckInTime;
  auto& tweens = eng::Tweens::Of(engine());
  // Otherwise two tweens would write the same scale.
  tweens.Cancel(idScaleDown);
  idTweenSuckIn = tweens.Scale(gameObject(), {0, 0, 0}, t).SetEase(eng::Ease::Linear);
  onSuckIn.Invoke();
  engine().trace().Emit("suck_in", {{"piece", std::string(1, letter)}, {"reported", reportSuckIn}});
  // False for a broken enemy, which ForceShrinkNow has already reported, so it is not scored
  // twice.
  if (reportSuckIn) ArenaEvents::Of(engine()).Report(arena_event::SuckedIn{wave});
  // A timer of its own, so the deletion still reports if the piece was destroyed meanwhile.
  auto self = eng::RefOf(this);
  eng::Engine* e = &engine();
  const unsigned scene = ArenaEvents::Of(engine()).sceneCount();
  idTweenSuckInDelete = tweens.DelayedCall(t, [self, e, scene] {
    ArenaEvents::Of(*e).Report(arena_event::SuckedInPieceRemoved{}, scene);
    if (PieceLife* s = self.Get()) {
      e->trace().Emit("deleted", {{"piece", std::string(1, s->letter)}});
      e->Destroy(s->gameObject());
    }
  });
}

void PieceLife::CancelSuckIn() {
  if (idTweenSuckIn == -1) return;
  // The tweens are paused, not cancelled, so ResumeSuckIn can still finish the removal; destroy
  // stays set, so Update does not start a second one.
  HoldSuckIn();
  transform().SetLocalScale(transform().localScale() * 1.1f);
}

void PieceLife::HoldSuckIn() {
  if (idTweenSuckIn == -1) return;
  auto& tweens = eng::Tweens::Of(engine());
  tweens.Pause(idTweenSuckInDelete);
  tweens.Pause(idTweenSuckIn);
}

void PieceLife::ResumeSuckIn() {
  if (idTweenSuckIn == -1) return;
  auto& tweens = eng::Tweens::Of(engine());
  tweens.Resume(idTweenSuckIn);
  tweens.Resume(idTweenSuckInDelete);
}

void PieceLife::ForceShrinkNow() {
  ArenaEvents::Of(engine()).Report(arena_event::EnemyBroken{});
  reportSuckIn = false;
  idScaleDown = eng::Tweens::Of(engine())
                    .Scale(gameObject(), {shrinkToSize, shrinkToSize, shrinkToSize}, 0.01f)
                    .SetEase(eng::Ease::OutCirc);
}

}  // namespace rf
