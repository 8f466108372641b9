/*
 * Keeps the list of open panels in step with their objects: enabling a panel appends it and
 * disabling removes it. Closing works through the object's active state, so the list is not edited
 * directly by Close.
 */
#include "ui/open_panels.h"

#include <algorithm>

namespace rf {

void TracePanel(eng::Engine& engine, std::string_view name, bool open) {
  engine.trace().Emit("panel", {{"name", std::string(name)}, {"open", open}});
}

OpenPanels& OpenPanels::Of(eng::Engine& engine) { return engine.Context<OpenPanels>(); }

OpenPanel* OpenPanels::Top() const {
  // Searches from the newest entry and passes over empty handles and panels hidden by an inactive
  // parent, so CloseTop acts on a panel that is active.
  for (auto it = open_.rbegin(); it != open_.rend(); ++it)
    if (OpenPanel* p = it->Get(); p && p->gameObject().activeInHierarchy()) return p;
  return nullptr;
}

bool OpenPanels::CloseTop() {
  OpenPanel* top = Top();
  if (!top) return false;
  top->Close();
  return true;
}

std::vector<std::string> OpenPanels::Names() const {
  std::vector<std::string> names;
  for (const auto& r : open_)
    if (const OpenPanel* p = r.Get()) names.push_back(p->name());
  return names;
}

void OpenPanel::Close() {
  // Listeners run while the panel is still active and listed.
  onClose.Invoke();
  gameObject().SetActive(false);
}

void OpenPanel::OnEnable() {
  auto& list = OpenPanels::Of(engine()).open_;
  // Handles of panels gone with an earlier scene read empty: drop them here.
  std::erase_if(list, [this](const eng::Ref<OpenPanel>& r) { return !r || r.Get() == this; });
  // Its old entry was erased above, so a reopened panel appears once and moves to the top.
  list.push_back(eng::RefOf(this));
  TracePanel(engine(), name(), true);
}

void OpenPanel::OnDisable() {
  auto& list = OpenPanels::Of(engine()).open_;
  std::erase_if(list, [this](const eng::Ref<OpenPanel>& r) { return !r || r.Get() == this; });
  TracePanel(engine(), name(), false);
}

}  // namespace rf
