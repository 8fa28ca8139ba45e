#pragma once
// A hand-built screen that shows what the backend can do until the game itself runs here:
// panels, a pixel-art sprite sheet (plain and mirrored), wrapped CJK and Latin text with
// outlines, a clipped area, a rotated quad, and a button whose taps light a row of lamps.
#include <string>
#include <vector>

#include "engine/platform/backend.h"

namespace orv {

// Layout of the sample screen in canvas units (the screenshot test checks these places).
namespace sample {
inline constexpr RectF kHeader{0, 0, 450, 90};
inline constexpr Color kHeaderColor{178, 34, 52, 255};
inline constexpr RectF kTitle{0, 8, 450, 50};
inline constexpr RectF kPanel{25, 110, 400, 250};
inline constexpr Color kPanelColor{46, 139, 87, 255};
inline constexpr RectF kSprite{60, 130, 96, 96};
inline constexpr RectF kSpriteMirrored{294, 130, 96, 96};
inline constexpr Color kSpriteLeft{40, 90, 220, 255};    // left half of the figure
inline constexpr Color kSpriteRight{250, 140, 30, 255};  // right half
inline constexpr RectF kButton{125, 390, 200, 70};
inline constexpr Color kButtonColor{240, 160, 40, 255};
inline constexpr int kLamps = 5;
inline constexpr RectF lamp(int i) { return {75.0f + i * 64, 480, 44, 44}; }
inline constexpr Color kLampOff{80, 80, 90, 255};
inline constexpr Color kLampOn{255, 230, 60, 255};
inline constexpr RectF kClip{25, 580, 400, 110};
inline constexpr RectF kClipped{0, 600, 450, 30};  // wider than the clip
inline constexpr Color kClippedColor{220, 40, 200, 255};
inline constexpr Color kBackground{24, 28, 48, 255};
}  // namespace sample

class SampleScreen : public ImageSource {
 public:
  // Writes its sprite sheet under `dataDir` (a PNG, so loading goes the normal way).
  SampleScreen(Backend& backend, const std::string& dataDir);

  const std::string& imagePath(ImageId id) const override;
  void handle(const InputEvent& e);
  void update(double dt);
  void build(DrawList& out);

  int taps() const { return taps_; }

 private:
  void text(DrawList& out, const std::string& s, RectF box, float size, Color color, Color outline,
            TextAlign align, TextVAlign valign, bool wrap, std::uint32_t revision = 0) const;

  Backend& backend_;
  std::string sheetPath_;
  std::string none_;
  std::string title_ = "Orvane Rush";
  std::string subtitle_ = "オルヴァン・ラッシュ";
  std::string body_ =
      "日本語、English、中文、한국어。A line longer than its panel wraps at spaces, and "
      "東京の空は今日も青く晴れています。";
  std::string greet_ = "안녕하세요 · 你好 · こんにちは";
  std::string tapLabel_ = "TAP";
  std::string count_;
  std::string typed_;
  std::uint32_t countRev_ = 0, typedRev_ = 0;
  int taps_ = 0;
  bool pressedOnButton_ = false, down_ = false;
  float px_ = 0, py_ = 0;
  double time_ = 0;
};

}  // namespace orv
