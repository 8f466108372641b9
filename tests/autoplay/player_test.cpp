// The player keeps the field it found from frame to frame, and finds the
// field again once that one is gone or no longer goes by the name.
#include <gtest/gtest.h>

#include <string>

#include "autoplay/player.h"
#include "engine/physics/physics.h"
#include "scenes/object_names.h"

namespace {

struct NoHands : rf::autoplay::Hands {
  void Press(std::string_view) override {}
  void TouchDown(eng::Vec2) override {}
  void TouchMove(eng::Vec2) override {}
  void TouchUp() override {}
};

// A field of `pieces` small boxes round the centre.
eng::GameObject& Field(eng::Engine& e, int pieces) {
  eng::GameObject& world = e.CreateObject(std::string(rf::scene::names::kWorld));
  for (int i = 0; i < pieces; ++i) {
    eng::GameObject& piece = e.CreateObject("piece", &world.transform());
    piece.transform().SetLocalPosition({3.0f, 0, static_cast<float>(i) - 1.0f});
    piece.AddComponent<eng::BoxCollider>(eng::Vec2{0.5f, 0.5f});
  }
  return world;
}

TEST(Player, FollowsTheFieldThatGoesByTheName) {
  eng::Engine e;
  e.log().SetEcho(false);
  rf::autoplay::AutoPlayer player;
  NoHands hands;
  auto look = [&] {
    e.Frame(1.0f / 60.0f);
    player.Act(e, hands);
  };
  eng::GameObject& first = Field(e, 2);
  look();
  EXPECT_EQ(player.busiest(), 2);

  // Renamed: the field now is another one, though the old still stands.
  first.SetName("old field");
  Field(e, 3);
  look();
  EXPECT_EQ(player.busiest(), 3);

  // Destroyed: the next one found is looked at.
  for (eng::GameObject* o : e.RootObjects()) e.Destroy(*o);
  e.Frame(1.0f / 60.0f);
  Field(e, 4);
  look();
  EXPECT_EQ(player.busiest(), 4);
}

}  // namespace
