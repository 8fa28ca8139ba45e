// Checks the generated asset folder against what the shipped tables and the game ask for.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "tools/assetgen/art.h"
#include "tools/assetgen/audio.h"
#include "tools/assetgen/catalogue.h"

namespace fs = std::filesystem;
using namespace orv::assetgen;

namespace {

// The GeneratedAssets tests mostly inspect finished files, while the Art and Catalogue tests call
// the generator's functions directly. For sprites, the catalogue read from the source tables
// yields a list of requirements; each path is resolved to a file, decoded to RGBA, split into
// frames and checked for bounds and visible pixels. The order matters, because each step uses the
// previous one's result without checking it again.
const std::string kSource = ORVANE_SOURCE_ASSETS;
const std::string kGenerated = ORVANE_GENERATED_ASSETS;

// Resource lookup as the game does it: hand-made files first, then generated ones.
std::optional<std::string> Resolve(const std::string& path, const std::string& ext) {
  // The first folder that has the file wins. Each extension is looked up on its own, so a picture
  // and its JSON may come from different folders; nullopt means neither has it.
  for (const std::string& root : {kSource, kGenerated})
    if (fs::exists(root + "/" + path + ext)) return root + "/" + path + ext;
  return std::nullopt;
}

// Four bytes per pixel, rows packed without padding: pixel (x, y) starts at (y * w + x) * 4 and
// its alpha is 3 bytes further on.
struct Decoded {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
};

std::optional<Decoded> ReadPng(const std::string& file) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, file.c_str())) return std::nullopt;
  // The format is set between the two libpng calls so that palette or grey files are converted to
  // RGBA. PNG_IMAGE_SIZE depends on it, so the buffer may only be sized afterwards.
  img.format = PNG_FORMAT_RGBA;
  Decoded d{int(img.width), int(img.height), std::vector<uint8_t>(PNG_IMAGE_SIZE(img))};
  if (!png_image_finish_read(&img, nullptr, d.rgba.data(), 0, nullptr)) return std::nullopt;
  return d;
}

// Frames of a sprite resource, as the engine reads the JSON beside the PNG.
std::vector<Frame> FramesOf(const std::string& path, const Decoded& png) {
  auto json = Resolve(path, ".json");
  // A sprite without JSON is a single frame covering the whole picture.
  if (!json) return {{0, 0, png.w, png.h}};
  std::ifstream f(*json);
  const auto j = nlohmann::json::parse(f);
  std::vector<Frame> out;
  if (j.contains("grid")) {
    const int w = j["grid"]["w"], h = j["grid"]["h"], n = j["grid"]["count"];
    // The column count comes from the picture's width, and max keeps the modulo below from
    // dividing by zero when a cell is wider than the picture. With 3 columns, frame 7 lies at
    // column 1, row 2.
    const int cols = std::max(1, png.w / w);
    for (int i = 0; i < n; ++i) out.push_back({(i % cols) * w, (i / cols) * h, w, h});
  } else {
    for (auto& fr : j["frames"]) out.push_back({fr["x"], fr["y"], fr["w"], fr["h"]});
  }
  return out;
}

// The least a sprite must offer, and the exact count where the game relies on a fixed layout.
struct Requirement {
  std::string path;
  int minFrames;
  int exactFrames;  // 0: any count >= minFrames
};

std::vector<Requirement> RequiredSprites(const Catalogue& c) {
  std::vector<Requirement> r;
  // Pictures are named by different keys: enemies by the map's row, backgrounds by its image
  // number, bosses by both row and area number. A first row with area 20 and image 5 asks for
  // Map/5, Enemy/0, Boss/0 and Boss/20. Repeated paths do no harm; they are just checked twice.
  for (size_t m = 0; m < c.maps.size(); ++m) {
    r.push_back({"Map/" + std::to_string(c.maps[m].mapImageNumber), 1, 0});
    r.push_back({"Enemy/" + std::to_string(m), 2, 0});
    r.push_back({"Boss/" + std::to_string(m), 1, 0});
    r.push_back({"Boss/" + std::to_string(c.maps[m].areaNumber), 1, 0});
  }
  for (int n : c.areaBossNumbers) r.push_back({"AreaBoss/" + std::to_string(n), 1, 0});
  for (int k = 0; k < 3; ++k) r.push_back({"Enemy/" + std::to_string(kRareEnemyFirst + k), 1, 0});
  for (int n = 0; n < kHeroCount; ++n) r.push_back({"Hero/" + std::to_string(n), 12, 12});
  for (int n = 0; n < kNpcCount; ++n) r.push_back({"NPC/" + std::to_string(n), 12, 12});
  r.push_back({"NPC/shop", 12, 12});
  // The friend sheet has kFriendSheetLead frames on top of one per ally, so it must grow with the
  // ally table.
  r.push_back({"Friend/orvanesd", kFriendSheetLead + int(c.allyElements.size()), 0});
  r.push_back({"Soubi", int(c.soubiRarity.size()), 0});
  r.push_back({"Hihou", c.treasureCount, 0});
  r.push_back({"UI/Zokusei", 5, 5});
  r.push_back({"UI/RareFrame", 4, 4});
  r.push_back({"UI/Button", 3, 3});
  r.push_back({"UI/Tab", 2, 2});
  for (const char* p : {"UI/Panel", "UI/Bar", "UI/Close", "UI/New", "UI/Lock", "UI/Coin", "UI/Crystal", "UI/Stone",
                        "UI/WhiteBall", "UI/Kuran", "UI/Hatena", "UI/ShopSkillReset", "UI/ShopDraw", "Effect/TapSpark", "Effect/CoinBurst",
                        "Effect/ItemGetGlow", "Effect/TargetMarker", "Effect/DangerBanner"})
    r.push_back({p, 1, 0});
  for (int t = 0; t < kThemeCount; ++t) r.push_back({std::string("Tile/") + ThemeName(Theme(t)), 8, 8});
  return r;
}

// True as soon as one pixel is not fully transparent. It indexes the buffer without a bounds
// check, so the frame must already be known to lie inside the picture.
bool FrameHasInk(const Decoded& d, const Frame& f) {
  for (int y = f.y; y < f.y + f.h; ++y)
    for (int x = f.x; x < f.x + f.w; ++x)
      if (d.rgba[(size_t(y) * d.w + x) * 4 + 3] != 0) return true;
  return false;
}

}  // namespace

TEST(GeneratedAssets, EverySpriteTheGameNamesResolvesWithItsFrames) {
  const Catalogue c = LoadCatalogue(kSource);
  for (const Requirement& req : RequiredSprites(c)) {
    SCOPED_TRACE(req.path);
    auto file = Resolve(req.path, ".png");
    // ASSERT and not EXPECT, because the following lines dereference the result. The trace above
    // adds the sprite's path to each failure message.
    ASSERT_TRUE(file) << "missing sprite";
    auto png = ReadPng(*file);
    ASSERT_TRUE(png) << "unreadable PNG " << *file;
    const auto frames = FramesOf(req.path, *png);
    EXPECT_GE(int(frames.size()), req.minFrames);
    if (req.exactFrames) {
      EXPECT_EQ(int(frames.size()), req.exactFrames);
    }
    for (size_t i = 0; i < frames.size(); ++i) {
      const Frame& f = frames[i];
      // This must stop the test: the blank check below would read outside the buffer for a frame
      // that sticks out.
      ASSERT_TRUE(f.w > 0 && f.h > 0 && f.x >= 0 && f.y >= 0 && f.x + f.w <= png->w && f.y + f.h <= png->h)
          << "frame " << i << " outside the image";
      EXPECT_TRUE(FrameHasInk(*png, f)) << "frame " << i << " is blank";
    }
  }
}

TEST(GeneratedAssets, DesktopIconAtEverySizeIsSquareOpaqueInsideAndClearInTheCorners) {
  for (int size : kIconSizes) {
    SCOPED_TRACE(size);
    // Read straight from the generated folder, so a hand-made icon cannot stand in for the
    // generated one.
    auto png = ReadPng(kGenerated + "/Icon/" + std::to_string(size) + ".png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->w, size);
    EXPECT_EQ(png->h, size);
    auto alpha = [&](int x, int y) { return png->rgba[(size_t(y) * png->w + x) * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 0);  // rounded corners
    EXPECT_EQ(alpha(size - 1, size - 1), 0);
    EXPECT_EQ(alpha(size / 2, size / 2), 255);
  }
  // Every size is the same picture: the 512 one shrunk to 32 is the 32 one.
  EXPECT_EQ(AppIcon(512).Shrunk(16), AppIcon(32));
}

TEST(GeneratedAssets, EverySoundIsAPlayableWav) {
  for (const std::string& path : SoundPaths()) {
    SCOPED_TRACE(path);
    auto file = Resolve(path, ".wav");
    ASSERT_TRUE(file) << "missing sound";
    std::ifstream f(*file, std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(f)), {});
    // A 44-byte header plus at least one 16-bit sample.
    ASSERT_GE(b.size(), 46u);
    EXPECT_EQ(std::string(b.data(), 4), "RIFF");
    EXPECT_EQ(std::string(b.data() + 8, 4), "WAVE");
    // Little-endian, low byte first: 0x10 0x27 gives 0x2710 = 10000. The uint8_t casts matter
    // where char is signed, since a byte such as 0xFF would otherwise become -1 and fill the upper
    // bits.
    auto u16 = [&](size_t o) { return uint16_t(uint8_t(b[o]) | uint8_t(b[o + 1]) << 8); };
    EXPECT_EQ(u16(20), 1);   // PCM
    EXPECT_EQ(u16(22), 1);   // mono
    EXPECT_EQ(u16(34), 16);  // 16-bit
    int peak = 0;
    // The samples are read from right behind the header, and an odd last byte is ignored. Widening
    // to int before abs lets -32768 become 32768 without overflow.
    for (size_t o = 44; o + 1 < b.size(); o += 2) peak = std::max(peak, std::abs(int(int16_t(u16(o)))));
    // These three may be silent, but they still need a valid header.
    const bool silentAllowed = path == "Sound/SE/8" || path == "Sound/SE/10" || path == "Sound/SE/11";
    if (!silentAllowed) {
      EXPECT_GT(peak, 3000) << "inaudible";
    }
  }
}

TEST(GeneratedAssets, TunesLoopWithoutASeam) {
  for (int n : {0, 1, 2, 3, 4, 18, 19}) {
    SCOPED_TRACE(n);
    const auto pcm = Music(n);
    // Also guarantees that front() and back() below have something to return.
    ASSERT_GT(pcm.size(), size_t(kSampleRate));
    // A seamless loop joins like any two neighbouring samples inside the tune.
    int maxStep = 0;
    for (size_t i = 1; i < pcm.size(); ++i) maxStep = std::max(maxStep, std::abs(pcm[i] - pcm[i - 1]));
    // Playback jumps from the last sample back to the first. If the largest step inside the tune
    // is 900, going from 400 to 1000 at the join passes, as it is only 600.
    EXPECT_LE(std::abs(pcm.front() - pcm.back()), maxStep);
  }
}

TEST(Art, IsDeterministicAndAvatarsLookDistinct) {
  // Calling twice with the same arguments must give identical results, so no hidden state or
  // randomness may enter the drawing or the music.
  EXPECT_EQ(HeroSheet(7).image, HeroSheet(7).image);
  EXPECT_EQ(EnemySheet(3, Theme::Cave).image, EnemySheet(3, Theme::Cave).image);
  EXPECT_EQ(Music(5), Music(5));
  std::set<std::vector<uint8_t>> portraits;
  for (int n = 0; n < kHeroCount; ++n) {
    const Sheet s = HeroSheet(n);
    ASSERT_EQ(s.frames.size(), 12u);
    // Frame 0 is the portrait; no two avatars may share it.
    std::vector<uint8_t> px;
    const Frame& f = s.frames[0];
    for (int y = f.y; y < f.y + f.h; ++y)
      for (int x = f.x; x < f.x + f.w; ++x) {
        const Rgba c = s.image.At(x, y);
        px.insert(px.end(), {c.r, c.g, c.b, c.a});
      }
    // insert reports false when the same bytes are already in the set, which pins the failure to
    // the later avatar of the pair.
    EXPECT_TRUE(portraits.insert(px).second) << "avatar " << n << " repeats an earlier look";
  }
}

TEST(Art, SheetJsonRoundTripsFrames) {
  const Sheet grid = HeroSheet(0);
  const auto g = nlohmann::json::parse(SheetJson(grid));
  EXPECT_EQ(g["grid"]["count"], 12);
  // 12 frames in 3 columns and 4 rows must fill the picture exactly, with no padding between
  // cells.
  EXPECT_EQ(g["grid"]["w"].get<int>() * 3, grid.image.w);
  EXPECT_EQ(g["grid"]["h"].get<int>() * 4, grid.image.h);

  Sheet row = RowSheet({Image(4, 6, Hex(0xff0000)), Image(10, 3, Hex(0x00ff00))});
  const auto r = nlohmann::json::parse(SheetJson(row));
  ASSERT_EQ(r["frames"].size(), 2u);
  // The second frame starts where the first, 4 wide, ends, and keeps its own height of 3 instead
  // of being stretched to the row's 6.
  EXPECT_EQ(r["frames"][1]["x"], 4);
  EXPECT_EQ(r["frames"][1]["w"], 10);
  EXPECT_EQ(r["frames"][1]["h"], 3);
}

TEST(Catalogue, CsvReadsLikeTheGame) {
  struct Case {
    const char* name;
    const char* text;
    // Data rows only; the header line is not counted.
    size_t rows;
    const char* lastB;
  };
  const Case cases[] = {
      {"plain", "A,B\n1,x\n2,y", 2, "y"},
      {"crlf and trailing newline", "A,B\r\n1,x\r\n2,y\r\n", 2, "y"},
      {"blank line skipped", "A,B\n1,x\n\n2,y\n", 2, "y"},
      {"wrong cell count skipped", "A,B\n1,x\n2,y,z\n3,w\n", 2, "w"},
      {"cells keep spaces", "A,B\n1, x\n", 1, " x"},
      {"one column has no rows", "A\n1\n2\n", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CsvTable t = ParseCsv(c.text);
    ASSERT_EQ(t.rows.size(), c.rows);
    // With no rows, c.rows - 1 would wrap round to a huge index.
    if (c.rows) {
      EXPECT_EQ(t.Cell(c.rows - 1, "B"), c.lastB);
    }
  }
  const CsvTable t = ParseCsv("MapImageNumber,AreaNumber\n 7,x\n");
  // Cells keep their spaces, yet the number after one is still read. Text that is no number and a
  // column that does not exist both give the caller's fallback.
  EXPECT_EQ(t.Int(0, "MapImageNumber", -1), 7);
  EXPECT_EQ(t.Int(0, "AreaNumber", -1), -1);
  EXPECT_EQ(t.Int(0, "Missing", -2), -2);
}

TEST(Catalogue, TablesDriveCountsAndMissingTablesFallBack) {
  // The process id keeps test runs in parallel from sharing a folder.
  const fs::path dir = fs::temp_directory_path() / ("assetgen-cat-" + std::to_string(::getpid()));
  fs::create_directories(dir / "Table");
  const Catalogue empty = LoadCatalogue(dir.string());
  EXPECT_FALSE(empty.fromTables);
  EXPECT_EQ(empty.maps.size(), 15u);
  EXPECT_EQ(empty.allyElements.size(), 40u);
  EXPECT_EQ(empty.soubiRarity.size(), 64u);
  EXPECT_EQ(empty.areaBossNumbers.size(), 30u);
  EXPECT_EQ(empty.treasureCount, 30);

  // The temporary stream closes at the end of its statement, so the table is complete on disk
  // before it is loaded.
  std::ofstream(dir / "Table/tap - enemy_table.csv") << "AreaNumber,MapImageNumber,MapName_en\n20,5,Frost Peak\n21,6,Old Mine\n";
  std::ofstream(dir / "Table/tap - boss_table.csv") << "BossNumber,Zokusei0,Zokusei1\n40,0,1\n";
  const Catalogue c = LoadCatalogue(dir.string());
  EXPECT_TRUE(c.fromTables);
  ASSERT_EQ(c.maps.size(), 2u);
  EXPECT_EQ(c.maps[0].mapImageNumber, 5);
  EXPECT_EQ(c.maps[1].areaNumber, 21);
  EXPECT_EQ(c.maps[0].theme, Theme::Snow);
  EXPECT_EQ(c.maps[1].theme, Theme::Cave);
  ASSERT_EQ(c.areaBossNumbers, std::vector<int>{40});
  // The row has 0 under Zokusei0 and 1 under Zokusei1, and the expected element is that second
  // column's number.
  EXPECT_EQ(c.areaBossElements[0], 1);
  // The fallback works table by table: fromTables is already true while the allies still come from
  // the built-in set.
  EXPECT_EQ(c.allyElements.size(), 40u);  // ally table still missing
  fs::remove_all(dir);
}

namespace orv::assetgen {
namespace {

TEST(Art, BossesAreDrawnAsTheirNamesSay) {
  const struct {
    const char* name;
    const char* shape;
    bool crown, wings;
  } cases[] = {
      {"Giant Slime King", "slime", true, false},       {"Storm Roc", "bird", false, false},
      {"Glacier Giant", "golem", false, false},         {"Halo Guardian", "ghost", false, true},
      {"Black Dragon of the End", "dragon", false, false}, {"Crimson Hellhound", "beast", false, false},
      {"Cave Broodmother", "crab", false, false},       {"Toadstool Queen", "mushroom", true, false},
      {"Rogue Goblin Captain", "demon", true, false},   {"Golden Pegasus", "beast", false, true},
      {"Combat Master", "", false, false},              // "bat" only as a whole word
  };
  // One word can outrank another: "Giant" alone makes a golem, but next to "Slime" the slime wins.
  // The wings flag is separate from the shape, so a bird or a dragon does not set it.
  for (const auto& c : cases) {
    const MonsterLook look = MonsterLookFor(c.name);
    EXPECT_EQ(look.shape, c.shape) << c.name;
    EXPECT_EQ(look.crown, c.crown) << c.name;
    EXPECT_EQ(look.wings, c.wings) << c.name;
  }
  // The name decides the picture, not the number it sits at.
  EXPECT_EQ(BossImage(0, Theme::Grass, "Giant Slime King"), BossImage(0, Theme::Grass, "Slime Emperor"));
  // Map and theme are the same in both calls, so any difference can only come from the name.
  EXPECT_NE(BossImage(0, Theme::Grass, "Giant Slime King"), BossImage(0, Theme::Grass, "Storm Roc"));
}

}  // namespace
}  // namespace orv::assetgen
