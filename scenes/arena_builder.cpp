// The arena: camera, floor, rim, the turning world, the centre, the arms and
// the breakers; and the game manager's object with the touch control.
#include "scenes/scene_parts.h"

#include <string>

#include "arena/breaker.h"
#include "arena/camera_shaker.h"
#include "arena/touch_turn_control.h"
#include "arena/arm.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/shape_renderer.h"
#include "game/game_manager.h"
#include "game/savegame.h"
#include "levels/color_gen.h"
#include "levels/tags.h"
#include "scenes/object_names.h"
#include "scenes/sounds.h"
#include "scenes/templates.h"
#include "services/ad_manager.h"

namespace rf::scene {

namespace {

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

ArenaParts BuildArena(eng::Engine& e) {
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
  eng::GameObject& world = e.CreateObject(std::string(names::kWorld));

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

    eng::GameObject& b = e.CreateObject(names::Breaker(i));
    b.transform().SetLocalPosition(rot * eng::Vec3{0, 0.1f, kBreakerDistance});
    b.transform().SetLocalRotation(rot);
    b.SetLayer(kLayerArms);
    auto& br = b.AddComponent<eng::ShapeRenderer>();
    br.SetRectangle(kBreakerWidth, kBreakerLength);
    breakerRenderers.push_back(eng::RefOf<eng::Renderer>(&br));
    b.AddComponent<eng::BoxCollider>(eng::Vec2{kBreakerWidth, kBreakerLength}).SetIsTrigger(true);
    b.AddComponent<Breaker>();
    breakerObjs[static_cast<std::size_t>(i)] = b.handle();

    eng::GameObject& a = e.CreateObject(names::Arm(i), &armFrame.transform());
    a.transform().SetLocalPosition(rot * eng::Vec3{0, 0.2f, kArmDistance} * kInFrame);
    a.transform().SetLocalRotation(rot);
    a.AddTag(Tag::Player);
    a.SetLayer(kLayerArms);
    auto& ar = a.AddComponent<eng::ShapeRenderer>();
    ar.SetRectangle(kArmWidth * kInFrame, kArmLength * kInFrame);
    ar.SetColor(kPaper);
    a.AddComponent<eng::BoxCollider>(eng::Vec2{kArmWidth, kArmLength} * kInFrame).SetIsTrigger(true);
    eng::GameObject& cannonObj = e.CreateObject(std::string(names::kCannon), &a.transform());
    cannonObj.transform().SetLocalPosition(eng::Vec3{0, 0.05f, 0.62f} * kInFrame);
    auto& cr = cannonObj.AddComponent<eng::ShapeRenderer>();
    cr.SetRectangle(kArmWidth * 1.6f * kInFrame, 0.3f * kInFrame);
    cr.SetColor({0.2f, 0.21f, 0.26f, 1});
    cannonObj.SetActive(false);
    auto& player = a.AddComponent<Arm>();
    player.cannon = cannonObj.handle();
    player.cannonBallTemplate = CannonBall();
    player.killBallTemplate = KillBall();
    arms[static_cast<std::size_t>(i)] = a.handle();
  }

  return ArenaParts{world.handle(), center.handle(), floor.handle(), eng::RefOf<eng::Renderer>(&floorRenderer),
                    arms, breakerObjs, breakerRenderers};
}

GameManager& BuildManager(eng::Engine& e, const ArenaParts& arena) {
  // The manager's object: manager, colours, suck-in sound.
  eng::GameObject& gmObj = e.CreateObject("GameManager");
  auto& colors = gmObj.AddComponent<ColorGen>();
  colors.world = arena.world;
  colors.floor = {arena.floorRenderer};
  colors.breaker = arena.breakerRenderers;
  auto& suck = gmObj.AddComponent<eng::AudioSource>();
  suck.clip = sounds::SuckIn();
  auto& ads = gmObj.AddComponent<AdManager>();
  auto& gm = gmObj.AddComponent<GameManager>();
  gm.world = arena.world;
  gm.center = arena.center;
  gm.floorCircle = arena.floor;
  gm.players = arena.arms;
  gm.breakers = arena.breakers;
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
  auto& ctrl = ctrlObj.AddComponent<TouchTurnControl>();
  ctrl.rotateTarget = arena.world;
  ctrl.touchRCLayerMask = eng::LayerBit(kLayerPlaySurface);
  gm.ctrl = eng::RefOf(&ctrl);
  return gm;
}

}  // namespace rf::scene
