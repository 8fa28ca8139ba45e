/*
 * Draws images and text as draw commands, and runs the button whose state restyles the image on
 * the same object. UiImage and UiButton each look for the other in Awake, so the link forms
 * whichever wakes first. The image's Draw then asks the button for its sprite and colour. UiText
 * keeps a revision beside its cache key, and Draw calls Bump when the size or wrap width it
 * renders at changes.
 */
#include "engine/ui/ui_widgets.h"

#include <algorithm>
#include <cmath>

namespace orv {

Color Multiply(Color a, Color b) {
  // Adding 127 rounds to the nearest value: 150 * 100 gives 15127 / 255 = 59, where plain division
  // gives 58. A factor of 255 leaves the channel unchanged.
  auto m = [](std::uint8_t x, std::uint8_t y) { return static_cast<std::uint8_t>((x * y + 127) / 255); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

// ---- image ----

void UiImage::Awake() {
  if (auto* b = GetComponent<UiButton>()) button_ = b;
}

void UiImage::OnDestroy() { button_ = nullptr; }

void UiImage::Draw(const UiDrawContext& ctx, const UiFrame& frame) {
  const Sprite s = button_ ? button_->LookSprite(sprite) : sprite;
  const Color c = button_ ? button_->LookColor(color) : color;
  // Tested after the button's tint, so a tint with zero alpha hides the image too.
  if (c.a == 0) return;
  const RectF box = frame.Rect();
  DrawCommand cmd;
  cmd.color = c;
  if (!s) {
    cmd.kind = DrawCommand::Kind::Rect;
    cmd.dst = box;
    ctx.Add(cmd);
    return;
  }
  cmd.kind = DrawCommand::Kind::Sprite;
  cmd.image = s.image;
  cmd.flipX = frame.scale.x < 0;
  cmd.flipY = frame.scale.y < 0;
  if (sliceBorder <= 0) {
    cmd.dst = box;
    cmd.src = s.rect;
    ctx.Add(cmd);
    return;
  }
  // Nine-slice: source columns/rows at the border, destination corners at border * sliceScale
  // (shrunk evenly when the box is smaller than two corners).
  const int b = static_cast<int>(sliceBorder);
  // The four cut positions bound three columns: a sprite at x 10, 32 wide, with border 8 gives 10,
  // 18, 34, 42, so widths of 8, 16 and 8.
  const int sx[4] = {s.rect.x, s.rect.x + b, s.rect.x + s.rect.w - b, s.rect.x + s.rect.w};
  const int sy[4] = {s.rect.y, s.rect.y + b, s.rect.y + s.rect.h - b, s.rect.y + s.rect.h};
  const float sxs = std::abs(frame.scale.x), sys = std::abs(frame.scale.y);
  // Each axis is limited separately. A box 10 wide with a scaled border of 8 gets corners of 5,
  // which leaves the middle column no width.
  const float bx = std::min(sliceBorder * sliceScale * sxs, box.w / 2);
  const float by = std::min(sliceBorder * sliceScale * sys, box.h / 2);
  const float dx[4] = {box.x, box.x + bx, box.x + box.w - bx, box.x + box.w};
  const float dy[4] = {box.y, box.y + by, box.y + box.h - by, box.y + box.h};
  // Flipping each piece in place would turn the corners inward without swapping their positions,
  // so the pieces are drawn unflipped.
  cmd.flipX = cmd.flipY = false;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      cmd.src = {sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
      cmd.dst = {dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
      // Drops pieces that collapsed, such as the middle column of a narrow box or a source with no
      // room between its borders.
      if (cmd.dst.w > 0 && cmd.dst.h > 0 && cmd.src.w > 0 && cmd.src.h > 0) ctx.Add(cmd);
    }
}

// ---- text ----

void UiText::Set(std::string_view text, float fontSize, Color color) {
  text_.assign(text);
  fontSize_ = fontSize;
  color_ = color;
}

void UiText::SetText(std::string_view text) {
  // Setting the same text again, even each frame, keeps the revision and so the existing
  // rendering.
  if (text == text_) return;
  text_.assign(text);
  Bump();
}

void UiText::SetFontSize(float size) {
  if (size == fontSize_) return;
  fontSize_ = size;
  Bump();
}

void UiText::SetColor(Color c) {
  if (c == color_) return;
  color_ = c;
  Bump();
}

void UiText::SetOutline(Color c) {
  if (c == outline_) return;
  outline_ = c;
  Bump();
}

void UiText::SetAlign(TextAlign h, TextVAlign v) {
  if (h == align_ && v == valign_) return;
  align_ = h;
  valign_ = v;
  Bump();
}

void UiText::SetWrap(bool wrap) {
  if (wrap == wrap_) return;
  wrap_ = wrap;
  Bump();
}

void UiText::Draw(const UiDrawContext& ctx, const UiFrame& frame) {
  if (text_.empty() || color_.a == 0) return;
  const RectF box = frame.Rect();
  // Text scales with its box (pop-in tweens); a new size or wrap width is a new rendering. While a
  // tween moves the scale, the rendering is the one at the size it settles at, stretched.
  const float size = fontSize_ * std::abs(frame.scale.y);
  if (size <= 0) return;
  float renderSize = size, renderWidth = box.w;
  float restSize = 0, restW = 0, restH = 0;
  // For font size 20 moving from scale 0.5 to a rest scale of 1, size is 10 but renderSize stays
  // 20 and the wrap width is that of the resting box.
  if (frame.scaleInMotion) {
    restSize = fontSize_ * std::abs(frame.restScale.y);
    restW = frame.size.x * std::abs(frame.restScale.x);
    restH = frame.size.y * std::abs(frame.restScale.y);
    if (restSize > 0 && restW > 0 && restH > 0 && restSize != size) {
      renderSize = restSize;
      renderWidth = restW;
    } else {
      // Zero is also what a frame without scale motion sends, so a tween already at its resting
      // size draws as ordinary text.
      restSize = 0;
    }
  }
  // Compares the rendering size, not the on-screen size, so the revision holds steady while a
  // tween runs. Width matters only when wrapping, since otherwise it breaks no lines.
  if (renderSize != drawnFontSize_ || (wrap_ && renderWidth != drawnWidth_)) {
    // Draw stores only sizes above zero, so a negative value means there is no earlier rendering
    // to replace.
    if (drawnFontSize_ >= 0) Bump();
    drawnFontSize_ = renderSize;
    drawnWidth_ = renderWidth;
  }
  DrawCommand cmd;
  cmd.kind = DrawCommand::Kind::Text;
  cmd.dst = box;
  cmd.color = color_;
  cmd.text = text_;
  cmd.fontSize = size;
  cmd.outline = outline_;
  cmd.align = align_;
  cmd.valign = valign_;
  cmd.wrap = wrap_;
  cmd.cacheKey = this;
  cmd.revision = revision_;
  cmd.restFontSize = restSize;
  cmd.restW = restW;
  cmd.restH = restH;
  ctx.Add(cmd);
}

// ---- button ----

void UiButton::Awake() {
  if (auto* img = GetComponent<UiImage>()) img->button_ = this;
}

void UiButton::OnDestroy() {
  // Unlinks only if the image still points at this button, leaving a link to another one intact.
  if (auto* img = GetComponent<UiImage>(); img && img->button_ == this) img->button_ = nullptr;
}

void UiButton::SetPressable(bool pressable) {
  pressable_ = pressable;
  // Without this, a button disabled while held would look pressed again once re-enabled.
  if (!pressable) held_ = false;
}

UiButton::Look UiButton::CurrentLook() const {
  // Checked before held_, so the disabled look wins over the pressed one.
  if (!pressable_) return Look::NotPressable;
  return held_ ? Look::Pressed : Look::Normal;
}

Sprite UiButton::LookSprite(const Sprite& normal) const {
  switch (CurrentLook()) {
    case Look::Pressed: return pressedSprite ? pressedSprite : normal;
    case Look::NotPressable: return disabledSprite ? disabledSprite : normal;
    default: return normal;
  }
}

Color UiButton::LookColor(Color normal) const {
  switch (CurrentLook()) {
    // A dedicated sprite replaces the tint; the tint applies only when the normal sprite has to
    // stand in.
    case Look::Pressed: return pressedSprite ? normal : Multiply(normal, pressedTint);
    case Look::NotPressable: return disabledSprite ? normal : Multiply(normal, disabledTint);
    default: return normal;
  }
}

void UiButton::OnPointerClick(const PointerEvent&) {
  if (pressable_) {
    if (onClick) onClick();
  } else if (onBlockedClick) {
    onBlockedClick();
  }
}

}  // namespace orv
