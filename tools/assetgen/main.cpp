// orvane-assetgen: writes the game's generated art and sound.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "tools/assetgen/generator.h"
#include "tools/assetgen/image.h"

// Reads the options, runs the generator once and reports the file count and the time taken. It
// returns 0 on success or for --help, 2 for wrong usage and 1 when an exception reaches it. The
// stamp is written last, so a run that throws in Generate leaves it untouched.
int main(int argc, char** argv) {
  orv::assetgen::Options o;
  std::string stamp;
  for (int i = 1; i < argc; ++i) {
    // Matches one option and steps i past its value. An option at the very end has no value, so it
    // matches nothing and falls through to the usage text.
    auto value = [&](const char* name) -> const char* {
      if (std::strcmp(argv[i], name) != 0 || i + 1 >= argc) return nullptr;
      return argv[++i];
    };
    if (const char* v = value("--out")) o.outDir = v;
    else if (const char* v = value("--assets")) o.sourceAssets = v;
    else if (const char* v = value("--contact")) o.contactDir = v;
    else if (const char* v = value("--stamp")) stamp = v;
    else if (const char* v = value("--threads")) o.threads = std::atoi(v);
    else {
      std::fprintf(stderr,
                   "usage: %s --out DIR --assets DIR [--contact DIR] [--stamp FILE] [--threads N]\n"
                   "  --out      generated-asset folder to write\n"
                   "  --assets   source assets folder (its Table/*.csv give the counts)\n"
                   "  --contact  folder for the contact sheet pages\n"
                   "  --stamp    file touched after a complete run\n",
                   argv[0]);
      return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
    }
  }
  if (o.outDir.empty() || o.sourceAssets.empty()) {
    std::fprintf(stderr, "%s: --out and --assets are required (see --help)\n", argv[0]);
    return 2;
  }
  try {
    // The steady clock is not moved by changes to the system time.
    const auto t0 = std::chrono::steady_clock::now();
    const int files = orv::assetgen::Generate(o);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("assetgen: %d files in %.2f s\n", files, s);
    if (!stamp.empty()) orv::assetgen::WriteText(stamp, std::to_string(files) + "\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "assetgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
