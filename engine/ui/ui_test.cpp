/*
 * Drives the interface layer from outside: a test builds a small object tree under a canvas, sends
 * taps, moves, wheel steps or keys, runs frames, and reads back click counters, hit objects,
 * widget state or the frame's draw commands. Two tests run tables of cases, one for layout
 * arithmetic and one for changes made after an earlier hit. Another compares UiSystem::HitTest
 * with a plain recursive walk over a randomly changed tree. Click counters are handed to the
 * buttons by reference, so they must outlive the events sent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/tween.h"

#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_test_util.h"
#include "engine/ui/ui_text_input.h"

namespace orv {
namespace {

using testing::UiFixture;

// ---- layout math ----

struct FrameCase {
  const char* what;
  UiFrame parent;
  Transform t;
  // False passes a null anchoring to ChildFrame, which then centres the box; `rect` is ignored.
  bool hasRect;
  UiAnchoring rect;
  RectF expected;
};

TEST(UiLayout, ChildBoxesFollowAnchorPivotStretchAndScale) {
  const UiFrame canvas = UiFrame::Canvas();
  auto T = [](Vec2 pos, Vec2 size, Vec2 scale = {1, 1}) {
    Transform t;
    t.position = pos;
    t.size = size;
    t.scale = scale;
    return t;
  };
  // A 200 x 100 panel centred on the canvas, then scaled by one half.
  const UiFrame panel{{225, 400}, {1, 1}, {200, 100}, {0.5f, 0.5f}};
  const UiFrame halfPanel{{225, 400}, {0.5f, 0.5f}, {200, 100}, {0.5f, 0.5f}};
  // Bottom-right pinned: the anchor is (450, 800), the offset makes the pivot (445, 793), and
  // taking off the full 40 x 30 gives (405, 763). Scaled parent: the top-left anchor is (-100,
  // -50) from the panel's pivot, halved to (-50, -25), so the child starts at (175, 375) and its
  // 20 units shrink to 10.
  const std::vector<FrameCase> cases = {
      {"centred by default", canvas, T({0, 0}, {100, 50}), false, {}, {175, 375, 100, 50}},
      {"offset from the centre", canvas, T({10, -20}, {100, 50}), false, {}, {185, 355, 100, 50}},
      {"top-left pinned", canvas, T({5, 7}, {40, 30}), true, UiAnchoring::Fixed({0, 0}, {0, 0}), {5, 7, 40, 30}},
      {"bottom-right pinned", canvas, T({-5, -7}, {40, 30}), true, UiAnchoring::Fixed({1, 1}, {1, 1}), {405, 763, 40, 30}},
      {"stretch with a size offset", canvas, T({0, 0}, {1, 1}), true, UiAnchoring::Stretch({6, 6}), {-3, -3, 456, 806}},
      {"child of a panel, top-left", panel, T({0, 0}, {20, 20}), true, UiAnchoring::Fixed({0, 0}, {0, 0}), {125, 350, 20, 20}},
      {"scaled parent scales offset and size", halfPanel, T({0, 0}, {20, 20}), true, UiAnchoring::Fixed({0, 0}, {0, 0}),
       {175, 375, 10, 10}},
      {"bar by its horizontal scale", panel, T({0, 0}, {200, 10}, {0.25f, 1}), true, UiAnchoring::Fixed({0, 0.5f}, {0, 0.5f}),
       {125, 395, 50, 10}},
      {"scale 0 collapses to the pivot", canvas, T({0, 0}, {100, 50}, {0, 0}), false, {}, {225, 400, 0, 0}},
  };
  for (const auto& c : cases) {
    // The inputs are whole numbers, halves and quarters, which floats hold exactly, so the boxes
    // can be compared without a tolerance.
    const RectF r = ChildFrame(c.parent, c.t, c.hasRect ? &c.rect : nullptr).Rect();
    EXPECT_EQ(r, c.expected) << c.what << ": got " << r.x << "," << r.y << " " << r.w << "x" << r.h;
  }
}

// ---- hit testing and clicks ----

TEST(UiHitTest, LastChildIsOnTopAndInactiveOrDisabledWidgetsAreSkipped) {
  UiFixture f;
  int under = 0, over = 0;
  f.Button("Under", f.canvas, {100, 100, 100, 100}, under);
  UiButton& top = f.Button("Over", f.canvas, {150, 150, 100, 100}, over);

  f.h.Tap(160, 160);  // where both overlap
  EXPECT_EQ(over, 1);
  EXPECT_EQ(under, 0);
  f.h.Tap(110, 110);  // only the lower one
  EXPECT_EQ(under, 1);

  top.Object().SetActive(false);
  f.h.Tap(160, 160);
  EXPECT_EQ(under, 2) << "an inactive widget must not catch the pointer";
  top.Object().SetActive(true);
  // Both components have to go. With the button alone disabled, its image would still be hit, the
  // search upwards would find no live handler, and the press would end there instead of reaching
  // the lower button.
  top.SetEnabled(false);
  top.Object().GetComponent<UiImage>()->SetEnabled(false);
  f.h.Tap(160, 160);
  EXPECT_EQ(under, 3) << "disabled components must not catch the pointer";
  EXPECT_EQ(over, 1);
}

TEST(UiHitTest, ComponentsAddedAfterANodeWasHitAreSeen) {
  UiFixture f;
  int under = 0, added = 0;
  f.Button("Under", f.canvas, {100, 100, 100, 100}, under);
  GameObject& label = f.Box("Label", f.canvas, 100, 100, 100, 100);
  // This tap also fills the label's cached parts while it has nothing that blocks. The components
  // added below count only because a new component version makes PartsOf fill the cache again.
  f.h.Tap(150, 150);
  EXPECT_EQ(under, 1) << "a bare box lets the press through";
  label.AddComponent<UiImage>();
  // The image is hit but has no handler on it or above it. The search goes up the parents and not
  // across to siblings, so the press is dropped.
  f.h.Tap(150, 150);
  EXPECT_EQ(under, 1) << "its new image blocks";
  label.AddComponent<UiButton>([&added] { ++added; });
  f.h.Tap(150, 150);
  EXPECT_EQ(added, 1);
}

TEST(UiHitTest, NotPressableButtonSwallowsThePressAndFullScreenPanelsBlock) {
  UiFixture f;
  int under = 0, over = 0;
  f.Button("Under", f.canvas, {100, 100, 100, 100}, under);
  UiButton& top = f.Button("Over", f.canvas, {100, 100, 100, 100}, over);
  top.SetPressable(false);
  f.h.Tap(150, 150);
  EXPECT_EQ(over, 0);
  EXPECT_EQ(under, 0) << "a not-pressable button still covers what lies beneath";

  // A blocked click can say why; the button keeps its not-pressable look throughout.
  int blocked = 0;
  top.onBlockedClick = [&] { ++blocked; };
  // Press and release are sent apart, with a frame between them, so the look can be checked while
  // the pointer is still down.
  f.h.Press(150, 150);
  f.h.RunFrames(1);
  EXPECT_EQ(top.CurrentLook(), UiButton::Look::NotPressable);
  f.h.Release(150, 150);
  f.h.RunFrames(1);
  EXPECT_EQ(blocked, 1);
  EXPECT_EQ(over, 0);
  EXPECT_EQ(under, 0);
  top.SetPressable(true);
  f.h.Tap(150, 150);
  EXPECT_EQ(over, 1);
  EXPECT_EQ(blocked, 1);
  top.SetPressable(false);

  top.Object().SetActive(false);
  GameObject& dim = f.engine.CreateObject("Dim", &f.canvas);
  // A stretched box with no size offset takes the parent's whole size, so the panel covers the
  // canvas, (5, 5) included, without a transform size of its own.
  dim.AddComponent<UiRect>(Vec2{0, 0});
  dim.AddComponent<UiImage>().color = {0, 0, 0, 128};
  f.h.Tap(150, 150);
  EXPECT_EQ(under, 0) << "a full-screen panel blocks the button under it";
  EXPECT_EQ(f.ui.HitTest({5, 5}), &dim);

  // Even if the subtree is still remembered as one that may block, HitNode asks the image itself
  // again, so turning the flag off lets the press through at once.
  dim.GetComponent<UiImage>()->SetRaycastTarget(false);
  f.h.Tap(150, 150);
  EXPECT_EQ(under, 1);
}

TEST(UiHitTest, LabelOnAButtonLeavesTheClickToTheButton) {
  UiFixture f;
  int clicks = 0;
  UiButton& b = f.Button("Button", f.canvas, {100, 100, 100, 40}, clicks);
  GameObject& label = f.engine.CreateObject("Label", &b.Object());
  label.transform.size = {100, 40};
  label.AddComponent<UiText>("OK");
  f.h.Tap(150, 120);
  EXPECT_EQ(clicks, 1);

  // A blocking child is hit itself, and the press bubbles to the button above it.
  GameObject& icon = f.engine.CreateObject("Icon", &b.Object());
  // Without a UiRect the icon is centred on the button, at 140..160 by 110..130, so the point
  // (150, 120) falls on it.
  icon.transform.size = {20, 20};
  icon.AddComponent<UiImage>();
  EXPECT_EQ(f.ui.HitTest({150, 120}), &icon);
  f.h.Tap(150, 120);
  EXPECT_EQ(clicks, 2);
}

TEST(UiHitTest, HigherCanvasIsHitFirst) {
  UiFixture f;
  GameObject& overlay = f.MakeCanvas(5);
  int low = 0, high = 0;
  f.Button("Low", f.canvas, {0, 0, 100, 100}, low);
  f.Button("High", overlay, {0, 0, 100, 100}, high);
  f.h.Tap(50, 50);
  EXPECT_EQ(high, 1);
  EXPECT_EQ(low, 0);
  // A plain field with no notification: the new order counts because HitTest sorts the canvases
  // before it walks them.
  overlay.GetComponent<UiCanvas>()->sortingOrder = -1;
  f.h.Tap(50, 50);
  EXPECT_EQ(low, 1);
}

// Hit testing remembers which subtrees hold something that can block and skips the rest; boxes
// are laid out afresh. Each case hit-tests once (filling whatever is remembered), changes one
// thing, and expects the hit to follow.
struct StaleCase {
  const char* what;
  Vec2 point;
  const char* before;  // object hit before the change ("Behind": the full-canvas button)
  const char* after;
  // Runs after the full-canvas button exists, so whatever it adds to the canvas lies on top of
  // that button.
  std::function<void(UiFixture&)> build;
  std::function<void(UiFixture&)> change;
  std::optional<Vec2> left = {};  // a point the change left: only "Behind" there afterwards
};

TEST(UiHitTest, FollowsEveryChangeAfterAnEarlierHit) {
  auto find = [](UiFixture& f, const char* path) { return f.engine.Find(std::string("Canvas0/") + path); };
  // A label-only group: nothing in it blocks, so hit testing has passed over it before the change.
  auto labels = [](UiFixture& f) {
    // The group covers 100..300 on both axes and the label 100..200, so the point (150, 150) used
    // by these cases lies in both.
    GameObject& g = f.Box("Group", f.canvas, 100, 100, 200, 200);
    GameObject& label = f.Box("Label", g, 0, 0, 100, 100);
    label.AddComponent<UiText>("caption");
  };
  int clicks = 0;
  const std::vector<StaleCase> cases = {
      {"an image added to a label's object", {150, 150}, "Behind", "Group/Label", labels,
       [](UiFixture& f) { f.engine.Find("Canvas0/Group/Label")->AddComponent<UiImage>(); }},
      {"a button created inside the group", {150, 150}, "Behind", "Group/New", labels,
       [&](UiFixture& f) { f.Button("New", *f.engine.Find("Canvas0/Group"), {0, 0, 100, 100}, clicks); }},
      {"a button moved into the group", {150, 150}, "Behind", "Group/Moved", labels,
       [&](UiFixture& f) {
         // Built outside the canvas's tree, so that the move alone, and not a creation inside the
         // group, brings a blocking element there.
         GameObject& elsewhere = f.engine.CreateObject("Elsewhere");
         f.Button("Moved", elsewhere, {0, 0, 100, 100}, clicks).Object().SetParent(f.engine.Find("Canvas0/Group"));
       }},
      {"a label starting to catch the pointer", {150, 150}, "Behind", "Group/Label", labels,
       [](UiFixture& f) { f.engine.Find("Canvas0/Group/Label")->GetComponent<UiText>()->SetRaycastTarget(true); }},
      {"an inactive subtree with a button activated", {150, 150}, "Behind", "Hidden/Button",
       [&](UiFixture& f) {
         GameObject& hidden = f.Box("Hidden", f.canvas, 100, 100, 200, 200);
         f.Button("Button", hidden, {0, 0, 100, 100}, clicks);
         // The remembered answer counts the button even while its parent is hidden. Activating the
         // parent therefore needs nothing worked out again; the walk just stops skipping it.
         hidden.SetActive(false);
       },
       [](UiFixture& f) { f.engine.Find("Canvas0/Hidden")->SetActive(true); }},
      {"a disabled image enabled", {150, 150}, "Behind", "Off",
       [](UiFixture& f) { f.Box("Off", f.canvas, 100, 100, 100, 100).AddComponent<UiImage>().SetEnabled(false); },
       [](UiFixture& f) { f.engine.Find("Canvas0/Off")->GetComponent<UiImage>()->SetEnabled(true); }},
      {"the lower of two buttons brought to the top", {150, 150}, "B", "A",
       [&](UiFixture& f) {
         f.Button("A", f.canvas, {100, 100, 100, 100}, clicks);
         f.Button("B", f.canvas, {100, 100, 100, 100}, clicks);
       },
       [](UiFixture& f) { f.engine.Find("Canvas0/A")->SetAsLastSibling(); }},
      {"the top button destroyed", {150, 150}, "B", "A",
       [&](UiFixture& f) {
         f.Button("A", f.canvas, {100, 100, 100, 100}, clicks);
         f.Button("B", f.canvas, {100, 100, 100, 100}, clicks);
       },
       [](UiFixture& f) {
         f.engine.Find("Canvas0/B")->Destroy();
         f.h.RunFrames(1);
       }},
      {"the parent moved", {250, 250}, "Behind", "Panel/Button",
       [&](UiFixture& f) { f.Button("Button", f.Box("Panel", f.canvas, 0, 0, 100, 100), {0, 0, 100, 100}, clicks); },
       [](UiFixture& f) { f.engine.Find("Canvas0/Panel")->transform.position = {200, 200}; }, Vec2{50, 50}},
      {"reparented under a panel elsewhere", {250, 250}, "Behind", "Far/Button",
       [&](UiFixture& f) {
         f.Button("Button", f.Box("Near", f.canvas, 0, 0, 100, 100), {0, 0, 100, 100}, clicks);
         f.Box("Far", f.canvas, 200, 200, 100, 100);
       },
       [](UiFixture& f) { f.engine.Find("Canvas0/Near/Button")->SetParent(f.engine.Find("Canvas0/Far")); }, Vec2{50, 50}},
      {"the list scrolled", {150, 125}, "List/Content/Row0", "List/Content/Row1",
       [&](UiFixture& f) {
         GameObject& v = f.Box("List", f.canvas, 0, 100, 300, 100);
         auto& view = v.AddComponent<UiScrollView>();
         GameObject& content = f.Box("Content", v, 0, 0, 300, 0);
         view.SetContent(content);
         for (int i = 0; i < 4; ++i) f.Button("Row" + std::to_string(i), content, {0, 50.0f * i, 300, 50}, clicks);
         // Gives a scroll range of 200 - 100 = 100. With the content still 0 high, the later
         // offset of 50 would be clamped back to 0. At offset 50 the point y 125 is 75 down the
         // content, which is row 1 (50..100) instead of row 0.
         view.SetContentHeight(200);
       },
       [](UiFixture& f) { f.engine.Find("Canvas0/List")->GetComponent<UiScrollView>()->SetScrollOffset(50); }},
      {"a popup scaling in", {300, 300}, "Behind", "Popup",
       [&](UiFixture& f) {
         GameObject& popup = f.Button("Popup", f.canvas, {50, 50, 350, 350}, clicks).Object();
         popup.transform.scale = {0, 0};
         // At scale 0 the popup has no area and the button behind is hit. The half second run
         // afterwards outlasts this 0.4 second tween, and the box is then 50..400, which holds
         // (300, 300).
         ScaleTo(popup, {1, 1}, 0.4);
       },
       [](UiFixture& f) { f.h.RunSeconds(0.5); }},
  };
  for (const auto& c : cases) {
    UiFixture f;
    // The first child, so the lowest, and as large as the canvas: a point that misses the case's
    // own objects yields this button rather than nullptr.
    f.Button("Behind", f.canvas, {0, 0, kCanvasWidth, kCanvasHeight}, clicks);
    c.build(f);
    EXPECT_EQ(f.ui.HitTest(c.point), find(f, c.before)) << c.what << ", before";
    c.change(f);
    EXPECT_EQ(f.ui.HitTest(c.point), find(f, c.after)) << c.what;
    // Checks the old place as well: a box left behind there would still catch the pointer even
    // though the new place answers correctly.
    if (c.left) {
      EXPECT_EQ(f.ui.HitTest(*c.left), find(f, "Behind")) << c.what << ", where it was";
    }
  }
}

// Whatever the history of changes, the hit is the one a full walk of the tree finds.
GameObject* HitByFullWalk(GameObject& o, Vec2 p, RectF clip) {
  if (!o.ActiveInHierarchy() || o.IsDestroying()) return nullptr;
  // Composes the frame anew through the whole parent chain for each object. That is slow, but it
  // shares neither the frames handed down by HitNode nor its remembered subtree answers, so the
  // two walks can disagree.
  const RectF box = ComputeUiFrame(o).Rect();
  bool blocks = false, clips = false;
  for (const auto& c : o.Components()) {
    const auto* e = dynamic_cast<const UiElement*>(c.get());
    if (!e || !e->Enabled()) continue;
    blocks = blocks || e->BlocksPointer();
    clips = clips || e->ClipsChildren();
  }
  const bool inside = box.contains(p.x, p.y) && clip.contains(p.x, p.y);
  if (!clips || inside) {
    if (clips) {
      const float x0 = std::max(clip.x, box.x), y0 = std::max(clip.y, box.y);
      const float x1 = std::min(clip.x + clip.w, box.x + box.w), y1 = std::min(clip.y + clip.h, box.y + box.h);
      // The sizes need no clamp to zero here: a clipping object gets this far only when the point
      // is inside both boxes, so they overlap.
      clip = {x0, y0, x1 - x0, y1 - y0};
    }
    // Last child first, and the object itself after its children: the reverse of drawing order, so
    // the first hit found is the topmost one.
    for (std::size_t i = o.ChildCount(); i-- > 0;)
      if (GameObject* hit = HitByFullWalk(*o.Child(i), p, clip)) return hit;
  }
  return blocks && inside ? &o : nullptr;
}

TEST(UiHitTest, RandomChangesNeverLeaveTheHitBehindAFullWalk) {
  UiFixture f;
  // A fixed seed lets a failing round be repeated with the same build. Adding or removing a draw
  // from it changes every later step.
  std::mt19937 rng(17);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto coord = [&](float max) { return static_cast<float>(rng() % 1000) / 1000.0f * max; };
  // The canvas stays at index 0. It can be picked as a parent, but the changes below skip it.
  std::vector<GameObject*> nodes{&f.canvas};
  // Mostly things that let the pointer through (so whole subtrees are passed over), a few that
  // block, some clipping.
  auto add = [&](GameObject& parent) {
    GameObject& o = f.Box("N" + std::to_string(nodes.size()), parent, coord(300), coord(600), 20 + coord(200), 20 + coord(200));
    const int kind = pick(20);
    // Of the 20 kinds, 0 and 1 are blocking images, 2 to 7 images that let the pointer through, 8
    // to 13 texts, 14 a scroll view, which both blocks and clips, and 15 to 19 bare boxes.
    if (kind < 8) {
      o.AddComponent<UiImage>().SetRaycastTarget(kind < 2);
    } else if (kind < 14) {
      o.AddComponent<UiText>("t");
    } else if (kind == 14) {
      o.AddComponent<UiScrollView>();
    }
    nodes.push_back(&o);
  };
  // The parent is drawn from the nodes made so far, so the tree grows nested as well as wide.
  for (int i = 0; i < 30; ++i) add(*nodes[static_cast<std::size_t>(pick(static_cast<int>(nodes.size())))]);
  const RectF whole{0, 0, kCanvasWidth, kCanvasHeight};
  for (int round = 0; round < 400; ++round) {
    // Adding 1 leaves the canvas out. The list cannot run down to the canvas alone, which would
    // make the modulus zero: it starts with 30 more nodes and loses at most 8 over the 400 rounds.
    GameObject& o = *nodes[1 + static_cast<std::size_t>(pick(static_cast<int>(nodes.size()) - 1))];
    auto* image = o.GetComponent<UiImage>();
    auto* text = o.GetComponent<UiText>();
    switch (pick(9)) {
      case 0: o.transform.position = {coord(400), coord(700)}; break;
      case 1: o.transform.scale = {0.5f + coord(1), 0.5f + coord(1)}; break;
      case 2: o.SetActive(!o.ActiveSelf()); break;
      case 3:
        if (image) image->SetEnabled(!image->Enabled());
        break;
      case 4:
        if (image) image->SetRaycastTarget(!image->RaycastTarget());
        if (text) text->SetRaycastTarget(!text->RaycastTarget());
        break;
      case 5:
        if (!image) o.AddComponent<UiImage>();
        break;
      case 6: add(o); break;
      case 7: {
        GameObject& to = *nodes[static_cast<std::size_t>(pick(static_cast<int>(nodes.size())))];
        // An object must not move under its own descendant: the parent chain would become a loop,
        // and a walk up it would not end.
        if (!to.IsChildOf(o)) o.SetParent(&to);
        break;
      }
      default: o.SetSiblingIndex(static_cast<std::size_t>(pick(3))); break;
    }
    if (round % 50 == 49) {
      // Destroy a leaf now and then.
      GameObject& victim = *nodes.back();
      // The newest node may have gained children by a move or an addition, and is then spared. A
      // destroyed one leaves the list before the frame runs, so no later round can pick it.
      if (victim.ChildCount() == 0) {
        victim.Destroy();
        nodes.pop_back();
        f.h.RunFrames(1);
      }
    }
    // Several points for each change: the first hit works out the subtree answers that went stale,
    // and the following ones rely on what it stored.
    for (int i = 0; i < 20; ++i) {
      const Vec2 p{coord(kCanvasWidth), coord(kCanvasHeight)};
      ASSERT_EQ(f.ui.HitTest(p), HitByFullWalk(f.canvas, p, whole)) << "round " << round << " at " << p.x << "," << p.y;
    }
  }
}

TEST(UiClick, NeedsPressAndReleaseOnTheSameButton) {
  UiFixture f;
  int a = 0, b = 0;
  UiButton& ba = f.Button("A", f.canvas, {0, 0, 100, 100}, a);
  f.Button("B", f.canvas, {200, 0, 100, 100}, b);

  f.h.Press(50, 50);
  f.h.RunFrames(1);
  EXPECT_TRUE(ba.IsHeld());
  EXPECT_EQ(ba.CurrentLook(), UiButton::Look::Pressed);
  f.h.Move(250, 50);
  // A took the press and so gets the release too, but the handler under (250, 50) is now B, and
  // PointerUp clicks only when the two are the same.
  f.h.Release(250, 50);
  f.h.RunFrames(1);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0) << "released on another button: no click anywhere";
  EXPECT_FALSE(ba.IsHeld());

  // Sliding off and back on before releasing still clicks.
  f.h.Press(50, 50);
  // 100 units is well past the drag threshold, but nothing on A or above it takes drags, so the
  // press stays with A. PointerUp looks only at what lies under the release point, not at the path
  // taken.
  f.h.Move(150, 50);
  f.h.Move(60, 60);
  f.h.Release(60, 60);
  f.h.RunFrames(1);
  EXPECT_EQ(a, 1);

  // A button made not pressable while held does not click.
  f.h.Press(50, 50);
  f.h.RunFrames(1);
  // PointerUp does not ask AcceptsPointer again and still finds A under the pointer, so it is the
  // button that has to refuse this click.
  ba.SetPressable(false);
  f.h.Release(50, 50);
  f.h.RunFrames(1);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(ba.CurrentLook(), UiButton::Look::NotPressable);
}

TEST(UiButtonLook, ImageTakesPressedAndNotPressableTints) {
  UiFixture f;
  int clicks = 0;
  UiButton& b = f.Button("B", f.canvas, {0, 0, 100, 100}, clicks);
  b.Object().GetComponent<UiImage>()->color = {200, 100, 50, 255};
  b.pressedTint = {128, 128, 128, 255};
  // Runs a frame first, so each call shows the state just set; returns the first rectangle's
  // colour, or transparent black when none was drawn.
  auto drawnColor = [&] {
    f.h.RunFrames(1);
    for (const auto& c : f.Frame().commands)
      if (c.kind == DrawCommand::Kind::Rect) return c.color;
    return Color{0, 0, 0, 0};
  };
  EXPECT_EQ(drawnColor(), (Color{200, 100, 50, 255}));
  f.h.Press(50, 50);
  // The tint multiplies each channel: 200 * 128 / 255 is about 100.4, giving 100, and likewise 100
  // becomes 50 and 50 becomes 25.
  EXPECT_EQ(drawnColor(), (Color{100, 50, 25, 255}));
  f.h.Release(50, 50);
  EXPECT_EQ(drawnColor(), (Color{200, 100, 50, 255}));
  b.SetPressable(false);
  EXPECT_EQ(drawnColor(), Multiply({200, 100, 50, 255}, b.disabledTint));
}

// ---- drawing ----

TEST(UiDraw, TreeOrderIsBackToFrontAndTextRevisionMovesOnlyOnChange) {
  UiFixture f;
  GameObject& panel = f.Box("Panel", f.canvas, 0, 0, 200, 200);
  panel.AddComponent<UiImage>().color = {1, 1, 1, 255};
  GameObject& label = f.Box("Label", panel, 0, 0, 200, 40);
  UiText& text = label.AddComponent<UiText>("Gold", 20);
  GameObject& later = f.Box("Later", f.canvas, 0, 0, 10, 10);
  later.AddComponent<UiImage>().color = {2, 2, 2, 255};
  f.h.RunFrames(1);
  const auto& cmds = f.Frame().commands;
  // The label comes second, before the panel's later sibling, because a whole subtree is drawn
  // before the next child. The red values 1 and 2 serve to tell the two images apart.
  ASSERT_EQ(cmds.size(), 3u);
  EXPECT_EQ(cmds[0].color.r, 1);
  EXPECT_EQ(cmds[1].kind, DrawCommand::Kind::Text);
  EXPECT_EQ(cmds[1].text, "Gold");
  EXPECT_EQ(cmds[2].color.r, 2);

  const auto rev = cmds[1].revision;
  // Setting the text and colour they already have must not count as a change, or the backend would
  // be told of a new rendering for nothing.
  text.SetText("Gold");
  text.SetColor(text.GetColor());
  f.h.RunFrames(1);
  EXPECT_EQ(f.Frame().commands[1].revision, rev);
  text.SetText("金貨");
  f.h.RunFrames(1);
  EXPECT_NE(f.Frame().commands[1].revision, rev);
  EXPECT_EQ(f.Frame().commands[1].cacheKey, &text);

  // A pop-in scale changes the drawn size, which is a new rendering.
  const auto rev2 = f.Frame().commands[1].revision;
  // Set directly and not by a tween, so the half scale is taken as final: the 20-unit text is
  // drawn at 10.
  panel.transform.scale = {0.5f, 0.5f};
  f.h.RunFrames(1);
  EXPECT_FLOAT_EQ(f.Frame().commands[1].fontSize, 10);
  EXPECT_NE(f.Frame().commands[1].revision, rev2);
}

// A dialog built hidden tells the backend its text sizes when its canvas first draws, so glyphs
// can be made before the dialog's first frame; once per canvas, not every frame.
TEST(UiDraw, HiddenLabelsTellTheirSizesOnceWhenTheirCanvasFirstDraws) {
  UiFixture f;
  GameObject& dialog = f.Box("Dialog", f.canvas, 0, 0, 200, 200);
  GameObject& title = f.Box("Title", dialog, 0, 0, 200, 40);
  title.AddComponent<UiText>("", 24).SetOutline({0, 0, 0, 255});
  f.Box("Body", dialog, 0, 50, 200, 100).AddComponent<UiText>("", 15);
  dialog.SetActive(false);
  auto& prepared = f.h.backend().Text().prepared;
  prepared.clear();
  // Three frames but two entries: the canvas's `prepared` flag stops the second and third frame
  // from telling the sizes again, which would give six. The order is that of the tree, title
  // before body.
  f.h.RunFrames(3);
  ASSERT_EQ(prepared.size(), 2u);
  EXPECT_EQ(prepared[0].fontSize, 24);
  EXPECT_TRUE(prepared[0].outlined);
  EXPECT_EQ(prepared[1].fontSize, 15);
  EXPECT_FALSE(prepared[1].outlined);
}

// While a pop-in tweens a dialog, its labels ask for the rendering they settle at (size and box at
// the scale the tween lands on, a layout scale below it included), so nothing is rasterised per frame.
TEST(UiDraw, TextInAScaleTweenCarriesItsSettledSizeAndKeepsItsRevision) {
  UiFixture f;
  GameObject& dialog = f.Box("Dialog", f.canvas, 0, 0, 300, 300);
  GameObject& inner = f.Box("Inner", dialog, 0, 0, 300, 300);
  inner.transform.scale = {0.8f, 0.8f};
  GameObject& label = f.Box("Label", inner, 0, 0, 200, 40);
  label.AddComponent<UiText>("Boss", 20).SetWrap(true);
  f.h.RunFrames(1);
  // Taken at rest, before the tween starts; the frames in motion and the landing frame must all
  // carry this same revision.
  const auto restRevision = f.Frame().commands.at(0).revision;

  dialog.transform.scale = {0, 0};
  ScaleTo(dialog, {1, 1}, 0.25);
  int inMotion = 0;
  // The bound of 100 frames ends the loop even if the tween never finishes.
  for (int frame = 0; frame < 100 && HasTween(dialog); ++frame) {
    f.h.RunFrames(1);
    const auto& cmds = f.Frame().commands;
    if (cmds.empty()) continue;  // scale 0: nothing to draw
    const DrawCommand& c = cmds.at(0);
    if (dialog.transform.scale == Vec2(1, 1)) break;  // the landing frame is checked below
    ++inMotion;
    // The drawn size follows the tween: at dialog scale 0.5 it is 20 * 0.8 * 0.5 = 8. The rest
    // values use the scale the tween ends at, 1, together with the inner 0.8: font 20 * 0.8 = 16,
    // box 200 * 0.8 = 160 by 40 * 0.8 = 32.
    EXPECT_NEAR(c.fontSize, 16 * dialog.transform.scale.y, 1e-4);
    EXPECT_FLOAT_EQ(c.restFontSize, 16);
    EXPECT_FLOAT_EQ(c.restW, 160);
    EXPECT_FLOAT_EQ(c.restH, 32);
    EXPECT_EQ(c.revision, restRevision);
  }
  // Without this the test would pass even if the loop had skipped every frame and compared
  // nothing.
  EXPECT_GT(inMotion, 3);
  f.h.RunFrames(1);
  const DrawCommand& c = f.Frame().commands.at(0);
  EXPECT_FLOAT_EQ(c.fontSize, 16);
  EXPECT_EQ(c.restFontSize, 0);  // at rest: drawn as ever
  EXPECT_EQ(c.revision, restRevision);

  // A scale the tween does not drive is no motion: a plain resize is a new rendering as before.
  inner.transform.scale = {0.5f, 0.5f};
  f.h.RunFrames(1);
  EXPECT_EQ(f.Frame().commands.at(0).restFontSize, 0);
  EXPECT_NE(f.Frame().commands.at(0).revision, restRevision);
}

TEST(UiDraw, NineSliceKeepsCornersAndStretchesTheMiddle) {
  UiFixture f;
  GameObject& o = f.Box("Panel", f.canvas, 10, 20, 100, 60);
  UiImage& img = o.AddComponent<UiImage>(Sprite{7, {0, 0, 48, 48}});
  img.sliceBorder = 12;
  f.h.RunFrames(1);
  const auto& cmds = f.Frame().commands;
  ASSERT_EQ(cmds.size(), 9u);
  // The nine pieces run row by row: 0 is the top-left corner, 4 the middle, 8 the bottom-right.
  // Borders of 12 leave 100 - 24 = 76 by 60 - 24 = 36 for the middle, filled from the sprite's
  // inner 24 x 24. The last corner starts at 10 + 100 - 12 = 98 and 20 + 60 - 12 = 68.
  EXPECT_EQ(cmds[0].dst, (RectF{10, 20, 12, 12}));
  EXPECT_EQ(cmds[0].src, (RectI{0, 0, 12, 12}));
  EXPECT_EQ(cmds[4].dst, (RectF{22, 32, 76, 36}));
  EXPECT_EQ(cmds[4].src, (RectI{12, 12, 24, 24}));
  EXPECT_EQ(cmds[8].dst, (RectF{98, 68, 12, 12}));
}

// ---- scroll view ----

struct ScrollFixture : UiFixture {
  UiScrollView* view = nullptr;
  GameObject* content = nullptr;
  int rowClicks[10] = {};
  int behind = 0;

  ScrollFixture() {
    // A button behind the list, and a 200-high viewport at y 100 over ten 50-high rows.
    Button("Behind", canvas, {0, 0, 450, 800}, behind);
    GameObject& v = Box("List", canvas, 0, 100, 300, 200);
    view = &v.AddComponent<UiScrollView>();
    content = &engine.CreateObject("Content", &v);
    // Pinned by its top edge, the content grows downwards when its height is set, and a y position
    // of -offset moves it up by exactly the offset.
    content->AddComponent<UiRect>(Vec2{0.5f, 0}, Vec2{0.5f, 0});
    content->transform.size = {300, 0};
    view->SetContent(*content);
    for (int i = 0; i < 10; ++i) Button("Row" + std::to_string(i), *content, {0, 50.0f * i, 300, 50}, rowClicks[i]);
    // Has to follow SetContent, since without a content the call does nothing. The scroll range
    // becomes 500 - 200 = 300.
    view->SetContentHeight(500);
  }
};

TEST(UiScroll, RowsOutsideTheViewportAreClippedFromDrawingAndHits) {
  ScrollFixture f;
  f.h.RunFrames(1);
  const auto& cmds = f.Frame().commands;
  int push = -1, pop = -1, rows = 0;
  for (std::size_t i = 0; i < cmds.size(); ++i) {
    if (cmds[i].kind == DrawCommand::Kind::PushClip) push = static_cast<int>(i);
    if (cmds[i].kind == DrawCommand::Kind::PopClip) pop = static_cast<int>(i);
    // Counts between the push and the pop, which leaves out the button behind the list, drawn
    // earlier.
    if (push >= 0 && pop < 0 && cmds[i].kind == DrawCommand::Kind::Rect) ++rows;
  }
  ASSERT_GE(push, 0);
  EXPECT_EQ(cmds[push].dst, (RectF{0, 100, 300, 200}));
  EXPECT_GT(pop, push);
  // Rows 0 to 3 fill y 100..300. Row 4 starts exactly at 300, and Intersects does not count
  // touching edges as an overlap.
  EXPECT_EQ(rows, 4) << "only the four rows inside the viewport are drawn";

  // Row 5 lies at y 350..400, below the viewport: the press goes to what is drawn there.
  f.h.Tap(150, 375);
  EXPECT_EQ(f.rowClicks[5], 0);
  EXPECT_EQ(f.behind, 1);
  f.h.Tap(150, 175);
  EXPECT_EQ(f.rowClicks[1], 1);
}

TEST(UiScroll, DragAndWheelScrollWithinTheContent) {
  ScrollFixture f;
  f.h.RunFrames(1);
  // Drag up by 120 starting on row 1: the list scrolls and the row does not click.
  f.h.Press(150, 175);
  // 55 units is past the threshold: the row's press is cancelled and the view takes over, starting
  // from the original press point. Offsets are measured from there and not added up, so this move
  // gives 175 - 120 = 55 and the next 175 - 55 = 120.
  f.h.Move(150, 120);
  f.h.Move(150, 55);
  f.h.RunFrames(1);
  EXPECT_FLOAT_EQ(f.view->ScrollOffset(), 120);
  f.h.Release(150, 55);
  f.h.RunFrames(1);
  EXPECT_EQ(f.rowClicks[1], 0);
  // The release at y 55 is above the list, over the button behind it, but the view holds the
  // press, so that button gets no click.
  EXPECT_EQ(f.behind, 0);
  // Row 5 now sits at 350 - 120 = 230 on the canvas.
  f.h.Tap(150, 260);
  EXPECT_EQ(f.rowClicks[5], 1);

  // Dragging far beyond the end stops at content - viewport = 300.
  f.h.Press(150, 290);
  // The drag starts at offset 120 and asks for 120 + 790 = 910, which is clamped to 300.
  f.h.Move(150, -500);
  f.h.Release(150, -500);
  f.h.RunFrames(1);
  EXPECT_FLOAT_EQ(f.view->ScrollOffset(), 300);

  // The wheel over the list: one notch up scrolls back by the step; never above the top.
  f.h.Move(150, 150);
  // The wheel is routed by the last pointer position, which the drag left at y -500, so the move
  // above has to bring it back over the list. One notch takes off the step of 40: 300 - 40 = 260.
  f.h.backend().Push({.kind = InputEvent::Kind::Wheel, .wheelY = 1});
  f.h.RunFrames(1);
  EXPECT_FLOAT_EQ(f.view->ScrollOffset(), 260);
  // Ten notches ask for 400 with 260 left, so the offset stops at 0.
  for (int i = 0; i < 10; ++i) f.h.backend().Push({.kind = InputEvent::Kind::Wheel, .wheelY = 1});
  f.h.RunFrames(1);
  EXPECT_FLOAT_EQ(f.view->ScrollOffset(), 0);

  // Content shorter than the viewport never scrolls; shrinking it pulls the offset back.
  f.view->SetScrollOffset(300);
  // SetContentHeight clamps at once, so no frame is needed: 150 is less than the 200-high viewport
  // and the range is 0.
  f.view->SetContentHeight(150);
  EXPECT_FLOAT_EQ(f.view->ScrollOffset(), 0);
}

// ---- text input ----

TEST(UiTextInput, FocusTypeEditConfirmAndEndOnPressElsewhere) {
  UiFixture f;
  GameObject& o = f.Box("Name", f.canvas, 50, 50, 300, 40);
  o.AddComponent<UiImage>();
  UiTextInput& in = o.AddComponent<UiTextInput>();
  in.SetCharacterLimit(6);
  std::string confirmed, ended;
  in.onConfirm = [&](const std::string& s) { confirmed = s; };
  in.onEndEdit = [&](const std::string& s) { ended = s; };
  auto key = [&](InputEvent::Kind k, std::string text = {}) {
    InputEvent e;
    e.kind = k;
    e.text = std::move(text);
    f.h.backend().Push(e);
  };

  key(InputEvent::Kind::TextInput, "ignored");
  f.h.RunFrames(1);
  EXPECT_EQ(in.Text(), "") << "no focus, no typing";

  f.h.Tap(100, 70);
  ASSERT_TRUE(in.IsFocused());
  key(InputEvent::Kind::TextInput, "Ab");
  key(InputEvent::Kind::TextInput, "勇者\n");
  // The line break was not kept, so four characters stand before this key. Backspace removes the
  // last, leaving three, and the left key puts the caret before the remaining 勇, where the next
  // text goes in. The limit counts characters, not bytes: the final six take eight bytes in UTF-8.
  key(InputEvent::Kind::KeyBackspace);
  key(InputEvent::Kind::KeyLeft);
  key(InputEvent::Kind::TextInput, "xyz");  // 3 of 6 used: exactly fills the field
  key(InputEvent::Kind::TextInput, "!!");   // no room left
  f.h.RunFrames(1);
  EXPECT_EQ(in.Text(), "Abxyz勇");
  key(InputEvent::Kind::KeyEnter);
  f.h.RunFrames(1);
  EXPECT_EQ(confirmed, "Abxyz勇");
  EXPECT_TRUE(in.IsFocused());

  // A caret is drawn while focused (blink on right after a key).
  bool caret = false;
  // The caret is told from the field's 300-wide image by its width of at most 2.
  for (const auto& c : f.Frame().commands) caret = caret || (c.kind == DrawCommand::Kind::Rect && c.dst.w <= 2);
  EXPECT_TRUE(caret);

  // Nothing is hit here, so the press has no target; PointerDown then drops the focus, and losing
  // it ends the edit.
  f.h.Tap(400, 700);
  EXPECT_FALSE(in.IsFocused());
  EXPECT_EQ(ended, "Abxyz勇");
}

}  // namespace
}  // namespace orv
