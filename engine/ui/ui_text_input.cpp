/*
 * Feeds key events into a one-line edit buffer and draws the result as clip, text and caret
 * commands. Focus is held both in focused_ and in UiSystem, so Focus and Blur pass through the
 * system, while OnFocusLost clears the flag and reports the final text. Text changes raise
 * revision_, which Draw sends with the cache key. Draw also updates scrollX_, so scrolling follows
 * the caret only when a frame is drawn.
 */
#include "engine/ui/ui_text_input.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/ui/ui_canvas.h"

namespace orv {

void UiTextInput::SetText(std::string_view text) {
  edit_.SetText(text);
  Changed();
}

void UiTextInput::Changed() { ++revision_; }

void UiTextInput::Focus() {
  // Clicking a field that already has the focus leaves its caret in place instead of moving it to
  // the end.
  if (focused_ || !IsActiveAndEnabled()) return;
  focused_ = true;
  focusTime_ = GetEngine().GameTime();
  edit_.End();
  if (auto* ui = GetEngine().Service<UiSystem>()) ui->Focus(this);
}

void UiTextInput::Blur() {
  if (!focused_) return;
  // If the system's focus is elsewhere, or there is no system, the edit is ended directly so
  // onEndEdit still runs.
  if (auto* ui = GetEngine().Service<UiSystem>(); ui && ui->Focused() == this) ui->Focus(nullptr);
  else OnFocusLost();
}

void UiTextInput::OnFocusLost() {
  if (!focused_) return;
  // Cleared before the callback, so a Blur() from inside onEndEdit returns at once and cannot
  // report twice.
  focused_ = false;
  if (onEndEdit) onEndEdit(edit_.Text());
}

void UiTextInput::OnDisable() { Blur(); }

void UiTextInput::OnKey(const InputEvent& e) {
  if (!focused_) return;
  bool changed = false;
  switch (e.kind) {
    case InputEvent::Kind::TextInput: changed = edit_.Insert(e.text); break;
    case InputEvent::Kind::KeyBackspace: changed = edit_.Backspace(); break;
    case InputEvent::Kind::KeyLeft: edit_.Left(); break;
    case InputEvent::Kind::KeyRight: edit_.Right(); break;
    case InputEvent::Kind::KeyEnter:
      if (onConfirm) onConfirm(edit_.Text());
      return;
    case InputEvent::Kind::KeyEscape: Blur(); return;
    default: return;
  }
  focusTime_ = GetEngine().GameTime();  // the caret shows at once after a key
  if (changed) {
    Changed();
    if (onValueChanged) onValueChanged(edit_.Text());
  }
}

void UiTextInput::Draw(const UiDrawContext& ctx, const UiFrame& frame) {
  const RectF box = frame.Rect();
  const float scale = std::abs(frame.scale.y);
  const float size = fontSize * scale;
  const float pad = padding * std::abs(frame.scale.x);
  const RectF inner{box.x + pad, box.y, std::max(0.0f, box.w - 2 * pad), box.h};
  if (inner.w <= 0 || size <= 0) return;
  const std::string& text = edit_.Text();

  // Keep the caret inside the box: measure the text before it.
  float caretX = 0;
  if (focused_ && ctx.measurer)
    caretX = ctx.measurer->measure(std::string_view(text).substr(0, edit_.Caret()), size, 0).w;
  // With an inner width of 100, a caret at 130 scrolls to 30; moving it back to 20 then scrolls to
  // 20.
  if (caretX - scrollX_ > inner.w) scrollX_ = caretX - inner.w;
  if (caretX < scrollX_) scrollX_ = caretX;
  if (!focused_) scrollX_ = 0;

  UiDrawContext clipped = ctx;
  clipped.clip = inner;
  DrawCommand push;
  push.kind = DrawCommand::Kind::PushClip;
  push.dst = inner;
  ctx.out->commands.push_back(push);

  DrawCommand cmd;
  cmd.kind = DrawCommand::Kind::Text;
  cmd.fontSize = size;
  cmd.align = TextAlign::Left;
  cmd.valign = TextVAlign::Middle;
  cmd.cacheKey = this;
  if (!text.empty()) {
    cmd.text = text;
    cmd.color = textColor;
    // Text gets even numbers and the placeholder odd ones (revision 3 gives 6 or 7), so switching
    // between them changes the revision under the same key.
    cmd.revision = revision_ * 2;
  } else {
    cmd.text = placeholder;
    cmd.color = placeholderColor;
    cmd.revision = revision_ * 2 + 1;
  }
  // The text box starts at the scroll offset and is wide enough never to wrap or cut.
  cmd.dst = {inner.x - scrollX_, inner.y, std::max(inner.w, caretX) + inner.w, inner.h};
  if (!cmd.text.empty()) clipped.Add(cmd);

  // Visible for the first half of each second since focusTime_: 2.3 s shows it, 2.7 s hides it.
  const bool blinkOn = std::fmod(ctx.time - focusTime_, 1.0) < 0.5;
  if (focused_ && blinkOn) {
    DrawCommand caret;
    caret.kind = DrawCommand::Kind::Rect;
    caret.color = textColor;
    const float h = size * 1.2f;
    caret.dst = {inner.x + caretX - scrollX_, inner.y + (inner.h - h) / 2, std::max(1.0f, 2 * scale), h};
    clipped.Add(caret);
  }

  // The early return for an empty box comes before the push, so push and pop stay paired.
  DrawCommand pop;
  pop.kind = DrawCommand::Kind::PopClip;
  ctx.out->commands.push_back(pop);
}

}  // namespace orv
