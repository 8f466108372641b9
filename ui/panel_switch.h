#pragma once
// A panel that opens over the screens and closes again; each change is
// traced as "panel" with its name.
#include <string>
#include <string_view>

#include "engine/core/engine.h"

namespace rf {

inline void TracePanel(eng::Engine& engine, std::string_view name, bool open) {
  engine.trace().Emit("panel", {{"name", name}, {"open", open}});
}

class PanelSwitch : public eng::Component {
 public:
  std::string panelName;
  void Open() {
    if (gameObject().activeSelf()) return;
    gameObject().SetActive(true);
    TracePanel(engine(), panelName, true);
  }
  void Close() {
    if (!gameObject().activeSelf()) return;
    gameObject().SetActive(false);
    TracePanel(engine(), panelName, false);
  }
  bool isOpen() const { return gameObject().activeInHierarchy(); }
};

}  // namespace rf
