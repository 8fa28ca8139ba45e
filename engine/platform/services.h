#pragma once
// Platform services other than drawing, input and sound.
#include <string>

namespace orv {

class PlatformServices {
 public:
  virtual ~PlatformServices() = default;
  // BCP-47-like tag of the system language, e.g. "ja", "en-US", "zh-Hant", "ko"; "" if unknown.
  virtual std::string systemLanguage() = 0;
  virtual void openUrl(const std::string& url) = 0;
  // Writes the last presented frame as PNG; false on failure.
  virtual bool captureScreen(const std::string& pngPath) = 0;
  virtual void setClipboard(const std::string& text) = 0;
  virtual std::string clipboard() = 0;
  virtual void setOrientationLocked(bool portrait) = 0;
  virtual void share(const std::string& text, const std::string& url, const std::string& imagePath) = 0;
};

}  // namespace orv
