#include "engine/ui/ui_canvas.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace orv {

namespace {

bool Intersects(const RectF& a, const RectF& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

RectF Intersect(const RectF& a, const RectF& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool Visible(const GameObject& o) { return o.ActiveInHierarchy() && !o.IsDestroying(); }

// An object's interface parts, found once and kept on the object until its components change.
struct NodeParts final : ObjectCache {
  static constexpr int kMax = 8;
  const UiRect* rect = nullptr;
  UiElement* elements[kMax];
  int count = 0;
  // Pointer handlers (a component may be one without being an element).
  struct Handler {
    Component* component;
    UiPointerHandler* handler;
  };
  Handler handlers[kMax];
  int handlerCount = 0;
  bool canvas = false;
  // Whether an element here or below blocked the pointer (enabled or not, active or not), and the
  // children in whose subtrees one did, in order, as of the object's SubtreeVersion
  // `subtreeVersion` (0: not worked out yet). The list keeps its capacity when worked out again.
  std::uint32_t subtreeVersion = 0;
  bool subtreeBlocks = false;
  std::vector<GameObject*> blockingChildren;

  explicit NodeParts(const GameObject& o) { Fill(o); }

  // Also used in place when a component is added, keeping the list's room.
  void Fill(const GameObject& o) {
    version = o.ComponentsVersion();
    rect = nullptr;
    count = handlerCount = 0;
    canvas = false;
    subtreeVersion = 0;
    blockingChildren.clear();
    for (const auto& c : o.Components()) {
      if (auto* h = dynamic_cast<UiPointerHandler*>(c.get()); h && handlerCount < kMax)
        handlers[handlerCount++] = {c.get(), h};
      if (dynamic_cast<UiCanvas*>(c.get())) canvas = true;
      auto* e = dynamic_cast<UiElement*>(c.get());
      if (!e) continue;
      if (e->IsRectElement()) {
        rect = static_cast<const UiRect*>(e);
      } else if (count < kMax) {
        elements[count++] = e;
      }
    }
  }
};

NodeParts& PartsOf(const GameObject& o) {
  auto* parts = static_cast<NodeParts*>(o.LayerCache());
  if (__builtin_expect(!parts || parts->version != o.ComponentsVersion(), 0)) {
    if (parts) {
      parts->Fill(o);  // a component added later: the same slot, no allocation
    } else {
      auto fresh = std::make_unique<NodeParts>(o);
      parts = fresh.get();
      o.SetLayerCache(std::move(fresh));
    }
  }
  return *parts;
}

// False when nothing in the subtree can be hit, so the hit test need not lay it out. Activity and
// enabled state are left out so that switching them never makes the answer stale; what could add
// a blocking element (a component, a child, a widget starting to catch the pointer) changes
// SubtreeVersion.
bool WorkOutMayBlock(const GameObject& o, NodeParts& parts);

inline bool MayBlockPointer(const GameObject& o, NodeParts& parts) {
  return parts.subtreeVersion == o.SubtreeVersion() ? parts.subtreeBlocks : WorkOutMayBlock(o, parts);
}

bool WorkOutMayBlock(const GameObject& o, NodeParts& parts) {
  bool blocks = false;
  for (int i = 0; i < parts.count && !blocks; ++i) blocks = parts.elements[i]->BlocksPointer();
  // `parts` stays valid: the recursion only touches the children's caches.
  parts.blockingChildren.clear();
  for (GameObject* child : o.Children())
    if (MayBlockPointer(*child, PartsOf(*child))) parts.blockingChildren.push_back(child);
  blocks = blocks || !parts.blockingChildren.empty();
  parts.subtreeBlocks = blocks;
  parts.subtreeVersion = o.SubtreeVersion();
  return blocks;
}

// The enabled elements of a node this frame, with what they ask of the pointer and of clipping.
struct LiveParts {
  UiElement* elements[NodeParts::kMax];
  int count = 0;
  bool clips = false;
  bool blocks = false;

  explicit LiveParts(const NodeParts& p) {
    for (int i = 0; i < p.count; ++i) {
      UiElement* e = p.elements[i];
      if (!e->Enabled()) continue;
      elements[count++] = e;
      clips = clips || e->ClipsChildren();
      blocks = blocks || e->BlocksPointer();
    }
  }
};

}  // namespace

void PrepareUiParts(const GameObject& node) { PartsOf(node); }

void UiDrawContext::Add(const DrawCommand& cmd) const {
  if (cmd.dst.w == 0 && cmd.dst.h == 0) return;
  if (!Intersects(cmd.dst, clip)) return;
  out->commands.push_back(cmd);
}

// ---- canvas ----

void UiCanvas::Awake() {
  auto* ui = GetEngine().Service<UiSystem>();
  if (!ui) throw std::logic_error("UiCanvas needs the interface system (InstallEngineLayers)");
  ui->AddCanvas(*this);
}

void UiCanvas::OnDestroy() {
  if (auto* ui = GetEngine().Service<UiSystem>()) ui->RemoveCanvas(*this);
}

// ---- system ----

UiSystem::UiSystem(Engine& engine) : engine_(engine) {
  canvases_.reserve(16);
  engine_.SetService<UiSystem>(this);
  engine_.AddRenderPass(*this, hook_order::kCanvas);
  engine_.AddInputHandler(*this);
}

UiSystem::~UiSystem() {
  engine_.RemoveRenderPass(*this);
  engine_.RemoveInputHandler(*this);
  if (engine_.Service<UiSystem>() == this) engine_.SetService<UiSystem>(nullptr);
}

void UiSystem::AddCanvas(UiCanvas& c) { canvases_.push_back({&c, canvasSeq_++}); }

void UiSystem::RemoveCanvas(UiCanvas& c) {
  std::erase_if(canvases_, [&](const CanvasEntry& e) { return e.canvas == &c; });
}

void UiSystem::SortCanvases() {
  // Insertion sort: almost always already in order, and it never allocates.
  for (std::size_t i = 1; i < canvases_.size(); ++i) {
    CanvasEntry e = canvases_[i];
    std::size_t j = i;
    auto before = [&](const CanvasEntry& a, const CanvasEntry& b) {
      return a.canvas->sortingOrder != b.canvas->sortingOrder ? a.canvas->sortingOrder < b.canvas->sortingOrder
                                                              : a.seq < b.seq;
    };
    while (j > 0 && before(e, canvases_[j - 1])) {
      canvases_[j] = canvases_[j - 1];
      --j;
    }
    canvases_[j] = e;
  }
}

// ---- drawing ----

void UiSystem::Render(DrawList& out) {
  SortCanvases();
  UiDrawContext ctx;
  ctx.out = &out;
  ctx.measurer = &engine_.GetBackend().textMeasurer();
  ctx.time = engine_.GameTime();
  for (CanvasEntry& e : canvases_) {
    if (e.prepared) continue;
    PrepareNode(e.canvas->Object(), *ctx.measurer);
    e.prepared = true;
  }
  for (const CanvasEntry& e : canvases_) {
    UiCanvas& c = *e.canvas;
    if (!c.IsActiveAndEnabled()) continue;
    DrawNode(c.Object(), UiFrame::Canvas(), ctx, true);
  }
}

// Hidden objects too: a dialog is built hidden and its first showing is the frame to spare.
void UiSystem::PrepareNode(const GameObject& obj, TextMeasurer& measurer) {
  const NodeParts& parts = PartsOf(obj);
  for (int i = 0; i < parts.count; ++i) parts.elements[i]->PrepareDrawing(measurer);
  for (const GameObject* child : obj.Children()) PrepareNode(*child, measurer);
}

void UiSystem::DrawNode(GameObject& obj, const UiFrame& parent, UiDrawContext ctx, bool isCanvas) {
  if (!Visible(obj)) return;
  const NodeParts& cached = PartsOf(obj);
  const LiveParts parts(cached);
  const UiFrame frame = isCanvas ? UiFrame::Canvas() : ChildFrame(parent, obj.transform, cached.rect, obj.ScaleAtRest());
  const RectF box = frame.Rect();
  // Rows scrolled out of a list skip their elements' drawing; their commands would all be dropped.
  const bool outside = !Intersects(box, ctx.clip);
  for (int i = 0; i < parts.count; ++i) {
    UiElement* e = parts.elements[i];
    e->canvasRect_ = box;
    if (outside && e->DrawsWithinBox()) continue;
    e->Draw(ctx, frame);
  }
  UiDrawContext inner = ctx;
  if (parts.clips) {
    inner.clip = Intersect(ctx.clip, box);
    DrawCommand push;
    push.kind = DrawCommand::Kind::PushClip;
    push.dst = inner.clip;
    ctx.out->commands.push_back(push);
  }
  // Index loop: children are not added or removed while drawing, but the vector is the object's own.
  const auto& children = obj.Children();
  for (std::size_t i = 0; i < children.size(); ++i) DrawNode(*children[i], frame, inner, false);
  for (int i = parts.count - 1; i >= 0; --i) parts.elements[i]->DrawAfterChildren(ctx, frame);
  if (parts.clips) {
    DrawCommand pop;
    pop.kind = DrawCommand::Kind::PopClip;
    ctx.out->commands.push_back(pop);
  }
}

// ---- hit testing ----

GameObject* UiSystem::HitTest(Vec2 p) {
  SortCanvases();
  const RectF whole{0, 0, kCanvasWidth, kCanvasHeight};
  for (std::size_t i = canvases_.size(); i-- > 0;) {
    UiCanvas& c = *canvases_[i].canvas;
    if (!c.IsActiveAndEnabled()) continue;
    if (!Visible(c.Object())) continue;
    if (GameObject* hit = HitNode(c.Object(), UiFrame::Canvas(), p, whole, true)) return hit;
  }
  return nullptr;
}

// `obj` is visible. Only subtrees that may block are visited: the rest are not laid out (their
// CanvasRect comes from drawing).
GameObject* UiSystem::HitNode(GameObject& obj, const UiFrame& parent, Vec2 p, const RectF& clip, bool isCanvas) {
  NodeParts& cached = PartsOf(obj);
  if (!MayBlockPointer(obj, cached)) return nullptr;
  const UiFrame frame = isCanvas ? UiFrame::Canvas() : ChildFrame(parent, obj.transform, cached.rect);
  const RectF box = frame.Rect();
  bool blocks = false, clips = false;
  for (int i = 0; i < cached.count; ++i) {
    UiElement* e = cached.elements[i];
    if (!e->Enabled()) continue;
    e->canvasRect_ = box;
    clips = clips || e->ClipsChildren();
    blocks = blocks || e->BlocksPointer();
  }
  const bool inside = box.contains(p.x, p.y) && clip.contains(p.x, p.y);
  if (!clips || inside) {
    const RectF inner = clips ? Intersect(clip, box) : clip;
    // No handler runs during a hit test, so the list does not change under the loop.
    const auto& children = cached.blockingChildren;
    for (std::size_t i = children.size(); i-- > 0;)
      if (Visible(*children[i]))
        if (GameObject* hit = HitNode(*children[i], frame, p, inner, false)) return hit;
  }
  return blocks && inside ? &obj : nullptr;
}

UiPointerHandler* UiSystem::AsHandler(Component* c) {
  if (!c || !c->IsActiveAndEnabled()) return nullptr;
  return dynamic_cast<UiPointerHandler*>(c);
}

namespace {
// The nearest live handler on `from` or above it (up to its canvas) that `wanted` accepts.
template <class Wanted>
Component* NearestHandler(GameObject* from, Wanted wanted) {
  for (GameObject* o = from; o; o = o->Parent()) {
    const NodeParts& parts = PartsOf(*o);
    for (int i = 0; i < parts.handlerCount; ++i) {
      Component* c = parts.handlers[i].component;
      if (c->IsActiveAndEnabled() && wanted(*parts.handlers[i].handler)) return c;
    }
    if (parts.canvas) break;
  }
  return nullptr;
}
}  // namespace

Component* UiSystem::HandlerFor(GameObject* hit) const {
  return NearestHandler(hit, [](const UiPointerHandler&) { return true; });
}

Component* UiSystem::DragHandlerFor(Component* from) const {
  return NearestHandler(&from->Object(), [](const UiPointerHandler& h) { return h.WantsDrag(); });
}

Component* UiSystem::ScrollHandlerFor(GameObject* hit) const {
  return NearestHandler(hit, [](const UiPointerHandler& h) { return h.WantsScroll(); });
}

Component* UiSystem::HandlerAt(Vec2 p) { return HandlerFor(HitTest(p)); }

// ---- pointer routing ----

void UiSystem::Focus(Component* handler) {
  Component* old = focused_.get();
  if (old == handler) return;
  focused_ = handler ? handler->SelfRef() : Ref<Component>{};
  if (UiPointerHandler* h = old ? dynamic_cast<UiPointerHandler*>(old) : nullptr) h->OnFocusLost();
}

void UiSystem::HandleInput(const InputEvent& e) {
  using K = InputEvent::Kind;
  switch (e.kind) {
    case K::PointerDown: PointerDown({e.x, e.y}); break;
    case K::PointerMove: PointerMove({e.x, e.y}); break;
    case K::PointerUp: PointerUp({e.x, e.y}); break;
    case K::Wheel:
      if (Component* c = ScrollHandlerFor(HitTest(lastPointer_))) AsHandler(c)->OnScroll(e.wheelY);
      break;
    case K::TextInput:
    case K::KeyBackspace:
    case K::KeyEnter:
    case K::KeyLeft:
    case K::KeyRight:
    case K::KeyEscape:
      if (UiPointerHandler* h = AsHandler(focused_.get())) h->OnKey(e);
      break;
    case K::Background:
    case K::Quit:
      // A press cut off by the app going away never clicks.
      if (UiPointerHandler* h = AsHandler(pressed_.get())) h->OnPointerCancel();
      pressed_.reset();
      break;
    default: break;
  }
}

void UiSystem::PointerDown(Vec2 p) {
  lastPointer_ = p;
  if (UiPointerHandler* h = AsHandler(pressed_.get())) h->OnPointerCancel();  // a lost release
  pressed_.reset();
  dragging_ = false;
  pressPosition_ = p;
  Component* target = HandlerFor(HitTest(p));
  if (focused_.get() && focused_.get() != target) Focus(nullptr);
  UiPointerHandler* h = AsHandler(target);
  if (!h || !h->AcceptsPointer()) return;
  pressed_ = target->SelfRef();
  h->OnPointerDown({p, p});
}

void UiSystem::PointerMove(Vec2 p) {
  lastPointer_ = p;
  Component* target = pressed_.get();
  UiPointerHandler* h = AsHandler(target);
  if (!h) {
    pressed_.reset();
    return;
  }
  const PointerEvent ev{p, pressPosition_};
  if (!dragging_) {
    if ((p - pressPosition_).length() < kDragThreshold) return;
    dragging_ = true;
    Component* dragger = DragHandlerFor(target);
    if (!dragger) return;
    if (dragger != target) {
      h->OnPointerCancel();
      pressed_ = dragger->SelfRef();
      h = AsHandler(dragger);
      h->OnPointerDown({pressPosition_, pressPosition_});
    }
  }
  if (h->WantsDrag()) h->OnDrag(ev);
}

void UiSystem::PointerUp(Vec2 p) {
  lastPointer_ = p;
  Component* target = pressed_.get();
  pressed_.reset();
  UiPointerHandler* h = AsHandler(target);
  if (!h) return;
  const PointerEvent ev{p, pressPosition_};
  h->OnPointerUp(ev);
  // The handler may have been disabled or destroyed by its own release.
  if (AsHandler(target) && HandlerFor(HitTest(p)) == target) h->OnPointerClick(ev);
}

}  // namespace orv
