/*
 * Runs the game frame by frame and takes objects and components through their lives. A component
 * passes Awaken, Enable and RunStarts before it enters the live lists that Step walks. Callbacks
 * may add or remove things at nearly any point, so removal is deferred: a removed hook leaves a
 * null slot until Compact, and a destroyed object waits in pendingDestroy_ until FlushDestroys.
 * Step therefore renders first, then flushes, and applies scene changes last.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <exception>
#include <random>

namespace orv {

namespace {
constexpr std::size_t kReserve = 1024;

// Fills in a missing seed so the constructor can dereference it without a check. A seed the caller
// gives is kept, and the same seed gives the same NextRandom sequence.
EngineOptions WithSeed(EngineOptions options) {
  if (!options.randomSeed) options.randomSeed = OsRandomSeed();
  return options;
}
}  // namespace

std::uint64_t OsRandomSeed() {
  std::random_device device;  // the kernel's random source on our platforms
  // One 32-bit draw fills the upper half and another the lower.
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// ---- hook lists ----

template <class H>
void Engine::HookList<H>::Add(H& h, int order) {
  Entry e{order, nextSeq++, &h};
  // Sorted by order, then by time of adding: with orders 0 and 10 present, another 0 goes between
  // them.
  auto it = std::upper_bound(entries.begin(), entries.end(), e, [](const Entry& a, const Entry& b) {
    return a.order != b.order ? a.order < b.order : a.seq < b.seq;
  });
  entries.insert(it, e);
}

template <class H>
void Engine::HookList<H>::Remove(H& h) {
  // The slot is emptied, not erased, because a hook may remove itself or another while a loop is
  // indexing this list. Those loops skip null slots.
  for (auto& e : entries)
    if (e.hook == &h) {
      e.hook = nullptr;
      dirty = true;
    }
}

template <class H>
void Engine::HookList<H>::Compact() {
  // Called once the loop over the list has ended, since erasing shifts the entries.
  if (!dirty) return;
  std::erase_if(entries, [](const Entry& e) { return e.hook == nullptr; });
  dirty = false;
}

// ---- construction ----

Engine::Engine(Backend& backend, EngineOptions options)
    : backend_(backend),
      options_(WithSeed(std::move(options))),
      resources_(options_.resourceRoots),
      scenes_(*this),
      tweens_(*options_.randomSeed),
      fixedStep_(options_.fixedStep),
      targetFrameRate_(options_.targetFrameRate),
      rng_(*options_.randomSeed * 0x9E3779B97F4A7C15ull | 1) {
  // Room up front, so adding in the middle of a frame does not allocate until a list outgrows it.
  objects_.reserve(kReserve);
  roots_.reserve(kReserve);
  live_.reserve(kReserve);
  fixedLive_.reserve(kReserve);
  updateLive_.reserve(kReserve);
  lateLive_.reserve(kReserve);
  pendingStart_.reserve(kReserve);
  startScratch_.reserve(kReserve);
  pendingAwake_.reserve(kReserve);
  pendingDestroy_.reserve(64);
  destroyScratch_.reserve(64);
  events_.reserve(64);
  frame_.commands.reserve(4096);
  backend_.setImageSource(&resources_);
}

Engine::~Engine() {
  tearingDown_ = true;
  // Every object goes through OnDisable/OnDestroy, so single-instance statics are cleared.
  for (int round = 0; round < 8 && !roots_.empty(); ++round) {
    // Destroying only queues here, so roots_ does not change under this loop. An OnDestroy may
    // create new roots, hence the further rounds; the limit of eight keeps objects that respawn
    // each time from blocking shutdown.
    for (GameObject* r : roots_) r->Destroy();
    FlushDestroys();
  }
  sequences_.StopEverything();
  tweens_.Clear();
  // The backend outlives the engine, so it must let go of resources_ before that member is gone.
  backend_.setImageSource(nullptr);
}

// A xorshift generator: a state of zero would give zeros for ever, which the `| 1` in the
// constructor rules out. The result is bits 16 to 47 of the state.
std::uint32_t Engine::NextRandom() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 7;
  rng_ ^= rng_ << 17;
  return static_cast<std::uint32_t>(rng_ >> 16);
}

// ---- objects ----

SceneId Engine::CurrentSceneForNewObjects() const { return building_ ? buildingScene_ : scenes_.ActiveScene(); }

GameObject& Engine::CreateObject(std::string name, GameObject* parent) {
  std::unique_ptr<GameObject> owned(new GameObject(*this, std::move(name), CurrentSceneForNewObjects()));
  GameObject& obj = *owned;
  objects_.push_back(std::move(owned));
  if (parent) {
    obj.parent_ = parent;
    parent->children_.push_back(&obj);
    parent->MarkSubtreeChanged();
    // A child made under an inactive or dying parent takes on that state, so its components do not
    // wake now, and in a dying tree it goes with the parent.
    obj.activeInHierarchy_ = parent->activeInHierarchy_;
    obj.destroying_ = parent->destroying_;
  } else {
    roots_.push_back(&obj);
  }
  return obj;
}

void Engine::AddRoot(GameObject& obj) { roots_.push_back(&obj); }

void Engine::RemoveRoot(GameObject& obj) {
  auto it = std::find(roots_.begin(), roots_.end(), &obj);
  if (it != roots_.end()) roots_.erase(it);
}

// For "UI/Menu/Start" each root named "UI" is asked for "Menu/Start" until one has it, so roots
// may share a name. Unlike the tag searches, this does not skip inactive roots.
GameObject* Engine::Find(std::string_view path) const {
  const auto slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (GameObject* r : roots_) {
    if (r->Name() != first) continue;
    if (slash == std::string_view::npos) return r;
    if (GameObject* o = r->Find(path.substr(slash + 1))) return o;
  }
  return nullptr;
}

// Scans objects_ in creation order, so the oldest match wins.
GameObject* Engine::FindWithTag(std::string_view tag) const {
  for (const auto& o : objects_)
    if (o->Tag() == tag && o->ActiveInHierarchy() && !o->IsDestroying()) return o.get();
  return nullptr;
}

// Appends to `out` without clearing it.
void Engine::FindAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
  for (const auto& o : objects_)
    if (o->Tag() == tag && o->ActiveInHierarchy() && !o->IsDestroying()) out.push_back(o.get());
}

// ---- lifecycle ----

void Engine::OnComponentAttached(Component& c) {
  if (c.object_->destroying_) return;  // never wakes: it goes at the end of the frame
  // Inside a batch, waking waits for EndBatch, so Awake sees the finished tree. Outside one, a
  // component on an inactive object is left for ActivationChanged to wake.
  if (batchDepth_ > 0) {
    c.queuedAwake_ = true;
    pendingAwake_.push_back(&c);
  } else if (c.object_->activeInHierarchy_) {
    Awaken(c);
  }
}

void Engine::EndBatch() {
  // Batches nest; only the outermost one wakes the queue, in the order of attaching.
  if (--batchDepth_ > 0) return;
  if (std::uncaught_exceptions() > 0) {  // the builder threw: wake nothing
    // With the flag left set, ActivationChanged would go on skipping these components.
    for (Component* c : pendingAwake_) c->queuedAwake_ = false;
    pendingAwake_.clear();
    return;
  }
  // Index loop: an Awake may add components (outside any batch now, so they wake at once).
  for (std::size_t i = 0; i < pendingAwake_.size(); ++i) {
    Component& c = *pendingAwake_[i];
    c.queuedAwake_ = false;
    // Checked again because an earlier Awake in this loop may have deactivated or destroyed the
    // object. One that is merely inactive wakes later through ActivationChanged.
    if (c.object_->activeInHierarchy_ && !c.object_->destroying_ && !c.awoken_) Awaken(c);
  }
  pendingAwake_.clear();
}

void Engine::Awaken(Component& c) {
  // Set before the callback, so an Awake that switches its object off and on does not run twice.
  // The enabledCalled_ test below covers the same case for OnEnable.
  c.awoken_ = true;
  c.Awake();
  if (c.enabled_ && c.object_->activeInHierarchy_ && !c.object_->destroying_ && !c.enabledCalled_) Enable(c);
}

void Engine::Enable(Component& c) {
  // Set first, so that if OnEnable disables the component, Disable still pairs it with an
  // OnDisable.
  c.enabledCalled_ = true;
  c.OnEnable();
  // OnEnable runs on each enabling, Start once in a lifetime; pendingStart_ keeps the component
  // from being queued twice.
  if (!c.started_ && !c.pendingStart_) {
    c.pendingStart_ = true;
    pendingStart_.push_back(&c);
  }
}

void Engine::Disable(Component& c) {
  // Without a matching OnEnable there is no OnDisable, so calling this again does nothing.
  if (!c.enabledCalled_) return;
  c.enabledCalled_ = false;
  sequences_.StopAll(&c);
  c.OnDisable();
}

void Engine::ActivationChanged(GameObject& obj, bool nowActive) {
  obj.activeInHierarchy_ = nowActive;
  // Indexed because a callback may add components to this object.
  for (std::size_t i = 0; i < obj.components_.size(); ++i) {
    Component& c = *obj.components_[i];
    if (obj.destroying_ && nowActive) break;
    if (nowActive) {
      if (c.queuedAwake_) continue;  // its batch wakes it
      if (!c.awoken_)
        Awaken(c);
      else if (c.enabled_ && !c.enabledCalled_)
        Enable(c);
    } else {
      Disable(c);
    }
    // The nested call has already applied the newer state; going on would push the old one to the
    // children.
    if (obj.activeInHierarchy_ != nowActive) return;  // a callback flipped it back
  }
  for (std::size_t i = 0; i < obj.children_.size(); ++i) obj.children_[i]->RefreshActive(nowActive);
}

void Engine::RunStarts() {
  // Start may create objects whose components start in the same pass, before any Update.
  while (!pendingStart_.empty()) {
    // Swapped out, so components queued by a Start collect in pendingStart_ for the next round
    // while this list stays fixed.
    startScratch_.swap(pendingStart_);
    for (Component* c : startScratch_) {
      // Cleared before the checks, so a component skipped here can be queued again by Enable.
      c->pendingStart_ = false;
      if (c->started_ || !c->IsActiveAndEnabled() || !c->enabledCalled_) continue;  // queued again when enabled
      c->started_ = true;
      // From here the component stays in its lists even while disabled, so the loops over them
      // test IsActiveAndEnabled. FlushDestroys takes it out.
      live_.push_back(c);
      if (c->callbacks_ & callback::kFixedUpdate) fixedLive_.push_back(c);
      if (c->callbacks_ & callback::kUpdate) updateLive_.push_back(c);
      if (c->callbacks_ & callback::kLateUpdate) lateLive_.push_back(c);
      c->Start();
    }
    startScratch_.clear();
  }
}

void Engine::QueueDestroy(GameObject& obj) {
  // Mark the whole tree, so nothing in it updates or starts sequences any more this frame.
  struct Mark {
    Engine& e;
    void operator()(GameObject& o) {
      // OnComponentAttached and ActivationChanged check this flag and wake nothing more in the
      // tree.
      o.destroying_ = true;
      for (auto& c : o.components_) e.sequences_.StopAll(c.get());
      e.tweens_.StopAll(o);
      for (GameObject* ch : o.children_) (*this)(*ch);
    }
  };
  Mark{*this}(obj);
  // Only the top is queued, as DestroyNow walks down from it. The objects stay in memory until
  // FlushDestroys, so pointers to them hold for the rest of the frame.
  pendingDestroy_.push_back(&obj);
}

void Engine::DestroyNow(GameObject& root) {
  // Children first, then the object itself.
  for (std::size_t i = 0; i < root.children_.size(); ++i) DestroyNow(*root.children_[i]);
  for (auto& cp : root.components_) {
    Component& c = *cp;
    // Makes a second visit harmless: OnDestroy runs at most once.
    if (c.destroyed_) continue;
    Disable(c);
    sequences_.StopAll(&c);
    c.destroyed_ = true;
    // A component that never woke gets no OnDestroy, which keeps the two calls paired.
    if (c.awoken_) c.OnDestroy();
    sequences_.StopAll(&c);  // in case OnDestroy started one
  }
  tweens_.StopAll(root);
}

void Engine::FlushDestroys() {
  // Ordinary frames stop here and skip the scans of the live lists below.
  if (pendingDestroy_.empty()) return;
  // One shared scratch list, so this must not be called from a callback that it is running itself.
  std::vector<GameObject*>& batch = destroyScratch_;
  // An OnDisable or OnDestroy may queue more objects; they form the next batch.
  while (!pendingDestroy_.empty()) {
    batch.clear();
    batch.swap(pendingDestroy_);
    for (GameObject* obj : batch) {
      // A child queued before its parent goes with the parent.
      bool coveredByAncestor = false;
      for (GameObject* p = obj->parent_; p; p = p->parent_)
        if (std::find(batch.begin(), batch.end(), p) != batch.end()) coveredByAncestor = true;
      if (coveredByAncestor) continue;
      DestroyNow(*obj);
      if (obj->parent_) {
        auto& sib = obj->parent_->children_;
        sib.erase(std::find(sib.begin(), sib.end(), obj));
        obj->parent_->MarkSubtreeChanged();
        obj->parent_ = nullptr;
      } else {
        RemoveRoot(*obj);
      }
      struct Kill {
        void operator()(GameObject& o) {
          o.token_->alive = false;
          for (auto& c : o.components_) c->token_->alive = false;
          for (GameObject* ch : o.children_) (*this)(*ch);
        }
      };
      // Only the tokens change here. The memory stays until the erase at the end, because later
      // entries may still reach these objects through parent_.
      Kill{}(*obj);
    }
  }
  // The lists of plain pointers are purged before objects_, since this test reads the component
  // and erasing the object frees it.
  auto dead = [](Component* c) { return !c->token_->alive; };
  std::erase_if(live_, dead);
  std::erase_if(fixedLive_, dead);
  std::erase_if(updateLive_, dead);
  std::erase_if(lateLive_, dead);
  std::erase_if(pendingStart_, dead);
  std::erase_if(pendingAwake_, dead);
  std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return !o->token_->alive; });
}

// Only the root's scene is looked at: with keepPersistent, a persistent root keeps everything
// under it. The objects are freed at once, not at the end of the frame.
void Engine::DestroyScene(bool keepPersistent) {
  for (GameObject* r : roots_)
    if (!keepPersistent || r->scene_ != kPersistentScene) r->Destroy();
  FlushDestroys();
}

// ---- templates ----

void Engine::RegisterTemplate(std::string name, TemplateBuilder builder) {
  // Registering a name again replaces its builder.
  templates_[std::move(name)] = std::move(builder);
}

bool Engine::HasTemplate(std::string_view name) const { return templates_.find(name) != templates_.end(); }

GameObject& Engine::Instantiate(std::string_view name, GameObject* parent) {
  auto it = templates_.find(name);
  if (it == templates_.end()) throw ResourceError("template not found: " + std::string(name));
  // Holds back Awake until the builder has returned; if it throws, EndBatch drops the queue.
  ConstructionBatch batch(*this);
  return it->second(*this, parent);
}

// ---- hooks ----

void Engine::AddFrameHook(FrameHook& h, int order) { frameHooks_.Add(h, order); }
void Engine::RemoveFrameHook(FrameHook& h) { frameHooks_.Remove(h); }
void Engine::AddInputHandler(InputHandler& h, int order) { inputHandlers_.Add(h, order); }
void Engine::RemoveInputHandler(InputHandler& h) { inputHandlers_.Remove(h); }
void Engine::AddFixedStepHook(FixedStepHook& h, int order) { fixedHooks_.Add(h, order); }
void Engine::RemoveFixedStepHook(FixedStepHook& h) { fixedHooks_.Remove(h); }
void Engine::AddRenderPass(RenderPass& p, int order) { renderPasses_.Add(p, order); }
void Engine::RemoveRenderPass(RenderPass& p) { renderPasses_.Remove(p); }

std::shared_ptr<AudioClip> Engine::LoadClip(std::string_view path) {
  return resources_.LoadClip(path, backend_.audio());
}

// ---- main loop ----

void Engine::Broadcast(std::uint8_t mask, void (*fn)(Component&, bool), bool arg) {
  // live_ holds only components that have reached Start, so one still waiting hears neither pause
  // nor quit.
  for (std::size_t i = 0; i < live_.size(); ++i)
    if ((live_[i]->callbacks_ & mask) && live_[i]->IsActiveAndEnabled()) fn(*live_[i], arg);
}

void Engine::GoToBackground() {
  // Repeated background events, or a quit while away, send a single pause.
  if (inBackground_) return;
  inBackground_ = true;
  Broadcast(callback::kPause, [](Component& c, bool) { c.OnApplicationPause(true); }, true);
}

void Engine::DispatchEvents() {
  // Pressed and released last one frame. A tap that begins and ends within a frame leaves both set
  // and `down` false.
  pointer_.pressed = pointer_.released = false;
  for (const InputEvent& e : events_) {
    switch (e.kind) {
      case InputEvent::Kind::PointerDown:
        pointer_.down = pointer_.pressed = true;
        pointer_.position = {e.x, e.y};
        break;
      case InputEvent::Kind::PointerMove: pointer_.position = {e.x, e.y}; break;
      case InputEvent::Kind::PointerUp:
        pointer_.down = false;
        pointer_.released = true;
        pointer_.position = {e.x, e.y};
        break;
      case InputEvent::Kind::Background:
        GoToBackground();
        break;
      case InputEvent::Kind::Foreground:
        if (!inBackground_) break;
        inBackground_ = false;
        Broadcast(callback::kPause, [](Component& c, bool) { c.OnApplicationPause(false); }, false);
        break;
      case InputEvent::Kind::Quit:
        // A closed window sends no background event; the game still saves as when going away.
        GoToBackground();
        Broadcast(callback::kQuit, [](Component& c, bool) { c.OnApplicationQuit(); }, false);
        quitRequested_ = true;
        break;
      default: break;
    }
    // Handlers see each event after pointer_ has taken it in, including background and quit
    // events.
    for (std::size_t i = 0; i < inputHandlers_.entries.size(); ++i)
      if (InputHandler* h = inputHandlers_.entries[i].hook) h->HandleInput(e);
  }
  inputHandlers_.Compact();
}

void Engine::Step() {
  double dt = backend_.waitNextFrame(targetFrameRate_);
  // Away, game time stands still; the time away is the real clock's to tell.
  dt = inBackground_ ? 0.0 : std::clamp(dt, 0.0, options_.maxDeltaTime);
  ++frameCount_;
  deltaTime_ = dt;
  gameTime_ += dt;
  sequences_.SetClock(frameCount_, gameTime_);

  events_.clear();
  backend_.pollEvents(events_);

  if (!inBackground_) RunStarts();

  for (std::size_t i = 0; i < frameHooks_.entries.size(); ++i)
    if (FrameHook* h = frameHooks_.entries[i].hook) h->BeginFrame();
  frameHooks_.Compact();

  DispatchEvents();
  // Tested after dispatch, because the events just handled may have switched it. An away frame
  // still renders and flushes but updates nothing.
  if (inBackground_) {
    // In the frame that goes away, dt was measured before the event arrived and may not be zero.
    deltaTime_ = 0;
    Render();
    FlushDestroys();
    scenes_.ApplyPending(frameCount_);
    return;
  }

  fixedAccumulator_ += dt;
  // With a step of 0.02 and dt of 0.05 this runs twice and carries 0.01 over. The 1e-9 lets a sum
  // that rounding left just short of a step still count. Clamping dt above bounds the steps after
  // a stall.
  while (fixedAccumulator_ + 1e-9 >= fixedStep_) {
    fixedAccumulator_ -= fixedStep_;
    inFixedStep_ = true;
    for (std::size_t i = 0; i < fixedLive_.size(); ++i)
      if (fixedLive_[i]->IsActiveAndEnabled()) fixedLive_[i]->FixedUpdate();
    for (std::size_t i = 0; i < fixedHooks_.entries.size(); ++i)
      if (FixedStepHook* h = fixedHooks_.entries[i].hook) h->FixedStep(fixedStep_);
    inFixedStep_ = false;
  }
  fixedHooks_.Compact();

  for (std::size_t i = 0; i < updateLive_.size(); ++i)
    if (updateLive_[i]->IsActiveAndEnabled()) updateLive_[i]->Update();

  // Sequences and tweens run between Update and LateUpdate, so LateUpdate and the render passes
  // see the values they set.
  sequences_.ResumeDue();
  tweens_.Advance(dt);

  for (std::size_t i = 0; i < lateLive_.size(); ++i)
    if (lateLive_[i]->IsActiveAndEnabled()) lateLive_[i]->LateUpdate();

  Render();
  FlushDestroys();
  scenes_.ApplyPending(frameCount_);
}

void Engine::Render() {
  // A backend that presents nothing skips the passes, but removed ones are still cleared out
  // below.
  if (backend_.presentsFrames()) {
    frame_.clear();
    for (std::size_t i = 0; i < renderPasses_.entries.size(); ++i)
      if (RenderPass* p = renderPasses_.entries[i].hook) p->Render(frame_);
    backend_.present(frame_);
  }
  renderPasses_.Compact();
}

// The flag is tested between frames, so the frame that receives the quit still renders and
// flushes.
void Engine::Run() {
  while (!quitRequested_) Step();
}

}  // namespace orv
