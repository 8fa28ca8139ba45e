/*
 * Keeps lists of the living cameras and sprite renderers and turns them into draw commands on each
 * render. Components add themselves in Awake and remove themselves in OnDestroy, so the lists hold
 * plain pointers that the system does not own. Render orders the active cameras by depth; each
 * then filters, sorts, culls and maps the sprites between a clip push and its pop.
 */
#include "engine/world/world.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace orv {

namespace {
// Used by Awake, where a missing system is an error. OnDestroy looks the service up itself and
// accepts null, since the system may be gone first.
WorldSystem& RequireWorld(Engine& e) {
  auto* w = e.Service<WorldSystem>();
  if (!w) throw std::logic_error("world components need the world system (InstallEngineLayers)");
  return *w;
}
}  // namespace

// ---- camera ----

Vec2 OrthoCamera::WorldToCanvas(Vec2 world) const {
  const Vec2 cam = Object().WorldPosition();
  const float k = CanvasUnitsPerWorldUnit();
  // World y points up and canvas y down, hence the minus. With the camera at (2, 3), k = 50 and
  // viewport centre (225, 150), world (3, 4) lands on (275, 100).
  return {viewport.x + viewport.w / 2 + (world.x - cam.x) * k, viewport.y + viewport.h / 2 - (world.y - cam.y) * k};
}

Vec2 OrthoCamera::ScreenToWorld(Vec2 p) const {
  const Vec2 cam = Object().WorldPosition();
  const float k = CanvasUnitsPerWorldUnit();
  // A size of zero or less gives k = 0, which cannot be divided by.
  if (k == 0) return cam;
  return {cam.x + (p.x - (viewport.x + viewport.w / 2)) / k, cam.y - (p.y - (viewport.y + viewport.h / 2)) / k};
}

void OrthoCamera::Awake() { RequireWorld(GetEngine()).cameras_.push_back(this); }

void OrthoCamera::OnDestroy() {
  if (auto* w = GetEngine().Service<WorldSystem>()) std::erase(w->cameras_, this);
}

// ---- sprite renderer ----

RectF SpriteRenderer::WorldBounds() const {
  const Vec2 scale = Object().WorldScale();
  Vec2 s = size;
  if (s.x == 0 && s.y == 0 && pixelsPerUnit > 0)
    s = {static_cast<float>(sprite.rect.w) / pixelsPerUnit, static_cast<float>(sprite.rect.h) / pixelsPerUnit};
  // The box stays positive under a negative scale; DrawCamera turns the sign into a flip.
  const float w = s.x * std::abs(scale.x), h = s.y * std::abs(scale.y);
  const Vec2 p = Object().WorldPosition();
  // With pivot 0.5, a sprite 2 wide at x = 1 starts at x = 0.
  return {p.x - pivot.x * w, p.y - pivot.y * h, w, h};
}

void SpriteRenderer::Awake() {
  WorldSystem& w = RequireWorld(GetEngine());
  seq_ = w.nextSeq_++;
  w.renderers_.push_back(this);
}

void SpriteRenderer::OnDestroy() {
  if (auto* w = GetEngine().Service<WorldSystem>()) std::erase(w->renderers_, this);
}

// ---- system ----

WorldSystem::WorldSystem(Engine& engine) : engine_(engine) {
  renderers_.reserve(1024);
  scratch_.reserve(1024);
  cameras_.reserve(8);
  cameraScratch_.reserve(8);
  engine_.SetService<WorldSystem>(this);
  engine_.AddRenderPass(*this, hook_order::kWorld);
}

WorldSystem::~WorldSystem() {
  engine_.RemoveRenderPass(*this);
  // Clears the service only while it is still this one, so a replacement stays registered.
  if (engine_.Service<WorldSystem>() == this) engine_.SetService<WorldSystem>(nullptr);
}

OrthoCamera* WorldSystem::MainCamera() const {
  OrthoCamera* first = nullptr;
  for (OrthoCamera* c : cameras_) {
    if (!c->IsActiveAndEnabled()) continue;
    if (c->Object().CompareTag("MainCamera")) return c;
    if (!first) first = c;
  }
  return first;
}

void WorldSystem::Render(DrawList& out) {
  // Sorting a copy leaves cameras_ in creation order, which MainCamera depends on.
  cameraScratch_.clear();
  for (OrthoCamera* c : cameras_)
    if (c->IsActiveAndEnabled()) cameraScratch_.push_back(c);
  // Insertion sort keeps equal depths in creation order without a temporary buffer.
  for (std::size_t i = 1; i < cameraScratch_.size(); ++i)
    for (std::size_t j = i; j > 0 && cameraScratch_[j]->depth < cameraScratch_[j - 1]->depth; --j)
      std::swap(cameraScratch_[j], cameraScratch_[j - 1]);
  for (OrthoCamera* c : cameraScratch_) DrawCamera(*c, out);
}

void WorldSystem::DrawCamera(const OrthoCamera& cam, DrawList& out) {
  const float k = cam.CanvasUnitsPerWorldUnit();
  // Returning before the push keeps clip commands paired.
  if (k <= 0 || cam.viewport.w <= 0 || cam.viewport.h <= 0) return;
  DrawCommand push;
  push.kind = DrawCommand::Kind::PushClip;
  push.dst = cam.viewport;
  out.commands.push_back(push);
  if (cam.background.a > 0) {
    DrawCommand bg;
    bg.kind = DrawCommand::Kind::Rect;
    bg.dst = cam.viewport;
    bg.color = cam.background;
    out.commands.push_back(bg);
  }

  // The world rectangle the viewport shows; sprites wholly outside it are skipped.
  const Vec2 cpos = cam.Object().WorldPosition();
  // A 450 x 300 viewport at k = 50 gives 4.5 and 3 units.
  const float halfW = cam.viewport.w / 2 / k, halfH = cam.viewport.h / 2 / k;
  scratch_.clear();
  for (SpriteRenderer* r : renderers_) {
    if (!r->IsActiveAndEnabled() || !r->sprite || r->color.a == 0) continue;
    scratch_.push_back(r);
  }
  // std::sort is not stable, so seq_ settles ties.
  std::sort(scratch_.begin(), scratch_.end(), [](const SpriteRenderer* a, const SpriteRenderer* b) {
    return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder : a->seq_ < b->seq_;
  });
  for (SpriteRenderer* r : scratch_) {
    const RectF wb = r->WorldBounds();
    // Strict comparisons keep a sprite that just touches the edge; partly visible ones are trimmed
    // by the clip.
    if (wb.x > cpos.x + halfW || wb.x + wb.w < cpos.x - halfW || wb.y > cpos.y + halfH || wb.y + wb.h < cpos.y - halfH)
      continue;
    // wb starts at the bottom-left, while a canvas rectangle starts at its top, so the height is
    // added first.
    const Vec2 topLeft = cam.WorldToCanvas({wb.x, wb.y + wb.h});
    const Vec2 scale = r->Object().WorldScale();
    DrawCommand cmd;
    cmd.kind = DrawCommand::Kind::Sprite;
    cmd.dst = {topLeft.x, topLeft.y, wb.w * k, wb.h * k};
    cmd.image = r->sprite.image;
    cmd.src = r->sprite.rect;
    cmd.color = r->color;
    // A flip and a negative scale on the same axis cancel out.
    cmd.flipX = r->flipX != (scale.x < 0);
    cmd.flipY = r->flipY != (scale.y < 0);
    out.commands.push_back(cmd);
  }
  DrawCommand pop;
  pop.kind = DrawCommand::Kind::PopClip;
  out.commands.push_back(pop);
}

}  // namespace orv
