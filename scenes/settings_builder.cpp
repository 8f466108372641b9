// The start screen's settings and leaderboard, their panels, and the log
// console with the version label that opens it on a touch screen.
#include <string>

#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"
#include "game/game_manager.h"
#include "game/pref_keys.h"
#include "scenes/scene_parts.h"
#include "scenes/sounds.h"
#include "services/analytics.h"
#include "ui/analytics_screen.h"
#include "ui/leaderboard.h"
#include "ui/panel_switch.h"
#include "ui/settings.h"
#include "ui/text_debugger.h"

namespace rf::scene {

namespace {

// Translucent white, used for a switch that is off and for the leaderboard's dividing line.
const eng::Color kMuted{1, 1, 1, 0.16f};
const eng::Color kDanger{0.86f, 0.3f, 0.28f, 1};
const eng::Color kDim{0, 0, 0, 0.6f};
const eng::Color kSoft{1, 1, 1, 0.8f};

// The start screen's row of small round controls sits under the title card;
// the leftmost place belongs to the level selector.
constexpr float kRowY = -230;
// Settings sits at x 0 and the leaderboard one step to the right, at 150. With buttons 104 wide
// that leaves 46 between them, so a larger kRoundSize eats into the gap.
constexpr float kRowStep = 150;
constexpr float kRoundSize = 104;

// Positions are offsets from the parent's centre, with y growing upwards, as in all the card
// layouts below.
eng::Text& LabelIn(eng::Engine& e, const std::string& name, eng::GameObject& parent, eng::Vec2 size, eng::Vec2 pos,
                   const std::string& text, float fontSize, eng::Color color, bool bold = false,
                   eng::HAlign align = eng::HAlign::Centre) {
  eng::GameObject& o = UiNode(e, name, parent, {0.5f, 0.5f}, size, pos);
  auto& t = Label(o, text, fontSize, color, bold);
  t.alignment = align;
  return t;
}

// A full-screen dimmed layer that takes every touch, with a card on it.
eng::GameObject& PanelCard(eng::Engine& e, const std::string& name, eng::GameObject& parent, eng::Vec2 size) {
  // The return value is the card, since that is what callers fill. They reach the dimmed layer as
  // the card's parent, to put the switch on it and hide it, so the card must stay its direct
  // child.
  eng::GameObject& panel = FullScreen(e, name, parent);
  Panel(panel, kDim, eng::Image::Shape::Rectangle);
  eng::GameObject& card = UiNode(e, name + " card", panel, {0.5f, 0.5f}, size, {0, 0});
  Panel(card, kPanel);
  return card;
}

// Takes the first child without checking, so the button must come from MakeButton with a non-empty
// caption, and that label must stay its first child.
eng::Text& CaptionOf(eng::Button& b) {
  return *b.gameObject().transform().children().front()->GetComponent<eng::Text>();
}

// An on/off switch: a pill that says which it is.
void ShowSwitch(eng::Button& b, bool on) {
  // Fill, word and ink change together, because each ink is chosen for its fill: dark on the
  // accent colour, light on the muted one. The button needs the Image that MakeButton gives it.
  b.gameObject().GetComponent<eng::Image>()->color = on ? kAccent : kMuted;
  eng::Text& caption = CaptionOf(b);
  caption.SetText(on ? "On" : "Off");
  caption.color = on ? kInk : kPaper;
}

// The player is held by ref and checked at each click, so a button that outlives it just goes
// silent.
void WithSound(eng::Button& b, SoundPlayer& player) {
  auto ref = eng::RefOf(&player);
  b.clickSound = [ref] {
    if (auto* p = ref.Get()) p->PlaySound();
  };
}

// Refs to the components made by BuildSettingsState, handed on to the panel builders. The scene
// object owns the components; this struct does not keep them alive.
struct SettingsParts {
  eng::Ref<SoundSettings> sound;
  eng::Ref<SettingsVibration> vibration;
  eng::Ref<SoundPlayer> click;
};

// The components that must run while no panel is open (the stored sound flag
// applies at start), on an object of their own.
SettingsParts BuildSettingsState(eng::Engine& e, eng::GameObject& canvas) {
  // Parented to the canvas and not to the settings panel, which is deactivated at the end of its
  // build. The zero size means it takes up no room on screen.
  eng::GameObject& o = UiNode(e, "settings state", canvas, {0.5f, 0.5f}, {0, 0}, {0, 0});
  auto& sound = o.AddComponent<SoundSettings>();
  auto soundRef = eng::RefOf(&sound);
  // Sound stays off across restarts.
  sound.onSoundDisabledOnStart.AddListener([soundRef] {
    if (auto* s = soundRef.Get()) s->DisableSound();
  });
  auto& vibration = o.AddComponent<SettingsVibration>();
  auto& click = o.AddComponent<SoundPlayer>();
  click.sound = sounds::ButtonClick();
  return {soundRef, eng::RefOf(&vibration), eng::RefOf(&click)};
}

void BuildSettingsPanel(eng::Engine& e, eng::GameObject& canvas, eng::GameObject& startScreen, GameManager& gm,
                        const SettingsParts& parts) {
  // Used unchecked, so BuildSettingsState must have run and its object must still exist.
  SoundPlayer& click = *parts.click.Get();
  eng::GameObject& card = PanelCard(e, "settings panel", canvas, {600, 900});
  eng::GameObject& panel = card.transform().parent()->gameObject();
  auto& sw = panel.AddComponent<PanelSwitch>();
  sw.panelName = "settings";
  auto swRef = eng::RefOf(&sw);

  LabelIn(e, "settings title", card, {540, 80}, {0, 355}, "Settings", 56, kPaper, true);
  // A caption 300 wide at -120 spans x -270 to 30, and a switch 170 wide at 170 spans 85 to 255.
  // Both fit the card's -300 to 300 without touching.
  constexpr float kLabelX = -120, kSwitchX = 170;
  LabelIn(e, "sound caption", card, {300, 70}, {kLabelX, 190}, "Sound", 40, kPaper, false, eng::HAlign::Left);
  auto& soundBtn = MakeButton(e, "sound", card, {0.5f, 0.5f}, {170, 80}, {kSwitchX, 190}, "On", kAccent, kInk, 34);
  LabelIn(e, "vibration caption", card, {300, 70}, {kLabelX, 80}, "Vibration", 40, kPaper, false,
          eng::HAlign::Left);
  auto& vibBtn = MakeButton(e, "vibration", card, {0.5f, 0.5f}, {170, 80}, {kSwitchX, 80}, "On", kAccent, kInk, 34);
  WithSound(soundBtn, click);
  WithSound(vibBtn, click);
  auto soundBtnRef = eng::RefOf(&soundBtn), vibBtnRef = eng::RefOf(&vibBtn);
  // Redraws both switches from the stored settings instead of flipping what is shown, so the
  // display cannot drift from the store. The "On" captions given above are only placeholders until
  // this runs. It is copied into the listeners, which outlive this function, so it captures refs
  // and the engine pointer by value.
  auto refreshSwitches = [soundBtnRef, vibBtnRef, ep = &e] {
    if (auto* b = soundBtnRef.Get()) ShowSwitch(*b, SoundSettings::SoundOn(*ep));
    if (auto* b = vibBtnRef.Get()) ShowSwitch(*b, SettingsVibration::VibrationOn(*ep));
  };
  // Toggle first, then redraw: the other way round the switch would show the old state.
  soundBtn.onClick.AddListener([s = parts.sound, refreshSwitches] {
    if (auto* c = s.Get()) c->ToggleSound();
    refreshSwitches();
  });
  vibBtn.onClick.AddListener([v = parts.vibration, refreshSwitches] {
    if (auto* c = v.Get()) c->ToggleVibrations();
    refreshSwitches();
  });
  if (auto* v = parts.vibration.Get()) v->onVibrationDisabledOnStart.AddListener(refreshSwitches);

  // The name: typed on a desktop keyboard or a phone's.
  LabelIn(e, "name caption", card, {520, 50}, {0, -10}, "Your name", 32, kSoft, false, eng::HAlign::Left);
  eng::GameObject& fieldObj = UiNode(e, "username", card, {0.5f, 0.5f}, {520, 84}, {0, -80});
  auto& field = fieldObj.AddComponent<eng::InputField>();
  field.color = kPaper;
  field.textColor = kInk;
  field.fontSize = 36;
  field.cornerRadius = 18;
  field.characterLimit = static_cast<int>(kMaxUsernameLength);
  field.placeholder = "Type your name";
  auto& nameSetter = panel.AddComponent<SetUsername>();
  nameSetter.usernameField = eng::RefOf(&field);
  // The field and the setter are separate components, and this listener is the link between them:
  // the text reaches SetUsername when an edit ends.
  field.onEndEdit.AddListener([n = eng::RefOf(&nameSetter)](const std::string& typed) {
    if (auto* s = n.Get()) s->SetUsernameNow(typed);
  });

  auto& wipe = MakeButton(e, "wipe", card, {0.5f, 0.5f}, {400, 84}, {0, -210}, "Delete all data", kDanger, kPaper, 34);
  WithSound(wipe, click);
  auto& close = MakeButton(e, "close", card, {0.5f, 0.5f}, {300, 90}, {0, -320}, "Close", kAccent, kInk, 40);
  WithSound(close, click);
  auto fieldRef = eng::RefOf(&field);
  // The edit has to end before the panel closes, so that the field's end-of-edit listener gets the
  // typed name while the panel is still active.
  close.onClick.AddListener([swRef, fieldRef] {
    // A name being typed is kept, as Enter would.
    if (auto* f = fieldRef.Get()) f->DeactivateInputField();
    if (auto* s = swRef.Get()) s->Close();
  });

  // The wipe cannot be undone: it asks first.
  eng::GameObject& askCard = PanelCard(e, "wipe confirm", panel, {560, 380});
  eng::GameObject& ask = askCard.transform().parent()->gameObject();
  auto& askSw = ask.AddComponent<PanelSwitch>();
  askSw.panelName = "wipe";
  auto askRef = eng::RefOf(&askSw);
  LabelIn(e, "wipe question", askCard, {520, 80}, {0, 110}, "Delete all progress?", 44, kPaper, true);
  LabelIn(e, "wipe warning", askCard, {520, 50}, {0, 40}, "Levels, scores and settings go.", 30, kSoft);
  auto& yes = MakeButton(e, "wipe_yes", askCard, {0.5f, 0.5f}, {220, 96}, {-125, -90}, "Yes", kDanger, kPaper, 40);
  auto& no = MakeButton(e, "wipe_no", askCard, {0.5f, 0.5f}, {220, 96}, {125, -90}, "No", kAccent, kInk, 40);
  WithSound(yes, click);
  WithSound(no, click);
  auto& deleter = ask.AddComponent<PreferencesDelete>();
  deleter.gameManager = eng::RefOf(&gm);
  yes.onClick.AddListener([d = eng::RefOf(&deleter)] {
    if (auto* p = d.Get()) p->DeleteAll();
  });
  // Closes the question alone; the settings panel underneath stays open.
  no.onClick.AddListener([askRef] {
    if (auto* a = askRef.Get()) a->Close();
  });
  // An unfinished name is settled before the question appears. Left open, the edit could end after
  // the wipe and write the name back into the emptied store.
  wipe.onClick.AddListener([askRef, fieldRef] {
    if (auto* f = fieldRef.Get()) f->DeactivateInputField();
    if (auto* a = askRef.Get()) a->Open();
  });
  // Hidden separately from the settings panel; otherwise the question would show as soon as
  // settings opened.
  ask.SetActive(false);
  // The lowest row of the card: 64 high at -405 it spans y -437 to -373, between the close
  // button's lower edge at -365 and the card's at -450.
  AddPrivacyControl(e, card, {0, -405});
  panel.AddComponent<AnalyticsScreen>().screenName = "Settings";
  panel.SetActive(false);

  auto& open = MakeButton(e, "settings", startScreen, {0.5f, 0.5f}, {kRoundSize, kRoundSize}, {0, kRowY},
                          "\xE2\x9A\x99", kPanel, kPaper, 60);  // a gear
  WithSound(open, click);
  // The switches are redrawn before the panel opens, so it does not appear with stale states.
  open.onClick.AddListener([swRef, refreshSwitches] {
    refreshSwitches();
    if (auto* s = swRef.Get()) s->Open();
  });
}

void BuildLeaderboardPanel(eng::Engine& e, eng::GameObject& canvas, eng::GameObject& startScreen,
                           SoundPlayer& click) {
  eng::GameObject& card = PanelCard(e, "leaderboard panel", canvas, {640, 1080});
  eng::GameObject& panel = card.transform().parent()->gameObject();
  auto& sw = panel.AddComponent<PanelSwitch>();
  sw.panelName = "leaderboard";
  auto swRef = eng::RefOf(&sw);
  LabelIn(e, "leaderboard title", card, {580, 80}, {0, 470}, "Leaderboard", 52, kPaper, true);

  // Builds one row and returns its LeaderboardPlayerAdd with the background and three texts wired
  // in. It captures locals by reference, so it must not be kept beyond this function.
  auto makeRow = [&](const std::string& name, eng::GameObject& parent, eng::Vec2 pos) -> LeaderboardPlayerAdd& {
    eng::GameObject& row = UiNode(e, name, parent, {0.5f, 0.5f}, {580, 52}, pos);
    auto& bg = Panel(row, {kAccent.r, kAccent.g, kAccent.b, 0.3f}, eng::Image::Shape::RoundedRectangle, 14);
    bg.raycastTarget = false;
    // Only the image is disabled, not the row object, so the texts stay visible while the
    // highlight is off.
    bg.SetEnabled(false);
    auto& add = row.AddComponent<LeaderboardPlayerAdd>();
    add.backgroundHighlight = eng::RefOf(&bg);
    // The columns meet without overlapping: place spans x -280 to -200, name -195 to 145 and score
    // 145 to 275, inside a row reaching from -290 to 290.
    add.textNumber = eng::RefOf(&LabelIn(e, name + " place", row, {80, 52}, {-240, 0}, "", 30, kSoft, true));
    add.textName = eng::RefOf(
        &LabelIn(e, name + " name", row, {340, 52}, {-25, 0}, "", 30, kPaper, false, eng::HAlign::Left));
    add.textScore = eng::RefOf(
        &LabelIn(e, name + " score", row, {130, 52}, {210, 0}, "", 30, kAccent, true, eng::HAlign::Right));
    return add;
  };
  // The list's container spans the rows, top to bottom.
  eng::GameObject& list = UiNode(e, "leaderboard list", card, {0.5f, 0.5f}, {580, 13 * 56}, {0, 40});
  const std::size_t count = DefaultRivalNames().size();
  // The list is 13 * 56 = 728 high, so its top is at 364. Row 0 is centred at 364 - 28 = 336 and
  // row 12 at 336 - 672 = -336, ending exactly at the bottom, -364. The number of rows follows the
  // rival names but the height is fixed at 13, so more names need a taller list.
  for (std::size_t i = 0; i < count; ++i)
    makeRow("row " + std::to_string(i + 1), list, {0, 364 - 28 - 56 * static_cast<float>(i)});

  // Below the list, which ends at -324 on the card, come this line at -330, the player's row from
  // -338 to -390, the sentence down to -436 and the close button from -440. The spacing is tight,
  // so moving one means moving the rest.
  eng::GameObject& rule = UiNode(e, "leaderboard rule", card, {0.5f, 0.5f}, {560, 3}, {0, -330});
  Panel(rule, kMuted, eng::Image::Shape::Rectangle).raycastTarget = false;
  // The player's own row uses the same layout but hangs on the card, so it is not among the list's
  // children and is passed to LeaderboardMan separately.
  LeaderboardPlayerAdd& you = makeRow("your row", card, {0, -364});
  eng::Text& sentence =
      LabelIn(e, "your rank", card, {580, 44}, {0, -414}, "Best (highscore), place (rank)", 30, kSoft);

  panel.AddComponent<AnalyticsScreen>().screenName = "Leaderboard";
  auto& man = panel.AddComponent<LeaderboardMan>();
  // LeaderboardMan gets the container, not the rows; only rows are placed in it, in order from the
  // top.
  man.playerList = list.handle();
  man.thisPlayer = eng::RefOf(&you);
  man.thisPlayerText = eng::RefOf(&sentence);

  auto& close = MakeButton(e, "close", card, {0.5f, 0.5f}, {300, 84}, {0, -482}, "Close", kAccent, kInk, 40);
  WithSound(close, click);
  close.onClick.AddListener([swRef] {
    if (auto* s = swRef.Get()) s->Close();
  });
  panel.SetActive(false);

  auto& open = MakeButton(e, "leaderboard", startScreen, {0.5f, 0.5f}, {kRoundSize, kRoundSize},
                          {kRowStep, kRowY}, "\xE2\x98\x85", kPanel, kAccent, 60);  // a star
  WithSound(open, click);
  open.onClick.AddListener([swRef] {
    if (auto* s = swRef.Get()) s->Open();
  });
}

void BuildConsole(eng::Engine& e, eng::GameObject& hud) {
  // The version label: a long press on it shows the console on a phone.
  eng::GameObject& version = UiNode(e, "version", hud, {1, 0}, {200, 40}, {-110, 30});
  // The "v" is joined to the version at compile time, so RINGFALL_VERSION must be a string
  // literal.
  auto& label = Label(version, "v" RINGFALL_VERSION, 24, {1, 1, 1, 0.45f});
  label.alignment = eng::HAlign::Right;
  // The label must accept touches, or a press on it would go unnoticed.
  label.raycastTarget = true;

  // Its own canvas, over everything, letting touches through.
  eng::GameObject& root = e.CreateObject("console canvas");
  root.AddComponent<eng::Canvas>().sortOrder = 100;
  root.AddComponent<eng::RectTransform>().Stretch();
  eng::GameObject& console = UiNode(e, "console", root, {0.5f, 1}, {700, 1000}, {0, -510});
  auto& group = console.AddComponent<eng::CanvasGroup>();
  // The console is hidden by zero alpha and not by deactivation, so the objects under it stay
  // active and TextDebugger can collect text while nothing is shown.
  group.alpha = 0;
  group.interactable = false;
  group.blocksRaycasts = false;
  Panel(console, {0.05f, 0.05f, 0.07f, 0.86f}, eng::Image::Shape::RoundedRectangle, 16).raycastTarget = false;
  // The console's own text collects; the view shows its tail.
  eng::GameObject& store = UiNode(e, "console text", console, {0.5f, 0.5f}, {0, 0}, {0, 0});
  // Only the Text is disabled, so this copy is never drawn but still holds the collected lines.
  Label(store, "", 22, kPaper).SetEnabled(false);
  store.AddComponent<TextDebugger>();
  eng::GameObject& viewObj = UiNode(e, "console view", console, {0.5f, 0.5f}, {660, 960}, {0, 0});
  auto& view = Label(viewObj, "", 22, {0.75f, 0.95f, 0.75f, 1});
  view.alignment = eng::HAlign::Left;
  view.verticalAlignment = eng::VAlign::Bottom;
  auto& shows = viewObj.AddComponent<ConsoleView>();
  shows.view = eng::RefOf(&view);
  // 36 lines in a view 960 high leave about 26 units for each, enough for text of size 22. A
  // larger font needs fewer lines.
  shows.lines = 36;
  // On the canvas root rather than on the console it controls, so it does not depend on the
  // console's own state.
  auto& toggle = root.AddComponent<ConsoleToggle>();
  toggle.console = console.handle();
  toggle.versionLabel = version.handle();
}

}  // namespace

// The settings state is built first because both panels need its click player. The button passed
// as start must be a direct child of the start screen, since its parent is taken to be that
// screen.
void BuildSettingsAndLeaderboard(eng::Engine& e, eng::GameObject& canvas, eng::Button& start, GameManager& gm) {
  eng::GameObject& startScreen = start.gameObject().transform().parent()->gameObject();
  SettingsParts parts = BuildSettingsState(e, canvas);
  BuildSettingsPanel(e, canvas, startScreen, gm, parts);
  BuildLeaderboardPanel(e, canvas, startScreen, *parts.click.Get());
  BuildConsole(e, canvas);
  // What the player switches is reported to analytics as it is stored.
  eng::Engine* ep = &e;
  SettingChanges::Of(e).Listen([ep](const SettingChange& change) {
    // A sound flag stored as "0" is reported as sound on, any other value as off. For the username
    // the result is not used, and keys not listed below are not reported.
    const bool on = change.value == "0";  // the stored flags say "disabled"
    // This lambda borrows the change and the flag by reference, so it must run within this call
    // and not be stored.
    WithAnalytics(*ep, [&](AnalyticsManager& a) {
      if (change.key == prefs::SoundDisabled)
        on ? a.OnSoundOn() : a.OnSoundOff();
      else if (change.key == prefs::VibrationDisabled)
        on ? a.OnVibrationOn() : a.OnVibrationOff();
      else if (change.key == prefs::Username)
        a.OnOpenSetUsername();
    });
  });
}

}  // namespace rf::scene
