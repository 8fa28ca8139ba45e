// The generated art: every function is a pure function of its arguments.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/assetgen/catalogue.h"
#include "tools/assetgen/image.h"

namespace orv::assetgen {

struct Frame {
  int x = 0, y = 0, w = 0, h = 0;
};

// A PNG and its frame list; grid sheets are described as a grid, others as a frames list.
struct Sheet {
  Image image;
  std::vector<Frame> frames;  // empty: the whole image is one frame
  bool grid = false;
};

// Output pixels per design pixel for everything but backgrounds and tiles.
inline constexpr int kScale = 3;

Sheet GridSheet(const std::vector<Image>& frames, int columns);
// Frames of any size packed left to right in one row.
Sheet RowSheet(const std::vector<Image>& frames);
std::string SheetJson(const Sheet& s);

// Characters: 12 frames, rows down, left, right, up of (step, stand, step).
Sheet HeroSheet(int avatar);
Sheet NpcSheet(int number);
Sheet ShopkeeperSheet();
Sheet FriendSheet(const std::vector<int>& allyElements);

// Monsters.
Sheet EnemySheet(int map, Theme theme);
// A boss drawn as what its English name says ("Giant Slime King": a slime with a crown); a name
// with no known creature word falls back to the theme's or number's choice.
Image BossImage(int map, Theme theme, const std::string& name = "");
Image AreaBossImage(int number, int element, const std::string& name = "");
struct MonsterLook {
  std::string shape;  // "slime", "dragon" …; empty when no word of the name is known
  bool crown = false, wings = false;
};
MonsterLook MonsterLookFor(const std::string& englishName);
Image RareEnemyImage(int kind);  // 0, 1, 2 for "Enemy/900".."902"

// World.
Image MapBackground(int number, Theme theme);
Sheet TileSheet(Theme theme);

// Items and interface.
Sheet SoubiSheet(const std::vector<int>& rarity, const std::vector<std::string>& names);
Sheet HihouSheet(int count, const std::vector<std::string>& names);
Image ShopIcon(int which);  // 0 "UI/ShopSkillReset", 1 "UI/ShopDraw"
Sheet ElementIcons();
Sheet RareFrames();
std::vector<std::pair<std::string, Sheet>> InterfaceSkin();
std::vector<std::pair<std::string, Sheet>> Effects();

// The desktop icon, `size` pixels square ("Icon/<size>").
Image AppIcon(int size);
inline constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256, 512};

}  // namespace orv::assetgen
