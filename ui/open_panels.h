#pragma once
// Panels the back key closes. A panel's object carries an OpenPanel: while
// the object is active it stands on the scene's list of open panels, the one
// opened last on top, and its opening and closing are traced as "panel".
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/event.h"

namespace rf {

// Writes the "panel" trace line: the one place its shape is decided.
void TracePanel(eng::Engine& engine, std::string_view name, bool open);

class OpenPanel : public eng::Component {
 public:
  std::string panelName;  // traced; the object's name when empty
  // Raised by Close before the object is switched off.
  eng::Event onClose;

  const std::string& name() const { return panelName.empty() ? gameObject().name() : panelName; }
  // Switches the panel's object off (its OnDisable then takes it off the list).
  void Close();

  void OnEnable() override;
  void OnDisable() override;
};

// The panels open now, in the order they opened.
class OpenPanels {
 public:
  static OpenPanels& Of(eng::Engine& engine);

  // Closes the panel opened last; false when none is open.
  bool CloseTop();
  bool AnyOpen() const { return Top() != nullptr; }
  OpenPanel* Top() const;
  std::vector<std::string> Names() const;

 private:
  friend class OpenPanel;
  std::vector<eng::Ref<OpenPanel>> open_;
};

}  // namespace rf
