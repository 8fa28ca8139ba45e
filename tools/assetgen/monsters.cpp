// Enemies, map bosses, area bosses and the three rare kinds.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>

#include "tools/assetgen/art.h"
#include "tools/assetgen/pixel_art.h"

namespace orv::assetgen {

namespace {

// Paints monsters from a table of body kinds, on sprites of 32, 48 or 56 pixels. The public
// functions pick a Kind and a Style from the map, number, theme or English name, and Draw paints
// them through a Painter that scales one 32-unit design to the sprite. Wings named by the caller
// must go on before Draw, so that the body covers their roots. Bosses and rare kinds then get a
// halo, and the picture is enlarged four times at the end. Randomness comes from generators seeded
// by map, so the order of their calls is part of the result.
enum class Kind { Slime, Bat, Mushroom, Beast, Golem, Ghost, Plant, Snake, Bird, Skeleton, Eye, Crab, Dragon, Demon };

// The three ramps colour every kind, though each kind decides where they go. Draw adds spikes,
// horns and crown on top of the finished body; angry reaches just those kinds that pass it on,
// while Bat, Plant and Demon have angry eyes regardless.
struct Style {
  Ramp body, accent, belly;
  bool angry = false, horns = false, crown = false, spikes = false, wings = false;
};

// Draws one monster into s, designed on a 32-unit box scaled by u.
struct Painter {
  // A reference, so the sprite must outlive the painter. The int fields below are colour indexes
  // that belong to this sprite.
  Sprite& s;
  float u;
  float ox = 0, oy = 0;
  int body, accent, belly, white, black, red, gold, bone;
  // The scale comes from the width alone, so sprites are expected to be square: 32 gives 1, 48
  // gives 1.5 and 56 gives 1.75. Each painter registers its eight colours again, so a winged boss,
  // which uses one painter for the wings and another in Draw, registers them twice.
  Painter(Sprite& sp, const Style& st) : s(sp), u(sp.w() / 32.f) {
    body = s.Add(st.body);
    accent = s.Add(st.accent);
    belly = s.Add(st.belly);
    white = s.Add(pal::White());
    black = s.Add(MakeRamp(255, 0.5f, 0.12f));
    red = s.Add(pal::Red());
    gold = s.Add(pal::Gold());
    bone = s.Add(MakeRamp(45, 0.15f, 0.92f));
  }
  float X(float x) const { return ox + x * u; }
  float Y(float y) const { return oy + y * u; }
  void E(float cx, float cy, float rx, float ry, int r, Shade sh = Shade::Round) { s.Ellipse(X(cx), Y(cy), rx * u, ry * u, r, sh); }
  // Corners are cut down to whole pixels one by one, so 13 at scale 1.5 becomes 19. Equal
  // coordinates stay equal, which keeps a part with x0 == x1 as thin on a big sprite as on a small
  // one.
  void R(float x0, float y0, float x1, float y1, int r, Shade sh = Shade::Bevel) {
    s.Rect(int(X(x0)), int(Y(y0)), int(X(x1)), int(Y(y1)), r, sh);
  }
  // Takes the points by value because it converts them to pixels in place.
  void P(std::vector<std::array<float, 2>> pts, int r, Shade sh = Shade::Round) {
    for (auto& p : pts) p = {X(p[0]), Y(p[1])};
    s.Poly(pts, r, sh);
  }
  // A pair of eyes; angry ones get a brow slash and red irises.
  void Eyes(float cx, float cy, float gap, float size, bool angry) {
    for (int side : {-1, 1}) {
      const float x = cx + side * gap;
      E(x, cy, size, size * 1.1f, white, Shade::Mid);
      E(x + 0.25f * size, cy + 0.2f * size, size * 0.5f, size * 0.6f, angry ? red : black, Shade::Mid);
      s.Dot(int(X(x - 0.3f * size)), int(Y(cy - 0.4f * size)), white, 2);
      if (angry)
        s.Line(int(X(x - side * size * 1.2f)), int(Y(cy - size * 1.6f)), int(X(x + side * size * 0.9f)),
               int(Y(cy - size * 0.9f)), black, 1);
    }
  }
  // Mirrored about cx. The tips end 4 units outside spread and 5 above top.
  void Horns(float cx, float top, float spread) {
    P({{cx - spread, top + 3}, {cx - spread - 4, top - 5}, {cx - spread + 2.5f, top + 1}}, bone);
    P({{cx + spread, top + 3}, {cx + spread + 4, top - 5}, {cx + spread - 2.5f, top + 1}}, bone);
  }
  // The base is at top + 4 and the middle point at top - 3, so the usual top of 3 fills y = 0 to 7
  // and just fits under the upper edge.
  void Crown(float cx, float top) {
    P({{cx - 5, top + 4}, {cx - 5, top - 2}, {cx - 2.5f, top + 1}, {cx, top - 3}, {cx + 2.5f, top + 1},
       {cx + 5, top - 2}, {cx + 5, top + 4}},
      gold);
    E(cx, top + 2, 1.1f, 1.1f, red, Shade::Light);
  }
  // The tips lie at cx - span and cx + span, 9 units above cy; with 16, 15 and 15 that is x = 1
  // and 31 at y = 6. The inner edges stop 3 to 4 units from the middle and need a body over them.
  void Wings(float cx, float cy, float span, int r) {
    P({{cx - 3, cy - 2}, {cx - span, cy - 9}, {cx - span + 2, cy + 1}, {cx - span + 5, cy - 2}, {cx - 4, cy + 4}}, r);
    P({{cx + 3, cy - 2}, {cx + span, cy - 9}, {cx + span - 2, cy + 1}, {cx + span - 5, cy - 2}, {cx + 4, cy + 4}}, r);
  }
  // Notches the tips of two claws so they read as pincers.
  void EraseHack(float x0, float y0, float x1, float y1) {
    // The first cut moves left and the second right, so the left claw has to be passed first for
    // both to fall on the outer sides.
    s.EraseEllipse(X(x0 - 1.2f), Y(y0), 1.6f * u, 1.2f * u);
    s.EraseEllipse(X(x1 + 1.2f), Y(y1), 1.6f * u, 1.2f * u);
  }
  // Each fang is 2 units wide and hangs 2.5 below y, with a gap of 1 unit between them.
  void Fangs(float cx, float y) {
    P({{cx - 2.5f, y}, {cx - 1.5f, y + 2.5f}, {cx - 0.5f, y}}, white, Shade::Light);
    P({{cx + 0.5f, y}, {cx + 1.5f, y + 2.5f}, {cx + 2.5f, y}}, white, Shade::Light);
  }
};

// Paints the body for the kind and then the extras of the style. Within a case the statements run
// from back to front, so moving one changes what covers what.
void Draw(Sprite& sp, Kind kind, const Style& st) {
  Painter p(sp, st);
  switch (kind) {
    case Kind::Slime:
      p.E(16, 21, 12.5f, 8.5f, p.body);
      p.E(16, 15, 7.5f, 7.5f, p.body);
      p.E(12, 14, 2.2f, 1.6f, p.white, Shade::Light);
      p.Eyes(16, 19, 4, 1.8f, st.angry);
      p.R(13, 24, 19, 24, p.black, Shade::Mid);
      break;
    case Kind::Bat:
      // The wings come first so that the body hides where they join.
      p.Wings(16, 15, 15, p.accent);
      p.E(16, 16, 7, 6.5f, p.body);
      p.P({{10, 12}, {10.5f, 5}, {14, 10}}, p.body);
      p.P({{22, 12}, {21.5f, 5}, {18, 10}}, p.body);
      p.Eyes(16, 15, 3, 1.6f, true);
      p.Fangs(16, 19);
      break;
    case Kind::Mushroom:
      p.R(11, 16, 21, 27, p.belly);
      p.E(16, 13, 14, 8.5f, p.body);
      p.R(3, 13, 29, 14, p.body, Shade::Dark);
      p.E(10, 10, 2.2f, 2.2f, p.white, Shade::Mid);
      p.E(19, 8, 2.6f, 2.0f, p.white, Shade::Mid);
      p.E(24, 12, 1.8f, 1.6f, p.white, Shade::Mid);
      p.Eyes(16, 20, 2.6f, 1.3f, st.angry);
      break;
    case Kind::Beast:
      p.P({{25, 16}, {31, 9}, {28, 18}}, p.body);  // tail
      p.E(18, 18, 10, 6.5f, p.body);
      p.R(10, 21, 12, 28, p.body);
      // The legs in the dark shade are the far pair, which gives the side view its depth. The head
      // is at the left, so the beast faces left.
      p.R(14, 22, 16, 28, p.body, Shade::Dark);
      p.R(21, 22, 23, 28, p.body);
      p.R(25, 21, 27, 27, p.body, Shade::Dark);
      p.E(18, 20, 6, 3, p.belly);
      p.E(8, 13, 6.5f, 5.5f, p.body);
      p.P({{4, 10}, {4, 3}, {8, 8}}, p.body);
      p.P({{9, 9}, {11, 2.5f}, {12.5f, 9}}, p.body);
      p.E(4, 16, 3.5f, 2.5f, p.belly);
      p.E(6, 12, 1.3f, 1.5f, p.white, Shade::Mid);
      p.E(5.5f, 12.3f, 0.8f, 0.9f, st.angry ? p.red : p.black, Shade::Mid);
      p.Fangs(4, 17.5f);
      break;
    case Kind::Golem:
      p.R(4, 12, 9, 25, p.body);
      p.R(23, 12, 28, 25, p.body, Shade::Round);
      p.R(9, 10, 23, 25, p.body, Shade::Round);
      p.R(10, 24, 14, 29, p.accent);
      p.R(18, 24, 22, 29, p.accent, Shade::Round);
      p.R(11, 3, 21, 11, p.body, Shade::Round);
      p.R(12, 6, 20, 7, p.black, Shade::Mid);
      p.R(13, 6, 14, 7, p.red, Shade::Light);
      p.R(18, 6, 19, 7, p.red, Shade::Light);
      p.s.Line(int(p.X(13)), int(p.Y(14)), int(p.X(17)), int(p.Y(19)), p.body, 0);
      p.s.Line(int(p.X(17)), int(p.Y(19)), int(p.X(15)), int(p.Y(22)), p.body, 0);
      p.E(16, 17, 2.2f, 2.2f, p.accent, Shade::Light);
      break;
    case Kind::Ghost:
      p.E(16, 13, 10, 9.5f, p.body);
      p.R(6, 13, 26, 23, p.body, Shade::Round);
      // Four lobes at x = 8.5, 13.5, 18.5 and 23.5 overlap the lower edge of the sheet and make it
      // wavy.
      for (int i = 0; i < 4; ++i) p.E(8.5f + i * 5, 24, 2.6f, 3, p.body);
      p.E(7, 18, 2.5f, 4, p.body);
      p.E(25, 18, 2.5f, 4, p.body, Shade::Dark);
      p.E(12.5f, 12, 2.0f, 2.8f, p.black, Shade::Mid);
      p.E(19.5f, 12, 2.0f, 2.8f, p.black, Shade::Mid);
      p.E(16, 18.5f, 2.2f, 2.8f, p.black, Shade::Mid);
      break;
    case Kind::Plant:
      p.R(15, 17, 17, 29, p.accent);
      p.E(9, 25, 6, 2.5f, p.accent);
      p.E(23, 23, 6, 2.5f, p.accent);
      // Eight petals at steps of 0.785 radians, an eighth of a turn, on a circle of radius 7.5.
      // They reach in to 3.7 units from the centre, so the disc of radius 6 drawn next covers
      // their inner ends.
      for (int i = 0; i < 8; ++i) {
        const float a = i * 0.785f;
        p.E(16 + std::cos(a) * 7.5f, 12 + std::sin(a) * 7.5f, 3.8f, 3.8f, p.body);
      }
      p.E(16, 12, 6, 6, p.belly);
      p.Eyes(16, 10.5f, 2.4f, 1.2f, true);
      p.R(13, 14, 19, 15, p.black, Shade::Mid);
      p.Fangs(16, 14);
      break;
    case Kind::Snake:
      p.E(16, 25, 12, 4.5f, p.body);
      p.E(17, 19, 8, 4, p.body, Shade::Round);
      p.E(16, 24.5f, 7, 2, p.belly);
      p.R(18, 10, 22, 19, p.body);
      p.E(19, 8, 6, 4.5f, p.body);
      p.E(15.5f, 7, 1.4f, 1.6f, p.accent, Shade::Light);
      p.E(22.5f, 7, 1.4f, 1.6f, p.accent, Shade::Light);
      p.s.Line(int(p.X(19)), int(p.Y(12)), int(p.X(19)), int(p.Y(15)), p.red, 1);
      p.s.Dot(int(p.X(18)), int(p.Y(15)), p.red, 1);
      p.s.Dot(int(p.X(20)), int(p.Y(15)), p.red, 1);
      break;
    case Kind::Bird:
      p.R(13, 24, 13, 29, p.accent, Shade::Mid);
      p.R(19, 24, 19, 29, p.accent, Shade::Mid);
      p.E(16, 18, 9, 8, p.body);
      p.E(17, 20, 5.5f, 5, p.belly);
      p.P({{9, 16}, {1, 12}, {4, 19}, {10, 22}}, p.body, Shade::Dark);
      p.P({{23, 16}, {31, 12}, {28, 19}, {22, 22}}, p.body, Shade::Round);
      p.P({{13, 10}, {15, 3}, {17, 9}, {20, 4}, {19, 11}}, p.accent);
      p.Eyes(16, 14, 3, 1.4f, st.angry);
      p.P({{14, 16.5f}, {18, 16.5f}, {16, 20}}, p.gold);
      break;
    case Kind::Skeleton:
      p.R(15, 14, 17, 24, p.bone);
      // The height of 0.8 follows the scale through rounding: the first rib covers row 15 alone at
      // 32 pixels, and rows 22 and 23 at 48.
      for (int i = 0; i < 3; ++i) p.R(11, 15 + i * 3, 21, 15.8f + i * 3, p.bone, Shade::Mid);
      p.R(11, 24, 21, 25, p.bone);
      p.R(11, 25, 13, 30, p.bone);
      p.R(19, 25, 21, 30, p.bone, Shade::Dark);
      p.R(8, 15, 9, 23, p.bone);
      p.R(23, 15, 24, 23, p.bone, Shade::Dark);
      // Start and end x are equal, so the blade stays one pixel column wide at each sprite size.
      p.R(26, 5, 26, 22, p.accent, Shade::Light);  // blade
      p.R(24, 22, 28, 22, p.gold, Shade::Mid);
      p.E(16, 8, 6.5f, 6.5f, p.bone);
      p.R(13, 12, 19, 14, p.bone, Shade::Mid);
      p.E(13.5f, 8, 1.8f, 2, p.black, Shade::Mid);
      p.E(18.5f, 8, 1.8f, 2, p.black, Shade::Mid);
      p.s.Dot(int(p.X(13.5f)), int(p.Y(8)), p.red, 2);
      p.s.Dot(int(p.X(18.5f)), int(p.Y(8)), p.red, 2);
      break;
    case Kind::Eye:
      p.Wings(16, 16, 15, p.accent);
      p.E(16, 16, 10, 10, p.white);
      p.E(17, 16.5f, 5, 5.5f, p.body, Shade::Round);
      p.E(17.5f, 17, 2.2f, 3.2f, p.black, Shade::Mid);
      p.E(14, 13, 1.3f, 1.3f, p.white, Shade::Light);
      p.s.Line(int(p.X(7)), int(p.Y(18)), int(p.X(10)), int(p.Y(17)), p.red, 1);
      p.s.Line(int(p.X(24)), int(p.Y(12)), int(p.X(22)), int(p.Y(14)), p.red, 1);
      break;
    case Kind::Crab:
      // Three legs a side, drawn before the shell so that it hides their upper ends. Each step
      // moves a leg one unit outwards and down: the left ones start at (9, 22), (8, 23) and (7,
      // 24), and the right ones mirror them about x = 16.
      for (int i = 0; i < 3; ++i) {
        p.s.Line(int(p.X(9 - i)), int(p.Y(22 + i)), int(p.X(4 - i)), int(p.Y(27 + i)), p.accent, 1);
        p.s.Line(int(p.X(23 + i)), int(p.Y(22 + i)), int(p.X(28 + i)), int(p.Y(27 + i)), p.accent, 0);
      }
      p.E(16, 20, 11, 7, p.body);
      p.E(16, 22, 7, 3, p.belly);
      p.E(5, 12, 4, 3.5f, p.body);
      p.E(27, 12, 4, 3.5f, p.body);
      // Must follow the two claws, since it cuts notches out of what is already painted.
      p.EraseHack(4.5f, 10.5f, 27.5f, 10.5f);
      p.R(13, 10, 13, 13, p.accent, Shade::Mid);
      p.R(19, 10, 19, 13, p.accent, Shade::Mid);
      p.E(13, 9.5f, 1.5f, 1.5f, p.white, Shade::Mid);
      p.E(19, 9.5f, 1.5f, 1.5f, p.white, Shade::Mid);
      p.s.Dot(int(p.X(13)), int(p.Y(9.5f)), p.black, 1);
      p.s.Dot(int(p.X(19)), int(p.Y(9.5f)), p.black, 1);
      break;
    case Kind::Dragon:
      p.P({{22, 22}, {31, 27}, {30, 20}, {26, 18}}, p.body, Shade::Dark);  // tail
      p.Wings(17, 13, 16, p.accent);
      p.E(17, 20, 9, 8, p.body);
      p.E(15, 22, 5, 5.5f, p.belly);
      p.R(10, 24, 13, 30, p.body);
      p.R(20, 24, 23, 30, p.body, Shade::Dark);
      p.R(11, 7, 14, 16, p.body);
      p.E(11, 6, 6, 4.5f, p.body);
      p.E(6, 8, 3.5f, 2.5f, p.body);
      p.s.Dot(int(p.X(4)), int(p.Y(7.5f)), p.black, 1);
      p.E(10, 4.5f, 1.2f, 1.2f, p.gold, Shade::Light);
      p.Horns(12, 2, 3);
      // Plates down the back of the neck, 3 units apart. The f suffix matters: a plain int
      // expression using i would be a narrowing conversion inside the braces and would not
      // compile.
      for (int i = 0; i < 4; ++i) p.P({{14, 8.f + i * 3}, {17, 9.f + i * 3}, {14, 11.f + i * 3}}, p.accent);
      break;
    case Kind::Demon:
      p.Wings(16, 14, 16, p.accent);
      p.R(12, 21, 14, 30, p.body);
      p.R(18, 21, 20, 30, p.body, Shade::Dark);
      p.P({{9, 12}, {23, 12}, {21, 23}, {11, 23}}, p.body);
      p.E(16, 18, 4, 4, p.belly);
      p.R(6, 12, 8, 22, p.body);
      p.R(24, 12, 26, 22, p.body, Shade::Dark);
      p.R(27, 2, 27, 26, p.gold, Shade::Light);  // trident
      p.P({{25, 5}, {25, 1}, {26, 4}}, p.gold);
      p.P({{29, 5}, {29, 1}, {28, 4}}, p.gold);
      p.E(16, 8, 5.5f, 5.5f, p.body);
      p.Horns(16, 4, 3.5f);
      p.Eyes(16, 8, 2.4f, 1.2f, true);
      p.Fangs(16, 11);
      break;
  }
  // The extras come after the body, at fixed places near the top of the box whatever the kind. The
  // three spikes have their points at x = 12, 17 and 22.
  if (st.spikes) {
    for (int i = 0; i < 3; ++i) p.P({{10.f + i * 5, 7.5f}, {12.f + i * 5, 2.f}, {14.f + i * 5, 7.5f}}, p.accent);
  }
  // Dragon and Demon have already drawn horns of their own, placed to suit their heads, so a
  // second pair is left out.
  if (st.horns && kind != Kind::Dragon && kind != Kind::Demon) p.Horns(16, 4, 6);
  if (st.crown) p.Crown(16, 3);
}

// Creature words of the English names, most specific first ("Halo Guardian" is a spirit, not a
// golem; "Black Dragon" a dragon).
struct Word {
  // The shape text is what MonsterLookFor passes on, while kind drives the drawing here. Each row
  // must keep the two in agreement.
  const char* word;
  Kind kind;
  const char* shape;
};
// The first row that matches wins, not the first word in the name: "Bone Dragon" is a Dragon
// because dragon is listed before bone. Words must be lower case. As HasWord wants a word to start
// at a boundary, compounds such as hellhound need their own row beside hound.
constexpr Word kCreatureWords[] = {
    {"slime", Kind::Slime, "slime"},        {"bat", Kind::Bat, "bat"},
    {"mushroom", Kind::Mushroom, "mushroom"}, {"toadstool", Kind::Mushroom, "mushroom"},
    {"fung", Kind::Mushroom, "mushroom"},   {"treant", Kind::Plant, "plant"},
    {"tree", Kind::Plant, "plant"},         {"flower", Kind::Plant, "plant"},
    {"vine", Kind::Plant, "plant"},         {"dragon", Kind::Dragon, "dragon"},
    {"drake", Kind::Dragon, "dragon"},      {"dragoon", Kind::Dragon, "dragon"},      {"wyvern", Kind::Dragon, "dragon"},
    {"wyrm", Kind::Dragon, "dragon"},       {"tyrant", Kind::Dragon, "dragon"},
    {"serpent", Kind::Snake, "snake"},      {"snake", Kind::Snake, "snake"},
    {"salamander", Kind::Snake, "snake"},   {"naga", Kind::Snake, "snake"},
    {"roc", Kind::Bird, "bird"},            {"griffin", Kind::Bird, "bird"},
    {"bird", Kind::Bird, "bird"},           {"eagle", Kind::Bird, "bird"},
    {"hawk", Kind::Bird, "bird"},           {"phoenix", Kind::Bird, "bird"},
    {"raven", Kind::Bird, "bird"},          {"harpy", Kind::Bird, "bird"},
    {"skeleton", Kind::Skeleton, "skeleton"}, {"bone", Kind::Skeleton, "skeleton"},
    {"skull", Kind::Skeleton, "skeleton"},  {"lich", Kind::Skeleton, "skeleton"},
    {"eye", Kind::Eye, "eye"},              {"crab", Kind::Crab, "crab"},
    {"scorpion", Kind::Crab, "crab"},       {"tortoise", Kind::Crab, "crab"},
    {"turtle", Kind::Crab, "crab"},         {"brood", Kind::Crab, "crab"},
    {"spider", Kind::Crab, "crab"},         {"ghost", Kind::Ghost, "ghost"},
    {"banshee", Kind::Ghost, "ghost"},      {"spirit", Kind::Ghost, "ghost"},
    {"phantom", Kind::Ghost, "ghost"},      {"wraith", Kind::Ghost, "ghost"},
    {"seraph", Kind::Ghost, "ghost"},       {"halo", Kind::Ghost, "ghost"},
    {"squid", Kind::Ghost, "ghost"},        {"demon", Kind::Demon, "demon"},
    {"devil", Kind::Demon, "demon"},        {"goblin", Kind::Demon, "demon"},
    {"imp", Kind::Demon, "demon"},          {"fiend", Kind::Demon, "demon"},
    {"chancellor", Kind::Demon, "demon"},   {"smith", Kind::Demon, "demon"},
    {"golem", Kind::Golem, "golem"},        {"giant", Kind::Golem, "golem"},
    {"colossus", Kind::Golem, "golem"},     {"armor", Kind::Golem, "golem"},
    {"armour", Kind::Golem, "golem"},       {"sentinel", Kind::Golem, "golem"},
    {"warden", Kind::Golem, "golem"},       {"guardian", Kind::Golem, "golem"},
    {"commander", Kind::Golem, "golem"},    {"knight", Kind::Golem, "golem"},
    {"wolf", Kind::Beast, "beast"},         {"hound", Kind::Beast, "beast"},
    {"hellhound", Kind::Beast, "beast"},
    {"mammoth", Kind::Beast, "beast"},      {"pegasus", Kind::Beast, "beast"},
    {"fang", Kind::Beast, "beast"},         {"beast", Kind::Beast, "beast"},
    {"boar", Kind::Beast, "beast"},         {"bear", Kind::Beast, "beast"},
    {"lion", Kind::Beast, "beast"},         {"tiger", Kind::Beast, "beast"},
};
// The word commander is also a creature word, so such a name gives a crowned golem unless an
// earlier row matches.
constexpr const char* kCrownWords[] = {"king", "queen", "lord", "captain", "chieftain", "commander", "emperor"};
constexpr const char* kWingWords[] = {"seraph", "pegasus", "halo", "angel"};

// Whole words only, so "Bat" is not found in "Combat" nor "eye" in "Abeyance".
bool HasWord(const std::string& lowered, std::string_view word) {
  // Goes on to later hits when one fails: in "combat bat" the hit at 3 follows a letter and is
  // refused, and the one at 7 is accepted. The casts to unsigned char are needed because isalpha
  // is undefined for negative values.
  for (std::size_t at = lowered.find(word); at != std::string::npos; at = lowered.find(word, at + 1)) {
    const bool startOk = at == 0 || !std::isalpha(static_cast<unsigned char>(lowered[at - 1]));
    const std::size_t end = at + word.size();
    // A plural or a compound ("Broodmother", "Fungus") still counts at the end.
    const bool endOk = end >= lowered.size() || !std::isalpha(static_cast<unsigned char>(lowered[end])) ||
                       word == "brood" || word == "fung" || word == "fang" || lowered.compare(end, 1, "s") == 0;
    if (startOk && endOk) return true;
  }
  return false;
}

// The result points into the constant table, not into the argument, so it stays valid when the
// caller passed a temporary string. It is null when no word matches.
const Word* CreatureWord(const std::string& lowered) {
  for (const Word& w : kCreatureWords)
    if (HasWord(lowered, w.word)) return &w;
  return nullptr;
}

// Callers take indexes modulo 5 into kinds, so all five entries must be filled.
struct ThemeSet {
  Kind kinds[5];
  float hue, sat, val;
};

// The rows are found by the numeric value of Theme, with no range check. A new theme needs a row
// at the matching position.
const ThemeSet& ForTheme(Theme t) {
  static const ThemeSet kSets[] = {
      {{Kind::Slime, Kind::Bird, Kind::Beast, Kind::Mushroom, Kind::Plant}, 100, 0.6f, 0.8f},
      {{Kind::Mushroom, Kind::Plant, Kind::Beast, Kind::Snake, Kind::Bat}, 130, 0.55f, 0.65f},
      {{Kind::Snake, Kind::Crab, Kind::Golem, Kind::Bird, Kind::Skeleton}, 40, 0.55f, 0.85f},
      {{Kind::Slime, Kind::Beast, Kind::Golem, Kind::Bird, Kind::Ghost}, 200, 0.35f, 0.95f},
      {{Kind::Bat, Kind::Eye, Kind::Golem, Kind::Slime, Kind::Skeleton}, 275, 0.45f, 0.6f},
      {{Kind::Slime, Kind::Golem, Kind::Bat, Kind::Snake, Kind::Crab}, 10, 0.8f, 0.85f},
      {{Kind::Skeleton, Kind::Ghost, Kind::Eye, Kind::Golem, Kind::Bat}, 240, 0.3f, 0.7f},
      {{Kind::Bird, Kind::Ghost, Kind::Eye, Kind::Bat, Kind::Slime}, 185, 0.4f, 0.95f},
  };
  return kSets[int(t)];
}

Style ThemedStyle(Theme t, Rng& rng, float hueJitter) {
  const ThemeSet& ts = ForTheme(t);
  const float h = ts.hue + (rng.Float() - 0.5f) * hueJitter;
  Style st;
  st.body = MakeRamp(h, ts.sat, ts.val);
  st.accent = MakeRamp(h + 150 + rng.Int(-40, 40), 0.6f, 0.75f);
  // The cap keeps the brightness within 1 for themes already at 0.95.
  st.belly = MakeRamp(h + 20, ts.sat * 0.45f, std::min(1.f, ts.val + 0.1f));
  return st;
}

// Soft halo behind a sprite: marks bosses and rare kinds.
Image WithAura(const Image& img, Rgba color, int radius) {
  Image out(img.w, img.h);
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      // Starts one beyond the radius, which stands for nothing found. A pixel that is itself
      // visible ends at 0 and gets no halo.
      int best = radius + 1;
      for (int dy = -radius; dy <= radius && best > 0; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
          if (!img.In(x + dx, y + dy) || img.At(x + dx, y + dy).a == 0) continue;
          best = std::min(best, std::max(std::abs(dx), std::abs(dy)));
        }
      if (best <= radius && best > 0) {
        Rgba c = color;
        // Fades outwards: with radius 2 and an alpha of 150, distance 1 gives 150 * 2 / 3 = 100
        // and distance 2 gives 50.
        c.a = uint8_t(color.a * (radius + 1 - best) / (radius + 1));
        // The ring next to the sprite is solid, while those further out keep every second pixel in
        // a checkerboard, a dithered fade that suits pixel art.
        if ((x + y) % 2 == 0 || best == 1) out.At(x, y) = c;
      }
    }
  // The sprite goes over the finished halo; its transparent pixels leave the halo in place.
  out.Blit(img, 0, 0);
  return out;
}

// A plus sign with arms of r pixels, so r = 2 sets nine pixels. The centre turns white last
// because both arms pass through it. Set ignores points outside the image.
void Sparkle(Image& img, int cx, int cy, int r, Rgba c) {
  for (int i = -r; i <= r; ++i) {
    img.Set(cx + i, cy, c);
    img.Set(cx, cy + i, c);
  }
  img.Set(cx, cy, Hex(0xffffff));
}

}  // namespace

// One row of enemies for a map, repeatable because the seed is the map number. Adding, removing or
// reordering a random draw changes the enemies that come after it.
Sheet EnemySheet(int map, Theme theme) {
  Rng rng(SeedOf("enemy", map));
  const ThemeSet& ts = ForTheme(theme);
  std::vector<Image> frames;
  // A random start, followed by neighbouring entries of the theme, so any five enemies in a row
  // are of five different kinds.
  const int first = rng.Int(0, 5);
  for (int i = 0; i < kEnemiesPerMap; ++i) {
    Sprite s(32, 32);
    Style st = ThemedStyle(theme, rng, 70);
    st.angry = rng.Chance(0.4f);
    // Below map 8 the second test is skipped and no random number is used up, so turning the two
    // tests round would alter the early maps.
    st.spikes = map >= 8 && rng.Chance(0.35f);
    Draw(s, ts.kinds[(first + i) % 5], st);
    frames.push_back(s.Render().Scaled(4));
  }
  return GridSheet(frames, kEnemiesPerMap);
}

// Works from the name alone and draws nothing. "Goblin King" gives the shape demon with a crown; a
// name with no creature word keeps the default shape but can still get a crown or wings.
MonsterLook MonsterLookFor(const std::string& englishName) {
  const std::string n = Lower(englishName);
  MonsterLook look;
  if (const Word* w = CreatureWord(n)) look.shape = w->shape;
  for (const char* c : kCrownWords) look.crown = look.crown || HasWord(n, c);
  for (const char* c : kWingWords) look.wings = look.wings || HasWord(n, c);
  return look;
}

Image BossImage(int map, Theme theme, const std::string& name) {
  Rng rng(SeedOf("boss", map));
  const ThemeSet& ts = ForTheme(theme);
  Sprite s(48, 48);
  Style st = ThemedStyle(theme, rng, 40);
  // Replaces the body colour that ThemedStyle chose. Odd maps move to the opposite hue, so that
  // their boss stands out from the map's ordinary enemies.
  st.body = MakeRamp(ts.hue + 180 * (map % 2) + rng.Int(-20, 20), std::min(1.f, ts.sat + 0.2f), ts.val * 0.85f);
  st.angry = true;
  const std::string lowered = Lower(name);
  const Word* word = CreatureWord(lowered);
  // Without a creature word the map number chooses: maps 1, 2 and 3 give entries 4, 2 and 0. Steps
  // of 3 modulo 5 reach all five kinds within five maps.
  const Kind k = word ? word->kind : ts.kinds[(map * 3 + 1) % 5];
  const MonsterLook look = MonsterLookFor(name);
  // The condition after the colon applies as a whole to names without a creature word; a named
  // creature is crowned by its name alone. Horns then go to those without a crown, so the two
  // don't share the head.
  st.crown = word ? look.crown : map % 3 == 0 && k != Kind::Skeleton;
  st.horns = !st.crown;
  st.spikes = map % 2 == 1;
  // Painted after the style is complete, because the painter copies its colours when it is built,
  // and before Draw.
  if (look.wings) {
    Painter p(s, st);
    p.Wings(16, 15, 15, p.accent);
  }
  Draw(s, k, st);
  return WithAura(s.Render(), Hex(0xff3050, 150), 2).Scaled(4);
}

// Follows BossImage on a larger sprite, but derives its variety from the number by plain
// arithmetic.
Image AreaBossImage(int number, int element, const std::string& name) {
  Rng rng(SeedOf("areaboss", number));
  static const Kind kKinds[] = {Kind::Dragon, Kind::Demon, Kind::Golem, Kind::Eye, Kind::Skeleton, Kind::Beast};
  const Word* word = CreatureWord(Lower(name));
  const MonsterLook look = MonsterLookFor(name);
  const Kind k = word ? word->kind : kKinds[number % 6];
  Sprite s(56, 56);
  Style st;
  // A negative element means none, and the hue then comes from the number: 7 gives 371 % 360 = 11.
  const Ramp e = element >= 0 ? pal::Element(element) : MakeRamp(float(number * 53 % 360), 0.5f, 0.75f);
  st.body = e;
  st.accent = MakeRamp(float((number * 97) % 360), 0.6f, 0.6f);
  st.belly = pal::Gold();
  st.angry = true;
  st.crown = word ? look.crown : number % 4 == 3;
  st.horns = k != Kind::Skeleton && !st.crown;
  st.spikes = number % 2 == 0;
  if (look.wings) {
    Painter p(s, st);
    p.Wings(16, 15, 15, p.accent);
  }
  Draw(s, k, st);
  // The halo takes the body's light tone mixed towards white, so it matches the element.
  return WithAura(s.Render(), Mix(e.c[2], Hex(0xffffff), 0.3f), 2).Scaled(4);
}

// Kinds 0 and 1 are slimes that differ in colour and crown; the last is a crowned ghost.
Image RareEnemyImage(int kind) {
  Sprite s(32, 32);
  Style st;
  Rgba aura;
  Kind k = Kind::Slime;
  switch (kind) {
    case 0: st.body = pal::Gold(); st.accent = pal::Red(); st.belly = pal::White(); aura = Hex(0xffe070, 170); break;
    case 1: st.body = MakeRamp(200, 0.15f, 0.92f); st.accent = MakeRamp(200, 0.5f, 0.9f); st.belly = pal::White();
      aura = Hex(0x90e0ff, 170); st.crown = true; break;
    default: st.body = MakeRamp(300, 0.55f, 0.95f); st.accent = MakeRamp(170, 0.7f, 0.95f); st.belly = pal::Gold();
      aura = Hex(0xff80ff, 190); st.crown = true; st.wings = true; k = Kind::Ghost; break;
  }
  if (kind == 2) {
    Painter p(s, st);
    p.Wings(16, 15, 15, p.accent);
  }
  Draw(s, k, st);
  Image img = WithAura(s.Render(), aura, 2);
  const Rgba spark = kind == 0 ? Hex(0xfff6a0) : kind == 1 ? Hex(0xd0f4ff) : Hex(0xffd0ff);
  // The sparkles follow the halo; set earlier, they would be outlined by it as part of the body.
  Sparkle(img, 4, 5, 2, spark);
  Sparkle(img, 27, 8, 2, spark);
  Sparkle(img, 28, 26, 1, spark);
  Sparkle(img, 3, 24, 1, spark);
  return img.Scaled(4);
}

}  // namespace orv::assetgen
