/*
 * Turns the command line and a few environment variables into one AppOptions, or into a single
 * error message. parseAppOptions first writes defaults taken from the environment, then walks the
 * arguments from left to right and overwrites them, so a flag beats its variable and a repeated
 * flag keeps its last value. The data root is worked out after that walk instead. The default
 * functions keep no state and read the environment at each call.
 */
#include "app/app_options.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>

#include "engine/backend/sdl/sdl_locale.h"

namespace orv {

std::string defaultDataDir() {
  // A relative XDG_DATA_HOME is invalid and ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return std::string(xdg) + "/orvane-rush";
  // An empty HOME counts as unset. With neither variable usable, the folder is relative to the
  // working directory.
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/orvane-rush";
  return ".orvane-rush";
}

std::string defaultDataRoot(const std::string& exe) {
  if (const char* root = std::getenv("ORVANE_DATA_ROOT"); root && *root) return root;
  std::error_code ec;
  // canonical follows symbolic links and needs the path to exist, so a link to the program leads
  // to its real folder. The two parent steps then drop the file name and that folder:
  // /opt/x/bin/orvane-rush gives /opt/x/share/orvane-rush. On failure the error code is set
  // instead of an exception thrown, and a relative path is used.
  const std::filesystem::path self = std::filesystem::canonical(exe, ec);
  if (ec) return "share/orvane-rush";
  return (self.parent_path().parent_path() / "share" / "orvane-rush").string();
}

std::vector<std::filesystem::path> resourceRootsOf(const std::string& dataRoot) {
  return {dataRoot + "/assets", dataRoot + "/generated"};
}

std::string defaultServerUrl() {
  if (const char* url = std::getenv("ORVANE_SERVER_URL"); url && *url) return url;
  return "http://127.0.0.1:8080";
}

namespace {

bool isServerUrl(const std::string& s) {
  return (s.rfind("http://", 0) == 0 && s.size() > 7) || (s.rfind("https://", 0) == 0 && s.size() > 8);
}

// Accepts only a string that is a decimal number as a whole, within lo and hi inclusive.
// from_chars stops at the first character it cannot use, so "12x" yields 12 and only the end
// pointer check refuses it. Empty and overflowing text sets ec. On failure out keeps its old
// value.
bool toInt(const std::string& s, int lo, int hi, int& out) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace

bool parseAppOptions(const std::vector<std::string>& args, AppOptions& out, std::string& error) {
  // Fields are filled as parsing goes on, so after a failure out still holds the options ahead of
  // the bad one.
  out.dataDir = defaultDataDir();
  out.serverUrl = defaultServerUrl();
  bool dataRootGiven = false;
  if (const char* url = std::getenv("ORVANE_STORE_URL"); url && *url) out.storeUrl = url;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string flag = args[i], value;
    bool inlineValue = false;
    // The split is at the first =, so a value may contain others: --script=a=b.txt gives a=b.txt.
    // The value is cut out before flag is shortened, because both come from the same string.
    if (auto eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = flag.substr(eq + 1);
      flag = flag.substr(0, eq);
      inlineValue = true;
    }
    // In the two-word spelling this moves i onto the value, so the loop does not read it again as
    // a flag. The next argument is taken whatever it looks like.
    auto needValue = [&]() {
      if (inlineValue) return true;
      if (i + 1 >= args.size()) {
        error = flag + " needs a value";
        return false;
      }
      value = args[++i];
      return true;
    };
    // Returns false so that a branch can report and leave in one statement; value must already be
    // fetched, as the message quotes it.
    auto bad = [&](const std::string& what) {
      error = flag + ": " + what + ", got \"" + value + "\"";
      return false;
    };
    if (flag == "--help" || flag == "-h") {
      out.help = true;
    } else if (flag == "--version") {
      out.version = true;
    } else if (flag == "--data-root") {
      if (!needValue()) return false;
      if (value.empty()) return bad("expected a folder");
      out.dataRoot = value;
      dataRootGiven = true;
    } else if (flag == "--offscreen") {
      out.backend.offscreen = true;
    } else if (flag == "--realtime") {
      out.backend.realtime = true;
    } else if (flag == "--mute") {
      out.backend.audio = false;
    } else if (flag == "--script") {
      if (!needValue()) return false;
      if (value.empty()) return bad("expected a file");
      out.backend.scriptPath = value;
    } else if (flag == "--frames") {
      if (!needValue()) return false;
      if (!toInt(value, 1, 1 << 30, out.backend.maxFrames)) return bad("expected a positive whole number");
    } else if (flag == "--lang") {
      if (!needValue()) return false;
      if (!isLanguageOverride(value)) return bad("expected ja, en, zh or ko");
      out.backend.language = value;
    } else if (flag == "--data-dir") {
      if (!needValue()) return false;
      if (value.empty()) return bad("expected a folder");
      out.dataDir = value;
    } else if (flag == "--sample") {
      // The accepted names follow the build. main runs the backend screen for a name it has no
      // branch for, so a sample that is not built in has to be refused here.
      if (!needValue()) return false;
#if defined(ORVANE_HAVE_GAME)
      if (value != "game" && value != "engine" && value != "backend") return bad("expected game, engine or backend");
#elif defined(ORVANE_HAVE_ENGINE)
      if (value != "engine" && value != "backend") return bad("expected engine or backend");
#else
      if (value != "backend") return bad("expected backend (this build has no engine)");
#endif
      out.sample = value;
    } else if (flag == "--server") {
      if (!needValue()) return false;
      if (!isServerUrl(value)) return bad("expected an http:// or https:// address");
      out.serverUrl = value;
    } else if (flag == "--store-url") {
      if (!needValue()) return false;
      if (!isServerUrl(value)) return bad("expected an http:// or https:// address");
      out.storeUrl = value;
    } else if (flag == "--ad-app-id" || flag == "--ad-banner-id" || flag == "--ad-interstitial-id") {
      // The conditional below selects the field itself, not a copy, so one assignment serves all
      // three flags.
      if (!needValue()) return false;
      if (value.empty()) return bad("expected an id");
      (flag == "--ad-app-id" ? out.adAppId : flag == "--ad-banner-id" ? out.adBannerId : out.adInterstitialId) = value;
    } else if (flag == "--max-answer-kb") {
      if (!needValue()) return false;
      // 0 is out of range here, which leaves it free to mean that the flag was absent.
      if (!toInt(value, 16, 1 << 20, out.maxAnswerKb)) return bad("expected a size in KiB (16 or more)");
    } else if (flag == "--dev") {
      out.dev = true;
    } else if (flag == "--seed") {
      if (!needValue()) return false;
      std::uint64_t seed = 0;
      // Parsing into an unsigned type covers the full 64 bits and refuses a minus sign. Since
      // out.seed is optional, --seed 0 stays distinct from no seed.
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seed);
      if (value.empty() || ec != std::errc{} || end != value.data() + value.size()) return bad("expected a whole number");
      out.seed = seed;
    } else if (flag == "--width") {
      if (!needValue()) return false;
      if (!toInt(value, 90, 16384, out.backend.windowWidth)) return bad("expected a width in pixels (90 or more)");
    } else if (flag == "--height") {
      if (!needValue()) return false;
      if (!toInt(value, 160, 16384, out.backend.windowHeight)) return bad("expected a height in pixels (160 or more)");
    } else {
      // Quotes the argument as typed, since flag may have lost its =value part.
      error = "unknown option \"" + args[i] + "\"";
      return false;
    }
  }
  // Done last so that an explicit --data-root skips the lookup of the program's path.
  if (!dataRootGiven) out.dataRoot = defaultDataRoot();
  return true;
}

std::string appUsage(const std::string& program) {
  // The defaults in this text are typed by hand, so a changed default or flag must be changed here
  // too.
  return "usage: " + program + R"( [options]

  --help               show this text
  --version            print the version
  --data-root DIR      the game's data: DIR/assets and DIR/generated (default:
                       $ORVANE_DATA_ROOT, else share/orvane-rush beside the program's bin/)
  --lang ja|en|zh|ko   display language (default: the system language)
  --data-dir DIR       where the player's record is kept
                       (default: $XDG_DATA_HOME/orvane-rush or ~/.local/share/orvane-rush)
  --width N --height N window size in pixels (default 540 x 960)
  --mute               no sound
  --dev                the developer operations of the game
  --seed N             fix the random generator's seed to replay a run
                       (default: a fresh seed from the system at every launch)
  --server URL         the game server's base address
                       (default: $ORVANE_SERVER_URL, else http://127.0.0.1:8080)
  --store-url URL      the store page shared and opened by the review prompt
                       (default: $ORVANE_STORE_URL, else the game's own page)
  --max-answer-kb N    the largest server answer taken, in KiB (default 1024)
  --ad-app-id ID --ad-banner-id ID --ad-interstitial-id ID
                       ad service ids (the desktop house ads accept any)
  --sample game|engine|backend
                       what to run: the game (default), the engine's sample screen or a
                       frame exercising every kind of draw command
  --offscreen          run without a display (software rendering, simulated clock, silent)
  --realtime           with --offscreen: keep the wall clock instead of the simulated one
  --script FILE        replay input from FILE, one command a line, canvas coordinates:
                         tap X Y | press X Y | move X Y | release X Y
                         drag X1 Y1 X2 Y2 SECONDS | wait SECONDS | wait-frames N
                         screenshot FILE.png | key NAME | text "..." | quit
                       key names: backspace enter left right escape space f1
                         question 0-9 a-z
                       (with --offscreen the program quits when the script ends)
  --frames N           quit after N frames
)";
}

}  // namespace orv
