// Pause holds the whole field: nothing moves, spawns, fires or is sucked in
// until the resume, and a paused field cannot be turned.
#include <functional>
#include <iomanip>
#include <sstream>

#include "engine/input/input.h"
#include "engine/ui/ui_system.h"
#include "game_fixture.h"

namespace rf::testing {
namespace {

// Everything on the field as text: every object with its place, turn and
// size, and the velocity of what flies. The camera's jolt and the centre's
// pulse are short effects that finish on their own.
std::string FieldSnapshot(eng::Engine& e) {
  std::ostringstream out;
  out << std::setprecision(6);
  std::function<void(eng::GameObject&)> walk = [&](eng::GameObject& o) {
    if (o.name() == "Main Camera" || o.name() == "center") return;
    eng::Vec3 p = o.transform().position(), r = o.transform().eulerAngles(), s = o.transform().localScale();
    out << o.name() << " p" << p.x << "," << p.z << " r" << r.y << " s" << s.x << "," << s.z;
    if (auto* rb = o.GetComponent<eng::Rigidbody>()) out << " v" << rb->velocity().x << "," << rb->velocity().z;
    out << "\n";
    for (auto* c : o.transform().children()) walk(*c);
  };
  for (auto* root : e.RootObjects()) walk(*root);
  return out.str();
}

using Pause = GameFixture;

TEST_F(Pause, NothingOnTheFieldChangesBetweenAPauseAndItsResume) {
  struct Case {
    int level;
    float playFor;
    const char* what;
  };
  const Case cases[] = {
      {80, 8.0f, "an enemy adding pieces, cannon arms"},
      {52, 9.0f, "kill balls on their way in"},
      {63, 7.0f, "a turning breaker, arms sliding in and out"},
      {93, 6.0f, "swinging pieces on a turning level"},
      {95, 9.0f, "swinging pieces, sliding cannons"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Boot(c.level);
    DisarmArms();
    StartPlaying();
    Seconds(c.playFor);
    ASSERT_TRUE(Press("pause"));
    std::string before = FieldSnapshot(*engine);
    std::size_t eventsBefore = events.size();
    // A drag across the paused field, then a long wait.
    auto& input = eng::Input::Of(*engine);
    input.InjectTouchDown({560, 540});
    Frame();
    for (int y = 560; y <= 740; y += 20) {
      input.InjectTouchMove({560, static_cast<float>(y)});
      Frame();
    }
    input.InjectTouchUp();
    Seconds(6);
    EXPECT_EQ(FieldSnapshot(*engine), before) << "level index " << c.level;
    std::vector<std::string> during(events.begin() + static_cast<std::ptrdiff_t>(eventsBefore), events.end());
    for (const auto& ev : during)
      EXPECT_TRUE(ev.rfind("press", 0) == 0 || ev.rfind("touch", 0) == 0) << "during the pause: " << ev;
    ASSERT_TRUE(Press("resume"));
    Seconds(2);
    EXPECT_NE(FieldSnapshot(*engine), before) << "the field moves on after the resume";
  }
}

TEST_F(Pause, TheControlIsOfferedOnlyOncePlayHasStarted) {
  Boot(3);
  EXPECT_FALSE(Press("pause")) << "not on the start screen";
  ASSERT_TRUE(Press("start"));
  ASSERT_TRUE(Press("pause"));
  EXPECT_TRUE(gm().GetPaused());
}

TEST_F(Pause, LosingTheFocusPausesLikeThePauseControlAndWaitsForResume) {
  struct Case {
    bool started;
    bool pauses;
  };
  for (auto c : {Case{false, false}, Case{true, true}}) {
    Boot(3);
    if (c.started) StartPlaying();
    eng::Input::Of(*engine).InjectFocusLost();
    Frame(2);
    EXPECT_EQ(gm().GetPaused(), c.pauses) << c.started;
    Seconds(20);
    EXPECT_EQ(Count("death"), 0) << "nobody dies while away";
    if (c.pauses) {
      ASSERT_TRUE(Press("resume"));
      EXPECT_FALSE(gm().GetPaused());
    }
  }
}

}  // namespace
}  // namespace rf::testing
