/*
 * Drives the engine frame by frame over a headless backend and checks the order in which it calls
 * components, hooks and scene builders. Small components and hooks write strings into a Log or
 * bump counters; a test usually clears the log just before the moment it cares about, steps the
 * engine, then compares the entries in exact order. Components keep the Log by reference and still
 * write to it while the engine is torn down, so a Log has to outlive its engine. Hooks are held by
 * the engine as plain pointers, so the tests take theirs out before those locals go away.
 */
#include "engine/core/engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/test_util.h"

namespace orv {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::EngineFixture;
using testing::Log;
using testing::Recorder;

// The fixture base supplies the engine, backend and log, and GoogleTest builds a new one for each
// test, so no state carries over. Make creates an object with a Recorder of the same name, whose
// entries read "name.Callback"; Only picks the entries that begin with a given prefix.
class Lifecycle : public ::testing::Test, public EngineFixture {};

// Reads a sibling made later in the same scene, to prove Awake runs once the whole tree is wired.
class Reader : public Component {
 public:
  explicit Reader(Log& log) : log_(log) {}
  void Awake() override { log_.push_back(Object().Find("child") ? "reader.Awake sees child" : "reader.Awake no child"); }
  void Start() override {
    log_.push_back(GetEngine().Find("last") ? "reader.Start sees last" : "reader.Start no last");
  }
  Log& log_;
};

// The builder only runs when the scene is loaded, and the load holds back Awake until it returns.
// Awake and OnEnable come in pairs per component, in creation order, and Start waits for the next
// frame. Reader has no Update or LateUpdate, so it adds nothing after its Start entry.
TEST_F(Lifecycle, SceneBuildRunsEveryAwakeBeforeAnyStartAndStartBeforeUpdate) {
  engine->Scenes().Register("S", [this](Engine& e) {
    GameObject& first = e.CreateObject("first");
    first.AddComponent<Reader>(log);
    first.AddComponent<Recorder>(log, "a");
    e.CreateObject("child", &first);  // added after the component: Awake must still see it
    Make("last");
  });
  engine->Scenes().LoadSceneImmediately("S");
  EXPECT_THAT(log, ElementsAre("reader.Awake sees child", "a.Awake", "a.OnEnable", "last.Awake", "last.OnEnable"));
  log.clear();
  Frames(1);
  EXPECT_THAT(log, ElementsAre("reader.Start sees last", "a.Start", "last.Start", "a.Update", "last.Update",
                               "a.LateUpdate", "last.LateUpdate"));
}

// Creates one object from inside Update, while the engine is walking its list of updating
// components. The done_ flag keeps later frames from spawning again, which would mix a second
// object's Awake into the entries being checked.
class Spawner : public Component {
 public:
  Spawner(testing::EngineFixture& f) : f_(f) {}
  void Update() override {
    if (!done_) f_.Make("spawned");
    done_ = true;
  }
  testing::EngineFixture& f_;
  bool done_ = false;
};

// Outside a construction batch Awake and OnEnable run at once, inside the spawner's own Update.
// The new object gets neither Start nor Update in that frame, so the first log holds just two
// entries; the second frame then gives it Start, Update and LateUpdate in that order.
TEST_F(Lifecycle, ObjectCreatedDuringUpdateStartsOnTheNextFrameBeforeItsFirstUpdate) {
  engine->CreateObject("spawner").AddComponent<Spawner>(*this);
  Frames(1);
  EXPECT_THAT(log, ElementsAre("spawned.Awake", "spawned.OnEnable"));
  log.clear();
  Frames(1);
  EXPECT_THAT(Only("spawned."), ElementsAre("spawned.Start", "spawned.Update", "spawned.LateUpdate"));
}

// Destroys its target on its first Update and then forgets it. Clearing the pointer matters
// because the target is freed at the end of that frame, and a later Update would otherwise call
// through a dangling pointer.
class DestroyOnUpdate : public Component {
 public:
  explicit DestroyOnUpdate(GameObject* target) : target_(target) {}
  void Update() override {
    if (target_) target_->Destroy();
    target_ = nullptr;
  }
  GameObject* target_;
};

// Leaves a mark in the log during LateUpdate, which comes after every Update of the frame.
// Whatever is logged behind the mark therefore happened later than a Destroy called from an
// Update.
class LateProbe : public Component {
 public:
  explicit LateProbe(Log& log) : log_(log) {}
  void LateUpdate() override { log_.push_back("probe.LateUpdate"); }
  Log& log_;
};

TEST_F(Lifecycle, DestroyIsDeferredToTheEndOfTheFrameAndTakesTheChildren) {
  GameObject& parent = Make("parent");
  GameObject& child = Make("child", &parent);
  Make("grandchild", &child);
  Make("other");
  // The refs turn false once their objects are gone, so they can still be tested after the frame,
  // when the plain references parent and child no longer may be used.
  Ref<GameObject> parentRef = parent.SelfRef(), childRef = child.SelfRef();
  engine->CreateObject("probe").AddComponent<LateProbe>(log);
  Frames(1);
  engine->CreateObject("killer").AddComponent<DestroyOnUpdate>(&parent);  // destroys in frame 2
  log.clear();
  Frames(1);
  // Still there during the frame (probe ran after the destroy call), gone after it, children first.
  ASSERT_THAT(log, ::testing::Contains("probe.LateUpdate"));
  // The assertion above stops the test if the mark is missing; without it probeAt could be the end
  // iterator, and probeAt + 1 would run past the log. The probe started after the recorders, so
  // its LateUpdate comes behind theirs and only the teardown entries follow the mark.
  const auto probeAt = std::find(log.begin(), log.end(), "probe.LateUpdate");
  EXPECT_THAT(Log(probeAt + 1, log.end()),
              ElementsAre("grandchild.OnDisable", "grandchild.OnDestroy", "child.OnDisable", "child.OnDestroy",
                          "parent.OnDisable", "parent.OnDestroy"));
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(childRef);
  EXPECT_EQ(engine->Find("parent"), nullptr);
  EXPECT_NE(engine->Find("other"), nullptr);
  log.clear();
  Frames(1);
  EXPECT_THAT(Only("other."), ::testing::Contains("other.Update"));
  EXPECT_TRUE(Only("parent.").empty());
}

TEST_F(Lifecycle, FixedStepsFollowTheFramesTime) {
  struct Counter : FixedStepHook {
    int steps = 0;
    void FixedStep(double s) override {
      EXPECT_DOUBLE_EQ(s, 0.02);
      ++steps;
    }
  } hook;
  engine->AddFixedStepHook(hook);
  // Recorder leaves FixedUpdate out of the log unless asked, which keeps the exact sequences in
  // the other tests free of fixed steps.
  Make("a").GetComponent<Recorder>()->logFixed = true;
  Frames(48);  // one simulated second
  // One second divided into steps of 0.02 gives 50. The hook and the component's FixedUpdate are
  // counted separately, since both have to run once per step.
  EXPECT_EQ(hook.steps, 50);
  EXPECT_EQ(Only("a.FixedUpdate").size(), 50u);
  backend.SetFrameTime(0.05);
  Frames(1);  // 2 steps, 0.01 carried over
  EXPECT_EQ(hook.steps, 52);
  Frames(1);  // 0.06 accumulated: 3 steps
  EXPECT_EQ(hook.steps, 55);
  // The hook is a local of this test while the engine belongs to the fixture and outlives it, so
  // the engine must drop its pointer here.
  engine->RemoveFixedStepHook(hook);
}

// Logs the application events next to the Recorder's lifecycle.
class AppEvents : public Recorder {
 public:
  using Recorder::Recorder;
  void OnApplicationPause(bool paused) override { Put(paused ? "Pause" : "Resume"); }
  void OnApplicationQuit() override { Put("Quit"); }
};

// Follows one component through going away, staying away and coming back, then checks the two ways
// a quit can arrive. The exact log comparisons also show that no Update or LateUpdate slips into
// the frame that brings the Background event.
TEST_F(Lifecycle, AwayTheGameStandsStillAndAQuitGoesAwayFirst) {
  engine->CreateObject("a").AddComponent<AppEvents>(log, "a");
  Frames(1);
  auto push = [&](InputEvent::Kind kind) {
    InputEvent e;
    e.kind = kind;
    backend.Push(e);
  };
  log.clear();
  push(InputEvent::Kind::Background);
  push(InputEvent::Kind::Background);  // one spell
  Frames(1);
  EXPECT_THAT(log, ElementsAre("a.Pause"));
  EXPECT_TRUE(engine->InBackground());
  const double gameTime = engine->GameTime();
  log.clear();
  // These 48 frames would add a full simulated second if game time were running, so an unchanged
  // GameTime shows that it stands still rather than merely moving slowly.
  Frames(48);
  EXPECT_TRUE(log.empty());
  EXPECT_DOUBLE_EQ(engine->GameTime(), gameTime);
  EXPECT_EQ(engine->DeltaTime(), 0.0);
  push(InputEvent::Kind::Foreground);
  Frames(1);
  EXPECT_THAT(log, ElementsAre("a.Resume", "a.Update", "a.LateUpdate"));
  // Game time is compared one frame after the return, so the test does not depend on whether the
  // returning frame itself advances the clock.
  Frames(1);
  EXPECT_GT(engine->GameTime(), gameTime);

  // A window closed while shown: away first, then the quit; closed while away: only the quit.
  for (const bool away : {false, true}) {
    SCOPED_TRACE(away);
    // A quit is final for an engine, so each case gets its own fixture. With away set, Background
    // and Quit arrive in the same frame and are handled in the order they were pushed.
    EngineFixture f;
    f.engine->CreateObject("b").AddComponent<AppEvents>(f.log, "b");
    f.Frames(1);
    f.log.clear();
    InputEvent e;
    if (away) {
      e.kind = InputEvent::Kind::Background;
      f.backend.Push(e);
    }
    e.kind = InputEvent::Kind::Quit;
    f.backend.Push(e);
    f.Frames(1);
    // Exactly one Pause is expected in both cases: from the quit itself when the window was shown,
    // or from the Background event when already away. A quit that paused again while away would
    // give two.
    EXPECT_THAT(f.Only("b.P"), ElementsAre("b.Pause"));
    EXPECT_EQ(f.Only("b.Quit").size(), 1u);
    EXPECT_TRUE(f.engine->QuitRequested());
  }
}

TEST(EngineSeeds, AFixedSeedReplaysAndNoneRollsFromTheSystem) {
  HeadlessBackend backend;
  // Builds a new engine per call, because the generator's state lives in the engine and a second
  // run on the same one would continue the sequence instead of replaying it. Eight rolls are
  // compared as a whole, so one roll that happens to match between two seeds does not fail the
  // inequality checks.
  auto rolls = [&](std::optional<std::uint64_t> seed) {
    EngineOptions options;
    options.randomSeed = seed;
    Engine engine(backend, options);
    std::vector<std::uint32_t> out;
    for (int i = 0; i < 8; ++i) out.push_back(engine.NextRandom());
    return out;
  };
  EXPECT_EQ(rolls(42), rolls(42));
  EXPECT_NE(rolls(42), rolls(43));
  EXPECT_NE(rolls(std::nullopt), rolls(std::nullopt));
}

// Switching the parent off changes ActiveInHierarchy for the child but leaves its own ActiveSelf
// flag alone, which is how the child comes back when the parent does. Both directions run parent
// first, unlike destruction, which takes children first.
TEST_F(Lifecycle, ActivationDrivesEnableDisableAndDefersAwakeAndStart) {
  GameObject& parent = Make("parent");
  GameObject& child = Make("child", &parent);
  Frames(1);
  log.clear();
  parent.SetActive(false);
  EXPECT_FALSE(child.ActiveInHierarchy());
  EXPECT_TRUE(child.ActiveSelf());
  EXPECT_THAT(log, ElementsAre("parent.OnDisable", "child.OnDisable"));
  log.clear();
  // A component added to an inactive tree sleeps until the tree is activated.
  child.AddComponent<Recorder>(log, "late");
  Frames(2);
  EXPECT_TRUE(log.empty());
  parent.SetActive(true);
  // The two old components get only OnEnable, having had their Awake long ago. The one added while
  // inactive gets its delayed Awake first and then OnEnable, all inside the SetActive call.
  EXPECT_THAT(log, ElementsAre("parent.OnEnable", "child.OnEnable", "late.Awake", "late.OnEnable"));
  log.clear();
  Frames(1);
  EXPECT_EQ(Only("late.")[0], "late.Start");
  EXPECT_EQ(Only("parent.")[0], "parent.Update");  // Start is not repeated
}

// The component is disabled after Awake but before its first frame, so Start is still owed. It
// stays owed over two frames and is paid on the first frame after enabling, ahead of Update; Awake
// does not run again.
TEST_F(Lifecycle, DisabledComponentGetsNoUpdatesAndStartWaitsForEnable) {
  GameObject& o = engine->CreateObject("o");
  auto& r = o.AddComponent<Recorder>(log, "r");
  r.SetEnabled(false);
  Frames(2);
  EXPECT_THAT(log, ElementsAre("r.Awake", "r.OnEnable", "r.OnDisable"));
  log.clear();
  r.SetEnabled(true);
  Frames(1);
  EXPECT_THAT(log, ElementsAre("r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"));
}

struct SceneCase {
  bool persistent;
  bool survives;
};

// Scene A holds one object to be kept and one to be lost, and scene B a single new one, so a look
// for each name tells which scene's objects exist.
class SceneLoads : public ::testing::Test, public EngineFixture {
 protected:
  void SetUp() override {
    engine->Scenes().Register("A", [this](Engine&) {
      Make("keeper");
      Make("temp");
    });
    engine->Scenes().Register("B", [this](Engine&) { Make("fromB"); });
  }
};

TEST_F(SceneLoads, SingleLoadReplacesEverythingButSurvivors) {
  engine->Scenes().LoadSceneImmediately("A");
  engine->Find("keeper")->DontDestroyOnLoad();
  // The child is attached after its parent was marked, so this checks that persistence also
  // reaches objects that join a persistent parent later.
  GameObject& keeperChild = Make("keeperChild", engine->Find("keeper"));
  Frames(1);
  EXPECT_EQ(engine->Scenes().ActiveSceneName(), "A");
  log.clear();
  engine->Scenes().LoadScene("B");
  EXPECT_EQ(engine->Scenes().ActiveSceneName(), "A");  // takes effect at the end of the frame
  Frames(1);
  EXPECT_EQ(engine->Scenes().ActiveSceneName(), "B");
  EXPECT_TRUE(engine->Scenes().IsSceneLoaded("B"));
  EXPECT_FALSE(engine->Scenes().IsSceneLoaded("A"));
  EXPECT_NE(engine->Find("keeper"), nullptr);
  EXPECT_TRUE(keeperChild.IsPersistent());
  EXPECT_EQ(engine->Find("temp"), nullptr);
  EXPECT_NE(engine->Find("fromB"), nullptr);
  EXPECT_THAT(Only("temp."), ::testing::Contains("temp.OnDestroy"));
  // The keeper's log for the loading frame holds just the ordinary callbacks. An OnDisable,
  // OnDestroy or second Awake here would mean it was rebuilt or switched off instead of being
  // carried across.
  EXPECT_TRUE(Only("keeper.") == Log({"keeper.Update", "keeper.LateUpdate"}));
}

// Asks for a background load on its first frame and notes, frame by frame, what it sees.
class AsyncLoader : public Component {
 public:
  std::shared_ptr<AsyncOperation> op;
  std::uint64_t askedAt = 0, resumedAt = 0;
  std::vector<bool> loadedSeen;  // in LateUpdate, one per frame from the asking frame on
  void Start() override {
    askedAt = GetEngine().FrameCount();
    op = GetEngine().Scenes().LoadSceneAsync("B");
    StartSequence(Wait());
  }
  void LateUpdate() override { loadedSeen.push_back(GetEngine().Scenes().IsSceneLoaded("B")); }
  // Suspends on the load's operation and notes the frame on which it is resumed. The operation is
  // a member, so it outlives the call that started the load and the test can inspect it
  // afterwards.
  Sequence Wait() {
    co_await op;
    resumedAt = GetEngine().FrameCount();
  }
};

TEST_F(SceneLoads, BackgroundLoadCompletesOnALaterFrameAndWakesAWaitingSequence) {
  engine->Scenes().LoadSceneImmediately("A");
  GameObject& keeper = *engine->Find("keeper");
  // The loader sits on this object, and loading B removes the rest of A. Without the mark the
  // component and its waiting sequence would be destroyed by the very load they wait for.
  keeper.DontDestroyOnLoad();
  auto& loader = keeper.AddComponent<AsyncLoader>();
  Frames(4);
  // The asking frame and the next still show A; the scene is built at the end of the next one.
  EXPECT_THAT(loader.loadedSeen, ElementsAre(false, false, true, true));
  EXPECT_TRUE(loader.op->IsDone());
  // If the load is asked for on frame 1, the scene is built at the end of frame 2, after that
  // frame's sequences have run, so the wait ends on frame 3.
  EXPECT_EQ(loader.resumedAt, loader.askedAt + 2);
  EXPECT_EQ(engine->Find("temp"), nullptr);
  EXPECT_NE(engine->Find("fromB"), nullptr);
}

// Both names are rejected inside the call itself, not at the end of the frame when a load would
// take effect. The exceptions are caught by hand so that their text can be checked for the name
// that was asked for.
TEST_F(SceneLoads, UnknownSceneAndTemplateAreClearErrors) {
  try {
    engine->Scenes().LoadScene("Map99");
    FAIL() << "no throw";
  } catch (const std::out_of_range& e) {
    EXPECT_THAT(e.what(), HasSubstr("Map99"));
  }
  try {
    engine->Instantiate("Effect/Nope", nullptr);
    FAIL() << "no throw";
  } catch (const ResourceError& e) {
    EXPECT_THAT(e.what(), HasSubstr("Effect/Nope"));
  }
}

class CountsChildren : public Component {
 public:
  std::size_t seenInAwake = 0;
  void Awake() override { seenInAwake = Object().ChildCount(); }
};

TEST(Templates, InstantiateBuildsTheTreeUnderTheParentBeforeAwake) {
  HeadlessBackend backend;
  Engine engine(backend);
  engine.RegisterTemplate("Effect/SoubiGetPrefab", [](Engine& e, GameObject* parent) -> GameObject& {
    GameObject& root = e.CreateObject("SoubiGetPrefab", parent);
    root.AddComponent<CountsChildren>();
    e.CreateObject("childPanel", &root);
    // The path goes through Canvas, so it resolves only when the template is built under that
    // object, and it shows that objects can be found by path while their components still wait for
    // Awake. With no match Find would give nullptr and the image would become a root.
    e.CreateObject("itemImage", e.Find("Canvas/SoubiGetPrefab/childPanel"));
    return root;
  });
  GameObject& canvas = engine.CreateObject("Canvas");
  GameObject& popup = engine.Instantiate("Effect/SoubiGetPrefab", &canvas);
  EXPECT_EQ(popup.Parent(), &canvas);
  // The count is 1 because itemImage is a grandchild of the popup and only childPanel is a direct
  // child. An Awake run straight from AddComponent would have seen 0.
  EXPECT_EQ(popup.GetComponent<CountsChildren>()->seenInAwake, 1u);
  EXPECT_EQ(engine.Find("Canvas/SoubiGetPrefab/childPanel/itemImage"), popup.Find("childPanel/itemImage"));
}

// Clears the single-instance static when destroyed, as the game's singletons do.
class Single : public Component {
 public:
  static Single* s_instance;
  void Awake() override { s_instance = this; }
  void OnDestroy() override {
    // The comparison keeps an older instance, destroyed late, from clearing the pointer of a newer
    // one that has already taken its place.
    if (s_instance == this) s_instance = nullptr;
  }
};
Single* Single::s_instance = nullptr;

TEST(EngineInstances, ManyEnginesInOneProcessLeaveNothingBehind) {
  for (int i = 0; i < 3; ++i) {
    HeadlessBackend backend;
    {
      // The inner scope ends the engine before the backend it refers to and before the check
      // below. The object is marked persistent to show that engine teardown runs OnDestroy even
      // for objects that survive scene loads.
      Engine engine(backend);
      GameObject& o = engine.CreateObject("single");
      o.DontDestroyOnLoad();
      o.AddComponent<Single>();
      engine.Step();
      ASSERT_NE(Single::s_instance, nullptr);
      EXPECT_EQ(engine.FrameCount(), 1u);
    }
    EXPECT_EQ(Single::s_instance, nullptr);
  }
}

TEST(Finding, ByPathTagTypeAndSibling) {
  Log log;  // outlives the engine, whose teardown still logs
  HeadlessBackend backend;
  Engine engine(backend);
  GameObject& canvas = engine.CreateObject("CommonCanvas");
  GameObject& header = engine.CreateObject("Header", &canvas);
  GameObject& gold = engine.CreateObject("GoldText", &header);
  auto& rec = gold.AddComponent<Recorder>(log, "gold");
  auto& reader = gold.AddComponent<CountsChildren>();
  GameObject& hero = engine.CreateObject("Hero");
  hero.SetTag("Hero");

  EXPECT_EQ(engine.Find("CommonCanvas/Header/GoldText"), &gold);
  EXPECT_EQ(engine.Find("CommonCanvas/Nope/GoldText"), nullptr);
  EXPECT_EQ(canvas.Find("Header/GoldText"), &gold);
  EXPECT_EQ(engine.FindWithTag("Hero"), &hero);
  EXPECT_EQ(engine.FindObjectOfType<Recorder>(), &rec);
  EXPECT_EQ(reader.GetComponent<Recorder>(), &rec);
  EXPECT_EQ(canvas.GetComponentInChildren<CountsChildren>(), &reader);
  // The search upward begins with the object itself: the Recorder sits on gold, not on one of its
  // parents.
  EXPECT_EQ(gold.GetComponentInParent<Recorder>(), &rec);

  header.SetActive(false);  // inactive objects: path still finds them, tag and type searches do not
  hero.SetActive(false);
  EXPECT_EQ(engine.Find("CommonCanvas/Header/GoldText"), &gold);
  EXPECT_EQ(engine.FindWithTag("Hero"), nullptr);
  EXPECT_EQ(engine.FindObjectOfType<Recorder>(), nullptr);
  EXPECT_EQ(engine.FindObjectOfType<Recorder>(/*includeInactive=*/true), &rec);
}

TEST(Transforms, WorldPlacementComposesThroughParentsAndSurvivesReparenting) {
  HeadlessBackend backend;
  Engine engine(backend);
  GameObject& a = engine.CreateObject("a");
  a.transform.position = {100, 50};
  a.transform.scale = {2, 2};
  GameObject& b = engine.CreateObject("b", &a);
  b.transform.position = {10, 0};
  // The child's offset of 10 is doubled by the parent's scale and added to its position: 100 + 2 *
  // 10 = 120, while y stays at 50.
  EXPECT_EQ(b.WorldPosition(), Vec2(120, 50));
  a.transform.rotation = 90;  // clockwise with y down: +x turns to +y
  // The scaled offset (20, 0) turns into (0, 20), so the child lands at (100, 70). The comparisons
  // allow a small tolerance because sine and cosine of 90 degrees are not exact in floating point.
  const Vec2 w = b.WorldPosition();
  EXPECT_NEAR(w.x, 100, 1e-4);
  EXPECT_NEAR(w.y, 70, 1e-4);
  // A round trip with scale and rotation both in play: (3, 4) maps to (92, 76) in the world and
  // has to come back as (3, 4).
  const Vec2 back = b.WorldToLocal(b.LocalToWorld({3, 4}));
  EXPECT_NEAR(back.x, 3, 1e-4);
  EXPECT_NEAR(back.y, 4, 1e-4);

  // With keepWorld the local placement is recomputed for the new parent, so the object stays at
  // (100, 70) instead of jumping to its old local position (10, 0).
  b.SetParent(nullptr, /*keepWorld=*/true);
  EXPECT_NEAR(b.WorldPosition().x, 100, 1e-4);
  EXPECT_NEAR(b.WorldPosition().y, 70, 1e-4);
  EXPECT_THROW(a.SetParent(&a), std::logic_error);
}

TEST(Hooks, InputBeforeUpdateAndRenderPassesInOrderIntoOnePresentedList) {
  Log log;  // outlives the engine, whose teardown still logs
  HeadlessBackend backend;
  Engine engine(backend);
  struct Input : InputHandler {
    Log& log;
    explicit Input(Log& l) : log(l) {}
    void HandleInput(const InputEvent& e) override {
      log.push_back("input " + std::to_string(static_cast<int>(e.x)));
    }
  } input(log);
  struct Pass : RenderPass {
    float x;
    Log& log;
    Pass(float v, Log& l) : x(v), log(l) {}
    void Render(DrawList& out) override {
      DrawCommand c;
      c.dst.x = x;
      out.commands.push_back(c);
      log.push_back("render " + std::to_string(static_cast<int>(x)));
    }
  } canvas(2, log), world(1, log);
  engine.AddInputHandler(input);
  // The canvas pass is added first but carries the higher order, so the world pass must still draw
  // before it. That shows the order value decides, not the sequence of registration.
  engine.AddRenderPass(canvas, hook_order::kCanvas);
  engine.AddRenderPass(world, hook_order::kWorld);
  engine.CreateObject("r").AddComponent<Recorder>(log, "r");
  engine.Step();
  log.clear();
  backend.PushPointer(InputEvent::Kind::PointerDown, 7, 8);
  backend.PushPointer(InputEvent::Kind::PointerUp, 9, 8);
  engine.Step();
  EXPECT_THAT(log, ElementsAre("input 7", "input 9", "r.Update", "r.LateUpdate", "render 1", "render 2"));
  ASSERT_EQ(backend.LastFrame().commands.size(), 2u);
  EXPECT_EQ(backend.LastFrame().commands[0].dst.x, 1);
  // Down and up arrive in the same frame, so both flags are set together and a quick tap is not
  // lost. The position is that of the last event, and the flags clear on the next frame.
  EXPECT_TRUE(engine.Pointer().pressed && engine.Pointer().released);
  EXPECT_EQ(engine.Pointer().position, Vec2(9, 8));
  engine.RemoveRenderPass(world);
  engine.Step();
  EXPECT_EQ(backend.LastFrame().commands.size(), 1u);  // cleared each frame, not accumulated
  EXPECT_FALSE(engine.Pointer().pressed);
  engine.RemoveRenderPass(canvas);
  engine.RemoveInputHandler(input);
}

// The engine calls a per-frame callback only where a type overrides it; overrides reached through
// an intermediate base or declared private must still be called.
class CountingBase : public Component {
 public:
  int updates = 0;
  void Update() override { ++updates; }
};
class InheritsUpdate : public CountingBase {};
// C++ checks access against the type a call is made through, so the engine can call these through
// Component although they are private here. The public counters let the test see that it did.
class PrivateOverrides : public Component {
 public:
  int lates = 0, fixeds = 0, pauses = 0, quits = 0;
 private:
  void LateUpdate() override { ++lates; }
  void FixedUpdate() override { ++fixeds; }
  void OnApplicationPause(bool) override { ++pauses; }
  void OnApplicationQuit() override { ++quits; }
};

TEST(Callbacks, OverridesThroughBasesOrPrivateSectionsAreCalled) {
  HeadlessBackend backend;
  Engine engine(backend);
  auto& inherited = engine.CreateObject("a").AddComponent<InheritsUpdate>();
  auto& hidden = engine.CreateObject("b").AddComponent<PrivateOverrides>();
  engine.Step();
  engine.Step();
  backend.Push({.kind = InputEvent::Kind::Background});  // no frame callbacks while away
  engine.Step();
  backend.Push({.kind = InputEvent::Kind::Quit});
  engine.Step();
  // Two of the four frames run normally; the other two are spent away, so updates stay at 2. The
  // quit arrives while already away and adds no second pause. Fixed steps are only given a lower
  // bound, since their number depends on the backend's frame time.
  EXPECT_EQ(inherited.updates, 2);
  EXPECT_EQ(hidden.lates, 2);
  EXPECT_GE(hidden.fixeds, 1);
  EXPECT_EQ(hidden.pauses, 1);
  EXPECT_EQ(hidden.quits, 1);
}

// Whether to draw is asked anew for each frame: the same engine skips its render passes on the
// first step and runs them on the second, once the backend presents again.
TEST(Hooks, ABackendThatPresentsNothingGetsNoFrameBuilt) {
  Log log;  // outlives the engine, whose teardown still logs
  HeadlessBackend backend;
  backend.SetPresenting(false);
  Engine engine(backend);
  struct Pass : RenderPass {
    int calls = 0;
    void Render(DrawList&) override { ++calls; }
  } pass;
  engine.AddRenderPass(pass, hook_order::kCanvas);
  engine.CreateObject("r").AddComponent<Recorder>(log, "r");
  engine.Step();
  EXPECT_EQ(pass.calls, 0);
  EXPECT_EQ(backend.PresentCount(), 0u);
  EXPECT_THAT(log, ::testing::Contains("r.Update"));  // the game still runs
  backend.SetPresenting(true);
  engine.Step();
  EXPECT_EQ(pass.calls, 1);
  EXPECT_EQ(backend.PresentCount(), 1u);
  engine.RemoveRenderPass(pass);
}

}  // namespace
}  // namespace orv
