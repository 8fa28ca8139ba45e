#pragma once
// World space: sprite renderers seen through orthographic cameras. World units have y pointing up
// (a world object's transform.position is in world units); a camera maps the rectangle of height
// 2 * orthographicSize around its position onto its `viewport`, a region of the 450 x 800 canvas,
// and everything is emitted in canvas units, clipped to the viewport.
#include <cstdint>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/resources.h"

namespace orv {

class OrthoCamera : public Component {
 public:
  float orthographicSize = 5;  // half the visible height, world units
  RectF viewport{0, 0, 450, 800};  // canvas units
  int depth = 0;                   // cameras draw in ascending depth
  Color background{0, 0, 0, 0};    // alpha 0: nothing drawn behind the sprites

  float CanvasUnitsPerWorldUnit() const { return orthographicSize > 0 ? viewport.h / (2 * orthographicSize) : 0; }
  Vec2 WorldToCanvas(Vec2 world) const;
  // A canvas point (the pointer's position) in world units, at depth 0.
  Vec2 ScreenToWorld(Vec2 canvasPoint) const;

  void Awake() override;
  void OnDestroy() override;
};

// A sprite at its object's world position. Its world size is the sprite's pixels divided by
// `pixelsPerUnit` (or `size` when set), times the object's world scale (a negative scale mirrors).
// `pivot` is the sprite's anchor point, normalised, (0, 0) bottom-left.
class SpriteRenderer : public Component {
 public:
  Sprite sprite;
  bool flipX = false, flipY = false;
  Color color;
  int sortingOrder = 0;  // higher draws later (on top); ties keep creation order
  float pixelsPerUnit = 48;
  Vec2 size;  // world units; zero: from the sprite's pixels
  Vec2 pivot{0.5f, 0.5f};

  SpriteRenderer() = default;
  explicit SpriteRenderer(Sprite s, int order = 0) : sprite(s), sortingOrder(order) {}

  // World-space box (x, y bottom-left, w, h) where the sprite is drawn.
  RectF WorldBounds() const;

  void Awake() override;
  void OnDestroy() override;

 private:
  friend class WorldSystem;
  std::uint64_t seq_ = 0;
};

class WorldSystem final : public RenderPass {
 public:
  explicit WorldSystem(Engine& engine);
  ~WorldSystem() override;
  WorldSystem(const WorldSystem&) = delete;
  WorldSystem& operator=(const WorldSystem&) = delete;

  // The active camera tagged "MainCamera", else the first active camera; nullptr when none.
  OrthoCamera* MainCamera() const;

  void Render(DrawList& out) override;

 private:
  friend class OrthoCamera;
  friend class SpriteRenderer;
  void DrawCamera(const OrthoCamera& cam, DrawList& out);

  Engine& engine_;
  std::vector<OrthoCamera*> cameras_;
  std::vector<SpriteRenderer*> renderers_;
  std::vector<SpriteRenderer*> scratch_;
  std::vector<OrthoCamera*> cameraScratch_;
  std::uint64_t nextSeq_ = 0;
};

}  // namespace orv
