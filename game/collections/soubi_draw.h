#pragma once
// Getting a copy of an equipment outside the stock: the crystal draw and the items lying on the
// field. Both choose with the thresholds of a fixed map row, show the acquisition popup and add
// the copy.
namespace orv {

class FooterMenu5;

struct SoubiDraw {
  static constexpr int kGatyaMapNumber = 9;      // the crystal draw's odds
  static constexpr int kFieldItemMapNumber = 5;  // the field items' odds

  // A random equipment by the rarity odds of map row `mapNumber`; the roll goes through the battle
  // panel's roll source when one is set. -1 without a canvas or when nothing can be drawn.
  static int Select(int mapNumber);
  // The popup for `soubiNum`, then one level more. Neither saves nor refreshes the menus.
  static void Acquire(int soubiNum);
  // The crystal menu's draw: pays its third price entry, draws with map row 9 and refreshes the
  // menus. Not saved here: the next save point stores it.
  static void Gatya(FooterMenu5& menu);
};

}  // namespace orv
