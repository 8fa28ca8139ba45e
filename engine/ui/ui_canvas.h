#pragma once
// The interface system: canvases, drawing in tree order and routing the pointer by hit testing.
//
// Every object under a UiCanvas is laid out on the 450 x 800 canvas (ui_rect.h) and drawn
// depth-first: an object's elements, then its children in order, so the last child is on top.
// Hit testing walks the same tree from the top: inactive objects (and their children), disabled
// elements and boxes outside a clipping ancestor are skipped; the topmost element that blocks the
// pointer (an image, by default) is hit, and the press goes to the nearest pointer handler on it or
// above it. A full-screen image therefore blocks everything beneath it, and a button that is not
// pressable swallows its press. A click is a press and a release over the same handler.
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/ui_element.h"

namespace orv {

// Marks the root of an interface tree. Several canvases draw in ascending `sortingOrder` (then in
// the order they appeared); the top one is hit first.
class UiCanvas : public Component {
 public:
  int sortingOrder = 0;
  void Awake() override;
  void OnDestroy() override;
};

// Works out the node's interface parts now, while it is built, rather than the first time it is
// drawn or hit (a button shown minutes into play would otherwise allocate then).
void PrepareUiParts(const GameObject& node);

class UiSystem final : public RenderPass, public InputHandler {
 public:
  // A press that moves farther than this becomes a drag (canvas units).
  static constexpr float kDragThreshold = 10;

  explicit UiSystem(Engine& engine);
  ~UiSystem() override;
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  // The topmost object hit at a canvas point, or nullptr (over no blocking element).
  GameObject* HitTest(Vec2 point);
  // The handler a press at `point` would go to (nullptr when none or nothing is hit).
  Component* HandlerAt(Vec2 point);

  // Keyboard focus (text inputs). Focusing another handler or pressing elsewhere calls
  // OnFocusLost on the old one.
  void Focus(Component* handler);
  Component* Focused() const { return focused_.get(); }

  // The handler holding the current press, if any.
  Component* Pressed() const { return pressed_.get(); }

  // RenderPass / InputHandler
  void Render(DrawList& out) override;
  void HandleInput(const InputEvent& e) override;

 private:
  friend class UiCanvas;
  void AddCanvas(UiCanvas& c);
  void RemoveCanvas(UiCanvas& c);
  void SortCanvases();
  void DrawNode(GameObject& obj, const UiFrame& parent, UiDrawContext ctx, bool isCanvas);
  static void PrepareNode(const GameObject& obj, TextMeasurer& measurer);
  GameObject* HitNode(GameObject& obj, const UiFrame& parent, Vec2 p, const RectF& clip, bool isCanvas);
  static UiPointerHandler* AsHandler(Component* c);
  Component* HandlerFor(GameObject* hit) const;
  Component* DragHandlerFor(Component* from) const;
  Component* ScrollHandlerFor(GameObject* hit) const;
  void PointerDown(Vec2 p);
  void PointerMove(Vec2 p);
  void PointerUp(Vec2 p);

  Engine& engine_;
  struct CanvasEntry {
    UiCanvas* canvas;
    std::uint64_t seq;
    bool prepared = false;  // its elements told the backend what they draw
  };
  std::vector<CanvasEntry> canvases_;
  std::uint64_t canvasSeq_ = 0;
  Ref<Component> pressed_;
  Ref<Component> focused_;
  Vec2 pressPosition_;
  Vec2 lastPointer_;
  bool dragging_ = false;
};

}  // namespace orv
