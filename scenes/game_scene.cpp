#include "scenes/game_scene.h"

#include <string>

#include "arena/breaker.h"
#include "arena/camera_shaker.h"
#include "arena/character_controller_physics.h"
#include "arena/player.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/shape_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "game/game_manager.h"
#include "game/pause_sequence_manager.h"
#include "game/run_events.h"
#include "game/savegame.h"
#include "levels/color_gen.h"
#include "levels/tags.h"
#include "scenes/sounds.h"
#include "scenes/templates.h"
#include "services/ad_manager.h"
#include "ui/press_on_key.h"
#include "ui/text_setter.h"

namespace rf::scene {

namespace {

const eng::Color kInk{0.13f, 0.14f, 0.18f, 1};
const eng::Color kPaper{0.98f, 0.97f, 0.94f, 1};
// Panels that carry text are opaque: the field must not show through words.
const eng::Color kPanel{0.12f, 0.13f, 0.17f, 1};
const eng::Color kAccent{1.0f, 0.78f, 0.25f, 1};

// ------------------------------------------------------------- UI helpers

eng::GameObject& UiNode(eng::Engine& e, const std::string& name, eng::GameObject& parent, eng::Vec2 anchor,
                        eng::Vec2 size, eng::Vec2 pos) {
  eng::GameObject& o = e.CreateObject(name, &parent.transform());
  o.AddComponent<eng::RectTransform>().Place(anchor, size, pos);
  return o;
}

eng::GameObject& FullScreen(eng::Engine& e, const std::string& name, eng::GameObject& parent) {
  eng::GameObject& o = e.CreateObject(name, &parent.transform());
  o.AddComponent<eng::RectTransform>().Stretch();
  return o;
}

eng::Text& Label(eng::GameObject& o, const std::string& text, float size, eng::Color color, bool bold = false) {
  auto& t = o.AddComponent<eng::Text>(text);
  t.fontSize = size;
  t.color = color;
  t.bold = bold;
  return t;
}

eng::Image& Panel(eng::GameObject& o, eng::Color color, eng::Image::Shape shape = eng::Image::Shape::RoundedRectangle,
                  float radius = 28) {
  auto& img = o.AddComponent<eng::Image>();
  img.color = color;
  img.shape = shape;
  img.cornerRadius = radius;
  return img;
}

// A rounded button with a label; its object carries the control's name.
eng::Button& MakeButton(eng::Engine& e, const std::string& name, eng::GameObject& parent, eng::Vec2 anchor,
                        eng::Vec2 size, eng::Vec2 pos, const std::string& caption, eng::Color fill,
                        eng::Color ink, float fontSize = 40) {
  eng::GameObject& o = UiNode(e, name, parent, anchor, size, pos);
  Panel(o, fill, eng::Image::Shape::RoundedRectangle, size.y * 0.5f);
  auto& b = o.AddComponent<eng::Button>();
  if (!caption.empty()) {
    eng::GameObject& l = FullScreen(e, name + " label", o);
    Label(l, caption, fontSize, ink, true);
  }
  return b;
}

TextSetter& SetterOn(eng::GameObject& o) {
  auto& s = o.AddComponent<TextSetter>();
  s.text = eng::RefOf(o.GetComponent<eng::Text>());
  return s;
}

// ------------------------------------------------------------ world parts

eng::GameObject& Shape(eng::Engine& e, const std::string& name, eng::Vec3 pos, eng::Transform* parent = nullptr) {
  eng::GameObject& o = e.CreateObject(name, parent);
  o.transform().SetLocalPosition(pos);
  return o;
}

// The screen around the floor disc takes the floor's colour, so a window of
// any shape is filled edge to edge and the disc's rim never shows.
class Backdrop : public eng::Component {
 public:
  eng::Ref<eng::Renderer> floor;
  void Update() override {
    auto* rs = engine().FindContext<eng::RenderSystem>();
    auto* f = floor.Get();
    if (!rs || !f) return;
    eng::Color c = f->GetColor();
    c.a = 1;
    rs->clearColor = c;
  }
};

}  // namespace

ControlsWords ControlsWordsFor(eng::RuntimePlatform platform) {
  switch (platform) {
    case eng::RuntimePlatform::IPhonePlayer:
    case eng::RuntimePlatform::Android:
      return {"Drag anywhere to turn the rings.\nLine the gaps up with the white arm.", "Tap to start"};
    default:
      return {"Drag with the mouse or hold the arrow keys to turn the rings.\nLine the gaps up with the white arm.",
              "Click or press Space to start"};
  }
}

void BuildGameScene(eng::Engine& e) {
  // The play surface only answers the touch ray; arms and breakers never touch
  // each other, nor do balls.
  auto& physics = eng::PhysicsWorld::Of(e);
  for (int l = 0; l < 32; ++l) physics.IgnoreLayerCollision(kLayerPlaySurface, l);
  physics.IgnoreLayerCollision(kLayerArms, kLayerArms);
  physics.IgnoreLayerCollision(kLayerBalls, kLayerBalls);

  // The save object survives loads; a second copy removes itself.
  e.CreateObject("Savegame").AddComponent<Savegame>();

  // Camera high above the centre, looking straight down, +z up on screen.
  eng::GameObject& camObj = e.CreateObject("Main Camera");
  camObj.transform().SetPosition({0, 50, 0});
  camObj.transform().SetRotation(eng::Quat::Euler(90, 0, 0));
  auto& cam = camObj.AddComponent<eng::Camera>();
  cam.isMain = true;
  cam.fieldOfView = 51.3f;  // about 27 units across a portrait screen at the floor
  // The arena keeps to the UI's reference screen: a window narrower than it
  // shows the whole arena and the HUD above it, never cuts the arena's sides.
  cam.fitAspect = eng::kReferenceWidth / eng::kReferenceHeight;
  camObj.AddComponent<CameraShaker>().defaultStrength = 0.2f;

  // Floor, rim and play surface.
  eng::GameObject& floor = Shape(e, "floorCircle", {0, -1.5f, 0});
  auto& floorRenderer = floor.AddComponent<eng::ShapeRenderer>();
  floorRenderer.SetDisc(0.5f, 96);
  floor.AddComponent<Backdrop>().floor = eng::RefOf<eng::Renderer>(&floorRenderer);
  eng::GameObject& rim = Shape(e, "arena rim", {0, -1.4f, 0});
  auto& rimRenderer = rim.AddComponent<eng::ShapeRenderer>();
  rimRenderer.SetRingSegment(kArenaRadius, kArenaRadius + 0.25f, 0, 360, 160);
  rimRenderer.SetColor({1, 1, 1, 0.35f});
  eng::GameObject& surface = Shape(e, "play surface", {0, 0, 0});
  surface.SetLayer(kLayerPlaySurface);
  surface.AddTag(Tag::Ignore);
  surface.AddComponent<eng::BoxCollider>(eng::Vec2{200, 200}).SetIsTrigger(true);

  // The world that turns, holding every piece.
  eng::GameObject& world = e.CreateObject("world");

  // The centre that pulses at each suck-in.
  eng::GameObject& center = Shape(e, "center", {0, 0.3f, 0});
  auto& centerRenderer = center.AddComponent<eng::ShapeRenderer>();
  centerRenderer.SetDisc(1.6f, 64);
  centerRenderer.SetColor(kPaper);
  eng::GameObject& centerInner = Shape(e, "center core", {0, 0.35f, 0});
  auto& coreRenderer = centerInner.AddComponent<eng::ShapeRenderer>();
  coreRenderer.SetDisc(0.9f, 48);
  coreRenderer.SetColor({0.2f, 0.21f, 0.26f, 1});

  // Four arms and four breakers, at 0, 90, 180 and 270 degrees; the breakers
  // under no parent, the arms in their own frame at the centre.
  eng::GameObject& armFrame = e.CreateObject("arms");
  armFrame.transform().SetLocalScale({kArmFrameScale, kArmFrameScale, kArmFrameScale});
  constexpr float kInFrame = 1.0f / kArmFrameScale;
  std::array<eng::ObjectHandle, kArms> arms{}, breakerObjs{};
  std::vector<eng::Ref<eng::Renderer>> breakerRenderers;
  for (int i = 0; i < kArms; ++i) {
    float angle = 90.0f * static_cast<float>(i);
    eng::Quat rot = eng::Quat::AngleAxis(angle, eng::Vec3::Up());

    eng::GameObject& b = e.CreateObject("breaker " + std::to_string(i));
    b.transform().SetLocalPosition(rot * eng::Vec3{0, 0.1f, kBreakerDistance});
    b.transform().SetLocalRotation(rot);
    b.SetLayer(kLayerArms);
    auto& br = b.AddComponent<eng::ShapeRenderer>();
    br.SetRectangle(kBreakerWidth, kBreakerLength);
    breakerRenderers.push_back(eng::RefOf<eng::Renderer>(&br));
    b.AddComponent<eng::BoxCollider>(eng::Vec2{kBreakerWidth, kBreakerLength}).SetIsTrigger(true);
    b.AddComponent<Breaker>();
    breakerObjs[static_cast<std::size_t>(i)] = b.handle();

    eng::GameObject& a = e.CreateObject("arm " + std::to_string(i), &armFrame.transform());
    a.transform().SetLocalPosition(rot * eng::Vec3{0, 0.2f, kArmDistance} * kInFrame);
    a.transform().SetLocalRotation(rot);
    a.AddTag(Tag::Player);
    a.SetLayer(kLayerArms);
    auto& ar = a.AddComponent<eng::ShapeRenderer>();
    ar.SetRectangle(kArmWidth * kInFrame, kArmLength * kInFrame);
    ar.SetColor(kPaper);
    a.AddComponent<eng::BoxCollider>(eng::Vec2{kArmWidth, kArmLength} * kInFrame).SetIsTrigger(true);
    eng::GameObject& cannonObj = e.CreateObject("cannon", &a.transform());
    cannonObj.transform().SetLocalPosition(eng::Vec3{0, 0.05f, 0.62f} * kInFrame);
    auto& cr = cannonObj.AddComponent<eng::ShapeRenderer>();
    cr.SetRectangle(kArmWidth * 1.6f * kInFrame, 0.3f * kInFrame);
    cr.SetColor({0.2f, 0.21f, 0.26f, 1});
    cannonObj.SetActive(false);
    auto& player = a.AddComponent<Player>();
    player.cannon = cannonObj.handle();
    player.cannonBallTemplate = CannonBall();
    player.killBallTemplate = KillBall();
    arms[static_cast<std::size_t>(i)] = a.handle();
  }

  // The manager's object: manager, colours, suck-in sound.
  eng::GameObject& gmObj = e.CreateObject("GameManager");
  auto& colors = gmObj.AddComponent<ColorGen>();
  colors.world = world.handle();
  colors.floor = {eng::RefOf<eng::Renderer>(&floorRenderer)};
  colors.breaker = breakerRenderers;
  auto& suck = gmObj.AddComponent<eng::AudioSource>();
  suck.clip = sounds::SuckIn();
  auto& ads = gmObj.AddComponent<AdManager>();
  auto& gm = gmObj.AddComponent<GameManager>();
  auto gmRef = eng::RefOf(&gm);
  gm.world = world.handle();
  gm.center = center.handle();
  gm.floorCircle = floor.handle();
  gm.players = arms;
  gm.breakers = breakerObjs;
  gm.adManager = eng::RefOf(&ads);
  gm.soundGameStart = sounds::GameStart();
  gm.soundGameOver = sounds::GameOver();
  gm.circle12 = PlainRing();
  gm.breakableCircle12 = BreakableRing();
  gm.line12 = LinePiece();
  gm.thickcircle12 = ThickRing();
  gm.edgyCircle = EdgyPiece();
  gm.ball = BallPiece();
  gm.pointy = PointyPiece();
  gm.circle12SpawnKillBalls = KillBallRing();
  gm.circle12Unbreakable = UnbreakableRing();
  gm.annoyerEnemy = EnemyPiece();
  gm.circle12Move = MovingRing();

  // Touch control.
  eng::GameObject& ctrlObj = e.CreateObject("Controls");
  auto& ctrl = ctrlObj.AddComponent<CharacterControllerPhysics>();
  ctrl.rotateTarget = world.handle();
  ctrl.touchRCLayerMask = eng::LayerBit(kLayerPlaySurface);
  gm.ctrl = eng::RefOf(&ctrl);

  // ------------------------------------------------------------------ HUD
  eng::GameObject& canvas = e.CreateObject("HUD");
  canvas.AddComponent<eng::Canvas>();
  canvas.AddComponent<eng::RectTransform>().Stretch();

  eng::GameObject& count = UiNode(e, "count", canvas, {0.5f, 0.5f}, {160, 90}, {0, 0});
  Label(count, "0", 30, kPaper, true);  // two digits fit inside the dark core
  gm.countLeftMesh = eng::RefOf(count.GetComponent<eng::Text>());

  eng::GameObject& score = UiNode(e, "score", canvas, {0.5f, 1}, {400, 110}, {0, -95});
  Label(score, "0", 92, kPaper, true);
  SetterOn(score).BindTo(HudText::Score);

  eng::GameObject& best = UiNode(e, "highscore", canvas, {0.5f, 1}, {400, 44}, {0, -168});
  Label(best, "0", 30, {1, 1, 1, 0.8f});
  SetterOn(best).BindTo(HudText::Best);

  eng::GameObject& barObj = UiNode(e, "progress", canvas, {0.5f, 1}, {420, 22}, {0, -222});
  auto& bar = barObj.AddComponent<eng::ProgressBar>();
  bar.color = kPaper;
  bar.trackColor = {0.2f, 0.21f, 0.26f, 1};
  bar.cornerRadius = 11;
  gm.levelProgressBar = eng::RefOf(&bar);

  eng::GameObject& curLevel = UiNode(e, "current level", canvas, {0.5f, 1}, {64, 64}, {-260, -222});
  Panel(curLevel, kPaper, eng::Image::Shape::Circle);
  eng::GameObject& curLevelText = FullScreen(e, "current level text", curLevel);
  Label(curLevelText, "1", 28, kInk, true);
  SetterOn(curLevelText).BindTo(HudText::Level);
  eng::GameObject& nextLevel = UiNode(e, "next level", canvas, {0.5f, 1}, {64, 64}, {260, -222});
  Panel(nextLevel, {0, 0, 0, 0.25f}, eng::Image::Shape::Circle);
  eng::GameObject& nextLevelText = FullScreen(e, "next level text", nextLevel);
  Label(nextLevelText, "2", 28, kPaper, true);
  SetterOn(nextLevelText).BindTo(HudText::NextLevel);

  eng::GameObject& pop = UiNode(e, "level pop", canvas, {0.5f, 0.5f}, {600, 100}, {0, -330});
  Label(pop, "Level 1", 64, kPaper, true);
  SetterOn(pop).BindTo(HudText::LevelPop);

  auto& pauseButton = MakeButton(e, "pause", canvas, {0, 1}, {88, 88}, {70, -70}, "II", {0, 0, 0, 0.25f}, kPaper, 36);
  pauseButton.onClick.AddListener([gmRef] {
    if (auto* g = gmRef.Get()) g->PauseGame();
  });
  gm.buttonPause = pauseButton.gameObject().handle();
  auto& resume = MakeButton(e, "resume", canvas, {0.5f, 0.5f}, {360, 120}, {0, -330}, "Resume", kAccent, kInk, 48);
  auto resumeHandle = resume.gameObject().handle();
  resume.onClick.AddListener([gmRef, resumeHandle] {
    if (auto* g = gmRef.Get()) g->ResumeGame();
    if (auto* r = resumeHandle.Get()) r->SetActive(false);
  });
  resume.gameObject().SetActive(false);
  gm.buttonResumeGame = resumeHandle;

  // ------------------------------------------------------------ start screen
  eng::GameObject& startScreen = FullScreen(e, "start screen", canvas);
  // The title and best score sit on a card of their own, so the arms and
  // breakers of the arena behind never run through the words.
  eng::GameObject& titleCard = UiNode(e, "title card", startScreen, {0.5f, 0.5f}, {660, 230}, {0, 195});
  Panel(titleCard, kPanel).raycastTarget = false;
  eng::GameObject& title = UiNode(e, "title", startScreen, {0.5f, 0.5f}, {640, 140}, {0, 220});
  Label(title, "RINGFALL", 104, kPaper, true);
  eng::GameObject& bestLine = UiNode(e, "best line", startScreen, {0.5f, 0.5f}, {600, 60}, {0, 130});
  Label(bestLine, "Best (highscore)", 36, {1, 1, 1, 0.85f});
  bestLine.AddComponent<TextReplacer>();
  auto& start = MakeButton(e, "start", startScreen, {0.5f, 0.5f}, {420, 130}, {0, -380}, "PLAY", kAccent, kInk, 56);
  eng::GameObject& tap = UiNode(e, "tap prompt", startScreen, {0.5f, 0.5f}, {680, 50}, {0, -480});
  Label(tap, "Drag to turn the rings", 32, kPaper);
  tap.AddComponent<BlinkTextAlpha>().delay = 0.5f;
  auto startHandle = startScreen.handle();
  start.onClick.AddListener([gmRef, startHandle] {
    if (auto* s = startHandle.Get()) s->SetActive(false);
    if (auto* g = gmRef.Get()) g->StartPlaying();
  });
  gm.startButton = eng::RefOf(&start);

  // The first level's controls hint: its dismissal starts play.
  eng::GameObject& hint = FullScreen(e, "hint", canvas);
  Panel(hint, {0, 0, 0, 0.45f}, eng::Image::Shape::Rectangle);
  hint.AddComponent<eng::Button>();
  eng::GameObject& hintCard = UiNode(e, "hint card", hint, {0.5f, 0.5f}, {600, 360}, {0, -120});
  Panel(hintCard, kPanel);
  eng::GameObject& hintText = UiNode(e, "hint text", hintCard, {0.5f, 0.5f}, {540, 220}, {0, 40});
  const ControlsWords words = ControlsWordsFor(eng::Device::Of(e).platform());
  auto& ht = Label(hintText, words.turn, 34, kPaper);
  ht.wrap = true;
  eng::GameObject& hintTap = UiNode(e, "hint tap", hintCard, {0.5f, 0.5f}, {540, 60}, {0, -120});
  Label(hintTap, words.start, 34, kAccent, true);
  auto hintHandle = hint.handle();
  hint.GetComponent<eng::Button>()->onClick.AddListener([gmRef, hintHandle] {
    if (auto* h = hintHandle.Get()) h->SetActive(false);
    if (auto* g = gmRef.Get()) {
      g->SetEnabled(true);
      g->engine().trace().Emit("playing", {{"level", g->GetCurrentLevel()}});
      PublishRunEvent(g->engine(), run_event::Playing{g->GetCurrentLevel()});
    }
  });
  hint.SetActive(false);
  gm.controlsHint = hintHandle;

  // --------------------------------------------- lose screen and level end
  eng::GameObject& lose = FullScreen(e, "lose screen", canvas);
  Panel(lose, {0, 0, 0, 0.7f}, eng::Image::Shape::Rectangle);
  auto& pauseSeq = lose.AddComponent<PauseSequenceManager>();
  pauseSeq.adManager = eng::RefOf(&ads);
  pauseSeq.gm = gmRef;
  auto psRef = eng::RefOf(&pauseSeq);
  auto& pressArea = MakeButton(e, "revive", lose, {0.5f, 0.5f}, {720, 1280}, {0, 0}, "", {0, 0, 0, 0}, kPaper);
  pressArea.onClick.AddListener([psRef] {
    if (auto* p = psRef.Get()) p->OnPanelPressed();
  });

  eng::GameObject& offer = FullScreen(e, "revive offer", lose);
  eng::GameObject& offerTitle = UiNode(e, "offer title", offer, {0.5f, 0.5f}, {680, 80}, {0, 300});
  Label(offerTitle, "Continue?", 64, kPaper, true);
  eng::GameObject& ringTrack = UiNode(e, "ring track", offer, {0.5f, 0.5f}, {300, 300}, {0, 40});
  auto& track = Panel(ringTrack, {1, 1, 1, 0.2f}, eng::Image::Shape::Ring);
  track.ringThickness = 22;
  track.raycastTarget = false;
  eng::GameObject& ringFill = UiNode(e, "ring fill", offer, {0.5f, 0.5f}, {300, 300}, {0, 40});
  auto& fill = Panel(ringFill, kAccent, eng::Image::Shape::Ring);
  fill.ringThickness = 22;
  fill.fillMethod = eng::Image::FillMethod::Radial360;
  fill.raycastTarget = false;
  pauseSeq.reviveOfferCircleBar = eng::RefOf(&fill);
  eng::GameObject& digits = UiNode(e, "time left", offer, {0.5f, 0.5f}, {240, 160}, {0, 40});
  Label(digits, "5", 120, kPaper, true);
  pauseSeq.textTimeLeft = eng::RefOf(digits.GetComponent<eng::Text>());
  eng::GameObject& offerHint = UiNode(e, "offer hint", offer, {0.5f, 0.5f}, {680, 60}, {0, -170});
  Label(offerHint, "Tap to watch a video and revive", 34, kPaper);
  auto& decline = MakeButton(e, "decline", offer, {0.5f, 0.5f}, {320, 96}, {0, -470}, "No thanks",
                             {1, 1, 1, 0.18f}, kPaper, 36);
  decline.onClick.AddListener([psRef] {
    if (auto* p = psRef.Get()) p->OnDeclineReviveOfferPress();
  });
  pauseSeq.reviveOffer = offer.handle();

  eng::GameObject& plain = FullScreen(e, "lose message", lose);
  eng::GameObject& plainTitle = UiNode(e, "lose title", plain, {0.5f, 0.5f}, {680, 100}, {0, 200});
  Label(plainTitle, "Game over", 80, kPaper, true);
  eng::GameObject& plainScore = UiNode(e, "lose score", plain, {0.5f, 0.5f}, {680, 60}, {0, 100});
  Label(plainScore, "(percentFinished)% of the level done", 36, {1, 1, 1, 0.85f});
  plainScore.AddComponent<TextReplacer>();
  eng::GameObject& plainTap = UiNode(e, "lose tap", plain, {0.5f, 0.5f}, {680, 60}, {0, -160});
  Label(plainTap, "Tap to try again", 38, kAccent, true);
  pauseSeq.noReviveOffer = plain.handle();
  lose.SetActive(false);

  eng::GameObject& done = FullScreen(e, "level completed", canvas);
  Panel(done, {0, 0, 0, 0.35f}, eng::Image::Shape::Rectangle);
  eng::GameObject& doneCard = UiNode(e, "completed card", done, {0.5f, 0.5f}, {600, 520}, {0, 0});
  Panel(doneCard, kPanel);
  eng::GameObject& doneTitle = UiNode(e, "completed title", doneCard, {0.5f, 0.5f}, {560, 90}, {0, 170});
  Label(doneTitle, "Level (currentLevel) complete!", 50, kPaper, true);
  doneTitle.AddComponent<TextReplacer>();
  eng::GameObject& doneScore = UiNode(e, "completed score", doneCard, {0.5f, 0.5f}, {560, 70}, {0, 70});
  Label(doneScore, "Score (currentScore)", 40, kAccent, true);
  doneScore.AddComponent<TextReplacer>();
  eng::GameObject& doneBest = UiNode(e, "completed best", doneCard, {0.5f, 0.5f}, {560, 50}, {0, 10});
  Label(doneBest, "Best (highscore)", 32, {1, 1, 1, 0.8f});
  doneBest.AddComponent<TextReplacer>();
  auto& cont = MakeButton(e, "continue", doneCard, {0.5f, 0.5f}, {380, 120}, {0, -150}, "Continue", kAccent, kInk, 48);
  cont.onClick.AddListener([gmRef] {
    if (auto* g = gmRef.Get()) {
      g->SetSkipMenu();
      g->ResetGame();
    }
  });
  done.SetActive(false);
  pauseSeq.panelLevelCompleted = done.handle();
  gm.pauseSequence = psRef;

  // Space or Enter presses whichever of these is on screen.
  auto& keys = canvas.AddComponent<PressOnKey>();
  keys.buttons = {eng::RefOf(&start), eng::RefOf(hint.GetComponent<eng::Button>()), eng::RefOf(&cont)};

  // Advertising outcomes go to the lose sequence; a revive also closes the
  // lose screen, or its countdown would restart the level after the revive.
  auto loseHandle = lose.handle();
  ads.onRewardedAdCompleted.AddListener([psRef, loseHandle] {
    if (auto* l = loseHandle.Get()) l->SetActive(false);
    if (auto* p = psRef.Get()) p->OnRewardedAdCompleted();
  });
  ads.onRewardedAdAborted.AddListener([psRef] {
    if (auto* p = psRef.Get()) p->OnRewardedAdAborted();
  });
  ads.onInterstitialLeft.AddListener([psRef] {
    if (auto* p = psRef.Get()) p->OnInterstitialClosed();
  });
}

void RegisterScenes(eng::Engine& e) { e.RegisterScene("Game", BuildGameScene); }

}  // namespace rf::scene
