#pragma once
// A panel its own controls open and close; being an OpenPanel, the back key
// closes it too and each change is traced as "panel".
#include "ui/open_panels.h"

namespace rf {

class PanelSwitch : public OpenPanel {
 public:
  void Open() {
    if (!gameObject().activeSelf()) gameObject().SetActive(true);
  }
  void Close() {
    if (gameObject().activeSelf()) OpenPanel::Close();
  }
  bool isOpen() const { return gameObject().activeInHierarchy(); }
};

}  // namespace rf
