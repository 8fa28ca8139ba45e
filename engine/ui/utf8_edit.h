#pragma once
// The editing model of a single-line text field: UTF-8 text and a caret that only ever sits on a
// code point boundary. Pasted or typed text loses line breaks, control characters and invalid
// bytes; a limit counts code points.
#include <cstddef>
#include <string>
#include <string_view>

namespace orv {

// Byte length of the UTF-8 sequence starting at text[pos] if it is well formed, else 0.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos);
std::size_t Utf8CodePointCount(std::string_view text);

class Utf8LineEdit {
 public:
  const std::string& Text() const { return text_; }
  std::size_t Caret() const { return caret_; }  // byte offset
  std::size_t Length() const { return count_; }  // code points

  // Replaces the text (cleaned, cut to the limit); the caret goes to the end.
  void SetText(std::string_view text);
  // 0: no limit. Text already longer is cut.
  void SetLimit(std::size_t codePoints);
  std::size_t Limit() const { return limit_; }

  // Inserts at the caret what fits under the limit; true when anything changed.
  bool Insert(std::string_view text);
  bool Backspace();
  bool Delete();
  void Left();
  void Right();
  void Home() { caret_ = 0; }
  void End() { caret_ = text_.size(); }

 private:
  std::string text_;
  std::size_t caret_ = 0;
  std::size_t count_ = 0;
  std::size_t limit_ = 0;
};

}  // namespace orv
