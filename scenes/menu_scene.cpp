// The "Menu" scene: the level selector's scrolling grid, its back control and
// the notice that locked levels open.
#include <algorithm>
#include <string>

#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_view.h"
#include "game/game_manager.h"
#include "scenes/game_scene.h"
#include "scenes/object_names.h"
#include "scenes/scene_parts.h"
#include "ui/analytics_screen.h"
#include "ui/level_selector.h"
#include "ui/open_panels.h"
#include "ui/screen_flow.h"
#include "ui/ui_animations.h"

namespace rf::scene {

namespace {

const eng::Color kLockedFill{1, 1, 1, 0.07f};
const eng::Color kLockMark{1, 1, 1, 0.38f};

constexpr int kColumns = 5;
constexpr float kCell = 104;
constexpr float kGap = 18;
constexpr float kPad = 24;

// The window's edges take the menu's colour (the game scene paints them with
// its floor).
class MenuBackdrop : public eng::Component {
 public:
  void Start() override {
    if (auto* rs = engine().FindContext<eng::RenderSystem>()) rs->clearColor = kInk;
  }
};

// A notice closes itself once it has faded, so the list of open panels
// never keeps a notice that no longer shows.
class NoticeCloser : public eng::Component {
 public:
  void Update() override {
    auto* n = gameObject().GetComponent<eng::NotificationPopup>();
    if (n && !n->isOpen()) gameObject().SetActive(false);
  }
};

void PlayableButton(eng::GameObject& o) {
  eng::EnsureRectTransform(o);
  Panel(o, kAccent, eng::Image::Shape::RoundedRectangle, 26);
  o.AddComponent<eng::Button>();
  eng::GameObject& label = eng::CreateStretchedUiObject(o.engine(), "label", o);
  Label(label, "", 40, kInk, true);
}

void LockedButton(eng::GameObject& o) {
  eng::EnsureRectTransform(o);
  Panel(o, kLockedFill, eng::Image::Shape::RoundedRectangle, 26);
  o.AddComponent<eng::Button>();
  // A padlock: a ring for the shackle, half hidden by the body.
  eng::GameObject& shackle = UiNode(o.engine(), "shackle", o, {0.5f, 0.5f}, {30, 34}, {0, 10});
  auto& ring = Panel(shackle, kLockMark, eng::Image::Shape::Ring);
  ring.ringThickness = 6;
  ring.raycastTarget = false;
  eng::GameObject& body = UiNode(o.engine(), "lock body", o, {0.5f, 0.5f}, {44, 32}, {0, -10});
  Panel(body, kLockMark, eng::Image::Shape::RoundedRectangle, 7).raycastTarget = false;
}

}  // namespace

void BuildMenuScene(eng::Engine& e) {
  // Nothing of the world shows here; the camera only keeps the renderer's
  // usual frame.
  eng::GameObject& camObj = e.CreateObject("Main Camera");
  camObj.AddComponent<eng::Camera>().isMain = true;
  eng::GameObject& canvas = e.CreateObject("Menu");
  canvas.AddComponent<eng::Canvas>();
  canvas.AddComponent<eng::RectTransform>().Stretch();
  canvas.AddComponent<MenuBackdrop>();
  canvas.AddComponent<AnalyticsScreen>().screenName = "Menu";
  eng::GameObject& background = FullScreen(e, "menu background", canvas);
  Panel(background, kInk, eng::Image::Shape::Rectangle).raycastTarget = false;

  eng::GameObject& title = UiNode(e, "menu title", canvas, {0.5f, 1}, {420, 100}, {0, -95});
  Label(title, "Levels", 72, kPaper, true);
  auto& back = MakeButton(e, std::string(names::kBack), canvas, {0, 1}, {150, 80}, {100, -95}, "Back",
                          {1, 1, 1, 0.14f}, kPaper, 34);

  // The window onto the grid, and the grid as its content.
  const float gridHeight = 2 * kPad + 20 * kCell + 19 * kGap;
  eng::GameObject& list = UiNode(e, "level list", canvas, {0.5f, 0.5f}, {660, 1040}, {0, -80});
  Panel(list, kPanel);
  auto& scroll = list.AddComponent<eng::ScrollView>();
  eng::GameObject& grid = e.CreateObject("level grid", &list.transform());
  eng::EnsureRectTransform(grid).Place({0.5f, 1}, {660, gridHeight}, {0, 0}, {0.5f, 1});
  auto& layout = grid.AddComponent<eng::GridLayout>();
  layout.cellSize = {kCell, kCell};
  layout.spacing = {kGap, kGap};
  layout.columns = kColumns;
  layout.padding.top = layout.padding.bottom = kPad;
  layout.centerHorizontally = true;
  scroll.content = grid.handle();

  eng::GameObject& noticeObj = UiNode(e, "notice", canvas, {0.5f, 0.5f}, {580, 180}, {0, 0});
  auto& notice = noticeObj.AddComponent<eng::NotificationPopup>();
  notice.color = {0.2f, 0.21f, 0.26f, 0.97f};
  notice.titleColor = kAccent;
  notice.textColor = kPaper;
  notice.titleSize = 38;
  notice.textSize = 32;
  notice.cornerRadius = 28;
  noticeObj.AddComponent<NoticeCloser>();
  noticeObj.AddComponent<OpenPanel>();
  noticeObj.AddComponent<AnalyticsScreen>().screenName = "Notice";
  noticeObj.AddComponent<TweenScaleUpUI>().scaleTime = 0.25f;
  noticeObj.SetActive(false);

  auto& selector = canvas.AddComponent<LevelSelector>();
  selector.notificationManager = eng::RefOf(&notice);
  selector.targetPanel = grid.handle();
  selector.levelButtonTemplate = PlayableButton;
  selector.levelButtonLockedTemplate = LockedButton;
  auto selectorRef = eng::RefOf(&selector);
  back.onClick.AddListener([selectorRef] {
    if (auto* s = selectorRef.Get()) s->gotoMain();
  });

  // Once the grid is filled, the furthest open level is brought into view.
  auto& shown = canvas.AddComponent<OnStart>();
  auto scrollRef = eng::RefOf(&scroll);
  auto gridHandle = grid.handle();
  shown.onStart.AddListener([scrollRef, gridHandle] {
    eng::ScrollView* sv = scrollRef.Get();
    eng::GameObject* g = gridHandle.Get();
    if (!sv || !g) return;
    eng::GameObject* furthest = nullptr;
    for (eng::GameObject* b : g->transform().children())
      if (b->GetComponentInChildren<eng::Text>(true)) furthest = b;
    if (furthest) sv->ScrollIntoView(*furthest);
  });

  // The back key closes the open notice, or leaves for the game.
  auto& backKey = canvas.AddComponent<OnAndroidBackPress>();
  eng::Engine* engine = &e;
  backKey.onBackPress.AddListener([engine, selectorRef] {
    if (OpenPanels::Of(*engine).CloseTop()) return;
    if (auto* s = selectorRef.Get()) s->gotoMain();
  });
}

}  // namespace rf::scene
