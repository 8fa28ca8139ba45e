/*
 * Checks the option parser and the default functions it relies on: defaults, both flag spellings,
 * the precedence of flag over environment over built-in value, and the exact error texts. Parsing
 * goes through real environment variables, which belong to the whole process. Tests that depend on
 * an ORVANE_ variable therefore clear it before they start and again once they are done with it.
 */
#include "app/app_options.h"

#include <gtest/gtest.h>

#include <fstream>

namespace orv {
namespace {

// Parses into fresh options, so no call sees flags from an earlier one. The expectation is not
// fatal: after an unexpected error the test goes on with partly filled options, and the message is
// printed.
AppOptions parse(std::vector<std::string> args) {
  AppOptions o;
  std::string error;
  EXPECT_TRUE(parseAppOptions(args, o, error)) << error;
  return o;
}

TEST(AppOptions, DefaultsAreAPlainWindow) {
  AppOptions o = parse({});
  EXPECT_FALSE(o.help);
  EXPECT_FALSE(o.backend.offscreen);
  // The parser sets no window size of its own, so these numbers come from the initial values in
  // SdlBackendOptions.
  EXPECT_EQ(o.backend.windowWidth, 540);
  EXPECT_EQ(o.backend.windowHeight, 960);
  EXPECT_EQ(o.backend.maxFrames, 0);
  EXPECT_TRUE(o.backend.language.empty());
  // Looks only for the name because the folder depends on the machine's environment; each of the
  // three results of defaultDataDir contains it.
  EXPECT_NE(o.dataDir.find("orvane-rush"), std::string::npos);
}

TEST(AppOptions, EveryFlagInBothSpellings) {
  // Mixes "--flag value" with "--flag=value" in one call, so a value that was not skipped properly
  // would show up as an unknown option.
  AppOptions o = parse({"--offscreen", "--script", "s.txt", "--frames=30", "--lang", "zh", "--data-dir=/tmp/d",
                        "--width", "720", "--height=1280", "--mute", "--realtime"});
  EXPECT_TRUE(o.backend.offscreen);
  EXPECT_TRUE(o.backend.realtime);
  EXPECT_FALSE(o.backend.audio);
  EXPECT_EQ(o.backend.scriptPath, "s.txt");
  EXPECT_EQ(o.backend.maxFrames, 30);
  EXPECT_EQ(o.backend.language, "zh");
  EXPECT_EQ(o.dataDir, "/tmp/d");
  EXPECT_EQ(o.backend.windowWidth, 720);
  EXPECT_EQ(o.backend.windowHeight, 1280);
  EXPECT_TRUE(parse({"-h"}).help);
  EXPECT_EQ(parse({"--sample", "backend"}).sample, "backend");
  EXPECT_FALSE(parse({}).dev);
  EXPECT_TRUE(parse({"--dev"}).dev);
  EXPECT_FALSE(parse({}).seed.has_value());  // from the OS at launch
  EXPECT_EQ(parse({"--seed", "42"}).seed, 42u);
  // The largest 64-bit unsigned number, which a signed type could not hold.
  EXPECT_EQ(parse({"--seed=18446744073709551615"}).seed, 18446744073709551615u);
}

TEST(AppOptions, DataDirFollowsXdg) {
  setenv("HOME", "/home/p", 1);
  // Both variables are set, so the result shows that XDG_DATA_HOME comes before HOME.
  setenv("XDG_DATA_HOME", "/xdg", 1);
  EXPECT_EQ(defaultDataDir(), "/xdg/orvane-rush");
  // Without a leading slash the value is passed over and HOME decides, just as when the variable
  // is unset below.
  setenv("XDG_DATA_HOME", "relative/dir", 1);
  EXPECT_EQ(defaultDataDir(), "/home/p/.local/share/orvane-rush");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(defaultDataDir(), "/home/p/.local/share/orvane-rush");
}

TEST(AppOptions, ServerAddressFromFlagThenEnvironmentThenLoopback) {
  unsetenv("ORVANE_SERVER_URL");
  EXPECT_EQ(parse({}).serverUrl, "http://127.0.0.1:8080");
  setenv("ORVANE_SERVER_URL", "https://env.example:9443", 1);
  EXPECT_EQ(parse({}).serverUrl, "https://env.example:9443");
  // The variable is still set at this point, so this proves that the flag wins over it.
  EXPECT_EQ(parse({"--server=http://10.0.0.2:8080"}).serverUrl, "http://10.0.0.2:8080");
  EXPECT_EQ(parse({}).maxAnswerKb, 0);
  EXPECT_EQ(parse({"--max-answer-kb", "4096"}).maxAnswerKb, 4096);
  unsetenv("ORVANE_SERVER_URL");
}

TEST(AppOptions, DataRootFromFlagThenEnvironmentThenBesideTheProgram) {
  namespace fs = std::filesystem;
  unsetenv("ORVANE_DATA_ROOT");
  // An installed layout: <prefix>/bin/orvane-rush and <prefix>/share/orvane-rush, reached through
  // a link as a launcher might start it.
  const fs::path prefix = fs::temp_directory_path() / "orvane-data-root-test";
  // Clears what an interrupted earlier run may have left; create_symlink would fail on an existing
  // link.
  fs::remove_all(prefix);
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "elsewhere");
  { std::ofstream(prefix / "bin" / "orvane-rush") << "x"; }
  fs::create_symlink(prefix / "bin" / "orvane-rush", prefix / "elsewhere" / "link");
  // The temporary folder may itself be reached through a link, so the expected path is made
  // canonical as well. This has to happen while the folder still exists, before the remove_all
  // below.
  const std::string installed = (fs::canonical(prefix) / "share" / "orvane-rush").string();
  EXPECT_EQ(defaultDataRoot((prefix / "bin" / "orvane-rush").string()), installed);
  EXPECT_EQ(defaultDataRoot((prefix / "elsewhere" / "link").string()), installed);
  fs::remove_all(prefix);

  setenv("ORVANE_DATA_ROOT", "/opt/orvane", 1);
  EXPECT_EQ(parse({}).dataRoot, "/opt/orvane");
  EXPECT_EQ(parse({"--data-root", "/mnt/data"}).dataRoot, "/mnt/data");
  unsetenv("ORVANE_DATA_ROOT");
  const auto roots = resourceRootsOf("/mnt/data");
  // Fatal on purpose: the lines below index both elements.
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0], "/mnt/data/assets");  // hand-made files win over generated ones
  EXPECT_EQ(roots[1], "/mnt/data/generated");
  EXPECT_TRUE(parse({"--version"}).version);
}

TEST(AppOptions, StorePageAndAdIdsFromFlagsElseDefaults) {
  unsetenv("ORVANE_STORE_URL");
  EXPECT_EQ(parse({}).storeUrl, "");  // the game's own default
  setenv("ORVANE_STORE_URL", "https://env.example/BrenwickGame/redirect_orvane.html", 1);
  EXPECT_EQ(parse({}).storeUrl, "https://env.example/BrenwickGame/redirect_orvane.html");
  EXPECT_EQ(parse({"--store-url=https://s.example/p"}).storeUrl, "https://s.example/p");
  unsetenv("ORVANE_STORE_URL");
  const AppOptions o = parse({"--ad-app-id", "a", "--ad-banner-id=b", "--ad-interstitial-id", "i"});
  EXPECT_EQ(o.adAppId, "a");
  EXPECT_EQ(o.adBannerId, "b");
  EXPECT_EQ(o.adInterstitialId, "i");
}

// Each case pairs arguments with the complete message, so rewording an error in the parser means
// changing it here too. The cases cover values out of range, trailing characters, a missing value,
// a wrong scheme and unknown arguments. The --sample case depends on the build, because both the
// accepted names and the message do.
TEST(AppOptions, BadInputIsRefusedWithAReason) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // Each element names Case, which lets the loop deduce the type of the braced list.
  for (const Case& c : {Case{{"--lang", "fr"}, "--lang: expected ja, en, zh or ko, got \"fr\""},
                        Case{{"--frames", "0"}, "--frames: expected a positive whole number, got \"0\""},
                        Case{{"--frames", "12x"}, "--frames: expected a positive whole number, got \"12x\""},
                        Case{{"--width", "10"}, "--width: expected a width in pixels (90 or more), got \"10\""},
                        Case{{"--script"}, "--script needs a value"},
                        Case{{"--server", "example.org"}, "--server: expected an http:// or https:// address, got \"example.org\""},
                        Case{{"--server", "ftp://x"}, "--server: expected an http:// or https:// address, got \"ftp://x\""},
                        Case{{"--max-answer-kb", "1"}, "--max-answer-kb: expected a size in KiB (16 or more), got \"1\""},
                        Case{{"--store-url", "store"}, "--store-url: expected an http:// or https:// address, got \"store\""},
                        Case{{"--seed", "-1"}, "--seed: expected a whole number, got \"-1\""},
                        Case{{"--seed", "7s"}, "--seed: expected a whole number, got \"7s\""},
                        Case{{"--fast"}, "unknown option \"--fast\""},
#if defined(ORVANE_HAVE_GAME)
                        Case{{"--sample", "title"}, "--sample: expected game, engine or backend, got \"title\""},
#elif defined(ORVANE_HAVE_ENGINE)
                        Case{{"--sample", "title"}, "--sample: expected engine or backend, got \"title\""},
#else
                        Case{{"--sample", "engine"}, "--sample: expected backend (this build has no engine), got \"engine\""},
#endif
                        Case{{"game.txt"}, "unknown option \"game.txt\""}}) {
    AppOptions o;
    std::string error;
    EXPECT_FALSE(parseAppOptions(c.args, o, error));
    // One side is a std::string, so this compares the text and not the pointers.
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace orv
