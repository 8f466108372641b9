/*
 * Collects log messages in one text element and shows the tail of it in another. Messages arrive
 * through a subscription held from OnEnable to OnDisable, and Add appends them to the text that
 * the latest Awake registered in the run's context. ConsoleView polls that text each frame and
 * rebuilds its own only after a change. ConsoleToggle works apart from both and changes just the
 * alpha of the console's canvas group.
 */
#include "ui/text_debugger.h"

#include <vector>

#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/utf8.h"

namespace rf {

namespace {

// Stands in front of each entry. A bare newline inside a message is no separator, so a message of
// several lines stays one entry when old ones are dropped.
constexpr std::string_view kSeparator = "\\\n";

// The newest console of a run, kept in the run's context.
struct ConsoleStatics {
  eng::Ref<eng::Text> text;
};

ConsoleStatics& Statics(eng::Engine& e) {
  if (auto* s = e.FindContext<ConsoleStatics>()) return *s;
  auto made = std::make_shared<ConsoleStatics>();
  e.SetContext<ConsoleStatics>(made);
  return *made;
}

// The mark comes on top of the limit: 60 characters cut to 56 become 56 plus "...", 59 in all.
// Text of exactly the limit stays whole.
std::string CutTo(std::string_view line, std::size_t characters, std::string_view mark) {
  if (eng::utf8::CountCodePoints(line) <= characters) return std::string(line);
  return std::string(eng::utf8::TruncateCodePoints(line, characters)) + std::string(mark);
}

}  // namespace

void TextDebugger::Add(eng::Engine& engine, std::string_view line) {
  eng::Text* text = ConsoleText(engine);
  if (!text) return;
  std::string content = text->text();
  content += kSeparator;
  content += CutTo(eng::utf8::Sanitize(line), kMaxLineLength, "...");
  // Collects the offset of each separator. With 201 of them and a limit of 200, everything before
  // starts[1] is erased: the oldest entry goes and the text begins with a separator again.
  std::vector<std::size_t> starts;
  for (std::size_t at = content.find(kSeparator); at != std::string::npos;
       at = content.find(kSeparator, at + kSeparator.size()))
    starts.push_back(at);
  if (starts.size() > kMaxLines) content.erase(0, starts[starts.size() - kMaxLines]);
  text->SetText(std::move(content));
}

// Looks the context up without creating it, so a line added before any console exists is simply
// dropped. An element that is being destroyed counts as none, which keeps late messages from being
// written into it.
eng::Text* TextDebugger::ConsoleText(eng::Engine& engine) {
  auto* s = engine.FindContext<ConsoleStatics>();
  if (!s) return nullptr;
  eng::Text* t = s->text.Get();
  return t && !t->gameObject().isBeingDestroyed() ? t : nullptr;
}

// The last console to awake takes over, and messages handled by an earlier TextDebugger then go to
// the new text as well.
void TextDebugger::Awake() { Statics(engine()).text = eng::RefOf(gameObject().GetComponent<eng::Text>()); }

void TextDebugger::OnEnable() {
  auto ref = eng::RefOf(this);
  // The callback holds a reference that can be tested, not a bare `this`, so a message does
  // nothing once the component is gone.
  subscription_ = engine().log().Subscribe([ref](eng::LogLevel, std::string_view message) {
    if (auto* d = ref.Get()) d->HandleLog(message);
  });
}

void TextDebugger::OnDisable() {
  if (subscription_) engine().log().Unsubscribe(subscription_);
  subscription_ = 0;
}

void TextDebugger::HandleLog(std::string_view logString) { Add(engine(), logString); }

// ------------------------------------------------------------------- view

void ConsoleView::Update() {
  eng::Text* console = TextDebugger::ConsoleText(engine());
  eng::Text* out = view.Get();
  if (!console || !out || console->text() == shown_) return;
  shown_ = console->text();
  // These views point into shown_, which must stay unchanged until the output has been built.
  std::vector<std::string_view> all;
  std::string_view rest = shown_;
  // Without this, the leading separator would produce an empty first line.
  if (rest.starts_with(kSeparator)) rest.remove_prefix(kSeparator.size());
  while (true) {
    std::size_t sep = rest.find(kSeparator);
    std::string_view entry = rest.substr(0, sep);
    // Newlines within an entry split it further, so each piece counts towards `lines`.
    for (std::size_t nl = entry.find('\n'); nl != std::string_view::npos; nl = entry.find('\n')) {
      all.push_back(entry.substr(0, nl));
      entry.remove_prefix(nl + 1);
    }
    all.push_back(entry);
    if (sep == std::string_view::npos) break;
    rest.remove_prefix(sep + kSeparator.size());
  }
  std::string text;
  // With 50 lines and a limit of 36 this starts at index 14. The size test comes first because the
  // unsigned subtraction would wrap around when there are fewer lines than the limit.
  for (std::size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i) {
    if (!text.empty()) text += '\n';
    text += CutTo(all[i], lineLength, "...");
  }
  out->SetText(std::move(text));
}

// ----------------------------------------------------------------- toggle

void ConsoleToggle::Update() {
  auto& input = eng::Input::Of(engine());
  auto& ui = eng::UISystem::Of(engine());
  // A backquote typed into a text field is text, not a toggle.
  if (input.KeyPressedThisFrame(eng::Key::Backquote) && !ui.focusedField()) Toggle();
  const double now = engine().clock().unscaledTime;
  eng::GameObject* label = versionLabel.Get();
  bool tracked = false;
  for (int i = 0; i < input.touchCount(); ++i) {
    const eng::Touch t = input.GetTouch(i);
    // Only a new touch or the one held on the label can matter: a drag across
    // the field is not looked up in the UI every frame.
    if (t.phase != eng::TouchPhase::Began && t.fingerId != finger_) continue;
    eng::Graphic* hit = label ? ui.RaycastGraphic(t.position) : nullptr;
    const bool over = hit && &hit->gameObject() == label;
    if (t.phase == eng::TouchPhase::Began && over) {
      finger_ = t.fingerId;
      downAt_ = now;
      fired_ = false;
    }
    if (t.fingerId != finger_) continue;
    const bool ending = t.phase == eng::TouchPhase::Ended || t.phase == eng::TouchPhase::Cancelled;
    if (!over || ending) continue;
    tracked = true;
    // A press begun at 10.0 toggles in the first frame at or after 10.8. fired_ then blocks a
    // repeat for as long as the finger stays, until a new touch on the label clears it.
    if (!fired_ && now - downAt_ >= kLongPressSeconds) {
      fired_ = true;
      Toggle();
    }
  }
  // Reached when the followed finger was lifted, slid off the label or vanished from the touches.
  // Sliding back does not resume the press; only a new touch on the label starts one.
  if (!tracked) finger_ = -1;
}

void ConsoleToggle::Toggle() { Show(!shown_); }

void ConsoleToggle::Show(bool shown) {
  shown_ = shown;
  // The object stays active and only its alpha changes. Without a canvas group the state still
  // flips and is traced.
  if (auto* c = console.Get())
    if (auto* group = c->GetComponent<eng::CanvasGroup>()) group->alpha = shown ? 1.0f : 0.0f;
  engine().trace().Emit("console", {{"shown", shown}});
}

}  // namespace rf
