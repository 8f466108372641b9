/*
 * Drives an engine frame by frame and checks the order and number of calls its components get,
 * what handles and searches return, and how transforms and scenes behave. Most tests build a new
 * engine, add components that note or count their calls, run Frame with a fixed step and compare.
 * The frame they pin down applies a waiting scene load, starts new components, runs physics steps,
 * then updates, and removes destroyed objects at the end. A journal written by components is
 * declared before its engine, because tearing the engine down still calls them.
 */
#include "engine/core/engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using eng::Engine;
using eng::GameObject;

// One frame at 60 per second. The tests also count on it giving one physics step per frame.
constexpr float kDt = 1.0f / 60.0f;

// Writes every moment it receives into a shared journal.
class Recorder : public eng::Component {
 public:
  // Keeps a reference to the journal, which therefore has to outlive the component.
  Recorder(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void OnDisable() override { Note("OnDisable"); }
  void Start() override { Note("Start"); }
  void Update() override {
    Note("Update");
    // The hook runs after the note, so whatever it creates appears in the journal after this
    // component's own "Update".
    if (onUpdate) onUpdate();
  }
  void FixedUpdate() override {
    Note("FixedUpdate");
    if (onFixed) onFixed();
  }
  void OnDestroy() override { Note("OnDestroy"); }
  std::function<void()> onUpdate, onFixed;

 private:
  void Note(const char* what) { log_.push_back(name_ + "." + what); }
  std::vector<std::string>& log_;
  std::string name_;
};

TEST(Lifecycle, OrderAcrossFramesWithMidFrameCreationAndDestruction) {
  std::vector<std::string> log;  // outlives the engine, whose teardown still reports
  Engine e;
  GameObject& a = e.CreateObject("a");
  auto& ra = a.AddComponent<Recorder>(log, "a");
  // Awake and OnEnable come inside AddComponent; Start waits for the next frame.
  EXPECT_EQ(log, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
  log.clear();

  // During a's first Update, b is created from a template and c is created mid physics step.
  eng::ObjectHandle bHandle;
  ra.onUpdate = [&] {
    // The handle is empty until b exists, so only the first Update creates one.
    if (bHandle) return;
    GameObject& b = e.Instantiate([&](GameObject& o) { o.AddComponent<Recorder>(log, "b"); });
    bHandle = b.handle();
  };
  bool madeC = false;
  ra.onFixed = [&] {
    // Creates c in the first physics step only, however many steps are run.
    if (madeC) return;
    madeC = true;
    e.CreateObject("c").AddComponent<Recorder>(log, "c");
  };
  e.Frame(kDt);
  // Both newcomers wake at once, but get no Start, step or Update in the frame that made them,
  // since that frame had already begun its loops.
  EXPECT_EQ(log, (std::vector<std::string>{"a.Start", "a.FixedUpdate", "c.Awake", "c.OnEnable", "a.Update",
                                           "b.Awake", "b.OnEnable"}));
  log.clear();

  // Next frame: the newcomers start before their first per-step and per-frame calls.
  // Destroying b in a's Update still lets the frame finish; b goes at the end of it.
  ra.onUpdate = [&] {
    if (GameObject* b = bHandle.Get()) e.Destroy(*b);
  };
  e.Frame(kDt);
  // The order is that of creation, c before b. b had its physics step before a destroyed it, but
  // its Update would have come after a's and is dropped.
  EXPECT_EQ(log, (std::vector<std::string>{"c.Start", "b.Start", "a.FixedUpdate", "c.FixedUpdate", "b.FixedUpdate",
                                           "a.Update", "c.Update", "b.OnDisable", "b.OnDestroy"}));
  EXPECT_FALSE(bHandle);
}

TEST(Lifecycle, DisabledAndInactiveComponentsGetNoCalls) {
  std::vector<std::string> log;  // outlives the engine, whose teardown still reports
  Engine e;
  GameObject& parent = e.CreateObject("p");
  GameObject& child = e.CreateObject("c", &parent.transform());
  // The parent is switched off before the component is added, so the child is inactive through its
  // parent and waking has to wait.
  parent.SetActive(false);
  auto& rc = child.AddComponent<Recorder>(log, "c");
  e.Frame(kDt);
  EXPECT_TRUE(log.empty()) << "an inactive object does not wake";
  parent.SetActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
  log.clear();
  // Disabled before its first frame, the component has not started yet. Start stays owed and comes
  // in the first frame after it is enabled again.
  rc.SetEnabled(false);
  e.Frame(kDt);
  EXPECT_EQ(log, (std::vector<std::string>{"c.OnDisable"}));
  log.clear();
  rc.SetEnabled(true);
  e.Frame(kDt);
  EXPECT_EQ(log, (std::vector<std::string>{"c.OnEnable", "c.Start", "c.FixedUpdate", "c.Update"}));
  EXPECT_FALSE(child.activeInHierarchy() == false);
}

// The frame skips types that declare no Update or FixedUpdate of their own;
// one that inherits them from a base of its own must still get them.
TEST(Lifecycle, InheritedUpdatesAreStillCalled) {
  struct Counting : eng::Component {
    int updates = 0, fixed = 0;
    void Update() override { ++updates; }
    void FixedUpdate() override { ++fixed; }
  };
  // Declares neither method itself, so a test for overrides that looked at this type alone would
  // miss them.
  struct Inheriting : Counting {};
  struct Quiet : eng::Component {};
  Engine e;
  GameObject& o = e.CreateObject("o");
  auto& direct = o.AddComponent<Counting>();
  auto& inherited = o.AddComponent<Inheriting>();
  o.AddComponent<Quiet>();
  for (int i = 0; i < 3; ++i) e.Frame(kDt);
  EXPECT_EQ(direct.updates, 3);
  EXPECT_EQ(inherited.updates, 3);
  // The number of physics steps over three frames is not what matters here, so the two counts are
  // compared with each other and with zero.
  EXPECT_EQ(inherited.fixed, direct.fixed);
  EXPECT_GT(direct.fixed, 0);
}

TEST(Lifecycle, TemplateComponentsWakeAfterTheWholeObjectIsBuilt) {
  struct SeesSibling : eng::Component {
    bool sawRecorder = false;
    void Awake() override { sawRecorder = gameObject().GetComponent<Recorder>() != nullptr; }
  };
  std::vector<std::string> log;
  Engine e;
  GameObject& o = e.Instantiate([&](GameObject& g) {
    // Added before the recorder on purpose: if components woke as they were added, this one would
    // find no sibling. Instantiate holds the waking back until the building function has returned.
    g.AddComponent<SeesSibling>();
    g.AddComponent<Recorder>(log, "r");
  });
  EXPECT_TRUE(o.GetComponent<SeesSibling>()->sawRecorder);
}

TEST(Handles, ReadEmptyAfterDestructionAndSlotReuse) {
  Engine e;
  GameObject& a = e.CreateObject("a");
  struct C : eng::Component {};
  auto ref = eng::RefOf(a.AddComponent<C>());
  auto h = a.handle();
  e.Destroy(a);
  EXPECT_TRUE(h) << "destruction is deferred to the end of the frame";
  EXPECT_TRUE(h->isBeingDestroyed());
  e.Frame(kDt);
  EXPECT_FALSE(h);
  EXPECT_FALSE(ref);
  // A new object in the reused slot is not reachable through the old handle.
  GameObject& b = e.CreateObject("b");
  b.AddComponent<C>();
  // The equal index shows that the slot really was reused, so the old handle is turned down by
  // more than its index.
  EXPECT_EQ(b.handle().id().index, h.id().index);
  EXPECT_FALSE(h);
  EXPECT_FALSE(ref);
}

// A component added to an object while it is being removed (from its own
// OnDisable or OnDestroy) must go with it, not stay reachable by its slot.
TEST(Handles, ComponentsAddedWhileTheirObjectIsRemovedGoWithIt) {
  struct C : eng::Component {};
  struct AddsOnTheWayOut : eng::Component {
    bool inDisable = false;
    // Points to a list outside the object, so the references can still be looked at after the
    // object is gone.
    std::vector<eng::Ref<C>>* added = nullptr;
    void OnDisable() override {
      if (inDisable) added->push_back(eng::RefOf(gameObject().AddComponent<C>()));
    }
    void OnDestroy() override {
      if (!inDisable) added->push_back(eng::RefOf(gameObject().AddComponent<C>()));
    }
  };
  for (bool inDisable : {true, false}) {
    SCOPED_TRACE(inDisable ? "added in OnDisable" : "added in OnDestroy");
    std::vector<eng::Ref<C>> added;
    Engine e;
    GameObject& a = e.CreateObject("a");
    auto& adds = a.AddComponent<AddsOnTheWayOut>();
    adds.inDisable = inDisable;
    adds.added = &added;
    e.Destroy(a);
    e.Frame(kDt);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_FALSE(added[0]);
    EXPECT_TRUE(e.FindComponents<C>().empty());
    // One more frame runs the loops again after the removal, which would bring up a component left
    // behind in their lists.
    e.Frame(kDt);
  }
}

TEST(Handles, DestroyingAParentTakesItsChildren) {
  Engine e;
  GameObject& p = e.CreateObject("p");
  GameObject& c = e.CreateObject("c", &p.transform());
  auto ch = c.handle();
  e.Destroy(p);
  e.Frame(kDt);
  EXPECT_FALSE(ch);
  // Zero also shows that the child was removed itself and not merely cut off from its handle.
  EXPECT_EQ(e.objectCount(), 0u);
}

TEST(DelayedCalls, RunOnceWhenDueAndDropWithTheirComponent) {
  Engine e;
  struct C : eng::Component {};
  GameObject& o = e.CreateObject("o");
  auto& c = o.AddComponent<C>();
  int ran = 0, dropped = 0, unbound = 0;
  // Due at 0.05 s, which is three frames: after two frames the clock is at 0.033 s and the call
  // has not run.
  c.Invoke([&] { ++ran; }, 0.05f);
  auto cancel = c.Invoke([&] { ++ran; }, 0.05f);
  c.CancelInvoke(cancel);
  e.Schedule([&] { ++unbound; }, 0.2f);
  for (int i = 0; i < 2; ++i) e.Frame(kDt);
  EXPECT_EQ(ran, 0);
  e.Frame(kDt);  // t = 0.05
  EXPECT_EQ(ran, 1);
  // Due within the next frame, but its component's object is destroyed before that frame runs, so
  // it has to be dropped.
  c.Invoke([&] { ++dropped; }, 0.01f);
  e.Destroy(o);
  // Twenty frames more are about 0.33 s, past the 0.2 s of the unbound call.
  for (int i = 0; i < 20; ++i) e.Frame(kDt);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(dropped, 0);
  EXPECT_EQ(unbound, 1) << "a call bound to no component outlives the object";
}

struct Persist {
  int loads = 0;
};

TEST(Scenes, LoadTakesEffectNextFrameAndKeepsSurvivors) {
  std::vector<std::string> log;  // outlives the engine, whose teardown still reports
  Engine e;
  int built = 0;
  // Building the scene counts twice: in a local variable and in a context the engine holds. The
  // two agreeing shows that the context lives through a load.
  e.RegisterScene("S", [&](Engine& en) {
    ++built;
    ++en.Context<Persist>().loads;
    en.CreateObject("scene-obj").AddComponent<Recorder>(log, "s");
  });
  e.LoadSceneNow("S");
  GameObject& keeper = e.CreateObject("keeper");
  e.DontDestroyOnLoad(keeper);
  struct C : eng::Component {};
  auto& kc = keeper.AddComponent<C>();
  int delayedRan = 0;
  auto& sceneRec = *e.FindObject("scene-obj")->GetComponent<Recorder>();
  // The two calls have the same delay and differ only in their owner: one belongs to an object of
  // the scene, the other to the object that is kept.
  sceneRec.Invoke([&] { ++delayedRan; }, 0.5f);
  kc.Invoke([&] { ++delayedRan; }, 0.5f);
  auto oldObj = e.FindObject("scene-obj")->handle();
  e.Frame(kDt);
  log.clear();
  e.LoadScene("S");
  EXPECT_TRUE(oldObj) << "a load takes effect at the start of the next frame";
  e.Frame(kDt);
  EXPECT_FALSE(oldObj);
  EXPECT_EQ(built, 2);
  EXPECT_EQ(e.Context<Persist>().loads, 2);
  // The old scene's component is the first to be heard and the new one wakes third, so the old
  // scene is torn down before the new one is built.
  EXPECT_EQ(log.front(), "s.OnDisable");
  EXPECT_EQ(log[2], "s.Awake");
  EXPECT_TRUE(keeper.handle());
  // Forty frames are about 0.67 s, enough for both 0.5 s delays had neither call been dropped.
  for (int i = 0; i < 40; ++i) e.Frame(kDt);
  EXPECT_EQ(delayedRan, 1) << "only the survivor's delayed call runs";
  // An unknown name leaves the current scene in place.
  e.LoadScene("nope");
  e.Frame(kDt);
  EXPECT_EQ(e.activeScene(), "S");
}

TEST(Scenes, ANewEngineIsAFreshProcess) {
  // Held by pointer so that it can be destroyed before the second engine is made. A context kept
  // in a static would still read 5 there.
  auto a = std::make_unique<Engine>();
  a->Context<Persist>().loads = 5;
  a.reset();
  Engine b;
  EXPECT_EQ(b.Context<Persist>().loads, 0);
}

TEST(Clock, TimeScaleZeroStopsGameTimeAndPhysics) {
  std::vector<std::string> log;  // outlives the engine, whose teardown still reports
  Engine e;
  e.CreateObject("o").AddComponent<Recorder>(log, "o");
  e.Frame(kDt);
  e.SetTimeScale(0);
  log.clear();
  double t = e.time();
  for (int i = 0; i < 5; ++i) e.Frame(kDt);
  // Exact equality is meant: with a scale of zero nothing at all may be added to the time.
  EXPECT_EQ(e.time(), t);
  EXPECT_EQ(std::count(log.begin(), log.end(), "o.FixedUpdate"), 0);
  // Updates go on while game time stands still, so code there still runs in a paused game.
  EXPECT_EQ(std::count(log.begin(), log.end(), "o.Update"), 5);
  // A long stall runs a bounded number of steps.
  e.SetTimeScale(1);
  log.clear();
  // A full second in one frame calls for more steps than the cap allows, so the count has to equal
  // the cap.
  e.Frame(1.0f);
  EXPECT_EQ(std::count(log.begin(), log.end(), "o.FixedUpdate"), e.clock().maxStepsPerFrame);
}

// Last has the highest value a tag set can hold, which tests the upper edge of its storage.
enum class Tag { KillBall, Unbreakable, Last = eng::TagSet::kMaxTags - 1 };

TEST(Tags, SetHoldsEachValueOnItsOwn) {
  eng::TagSet s{Tag::KillBall, Tag::Last};
  EXPECT_TRUE(s.Has(Tag::KillBall));
  EXPECT_TRUE(s.Has(Tag::Last));
  EXPECT_FALSE(s.Has(Tag::Unbreakable));
  EXPECT_TRUE(s.HasAll(eng::TagSet{Tag::Last}));
  EXPECT_FALSE(s.HasAll(eng::TagSet{Tag::Last, Tag::Unbreakable}));
  // The empty set asks for nothing, so any set fulfils it.
  EXPECT_TRUE(s.HasAll(eng::TagSet{}));
  EXPECT_TRUE(eng::TagSet{}.empty());
}

TEST(Tags, SearchSkipsInactiveAndDestroyed) {
  Engine e;
  GameObject& a = e.CreateObject("a");
  GameObject& b = e.CreateObject("b");
  GameObject& c = e.CreateObject("c");
  for (GameObject* o : {&a, &b, &c}) o->AddTag(Tag::KillBall);
  b.SetActive(false);
  // No frame runs before the search, so c still exists and is only marked for removal; the search
  // has to leave it out already.
  e.Destroy(c);
  auto found = e.FindObjectsWithTag(Tag::KillBall);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], &a);
  EXPECT_TRUE(a.HasTag(Tag::KillBall));
  EXPECT_FALSE(a.HasTag(Tag::Unbreakable));
}

// The same search asked again between changes sees each of them.
TEST(Tags, SearchFollowsEveryChange) {
  Engine e;
  // Joins the names in the order found, so one comparison checks both which objects are found and
  // their order.
  auto names = [&] {
    std::string out;
    for (GameObject* o : e.FindObjectsWithTag(Tag::KillBall)) out += o->name();
    return out;
  };
  GameObject& parent = e.CreateObject("p");
  GameObject& a = e.CreateObject("a", &parent.transform());
  a.AddTag(Tag::KillBall);
  EXPECT_EQ(names(), "a");
  GameObject& b = e.CreateObject("b");
  // b has no tag yet, so creating it alone must not change the answer.
  EXPECT_EQ(names(), "a");
  b.AddTag(Tag::KillBall);
  EXPECT_EQ(names(), "ab");
  // Only a sits under this parent. Its own tag and active flag are unchanged, so the search has to
  // take the ancestors into account.
  parent.SetActive(false);
  EXPECT_EQ(names(), "b");
  parent.SetActive(true);
  EXPECT_EQ(names(), "ab");
  e.Destroy(b);
  EXPECT_EQ(names(), "a");
  e.Frame(0.016f);
  // The tag belonged to the object that had this slot before, so c must be found by its own tag
  // and not by a leftover answer.
  GameObject& c = e.CreateObject("c");  // takes b's slot
  c.AddTag(Tag::KillBall);
  EXPECT_EQ(names(), "ac");
  EXPECT_EQ(e.FindObjectsWithTags(eng::TagSet{Tag::KillBall, Tag::Unbreakable}).size(), 0u);
  a.AddTag(Tag::Unbreakable);
  EXPECT_EQ(e.FindObjectsWithTags(eng::TagSet{Tag::KillBall, Tag::Unbreakable}).size(), 1u);
}

// A plain interface and not a component. Components that implement it receive the message, found
// by type as it climbs.
struct OnDestroyedMessage {
  virtual ~OnDestroyedMessage() = default;
  virtual void OnDestroyed() = 0;
};

TEST(Messages, ReachTheObjectAndEveryAncestor) {
  Engine e;
  struct Hears : eng::Component, OnDestroyedMessage {
    int heard = 0;
    void OnDestroyed() override { ++heard; }
  };
  GameObject& root = e.CreateObject("root");
  GameObject& mid = e.CreateObject("mid", &root.transform());
  GameObject& leaf = e.CreateObject("leaf", &mid.transform());
  auto& r = root.AddComponent<Hears>();
  auto& l = leaf.AddComponent<Hears>();
  GameObject& sibling = e.CreateObject("sib", &root.transform());
  auto& s = sibling.AddComponent<Hears>();
  // Climbs from leaf through mid, which has no receiver, to root. The sibling shares the root but
  // is not on that path.
  leaf.SendMessageUpwards<OnDestroyedMessage>([](OnDestroyedMessage& m) { m.OnDestroyed(); });
  EXPECT_EQ(r.heard, 1);
  EXPECT_EQ(l.heard, 1);
  EXPECT_EQ(s.heard, 0);
  // No receiver at all is fine.
  mid.SendMessageUpwards<OnDestroyedMessage>([](OnDestroyedMessage& m) { m.OnDestroyed(); });
  EXPECT_EQ(r.heard, 2);
}

TEST(Transform, WorldAndLocalAgreeUnderARotatedScaledParent) {
  Engine e;
  GameObject& p = e.CreateObject("p");
  p.transform().SetLocalPosition({1, 0, 0});
  p.transform().SetLocalRotation(eng::Quat::Euler(0, 90, 0));
  p.transform().SetLocalScale({2, 2, 2});
  GameObject& c = e.CreateObject("c", &p.transform());
  c.transform().SetLocalPosition({0, 0, 1});
  eng::Vec3 w = c.transform().position();
  // The local point (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0) and moved by the
  // parent's (1, 0, 0), which gives x = 3.
  EXPECT_NEAR(w.x, 3, 1e-5);  // +z turned 90 degrees points along +x
  EXPECT_NEAR(w.z, 0, 1e-5);
  c.transform().SetPosition({1, 0, -4});
  // The way back: taking off the parent's position leaves (0, 0, -4), undoing the turn gives (4,
  // 0, 0), and halving for the scale gives x = 2.
  EXPECT_NEAR(c.transform().localPosition().x, 2, 1e-5);
  EXPECT_NEAR(c.transform().localPosition().z, 0, 1e-5);
  // Turning about an axis through a point moves and turns.
  GameObject& arm = e.CreateObject("arm");
  arm.transform().SetPosition({0, 0, 5});
  arm.transform().RotateAround({0, 0, 0}, eng::Vec3::Up(), 90);
  EXPECT_NEAR(arm.transform().position().x, 5, 1e-5);
  EXPECT_NEAR(arm.transform().eulerAngles().y, 90, 1e-3);
  arm.transform().LookAt({0, 0, 0});
  EXPECT_NEAR(arm.transform().forward().x, -1, 1e-5);
}

// Lookups by type are kept between changes: each kind of change must show in
// the next answer, in creation order.
TEST(Lookup, FoundComponentsFollowEveryChange) {
  struct Probe : eng::Component {};
  struct Other : eng::Component {};
  // Looks up while its object is being switched off.
  struct Peeker : eng::Component {
    // Asks in the middle of the switch, when a kept list could be filled again with this object
    // still in it. The step that deactivates b shows whether such a list lives on.
    void OnDisable() override { engine().FindComponents<Probe>(); }
  };
  Engine e;
  GameObject& a = e.CreateObject("a");
  Probe& pa = a.AddComponent<Probe>();
  GameObject& b = e.CreateObject("b");
  b.AddComponent<Probe>();
  b.AddComponent<Peeker>();
  GameObject& shelf = e.CreateObject("shelf");
  shelf.SetActive(false);
  GameObject* c = nullptr;
  // Joins the names of what is found and also checks that the single lookup gives the first of
  // them, or nothing when there are none.
  auto names = [&] {
    std::string out;
    for (Probe* p : e.FindComponents<Probe>()) out += p->gameObject().name();
    Probe* first = e.FindComponent<Probe>();
    EXPECT_EQ(first ? first->gameObject().name().substr(0, 1) : "", out.substr(0, 1));
    return out;
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    std::string expected;
  };
  // The steps run in turn on one engine and build on each other, so moving or leaving one out
  // changes what the later ones expect. After a goes under the shelf and back the answer is "abc"
  // again: the order follows creation, not the place in the hierarchy.
  const Step steps[] = {
      {"at first", [] {}, "ab"},
      {"another type added", [&] { a.AddComponent<Other>(); }, "ab"},
      {"one added", [&] { c = &e.CreateObject("c"); c->AddComponent<Probe>(); }, "abc"},
      {"object deactivated", [&] { b.SetActive(false); }, "ac"},
      {"object reactivated", [&] { b.SetActive(true); }, "abc"},
      {"moved under an inactive parent", [&] { a.transform().SetParent(&shelf.transform()); }, "bc"},
      {"moved back to the root", [&] { a.transform().SetParent(nullptr); }, "abc"},
      {"component destroyed", [&] { e.Destroy(pa); }, "bc"},
      {"object destroyed and removed", [&] { e.Destroy(*c); e.Frame(kDt); }, "b"},
      {"inactive parent shown", [&] { b.transform().SetParent(&shelf.transform()); shelf.SetActive(true); }, "b"},
      {"parent hidden again", [&] { shelf.SetActive(false); }, ""},
  };
  for (const Step& step : steps) {
    step.change();
    // The lookup after each step also fills the kept list again, so the next step always starts
    // from an answer that can go stale.
    EXPECT_EQ(names(), step.expected) << step.what;
  }
}

// World matrices are cached between changes: a grandchild read once must
// follow every kind of change further up its chain.
TEST(Transform, CachedWorldFollowsEveryChangeAbove) {
  struct Case {
    const char* what;
    std::function<void(GameObject& top, GameObject& mid, GameObject& other)> change;
  };
  const Case cases[] = {
      {"local position", [](GameObject& top, GameObject&, GameObject&) { top.transform().SetLocalPosition({5, 0, 0}); }},
      {"local rotation",
       [](GameObject& top, GameObject&, GameObject&) { top.transform().SetLocalRotation(eng::Quat::Euler(0, 90, 0)); }},
      {"local scale", [](GameObject&, GameObject& mid, GameObject&) { mid.transform().SetLocalScale({3, 3, 3}); }},
      {"world position", [](GameObject&, GameObject& mid, GameObject&) { mid.transform().SetPosition({0, 0, -2}); }},
      {"new parent", [](GameObject&, GameObject& mid, GameObject& other) { mid.transform().SetParent(&other.transform()); }},
      {"moved to the root", [](GameObject&, GameObject& mid, GameObject&) { mid.transform().SetParent(nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new engine for each case, so that one change can't hide the effect of another.
    Engine e;
    GameObject& top = e.CreateObject("top");
    top.transform().SetLocalPosition({1, 0, 0});
    GameObject& mid = e.CreateObject("mid", &top.transform());
    mid.transform().SetLocalPosition({0, 0, 1});
    GameObject& leaf = e.CreateObject("leaf", &mid.transform());
    leaf.transform().SetLocalPosition({0, 0, 1});
    GameObject& other = e.CreateObject("other");
    other.transform().SetLocalPosition({0, 7, 0});
    const eng::ObjectHandle leafHandle = leaf.handle();
    // Reading the position here fills the caches down the chain; without it the read after the
    // change would compute everything anew and prove nothing. With the start values this is (1, 0,
    // 2), and the first case has to turn it into (5, 0, 2).
    const eng::Vec3 before = leaf.transform().position();
    c.change(top, mid, other);
    GameObject* still = leafHandle.Get();
    ASSERT_NE(still, nullptr);
    // What a fresh walk up the chain gives, with nothing cached.
    eng::Mat4 expected = eng::Mat4::TRS(still->transform().localPosition(), still->transform().localRotation(),
                                        still->transform().localScale());
    // Each parent is multiplied on from the left, so a point goes through the nearest parent first
    // and the root last.
    for (eng::Transform* t = still->transform().parent(); t; t = t->parent())
      expected = eng::Mat4::TRS(t->localPosition(), t->localRotation(), t->localScale()) * expected;
    const eng::Vec3 now = still->transform().position();
    const eng::Vec3 want = expected.MultiplyPoint({0, 0, 0});
    EXPECT_NEAR(now.x, want.x, 1e-5);
    EXPECT_NEAR(now.y, want.y, 1e-5);
    EXPECT_NEAR(now.z, want.z, 1e-5);
    EXPECT_GT((now - before).SqrLength(), 1e-6f) << "the change moved nothing; the case shows nothing";
  }
}

TEST(Math, SignedAngleAndEulerRoundTrip) {
  struct Case {
    eng::Vec3 from, to;
    float expected;
  };
  // Seen about the up axis, +z to +x is 90 and the reverse -90. Opposite directions give +180, not
  // -180, and a zero vector gives 0.
  for (auto c : {Case{{0, 0, 1}, {1, 0, 0}, 90}, Case{{1, 0, 0}, {0, 0, 1}, -90}, Case{{0, 0, 1}, {0, 0, -1}, 180},
                 Case{{0, 0, 0}, {1, 0, 0}, 0}}) {
    EXPECT_NEAR(eng::SignedAngle(c.from, c.to, eng::Vec3::Up()), c.expected, 1e-3);
  }
  for (eng::Vec3 d : {eng::Vec3{0, 45, 0}, eng::Vec3{10, 200, 30}, eng::Vec3{0, 359, 0}}) {
    eng::Vec3 back = eng::Quat::Euler(d).EulerAngles();
    // The rotations are compared, not the angles, because different angles can describe the same
    // rotation.
    EXPECT_LT(eng::Angle(eng::Quat::Euler(back), eng::Quat::Euler(d)), 1e-2);
  }
  // The lowest channel is 0.9 * (1 - 0.75) = 0.225. A hue of 345 degrees is 15 short of red, a
  // quarter of a sixth of the circle, so blue lies a quarter of the way up: 0.225 + 0.675 * 0.25 =
  // 0.39375.
  eng::Color ring = eng::Color::HSV(345.0f / 360.0f, 0.75f, 0.9f);
  EXPECT_NEAR(ring.r, 0.9, 1e-4);
  EXPECT_NEAR(ring.g, 0.225, 1e-4);
  EXPECT_NEAR(ring.b, 0.39375, 1e-4);
}

TEST(Determinism, SameSeedSameEventSequence) {
  auto run = [](std::uint64_t seed) {
    Engine e;
    e.random().Seed(seed);
    std::vector<int> events;
    struct Spawner : eng::Component {
      std::vector<int>* out;
      void Update() override {
        int k = engine().random().Range(0, 45);
        out->push_back(k);
        // About a third of the numbers also create and destroy an object inside the update, so the
        // sequence has to hold while objects come and go.
        if (k % 3 == 0) {
          auto& o = engine().CreateObject("x");
          engine().Destroy(o);
        }
      }
    };
    e.CreateObject("s").AddComponent<Spawner>().out = &events;
    for (int i = 0; i < 200; ++i) e.Frame(kDt);
    return events;
  };
  EXPECT_EQ(run(7), run(7));
  EXPECT_NE(run(7), run(8));
  eng::Random r(3);
  for (int i = 0; i < 1000; ++i) {
    int k = r.Range(0, 45);
    ASSERT_GE(k, 0);
    // The upper bound is not part of the range: 45 is not drawn, 44 can be.
    ASSERT_LT(k, 45);
  }
}

// Counts its calls and runs one test-given action at a chosen moment.
class Hooked : public eng::Component {
 public:
  enum class At { Start, FixedUpdate, Update, Delayed };
  void Start() override {
    // Counted before the action, so a component that destroys itself here has still counted the
    // call.
    ++starts;
    Fire(At::Start);
    // A delay of 0 asked for in Start comes due within the same frame, so the test can expect the
    // removal by the end of that frame. The call is bound to this component and captures it by
    // pointer.
    if (action && at == At::Delayed) Invoke([this] { action(); }, 0);
  }
  void FixedUpdate() override {
    ++fixedUpdates;
    Fire(At::FixedUpdate);
  }
  void Update() override {
    ++updates;
    Fire(At::Update);
  }
  std::function<void()> action;
  At at = At::Update;
  int starts = 0, fixedUpdates = 0, updates = 0;

 private:
  void Fire(At moment) {
    if (action && at == moment) action();
  }
};

// Tearing objects out from under the frame's own loops used to free components that a loop was
// about to call (and skip or repeat the ones after them).
TEST(FrameGuard, DestroyImmediateFromInsideTheFrameWaitsForTheRemovalStep) {
  const std::pair<Hooked::At, const char*> moments[] = {{Hooked::At::Start, "Start"},
                                                        {Hooked::At::FixedUpdate, "FixedUpdate"},
                                                        {Hooked::At::Update, "Update"},
                                                        {Hooked::At::Delayed, "delayed call"}};
  for (auto [at, name] : moments) {
    for (bool killSelf : {false, true}) {
      SCOPED_TRACE(std::string(name) + (killSelf ? ", own object" : ", a later object"));
      Engine e;
      // Killer, victim and witness are created in this order, and the loops go by creation. The
      // victim is thus still ahead when the killer acts, and the witness comes after whatever gap
      // is left.
      GameObject& killerObj = e.CreateObject("killer");
      auto& killer = killerObj.AddComponent<Hooked>();
      GameObject& victimObj = e.CreateObject("victim");
      auto& victim = victimObj.AddComponent<Hooked>();
      auto& witness = e.CreateObject("witness").AddComponent<Hooked>();
      eng::ObjectHandle doomed = killSelf ? killerObj.handle() : victimObj.handle();
      bool aliveRightAfter = false;
      killer.at = at;
      killer.action = [&] {
        // The action fires again in later steps and updates while the killer lives; by then the
        // handle is empty and it does nothing.
        if (GameObject* o = doomed.Get()) {
          e.DestroyImmediate(*o);
          // Read inside the action, before the frame goes on, to tell an object that is marked
          // from one already freed.
          aliveRightAfter = static_cast<bool>(doomed);
        }
      };
      e.Frame(kDt);
      EXPECT_TRUE(aliveRightAfter) << "marked, not freed, while the frame runs";
      EXPECT_FALSE(doomed) << "gone by the frame's end";
      EXPECT_EQ(witness.starts, 1);
      EXPECT_EQ(witness.fixedUpdates, 1);
      EXPECT_EQ(witness.updates, 1) << "the loop went on past the gap, once";
      if (killSelf) {
        // The object right after the dying one is neither skipped nor called twice.
        EXPECT_EQ(victim.starts, 1);
        EXPECT_EQ(victim.updates, 1);
      }
      e.Frame(kDt);
      // A second frame shows that the loops are whole again after the removal.
      EXPECT_EQ(witness.updates, 2);
    }
  }
}

TEST(FrameGuard, ASceneLoadFromInsideTheFrameTakesEffectAtTheNextFrame) {
  Engine e;
  Hooked* witness = nullptr;
  int builtB = 0;
  e.RegisterScene("A", [&](Engine& en) {
    auto& loader = en.CreateObject("loader").AddComponent<Hooked>();
    // Runs in the loader's Update, where tearing the scene down at once would free the components
    // the loop is going through.
    loader.action = [&en] { en.LoadSceneNow("B"); };
    witness = &en.CreateObject("witness").AddComponent<Hooked>();
  });
  e.RegisterScene("B", [&](Engine& en) {
    ++builtB;
    en.CreateObject("b");
  });
  // Called outside a frame, this load takes effect at once, so the witness is set when the next
  // line uses it.
  e.LoadSceneNow("A");
  // The plain pointer would dangle once scene A is gone; this reference reads empty then and can
  // still be asked.
  eng::Ref<Hooked> seen = eng::RefOf(*witness);
  e.Frame(kDt);
  EXPECT_EQ(builtB, 0);
  EXPECT_EQ(e.activeScene(), "A");
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->updates, 1) << "the rest of the frame still ran on scene A";
  e.Frame(kDt);
  EXPECT_EQ(builtB, 1);
  EXPECT_EQ(e.activeScene(), "B");
  EXPECT_FALSE(seen);
}

}  // namespace
