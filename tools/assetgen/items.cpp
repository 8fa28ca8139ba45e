// Equipment, treasures, element icons and the strengthening/rarity frames.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>

#include "tools/assetgen/art.h"
#include "tools/assetgen/pixel_art.h"

namespace orv::assetgen {

namespace {

// Draws the equipment, treasure, shop and element icons and the rarity frames, and packs all but
// the shop icon into sheets. A word in the item's name chooses the shape; where no known word is
// found, the item's number does. The icons paint on a Sprite whose colours must first be
// registered with Add, which returns the int that the drawing calls take. The frames write
// straight into an Image instead. Pictures are drawn at their small size, finished there, and
// enlarged by kScale as the last step, so late touches such as glints grow with the rest. A
// sheet's frame index equals the item, element or tier number.
enum class Gear { Sword, Axe, Spear, Staff, Bow, Dagger, Shield, Helmet, Armor, Boots, Gloves, Ring, Amulet, Cape };

// The gear a name's words say, if any.
std::optional<Gear> GearWord(const std::string& name) {
  // The words in the table are lower case and the search is exact, so the name is folded first.
  const std::string n = Lower(name);
  // The search is for substrings, so a stem also covers longer forms: helm finds Helmet and mail
  // finds Chainmail. When a name holds two of the words, the earlier row wins, wherever the words
  // stand in the name: "Ring of the Sword" gives Sword, because sword is listed before ring. A new
  // row can therefore change names that already match a later one.
  static const std::pair<const char*, Gear> kWords[] = {
      {"sword", Gear::Sword}, {"blade", Gear::Sword},  {"saber", Gear::Sword},  {"axe", Gear::Axe},
      {"spear", Gear::Spear}, {"lance", Gear::Spear},  {"staff", Gear::Staff},  {"rod", Gear::Staff},
      {"wand", Gear::Staff},  {"bow", Gear::Bow},      {"dagger", Gear::Dagger}, {"knife", Gear::Dagger},
      {"shield", Gear::Shield}, {"helm", Gear::Helmet}, {"hat", Gear::Helmet},  {"armor", Gear::Armor},
      {"armour", Gear::Armor}, {"mail", Gear::Armor},  {"robe", Gear::Armor},   {"boot", Gear::Boots},
      {"shoe", Gear::Boots},  {"glove", Gear::Gloves}, {"gauntlet", Gear::Gloves}, {"ring", Gear::Ring},
      {"amulet", Gear::Amulet}, {"necklace", Gear::Amulet}, {"pendant", Gear::Amulet}, {"charm", Gear::Amulet},
      {"cape", Gear::Cape},   {"cloak", Gear::Cape},   {"mantle", Gear::Cape}};
  for (auto& [w, g] : kWords)
    if (n.find(w) != std::string::npos) return g;
  return std::nullopt;
}

// Without a word: weapons, armour and accessories in turn.
Gear GearByNumber(int number) {
  // The remainder by 3 picks the group and the quotient k steps through it, so neighbouring
  // numbers get different groups. Number 7 has remainder 1 and k = 2, which is kArmour[2], the
  // Armor.
  static const Gear kWeapons[] = {Gear::Sword, Gear::Axe, Gear::Spear, Gear::Staff, Gear::Bow, Gear::Dagger};
  static const Gear kArmour[] = {Gear::Shield, Gear::Helmet, Gear::Armor, Gear::Boots, Gear::Gloves};
  static const Gear kAccessory[] = {Gear::Ring, Gear::Amulet, Gear::Cape};
  const int k = number / 3;
  // The divisors 6, 5 and 3 in the returns are the lengths of the three arrays and must change
  // with them. The number has to be zero or more, since a negative one could index in front of an
  // array.
  switch (number % 3) {
    case 0: return kWeapons[k % 6];
    case 1: return kArmour[k % 5];
    default: return kAccessory[k % 3];
  }
}

// Small objects of the treasure table and of equipment that is not a weapon or armour.
enum class Trinket { Crown, Orb, Chalice, Book, Gem, Key, Mirror, Scroll, Feather, Horn, Bell, Lamp, Hourglass,
                     Compass, Heart, Flame, Shell, Clover, Medal, Skull, Ring, Apple, Seed, Harp, Banner, Purse,
                     Torch, Fan, Seal };
// TreasureIcon casts number % 12 straight to Trinket, so the order of the enum matters: Crown to
// Lamp hold the values 0 to 11. A new object belongs after Lamp; put earlier, it would shift the
// pictures of treasures without a known word.
inline constexpr int kTrinketsByNumber = 12;  // the first twelve serve names without a known word

// Works like GearWord, with substrings and the first row winning, but over its own table. The
// words ring and charm stand in both tables: equipment is tested with GearWord first and gets the
// Gear shapes, while a treasure named "charm" comes here and gets the Medal.
std::optional<Trinket> TrinketWord(const std::string& name) {
  const std::string n = Lower(name);
  // Row order settles names with two words: "Flame Ring" as a treasure becomes Flame, because
  // flame is listed before ring.
  static const std::pair<const char*, Trinket> kWords[] = {
      {"hourglass", Trinket::Hourglass}, {"compass", Trinket::Compass}, {"crown", Trinket::Crown},
      {"signet", Trinket::Ring},         {"chalice", Trinket::Chalice}, {"cup", Trinket::Chalice},
      {"grimoire", Trinket::Book},       {"book", Trinket::Book},       {"key", Trinket::Key},
      {"mirror", Trinket::Mirror},       {"monocle", Trinket::Mirror},  {"map", Trinket::Scroll},
      {"scroll", Trinket::Scroll},       {"feather", Trinket::Feather}, {"horn", Trinket::Horn},
      {"bell", Trinket::Bell},           {"lantern", Trinket::Lamp},    {"lamp", Trinket::Lamp},
      {"heart", Trinket::Heart},         {"flame", Trinket::Flame},     {"shell", Trinket::Shell},
      {"scale", Trinket::Shell},         {"clover", Trinket::Clover},   {"medal", Trinket::Medal},
      {"charm", Trinket::Medal},         {"skull", Trinket::Skull},     {"ring", Trinket::Ring},
      {"apple", Trinket::Apple},         {"seed", Trinket::Seed},       {"harp", Trinket::Harp},
      {"banner", Trinket::Banner},       {"purse", Trinket::Purse},     {"torch", Trinket::Torch},
      {"fan", Trinket::Fan},             {"seal", Trinket::Seal},       {"pearl", Trinket::Orb},
      {"orb", Trinket::Orb},             {"tear", Trinket::Orb},        {"prism", Trinket::Gem},
      {"stone", Trinket::Gem},           {"gem", Trinket::Gem}};
  for (auto& [w, t] : kWords)
    if (n.find(w) != std::string::npos) return t;
  return std::nullopt;
}

// Colours by role: metal (gold for treasures, the material for equipment), two gems, paper, wood, silver.
struct TrinketColours {
  // Each field is an index returned by Sprite::Add, so a set belongs to the sprite that was used
  // to fill it. The callers fill it by position, so reordering these fields would swap colours
  // without a compile error.
  int metal, gem, gem2, paper, wood, silver;
};

// Paints one object with coordinates laid out for a 16 by 16 sprite; nothing here scales to
// another size. The caller registers the colours, and renders and enlarges the result. Later
// shapes cover earlier ones, so the statements in a case run from back to front.
void DrawTrinket(Sprite& s, Trinket t, const TrinketColours& c) {
  const int gold = c.metal, gem = c.gem, gem2 = c.gem2, paper = c.paper, wood = c.wood, silver = c.silver;
  // There is no default, so an enumerator added without a case would draw nothing, though
  // compilers can warn about it.
  switch (t) {
    case Trinket::Crown:
      s.Poly({{2, 13}, {2, 5}, {5, 9}, {8, 3}, {11, 9}, {14, 5}, {14, 13}}, gold);
      s.Dot(8, 10, gem, 2), s.Dot(4, 11, gem2, 2), s.Dot(12, 11, gem2, 2);
      break;
    case Trinket::Orb:
      s.Ellipse(8, 7.5f, 5.5f, 5.5f, gem);
      s.Rect(4, 12, 11, 14, gold);
      break;
    case Trinket::Chalice:
      s.Ellipse(8, 5, 5.5f, 3.5f, gold);
      s.Rect(7, 8, 8, 12, gold);
      s.Rect(4, 13, 11, 14, gold);
      s.Dot(8, 5, gem, 2);
      break;
    case Trinket::Book:
      s.Rect(3, 2, 12, 14, gem);
      s.Rect(11, 3, 13, 14, paper, Shade::Mid);
      s.Ellipse(7.5f, 8, 2.4f, 2.4f, gold);
      break;
    case Trinket::Gem:
      s.Poly({{4, 6}, {6, 3}, {10, 3}, {12, 6}, {8, 14}}, gem);
      s.Line(4, 6, 12, 6, gem2, 2);
      break;
    case Trinket::Key:
      s.Ellipse(5, 5, 3.5f, 3.5f, gold);
      // The hole in the key's bow is cut out rather than painted, so the background shows through.
      s.EraseEllipse(5, 5, 1.3f, 1.3f);
      s.Line(7, 7, 13, 13, gold, 1);
      s.Line(11, 13, 12, 12, gold, 0), s.Line(13, 11, 14, 12, gold, 0);
      break;
    case Trinket::Mirror:
      s.Ellipse(8, 6, 5, 5, gold);
      s.Ellipse(8, 6, 3.5f, 3.5f, silver, Shade::Round);
      s.Rect(7, 11, 8, 14, wood);
      break;
    case Trinket::Scroll:
      s.Rect(3, 4, 12, 11, paper);
      s.Rect(2, 3, 13, 4, wood);
      s.Rect(2, 11, 13, 12, wood, Shade::Dark);
      s.Line(5, 7, 10, 7, gem, 0), s.Line(5, 9, 9, 9, gem, 0);
      break;
    case Trinket::Feather:
      s.Poly({{12, 2}, {14, 4}, {5, 13}, {3, 11}}, gem);
      s.Line(3, 14, 13, 3, paper, 2);
      break;
    case Trinket::Horn:
      s.Poly({{2, 12}, {5, 14}, {14, 4}, {12, 2}}, paper);
      s.Ellipse(13, 3, 2, 2, gold);
      break;
    case Trinket::Bell:
      s.Poly({{8, 2}, {12, 7}, {13, 12}, {3, 12}, {4, 7}}, gold);
      s.Ellipse(8, 13, 1.5f, 1.5f, gem);
      break;
    case Trinket::Lamp:
      s.Rect(5, 4, 10, 12, gold);
      s.Ellipse(7.5f, 8, 2, 3, gem, Shade::Light);
      s.Rect(6, 2, 9, 3, gold, Shade::Dark);
      s.Rect(4, 13, 11, 14, gold, Shade::Dark);
      break;
    case Trinket::Hourglass:
      s.Rect(3, 1, 12, 2, wood), s.Rect(3, 13, 12, 14, wood);
      // Two narrow-ended shapes meet at y = 8 to form the glass. The sand goes on after the lower
      // half, and one more dot marks the neck it falls through.
      s.Poly({{4, 3}, {11, 3}, {8, 8}, {7, 8}}, silver);
      s.Poly({{7, 8}, {8, 8}, {11, 12}, {4, 12}}, silver);
      s.Poly({{6, 10}, {9, 10}, {10, 12}, {5, 12}}, gold);
      s.Dot(7, 8, gold, 2);
      break;
    case Trinket::Compass:
      s.Ellipse(8, 8, 6, 6, gold);
      s.Ellipse(8, 8, 4.5f, 4.5f, paper, Shade::Mid);
      s.Poly({{8, 4}, {9, 8}, {7, 8}}, gem), s.Poly({{7, 8}, {9, 8}, {8, 12}}, silver);
      break;
    case Trinket::Heart:
      // Two round lobes and a triangle that starts at y = 7, below their centres at y = 6, so the
      // three pieces overlap into one outline without a gap.
      s.Ellipse(5.5f, 6, 3.5f, 3.5f, gem), s.Ellipse(10.5f, 6, 3.5f, 3.5f, gem);
      s.Poly({{2.2f, 7}, {13.8f, 7}, {8, 14}}, gem);
      break;
    case Trinket::Flame:
      s.Poly({{8, 1}, {13, 8}, {12, 13}, {4, 13}, {3, 8}}, gem);
      s.Poly({{8, 6}, {10, 10}, {9, 13}, {7, 13}, {6, 10}}, gem2, Shade::Light);
      break;
    case Trinket::Shell:
      s.Poly({{8, 13}, {1, 6}, {4, 3}, {8, 2}, {12, 3}, {15, 6}}, paper);
      // Four ribs fan out from the hinge at (8, 13) to x = 3, 6, 9 and 12. Trinket::Fan uses the
      // same spacing.
      for (int i = 0; i < 4; ++i) s.Line(8, 13, 3 + i * 3, 4, gem, 0);
      break;
    case Trinket::Clover:
      s.Ellipse(8, 4.5f, 2.8f, 2.8f, gem), s.Ellipse(8, 10.5f, 2.8f, 2.8f, gem);
      s.Ellipse(5, 7.5f, 2.8f, 2.8f, gem), s.Ellipse(11, 7.5f, 2.8f, 2.8f, gem);
      s.Line(9, 10, 12, 15, wood, 1);
      break;
    case Trinket::Medal:
      s.Poly({{5, 1}, {8, 6}, {11, 1}}, gem2);
      s.Ellipse(8, 10, 4.5f, 4.5f, gold);
      s.Ellipse(8, 10, 2, 2, gem, Shade::Light);
      break;
    case Trinket::Skull:
      s.Ellipse(8, 7, 5.5f, 5, gem);
      s.Rect(5, 11, 10, 14, gem);
      // The eye sockets are holes through the head, so they take the colour of whatever the icon
      // is shown on.
      s.EraseEllipse(6, 7, 1.4f, 1.6f), s.EraseEllipse(10, 7, 1.4f, 1.6f);
      break;
    case Trinket::Ring:
      s.Ellipse(8, 9.5f, 5.5f, 5, gold);
      s.EraseEllipse(8, 10, 3.2f, 2.8f);
      s.Rect(6, 2, 10, 6, gold, Shade::Dark);
      s.Dot(8, 4, gem, 2);
      break;
    case Trinket::Apple:
      s.Ellipse(8, 9, 5.5f, 5, gold);
      s.Line(8, 4, 9, 1, wood, 1);
      s.Ellipse(11, 3, 2, 1.2f, gem2);
      break;
    case Trinket::Seed:
      s.Ellipse(8, 10, 4, 4.5f, wood);
      s.Poly({{8, 6}, {4, 1}, {8, 3}}, gem2), s.Poly({{8, 6}, {12, 1}, {9, 3}}, gem2);
      break;
    case Trinket::Harp:
      s.Poly({{3, 14}, {3, 2}, {13, 8}, {12, 14}}, gold);
      s.Poly({{5, 12}, {5, 6}, {10, 9}, {10, 12}}, gem);
      // The strings stand at x = 6, 8 and 10, and their tops drop to y = 7, 8 and 9 to follow the
      // slanting frame.
      for (int i = 0; i < 3; ++i) s.Line(6 + i * 2, 7 + i, 6 + i * 2, 12, paper, 0);
      break;
    case Trinket::Banner:
      s.Line(3, 1, 3, 15, wood, 1);
      s.Poly({{4, 2}, {14, 2}, {11, 6}, {14, 10}, {4, 10}}, gem);
      s.Dot(8, 6, gold, 2);
      break;
    case Trinket::Purse:
      s.Ellipse(8, 10, 5.5f, 4.5f, gem);
      s.Poly({{5, 6}, {11, 6}, {9, 3}, {7, 3}}, gem, Shade::Dark);
      s.Rect(5, 5, 10, 6, gold);
      s.Dot(8, 10, gold, 2);
      break;
    case Trinket::Torch:
      s.Line(7, 15, 8, 7, wood, 1);
      s.Rect(6, 6, 9, 8, gold);
      s.Poly({{8, 0}, {11, 4}, {10, 6}, {5, 6}, {4, 4}}, gem);
      s.Dot(7, 4, gem2, 2);
      break;
    case Trinket::Fan:
      s.Poly({{8, 14}, {1, 5}, {4, 2}, {12, 2}, {15, 5}}, gem);
      for (int i = 0; i < 4; ++i) s.Line(8, 14, 3 + i * 3, 3, gold, 0);
      break;
    case Trinket::Seal:
      s.Rect(6, 2, 9, 8, wood);
      s.Ellipse(7.5f, 11, 5, 3.5f, gold);
      s.Dot(7, 11, gem, 2);
      break;
  }
}

// Common items (rarity 0) alternate between two metals by the parity of the number, so that a row
// of them is not one colour. From rarity 1 up the colour depends on the rarity alone, and a value
// outside 0 to 2 takes the last ramp.
Ramp MaterialFor(int rarity, int number) {
  switch (rarity) {
    case 0: return number % 2 ? MakeRamp(25, 0.45f, 0.7f) : MakeRamp(215, 0.1f, 0.72f);
    case 1: return MakeRamp(200, 0.3f, 0.9f);
    case 2: return pal::Gold();
    default: return MakeRamp(285, 0.5f, 0.95f);
  }
}

// Draws one piece of equipment. Shape comes from the name or the number, the main metal from
// rarity and number, and the gem and cloth colours from the number alone, so the same arguments
// give the same picture.
Image GearIcon(int number, int rarity, const std::string& name) {
  Sprite s(16, 16);
  // Multiplying by 37 spreads the cloth hues of neighbouring items: number 9 gives 333, and number
  // 10 gives 370 % 360 = 10.
  const int m = s.Add(MaterialFor(rarity, number)), wood = s.Add(pal::Wood()), gem = s.Add(pal::Element(number % 5)),
            cloth = s.Add(MakeRamp(float(number * 37 % 360), 0.6f, 0.75f)), gold = s.Add(pal::Gold());
  // The trinket table is asked only when no gear word is found. Asked first, it would turn a plain
  // "Ring" into the trinket of that name.
  if (!GearWord(name))
    if (const std::optional<Trinket> t = TrinketWord(name)) {
      // Equipment passes m as both metal and silver, so the object shows its rarity colour in both
      // roles. The second gem is two elements further on, which modulo 5 can't equal the first:
      // number 4 pairs element 4 with element 1.
      DrawTrinket(s, *t, {m, gem, s.Add(pal::Element((number + 2) % 5)), cloth, wood, m});
      Image img = s.Render();
      // The glint is set before scaling, so each of its three pixels grows to a full block. The
      // gear path below repeats the same three pixels, and the two should stay alike.
      if (rarity >= 2) img.Set(13, 1, Hex(0xffffff)), img.Set(12, 1, Hex(0xfff2a0)), img.Set(13, 2, Hex(0xfff2a0));
      return img.Scaled(kScale);
    }
  switch (GearWord(name).value_or(GearByNumber(number))) {
    case Gear::Sword:
      // The blade is a staircase of small squares climbing to the right: i = 0 covers (5, 9) to
      // (6, 10) and i = 7 covers (12, 2) to (13, 3). The three squares nearest the hilt use the
      // light shade.
      for (int i = 0; i < 8; ++i) s.Rect(5 + i, 2 + 8 - i - 1, 6 + i, 2 + 8 - i, m, i < 3 ? Shade::Light : Shade::Mid);
      s.Line(2, 9, 6, 13, gold, 1);
      s.Line(3, 12, 1, 14, wood, 1);
      s.Dot(4, 11, gem, 2);
      break;
    case Gear::Dagger:
      s.Poly({{8, 1}, {10, 3}, {10, 9}, {6, 9}, {6, 3}}, m);
      s.Rect(4, 9, 12, 10, gold);
      s.Rect(7, 11, 8, 14, wood);
      break;
    case Gear::Axe:
      s.Line(4, 14, 11, 3, wood, 1);
      s.Line(5, 14, 12, 3, wood, 0);
      s.Ellipse(11, 5, 4, 3.5f, m);
      // The head reaches x = 15, and this bite from x = 13 outwards turns its round side into a
      // hollow edge.
      s.EraseEllipse(14.5f, 6, 1.5f, 2);
      break;
    case Gear::Spear:
      s.Line(3, 14, 10, 5, wood, 1);
      s.Poly({{9, 6}, {14, 1}, {11, 7}}, m);
      // Shares the edge from (9, 6) to (14, 1) with the triangle before it, so the tip reads as
      // two facets, one of them lit.
      s.Poly({{9, 6}, {14, 1}, {8, 4}}, m, Shade::Light);
      s.Dot(9, 7, gem, 2);
      break;
    case Gear::Staff:
      s.Line(4, 14, 10, 6, wood, 1);
      s.Ellipse(11, 4.5f, 3.2f, 3.2f, gem);
      s.Dot(13, 7, m, 1), s.Dot(8, 3, m, 2);
      break;
    case Gear::Bow:
      // Twelve dots follow an arc from -1.2 to about 1.1 radians. As y grows downwards, the first
      // six form the upper limb and get the other ramp step from the lower six. The string then
      // closes the arc at x = 6.
      for (int i = 0; i < 12; ++i) {
        const float a = -1.2f + i * 0.21f;
        s.Dot(int(4 + 8 * std::cos(a)), int(8 + 6 * std::sin(a)), wood, i < 6 ? 2 : 0);
      }
      // White is registered here because the bow alone needs it; the helmet does the same with
      // black.
      s.Line(6, 2, 6, 14, s.Add(pal::White()), 1);
      s.Dot(10, 8, m, 2);
      break;
    case Gear::Shield:
      s.Poly({{2, 2}, {14, 2}, {14, 8}, {8, 15}, {2, 8}}, m);
      s.Poly({{5, 5}, {11, 5}, {11, 8}, {8, 11}, {5, 8}}, cloth);
      s.Dot(8, 7, gem, 2);
      break;
    case Gear::Helmet:
      s.Ellipse(8, 8, 6, 5.5f, m);
      s.Rect(2, 9, 13, 13, m, Shade::Bevel);
      s.Rect(4, 9, 11, 10, s.Add(pal::Black()), Shade::Mid);
      s.Rect(7, 2, 8, 4, cloth, Shade::Bevel);
      break;
    case Gear::Armor:
      s.Poly({{2, 4}, {5, 2}, {11, 2}, {14, 4}, {12, 8}, {12, 14}, {4, 14}, {4, 8}}, m);
      s.Rect(7, 4, 8, 12, cloth, Shade::Bevel);
      s.Dot(7, 7, gem, 2);
      break;
    case Gear::Boots:
      s.Rect(3, 3, 7, 11, m);
      s.Rect(3, 11, 10, 13, m, Shade::Round);
      s.Rect(3, 5, 7, 5, gold, Shade::Mid);
      break;
    case Gear::Gloves:
      s.Ellipse(8, 9, 5, 5, m);
      // Three fingers, each two pixels wide, at x = 5, 7 and 9. They touch, so the shading of each
      // rectangle is what separates them.
      for (int i = 0; i < 3; ++i) s.Rect(5 + i * 2, 2, 6 + i * 2, 6, m);
      s.Rect(3, 7, 4, 10, m, Shade::Bevel);
      s.Rect(4, 13, 12, 14, cloth);
      break;
    case Gear::Ring:
      s.Ellipse(8, 9.5f, 5.5f, 5, m);
      s.EraseEllipse(8, 10, 3.2f, 2.8f);
      s.Ellipse(8, 4.5f, 2.6f, 2.4f, gem);
      break;
    case Gear::Amulet:
      // Nine dots from about pi to two pi trace the upper half of an ellipse, with the top of the
      // chain at y = 5 - 4 = 1. Both ends come down to y = 5, just above the pendant.
      for (int i = 0; i < 9; ++i) s.Dot(int(8 + 6 * std::cos(3.14f + i * 0.393f)), int(5 + 4 * std::sin(3.14f + i * 0.393f)), gold, 1);
      s.Poly({{8, 7}, {12, 10.5f}, {8, 15}, {4, 10.5f}}, m);
      s.Ellipse(8, 11, 1.8f, 1.8f, gem, Shade::Light);
      break;
    case Gear::Cape:
      s.Poly({{5, 2}, {11, 2}, {14, 14}, {2, 14}}, cloth);
      s.Rect(5, 2, 11, 3, m, Shade::Bevel);
      break;
  }
  Image img = s.Render();
  if (rarity >= 2) {
    img.Set(13, 1, Hex(0xffffff)), img.Set(12, 1, Hex(0xfff2a0)), img.Set(13, 2, Hex(0xfff2a0));
  }
  return img.Scaled(kScale);
}

// Colours are drawn from a generator seeded with the treasure's number, so renaming a treasure can
// change its shape but leaves its colours as they were.
Image TreasureIcon(int number, const std::string& name) {
  Sprite s(16, 16);
  Rng rng(SeedOf("hihou", number));
  const float hue = float(rng.Int(0, 360));
  // The second gem lies 120 degrees from the first, so the two contrast. The sum may pass 360: a
  // hue of 300 hands 420 to MakeRamp. Braces evaluate from left to right, so the Add calls run in
  // field order.
  const TrinketColours c{s.Add(pal::Gold()),  s.Add(MakeRamp(hue, 0.7f, 0.95f)), s.Add(MakeRamp(hue + 120, 0.6f, 0.85f)),
                         s.Add(MakeRamp(45, 0.25f, 0.95f)), s.Add(pal::Wood()), s.Add(pal::Metal())};
  // Without a known word, number 14 gives 14 % 12 = 2, the Chalice.
  DrawTrinket(s, TrinketWord(name).value_or(Trinket(number % kTrinketsByNumber)), c);
  return s.Render().Scaled(kScale);
}

}  // namespace

// A value of 0 draws the skill reset and any other value draws the equipment chest.
Image ShopIcon(int which) {
  Sprite s(16, 16);
  const TrinketColours c{s.Add(pal::Gold()), s.Add(MakeRamp(200, 0.7f, 0.95f)), s.Add(MakeRamp(320, 0.6f, 0.85f)),
                         s.Add(MakeRamp(45, 0.25f, 0.95f)), s.Add(pal::Wood()), s.Add(MakeRamp(190, 0.25f, 0.95f))};
  if (which == 0) {
    DrawTrinket(s, Trinket::Hourglass, c);  // the skill reset: waiting times end
  } else {
    // The equipment draw: a chest with a sword showing.
    s.Line(10, 1, 5, 8, c.silver, 1);
    // The chest goes on after the blade, which runs down to y = 8, so the wood hides its lower end
    // and the sword seems to stick out. Lid, band and lock follow in that order, each covering
    // part of what is below.
    s.Rect(3, 7, 12, 14, c.wood);
    s.Rect(3, 6, 12, 8, c.wood, Shade::Light);
    s.Rect(3, 9, 12, 9, c.metal, Shade::Mid);
    s.Rect(7, 9, 8, 11, c.metal);
  }
  return s.Render().Scaled(kScale);
}

// The rarity list sets the number of icons. The names may be shorter, which the bounds check
// covers, and surplus names are ignored.
Sheet SoubiSheet(const std::vector<int>& rarity, const std::vector<std::string>& names) {
  std::vector<Image> f;
  for (size_t i = 0; i < rarity.size(); ++i) f.push_back(GearIcon(int(i), rarity[i], i < names.size() ? names[i] : ""));
  return GridSheet(f, 16);
}

// Here count sets the number of icons; as in SoubiSheet, the index is checked before names is
// read.
Sheet HihouSheet(int count, const std::vector<std::string>& names) {
  std::vector<Image> f;
  for (int i = 0; i < count; ++i) f.push_back(TreasureIcon(i, size_t(i) < names.size() ? names[size_t(i)] : ""));
  return GridSheet(f, 16);
}

Sheet ElementIcons() {
  std::vector<Image> f;
  // The loop index is both the element number given to pal::Element and the symbol chosen below,
  // so the symbols must keep the palette's order.
  for (int e = 0; e < 5; ++e) {
    Sprite s(14, 14);
    const int disc = s.Add(pal::Element(e)), sym = s.Add(MakeRamp(50, 0.15f, 1.0f));
    s.Ellipse(7, 7, 6, 6, disc);
    switch (e) {
      case 0: s.Poly({{4, 10}, {5, 5}, {7, 7}, {8, 2}, {10, 6}, {10, 10}}, sym); break;             // flame
      case 1: s.Poly({{7, 2}, {10, 8}, {7, 11}, {4, 8}}, sym); s.Ellipse(7, 8, 3, 3, sym); break;  // drop
      case 2: s.Line(3, 5, 9, 5, sym, 2); s.Line(4, 8, 11, 8, sym, 2); s.Line(3, 11, 8, 11, sym, 2);
        s.Dot(10, 4, sym, 2), s.Dot(12, 7, sym, 2); break;                                           // wind
      case 3: s.Poly({{8, 1}, {4, 8}, {7, 8}, {6, 13}, {10, 6}, {7, 6}}, sym); break;                // bolt
      default: s.Ellipse(7, 7, 3.5f, 3.5f, sym); s.EraseEllipse(8.5f, 6, 3, 3); break;              // moon
    }
    f.push_back(s.Render().Scaled(kScale));
  }
  return GridSheet(f, 5);
}

Sheet RareFrames() {
  std::vector<Image> f;
  const Ramp tiers[] = {MakeRamp(25, 0.55f, 0.65f), MakeRamp(210, 0.12f, 0.88f), pal::Gold(), MakeRamp(290, 0.6f, 0.95f)};
  for (int t = 0; t < 4; ++t) {
    Image img(26, 26);
    const Ramp& r = tiers[t];
    for (int y = 0; y < 26; ++y)
      for (int x = 0; x < 26; ++x) {
        // Distance to the nearest edge, from 0 on the border inwards. The rings 0, 1 and 2 are
        // painted and the rest stays transparent, leaving a window of 20 by 20 pixels for the
        // icon.
        const int d = std::min(std::min(x, y), std::min(25 - x, 25 - y));
        if (d > 2) continue;
        // Leaving out the four corner pixels rounds the frame.
        if ((x == 0 || x == 25) && (y == 0 || y == 25)) continue;
        Rgba c = d == 0 ? pal::kOutline : d == 1 ? ((x <= 1 || y <= 1) ? r.c[2] : r.c[1]) : r.c[0];
        // Darkens the right and bottom sides after the light ones were set. The order decides the
        // shared corners: (24, 1) first gets the light r.c[2] from the top side and then ends as
        // r.c[0].
        if (d == 1 && (x >= 24 || y >= 24)) c = r.c[0];
        img.At(x, y) = c;
      }
    // Corner studs grow with the tier.
    for (int k = 0; k < t + 1 && t > 0; ++k) {
      const int o = 4 + k * 3;
      img.Set(o, 1, r.c[2]), img.Set(25 - o, 1, r.c[2]), img.Set(o, 24, r.c[2]), img.Set(25 - o, 24, r.c[2]);
    }
    // The top tier also gets white points at 3, 7, 11, 15 and 19. They come after the studs and
    // replace those at x = 7 and 15 in the top row.
    if (t == 3)
      for (int i = 3; i < 23; i += 4) img.Set(i, 1, Hex(0xffffff)), img.Set(1, i, Hex(0xffffff));
    f.push_back(img.Scaled(kScale));
  }
  return GridSheet(f, 4);
}

}  // namespace orv::assetgen
