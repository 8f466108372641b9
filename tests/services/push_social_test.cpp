/*
 * Checks the push and social components inside a bare engine: the time scale drops to zero while
 * the game is hidden and comes back afterwards, a second pair of components gives way to the
 * first, and a malformed push id prevents registration. Each test builds its own Services, runs
 * frames so that the components start, and then reads the engine's state or the recorded trace
 * event names.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/engine.h"
#include "services/push_social.h"
#include "services/service_settings.h"

namespace rf {
namespace {

struct Services {
  Services() {
    engine.log().SetEcho(false);
    // The sink captures this, so a Services must stay where it was built. Only the event names are
    // kept, which is enough for counting them.
    engine.trace().SetSink([this](std::string_view ev, std::span<const eng::TraceField>) { events.emplace_back(ev); });
  }
  eng::GameObject& Make() {
    auto& o = engine.CreateObject("Services");
    o.AddComponent<PushManager>();
    o.AddComponent<SocialManager>();
    return o;
  }
  eng::Engine engine;
  std::vector<std::string> events;
};

TEST(SocialManager, ShowingTheGameAgainBringsBackTheTimeScaleItHad) {
  struct Case {
    float before;
  };
  // A scale of 0.5 tells a remembered value from a plain reset to 1, and 0 stands for a game
  // already paused before it was hidden.
  for (Case c : {Case{1}, Case{0}, Case{0.5f}}) {
    Services s;
    s.Make();
    s.engine.Frame(1.0f / 60);
    s.engine.SetTimeScale(c.before);
    SocialManager& m = *SocialManager::Instance(s.engine);
    m.OnHideGame(false);
    EXPECT_EQ(s.engine.timeScale(), 0);
    m.OnHideGame(false);  // covered twice: still the first scale comes back
    m.OnHideGame(true);
    EXPECT_EQ(s.engine.timeScale(), c.before);
  }
}

TEST(PushAndSocial, LaterCopiesRemoveThemselvesAndStartNothing) {
  Services s;
  s.engine.DontDestroyOnLoad(s.Make());
  s.engine.Frame(1.0f / 60);
  auto* push = PushManager::Instance(s.engine);
  auto* social = SocialManager::Instance(s.engine);
  auto copy = s.Make().handle();
  s.engine.Frame(1.0f / 60);
  s.engine.Frame(1.0f / 60);
  EXPECT_FALSE(copy);
  EXPECT_EQ(PushManager::Instance(s.engine), push);
  EXPECT_EQ(SocialManager::Instance(s.engine), social);
  EXPECT_EQ(std::count(s.events.begin(), s.events.end(), "push_registered"), 1);
  EXPECT_EQ(std::count(s.events.begin(), s.events.end(), "social_activation"), 1);
}

TEST(PushAndSocial, PushIdMustBeAUuid) {
  EXPECT_TRUE(IsUuid("3f2b8c1e-5d4a-4e7b-9c21-7a6d5e4f3b2a"));
  // In order: empty, no hyphens, a last digit that is not hexadecimal, one character too many, and
  // an underscore in place of the first hyphen.
  for (const char* bad : {"", "3f2b8c1e5d4a4e7b9c217a6d5e4f3b2a", "3f2b8c1e-5d4a-4e7b-9c21-7a6d5e4f3b2g",
                          "3f2b8c1e-5d4a-4e7b-9c21-7a6d5e4f3b2a0", "3f2b8c1e_5d4a-4e7b-9c21-7a6d5e4f3b2a"})
    EXPECT_FALSE(IsUuid(bad)) << bad;
  Services s;
  s.engine.Context<ServiceSettings>().pushAppId = "not-a-uuid";
  s.Make();
  s.engine.Frame(1.0f / 60);
  EXPECT_EQ(std::count(s.events.begin(), s.events.end(), "push_registered"), 0);
}

}  // namespace
}  // namespace rf
