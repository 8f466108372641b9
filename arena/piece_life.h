#pragma once
// Drives a piece from its creation to its removal: the long scale-down toward
// the centre, the suck-in once it is small enough, the report for scoring,
// and the deletion.
#include "engine/core/engine.h"

namespace rf {

class PieceLife : public eng::Component {
 public:
  bool reportSuckIn = true;  // set in the template
  eng::Event onSuckIn;       // listeners set in the template
  char letter = '?';         // the piece's letter, for the trace
  int wave = -1;             // the row it was spawned from, for the trace

  void Start() override;
  void Update() override;

  void SetShrinkToSize(float set) { shrinkToSize = set; }
  void CancelSuckIn();
  void ForceShrinkNow();
  // Holds a running suck-in and its deletion where they are (a pause).
  void HoldSuckIn();
  // Lets a suck-in held by CancelSuckIn or HoldSuckIn finish.
  void ResumeSuckIn();

  bool IsDestroying() const { return destroy; }
  float ShrinkDuration() const { return shrinkSpeed; }
  float ShrinkToSize() const { return shrinkToSize; }
  int IdScaleDown() const { return idScaleDown; }
  int IdTweenSuckIn() const { return idTweenSuckIn; }
  int IdTweenSuckInDelete() const { return idTweenSuckInDelete; }

 private:
  bool destroy = false;
  float shrinkSpeed = 1;
  int idScaleDown = -1;
  int idTweenSuckIn = -1;
  int idTweenSuckInDelete = -1;
  float shrinkToSize = 0.3f;
};

}  // namespace rf
