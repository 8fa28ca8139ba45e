#pragma once
// The basic widgets: image, text and button.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/resources.h"
#include "engine/ui/ui_element.h"

namespace orv {

class UiButton;

// A sprite stretched over the box, or a plain rectangle without one. With `sliceBorder` > 0 the
// sprite is drawn as a nine-slice: corners of that many pixels keep their size (times
// `sliceScale` canvas units per pixel), edges and centre stretch.
class UiImage : public UiElement {
 public:
  Sprite sprite;
  Color color;
  float sliceBorder = 0;
  float sliceScale = 1;

  UiImage() = default;
  explicit UiImage(Sprite s, Color c = {}) : sprite(s), color(c) {}

  void Awake() override;
  void OnDestroy() override;
  void Draw(const UiDrawContext& ctx, const UiFrame& frame) override;
  bool BlocksPointer() const override { return raycastTarget_; }
  bool DrawsWithinBox() const override { return true; }
  // On by default: an alpha-0 image is an invisible touch surface.
  bool RaycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool on) { SetCatchFlag(raycastTarget_, on); }

 private:
  friend class UiButton;
  const UiButton* button_ = nullptr;  // the button on the same object, whose state changes the look
  bool raycastTarget_ = true;
};

// A label. Content and looks go through setters so the backend re-renders the text only when
// something changed (`Revision`). Lines break at '\n'; with wrap on, also within the box width.
// UTF-8, any script the backend's font covers (CJK included). Labels do not block the pointer
// unless asked, so a caption never steals its button's click.
class UiText : public UiElement {
 public:
  UiText() = default;
  explicit UiText(std::string_view text, float fontSize = 16, Color color = {}) { Set(text, fontSize, color); }

  void SetText(std::string_view text);
  const std::string& Text() const { return text_; }
  void SetFontSize(float size);
  float FontSize() const { return fontSize_; }
  void SetColor(Color c);
  Color GetColor() const { return color_; }
  void SetOutline(Color c);  // alpha 0: none
  Color Outline() const { return outline_; }
  void SetAlign(TextAlign h, TextVAlign v = TextVAlign::Middle);
  TextAlign Align() const { return align_; }
  TextVAlign VAlign() const { return valign_; }
  void SetWrap(bool wrap);
  bool Wrap() const { return wrap_; }
  std::uint32_t Revision() const { return revision_; }

  void Draw(const UiDrawContext& ctx, const UiFrame& frame) override;
  void PrepareDrawing(TextMeasurer& measurer) const override { measurer.prepareText(fontSize_, outline_.a != 0, {}); }
  bool BlocksPointer() const override { return raycastTarget_; }
  bool DrawsWithinBox() const override { return true; }
  bool RaycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool on) { SetCatchFlag(raycastTarget_, on); }

 private:
  void Set(std::string_view text, float fontSize, Color color);
  void Bump() { ++revision_; }
  std::string text_;
  float fontSize_ = 16;
  Color color_;
  Color outline_{0, 0, 0, 0};
  TextAlign align_ = TextAlign::Center;
  TextVAlign valign_ = TextVAlign::Middle;
  bool wrap_ = false;
  std::uint32_t revision_ = 1;
  float drawnFontSize_ = -1;  // effective size and box width of the last drawn command
  float drawnWidth_ = -1;
  bool raycastTarget_ = false;
};

// A pressable control. The press and the release must both land on it for `onClick` to run; while
// held over it the image on the same object takes the pressed look, and while not pressable the
// not-pressable look (a sprite if given, else the image's colour times the tint).
class UiButton : public UiElement, public UiPointerHandler {
 public:
  std::function<void()> onClick;
  // Runs for a click while not pressable (to say why nothing happened); the look stays put.
  std::function<void()> onBlockedClick;
  Sprite pressedSprite, disabledSprite;
  Color pressedTint{200, 200, 200, 255};
  Color disabledTint{140, 140, 140, 255};

  UiButton() = default;
  explicit UiButton(std::function<void()> click) : onClick(std::move(click)) {}

  bool Pressable() const { return pressable_; }
  void SetPressable(bool pressable);
  bool IsHeld() const { return held_; }

  enum class Look : std::uint8_t { Normal, Pressed, NotPressable };
  Look CurrentLook() const;
  // The sprite and colour the image on this object draws with.
  Sprite LookSprite(const Sprite& normal) const;
  Color LookColor(Color normal) const;

  void Awake() override;
  void OnDisable() override { held_ = false; }
  void OnDestroy() override;

  // UiPointerHandler
  bool AcceptsPointer() const override { return pressable_ || onBlockedClick; }
  void OnPointerDown(const PointerEvent&) override { held_ = pressable_; }
  void OnPointerUp(const PointerEvent&) override { held_ = false; }
  void OnPointerCancel() override { held_ = false; }
  void OnPointerClick(const PointerEvent&) override;

 private:
  bool pressable_ = true;
  bool held_ = false;
};

Color Multiply(Color a, Color b);

}  // namespace orv
