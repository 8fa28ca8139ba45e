/*
 * Edits a byte string as whole UTF-8 code points, with the caret held as a byte offset. Text
 * enters through AppendClean, so what is stored is well formed, and the caret moves rely on that.
 * The code point count is carried along by each edit instead of being recounted, so every change
 * to the text must change it too.
 */
#include "engine/ui/utf8_edit.h"

namespace orv {

std::size_t Utf8SequenceLength(std::string_view t, std::size_t pos) {
  if (pos >= t.size()) return 0;
  const auto b0 = static_cast<unsigned char>(t[pos]);
  std::size_t n;
  char32_t cp;
  if (b0 < 0x80) return 1;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4;
    cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (pos + n > t.size()) return 0;
  // Each continuation byte adds six bits: E6 BC A2 gives 0x6, 0x1BC, then 0x6F22.
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(t[pos + i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not text.
  static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  // C0 AF decodes to 0x2F, below the two-byte minimum 0x80, so it is rejected.
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

std::size_t Utf8CodePointCount(std::string_view t) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < t.size();) {
    const std::size_t n = Utf8SequenceLength(t, i);
    // An invalid byte counts as one, which also keeps the loop moving.
    i += n ? n : 1;
    ++count;
  }
  return count;
}

namespace {

// Appends the acceptable code points of `in` to `out`, at most `room` of them; returns how many.
std::size_t AppendClean(std::string& out, std::string_view in, std::size_t room) {
  std::size_t added = 0;
  for (std::size_t i = 0; i < in.size() && added < room;) {
    const std::size_t n = Utf8SequenceLength(in, i);
    if (n == 0) {
      // Skips one byte only, so the "(" in C3 28 survives the broken lead before it.
      ++i;
      continue;
    }
    const auto b0 = static_cast<unsigned char>(in[i]);
    const bool control = n == 1 && (b0 < 0x20 || b0 == 0x7F);
    if (!control) {
      out.append(in.substr(i, n));
      ++added;
    }
    i += n;
  }
  return added;
}

}  // namespace

void Utf8LineEdit::SetText(std::string_view text) {
  text_.clear();
  count_ = AppendClean(text_, text, limit_ ? limit_ : static_cast<std::size_t>(-1));
  caret_ = text_.size();
}

void Utf8LineEdit::SetLimit(std::size_t codePoints) {
  limit_ = codePoints;
  if (limit_ && count_ > limit_) {
    // SetText clears text_ before reading its argument, so it needs a copy.
    const std::string old = text_;
    SetText(old);
  }
}

bool Utf8LineEdit::Insert(std::string_view text) {
  // The inner test keeps the unsigned subtraction from wrapping.
  const std::size_t room = limit_ ? (count_ < limit_ ? limit_ - count_ : 0) : static_cast<std::size_t>(-1);
  std::string clean;
  const std::size_t added = AppendClean(clean, text, room);
  if (added == 0) return false;
  text_.insert(caret_, clean);
  caret_ += clean.size();
  count_ += added;
  return true;
}

bool Utf8LineEdit::Backspace() {
  if (caret_ == 0) return false;
  const std::size_t end = caret_;
  // Left finds the start of the previous code point; the bytes up to the old caret go.
  Left();
  text_.erase(caret_, end - caret_);
  --count_;
  return true;
}

bool Utf8LineEdit::Delete() {
  if (caret_ >= text_.size()) return false;
  const std::size_t start = caret_;
  Right();
  text_.erase(start, caret_ - start);
  // Right moved the caret only to measure the code point.
  caret_ = start;
  --count_;
  return true;
}

void Utf8LineEdit::Left() {
  if (caret_ == 0) return;
  --caret_;
  while (caret_ > 0 && (static_cast<unsigned char>(text_[caret_]) & 0xC0) == 0x80) --caret_;
}

void Utf8LineEdit::Right() {
  if (caret_ >= text_.size()) return;
  const std::size_t n = Utf8SequenceLength(text_, caret_);
  caret_ += n ? n : 1;
}

}  // namespace orv
