// Field characters (12-frame walking sheets) and the ally portraits.
#include <algorithm>

#include <optional>

#include "tools/assetgen/art.h"
#include "tools/assetgen/font.h"
#include "tools/assetgen/pixel_art.h"

namespace orv::assetgen {

namespace {

// HeroLook casts a hero number modulo six straight to this type, so the order of the values
// decides which hero gets which hair.
enum class Hair { Short, Spiky, Bob, Long, Tail, Bald };
enum class Head { None, Helmet, Hood, Hat, Crown, Horns, Band };
// None must stay first: HeroLook computes 1 plus a remainder of six, which covers exactly the six
// real weapons.
enum class Weapon { None, Sword, Staff, Axe, Spear, Bow, Hammer };
// WalkSheet walks these in the order down, left, right, up, and that becomes the row order of
// every walking sheet.
enum Facing { kDown = 0, kLeft = 1, kRight = 2, kUp = 3 };

// Everything DrawBody needs to paint one character. The cape ramp does double duty: hoods, hats
// and headbands take their colour from it even when hasCape is false.
struct Look {
  Ramp skin, hair, tunic, pants, cape, gear, trim, boots;
  std::optional<Ramp> helmet;  // the helmet's own colour; the gear's without one
  Hair hair_style = Hair::Short;
  Head head = Head::None;
  Weapon weapon = Weapon::None;
  bool hasCape = false, beard = false, apron = false, robe = false;
};

// Both look functions index this modulo 10, so a change in length needs the same change there.
const float kHairHues[] = {30, 45, 20, 0, 210, 280, 120, 330, 50, 15};

// Builds a hero purely from its number: the generator is seeded from it, and the other choices are
// remainders of it. Draws come from one stream, so adding or removing one changes the colours
// drawn after it.
Look HeroLook(int n) {
  Rng rng(SeedOf("hero", n));
  Look k;
  // Multiplying by 7 visits all four skins in turn: heroes 0, 1, 2 and 3 get 1, 0, 3 and 2.
  k.skin = pal::Skin((n * 7 + 1) % 4);
  // 3 shares no factor with 10, so ten heroes in a row get ten different hues.
  const float hh = kHairHues[(n * 3) % 10];
  k.hair = (n % 9 == 4) ? pal::White() : MakeRamp(hh, 0.55f + 0.3f * rng.Float(), 0.45f + 0.4f * rng.Float());
  // Steps of 67 degrees keep neighbours far apart on the colour wheel; hero 6 lands on 402 % 360 =
  // 42. Pants, cape and some trims are offsets from this hue.
  const float th = float((n * 67) % 360);
  k.tunic = MakeRamp(th, 0.6f + 0.25f * rng.Float(), 0.7f + 0.2f * rng.Float());
  k.pants = MakeRamp(th + 180 + rng.Int(-30, 30), 0.3f, 0.45f);
  k.cape = MakeRamp(th + 150 + rng.Int(-40, 40), 0.7f, 0.75f);
  k.gear = n >= 30 ? pal::Gold() : pal::Metal();
  k.trim = n >= 20 ? pal::Gold() : MakeRamp(th + 30, 0.3f, 0.9f);
  k.boots = MakeRamp(25, 0.5f, 0.35f + 0.15f * rng.Float());
  k.hair_style = Hair(n % 6);
  static const Head kHeads[] = {Head::None, Head::Helmet, Head::None, Head::Hood, Head::Band,
                                Head::Hat,  Head::None,   Head::Horns, Head::Helmet, Head::Crown};
  // The n / 2 term breaks up the plain step of three. Hero 5 gives (2 + 15) % 10 = 7, which is
  // Horns.
  k.head = kHeads[(n / 2 + n * 3) % 10];
  // Spikes, tails and long strands would stick out from under a hood or helmet.
  if (k.head == Head::Hood || k.head == Head::Helmet) k.hair_style = Hair::Short;
  // Helmets hide the hair, the first thing that tells heroes apart at portrait size: so two in
  // three are painted in a colour of their own instead of the shared metal.
  if ((k.head == Head::Helmet || k.head == Head::Horns) && n % 3 != 0)
    k.helmet = MakeRamp(th + 200 + float(rng.Int(-25, 25)), 0.55f, 0.78f);
  // Without n / 6 the weapon would depend on n % 6 alone, as the hair does, and the two would be
  // tied together. Hero 0 gets 1 (Sword); hero 6 gets 1 + 31 % 6 = 2 (Staff).
  k.weapon = Weapon(1 + (n * 5 + n / 6) % 6);
  k.hasCape = (n % 3) != 1;
  k.robe = k.weapon == Weapon::Staff && n % 2 == 0;
  return k;
}

// Body of a 16x20 character; step is -1, 0, +1.
void DrawBody(Sprite& s, const Look& k, int facing, int step) {
  // Each ramp is registered with the sprite once and the shapes below refer to it by the returned
  // index. The parts are painted back to front, so the order of the blocks decides what covers
  // what.
  const int skin = s.Add(k.skin), hair = s.Add(k.hair), tunic = s.Add(k.tunic), pants = s.Add(k.pants),
            cape = s.Add(k.cape), gear = s.Add(k.gear), trim = s.Add(k.trim), boots = s.Add(k.boots),
            helmet = k.helmet ? s.Add(*k.helmet) : gear,
            eye = s.Add(MakeRamp(250, 0.5f, 0.15f)), wood = s.Add(pal::Wood()), white = s.Add(pal::White());
  const int bob = step != 0 ? 0 : 0;
  const bool side = facing == kLeft || facing == kRight;

  // Cape behind the body.
  if (k.hasCape && facing != kUp) {
    // From the side the cape is a narrow strip behind the back; from the front it shows on both
    // sides of the torso.
    if (side)
      s.Rect(9, 11 + bob, 11, 17, cape, Shade::Bevel);
    else
      s.Rect(3, 11, 12, 16, cape, Shade::Dark);
  }
  // Weapon behind when seen from the back.
  auto weapon = [&](int x, int top, bool front) {
    (void)front;
    // x is the column of the shaft and top the row the weapon hangs from. A shape may reach past
    // it: the spear's tip is at top - 2.
    switch (k.weapon) {
      case Weapon::Sword:
        s.Line(x, top, x, top + 7, gear, 2);
        s.Dot(x + 1, top + 1, gear, 0);
        s.Line(x - 1, top + 8, x + 1, top + 8, trim, 1);
        s.Dot(x, top + 9, wood, 1);
        break;
      case Weapon::Staff:
        s.Line(x, top + 2, x, top + 11, wood, 1);
        // The orb's element is derived from the tunic's middle colour, so it is the same in every
        // frame without another random draw. Red 200 and blue 101 give 301 % 5 = 1.
        s.Ellipse(x + 0.5f, top + 1.5f, 1.6f, 1.6f, s.Add(pal::Element((k.tunic.c[1].r + k.tunic.c[1].b) % 5)), Shade::Round);
        break;
      case Weapon::Axe:
        s.Line(x, top + 1, x, top + 10, wood, 1);
        s.Ellipse(x + 1.5f, top + 2.5f, 2.0f, 2.2f, gear, Shade::Round);
        break;
      case Weapon::Spear:
        s.Line(x, top, x, top + 11, wood, 1);
        s.Poly({{x - 0.6f, top + 2.f}, {x + 0.5f, top - 2.f}, {x + 1.6f, top + 2.f}}, gear, Shade::Round);
        break;
      case Weapon::Bow:
        s.Line(x, top + 1, x + 1, top + 2, wood, 2);
        s.Line(x + 1, top + 3, x + 1, top + 7, wood, 1);
        s.Line(x + 1, top + 8, x, top + 9, wood, 0);
        s.Line(x - 1, top + 1, x - 1, top + 9, white, 1);
        break;
      case Weapon::Hammer:
        s.Line(x, top + 3, x, top + 10, wood, 1);
        s.Rect(x - 1, top + 1, x + 2, top + 3, gear, Shade::Bevel);
        break;
      case Weapon::None: break;
    }
  };
  // Seen from the back the weapon is painted before the body, which then covers part of it.
  if (facing == kUp) weapon(11, 5, false);

  // Legs.
  if (side) {
    // The legs move in opposite directions. Step 1 spreads them to columns 5-6 and 9-10; step -1
    // brings both onto 7-8, where the darker one is painted last.
    const int a = step == 0 ? 0 : step;
    s.Rect(6 - a, 16, 7 - a, 18, pants, Shade::Bevel);
    s.Rect(8 + a, 16, 9 + a, 18, pants, Shade::Dark);
    // Boots repaint the lowest row of the legs, so they must follow them.
    s.Rect(6 - a, 18, 7 - a, 18, boots, Shade::Mid);
    s.Rect(8 + a, 18, 9 + a, 18, boots, Shade::Dark);
  } else {
    // From the front or back a stride shortens one leg by a row, and its boot moves up with it.
    const int l = step < 0 ? 1 : 0, r = step > 0 ? 1 : 0;
    s.Rect(5, 16, 7, 18 - l, pants, Shade::Bevel);
    s.Rect(8, 16, 10, 18 - r, pants, Shade::Bevel);
    s.Rect(5, 18 - l, 7, 18 - l, boots, Shade::Mid);
    s.Rect(8, 18 - r, 10, 18 - r, boots, Shade::Mid);
  }
  // Torso and arms.
  if (side) {
    // A robe runs down to row 17 and covers the legs except for their last row.
    s.Rect(5, 11, 10, k.robe ? 17 : 15, tunic, Shade::Bevel);
    s.Rect(5, 15, 10, 15, trim, Shade::Mid);
    const int swing = step;
    s.Rect(7 + swing, 12, 8 + swing, 14, tunic, Shade::Dark);
    s.Dot(7 + swing, 15, skin, 1);
  } else {
    s.Rect(5, 11, 10, k.robe ? 17 : 15, tunic, Shade::Bevel);
    s.Rect(5, 15, 10, 15, trim, Shade::Mid);
    if (facing == kDown) s.Line(7, 11, 8, 11, trim, 2);
    // The arm on one side rises together with the leg on the other: a positive step lifts this arm
    // and the leg at columns 8-10.
    s.Rect(3, 11, 4, 14 + (step > 0 ? -1 : 0), tunic, Shade::Bevel);
    s.Rect(11, 11, 12, 14 + (step < 0 ? -1 : 0), tunic, Shade::Dark);
    s.Dot(3, 15 + (step > 0 ? -1 : 0), skin, 1);
    s.Dot(12, 15 + (step < 0 ? -1 : 0), skin, 0);
  }
  // Painted after the torso so that it covers the belt; from the side only a strip at the front
  // edge shows.
  if (k.apron && facing != kUp) s.Rect(side ? 5 : 6, 12, side ? 6 : 9, 16, white, Shade::Bevel);
  // From behind, the cape goes over the finished torso instead of under it.
  if (k.hasCape && facing == kUp) s.Rect(4, 11, 11, 17, cape, Shade::Bevel);

  // Head.
  s.Ellipse(8, 7, 5.0f, 4.6f, skin, Shade::Round);
  // Hair shared by all styles but Bald. extraBack lengthens only the hair at the back of the head
  // in side views: 0 ends at row 8, 2 at row 10 and 5 at row 13.
  auto hairTop = [&](int extraBack) {
    s.Ellipse(8, 5.5f, 5.2f, 3.6f, hair, Shade::Round);
    if (facing == kUp) s.Ellipse(8, 7.5f, 5.0f, 4.0f, hair, Shade::Round);
    if (facing == kLeft) s.Rect(9, 5, 12, 8 + extraBack, hair, Shade::Dark);
    if (facing == kRight) s.Rect(3, 5, 6, 8 + extraBack, hair, Shade::Mid);
  };
  switch (k.hair_style) {
    case Hair::Bald: break;
    case Hair::Short: hairTop(0); break;
    case Hair::Spiky:
      hairTop(0);
      // Four triangles 2.5 pixels apart, with their tips running from x = 4 to x = 11.5.
      for (int i = 0; i < 4; ++i) s.Poly({{3.f + i * 2.5f, 4.f}, {4.f + i * 2.5f, 0.5f}, {5.5f + i * 2.5f, 4.f}}, hair);
      break;
    case Hair::Bob:
      hairTop(2);
      if (!(facing == kLeft || facing == kRight)) {
        s.Rect(3, 5, 4, 10, hair, Shade::Bevel);
        s.Rect(11, 5, 12, 10, hair, Shade::Dark);
      }
      break;
    case Hair::Long:
      hairTop(5);
      if (facing == kDown) {
        s.Rect(3, 5, 4, 13, hair, Shade::Bevel);
        s.Rect(11, 5, 12, 13, hair, Shade::Dark);
      }
      if (facing == kUp) s.Rect(4, 8, 11, 13, hair, Shade::Bevel);
      break;
    case Hair::Tail:
      hairTop(0);
      if (facing == kUp) s.Rect(7, 9, 8, 13, hair, Shade::Bevel);
      if (facing == kLeft) s.Rect(12, 6, 13, 11, hair, Shade::Dark);
      if (facing == kRight) s.Rect(2, 6, 3, 11, hair, Shade::Mid);
      // From the front the tail is hidden by the head, so it shows as a knot on top.
      if (facing == kDown) s.Ellipse(8, 1.8f, 1.8f, 1.5f, hair);
      break;
  }
  // In side views the beard moves two pixels towards the face.
  if (k.beard && facing != kUp) s.Ellipse(facing == kLeft ? 6 : facing == kRight ? 10 : 8, 10.5f, 3.2f, 2.2f, s.Add(pal::White()));
  // Headgear.
  switch (k.head) {
    case Head::None: break;
    case Head::Helmet:
      s.Ellipse(8, 5.5f, 5.6f, 4.2f, helmet, Shade::Round);
      s.Rect(3, 6, 12, 6, trim, Shade::Mid);
      if (facing == kUp) s.Ellipse(8, 8, 5.2f, 3.6f, helmet, Shade::Round);
      break;
    case Head::Hood:
      s.Ellipse(8, 6.5f, 5.8f, 5.4f, cape, Shade::Round);
      // The hood's ellipse has just covered the whole head, so the face is opened again with skin.
      // The eyes come later for the same reason.
      if (facing != kUp) s.Ellipse(facing == kLeft ? 6.5f : facing == kRight ? 9.5f : 8, 8.2f, 3.6f, 3.2f, skin, Shade::Mid);
      break;
    case Head::Hat:
      s.Rect(2, 5, 13, 5, cape, Shade::Mid);
      s.Poly({{4.f, 5.5f}, {9.f, -0.5f}, {12.f, 5.5f}}, cape, Shade::Round);
      s.Rect(5, 4, 11, 4, trim, Shade::Light);
      break;
    case Head::Crown: {
      const int g = s.Add(pal::Gold());
      s.Rect(5, 2, 10, 3, g, Shade::Bevel);
      s.Dot(5, 1, g, 2), s.Dot(8, 1, g, 2), s.Dot(10, 1, g, 1);
      s.Dot(7, 2, s.Add(pal::Red()), 2);
      break;
    }
    case Head::Horns:
      s.Ellipse(8, 5.5f, 5.6f, 3.8f, helmet, Shade::Round);
      // The horns mirror each other around x = 8, so matching x values add up to 16; keep that
      // when moving a point.
      s.Poly({{2.f, 5.f}, {1.f, 0.5f}, {4.5f, 3.5f}}, s.Add(pal::White()));
      s.Poly({{14.f, 5.f}, {15.f, 0.5f}, {11.5f, 3.5f}}, s.Add(pal::White()));
      break;
    case Head::Band:
      s.Rect(3, 5, 12, 5, cape, Shade::Mid);
      // The loose ends of the band trail behind the head, so they lie opposite the face.
      if (facing == kLeft) s.Line(13, 5, 14, 7, cape, 0);
      if (facing == kRight) s.Line(2, 5, 1, 7, cape, 1);
      break;
  }
  // Face.
  if (facing == kDown) {
    // Eyes come after hair and headgear so that neither hides them. The back view has none.
    s.Rect(6, 7, 6, 8, eye, Shade::Mid);
    s.Rect(9, 7, 9, 8, eye, Shade::Mid);
  } else if (facing == kLeft) {
    s.Rect(4, 7, 4, 8, eye, Shade::Mid);
  } else if (facing == kRight) {
    s.Rect(11, 7, 11, 8, eye, Shade::Mid);
  }
  // Weapon in front.
  if (facing == kDown) weapon(13, 7, true);
  // In side views the weapon dips one row on both stride frames, which makes it move with the
  // walk.
  if (facing == kLeft) weapon(4, 8 + (step != 0 ? 1 : 0), true);
  if (facing == kRight) weapon(11, 8 + (step != 0 ? 1 : 0), true);
}

// Paints four facings of three steps each, three frames to a row. A frame's index is facing * 3 +
// step + 1, so standing left is 1 * 3 + 0 + 1 = 4.
Sheet WalkSheet(const Look& k) {
  std::vector<Image> frames;
  for (int facing : {kDown, kLeft, kRight, kUp})
    for (int step : {-1, 0, 1}) {
      Sprite s(16, 20);
      // The right-facing row is the left-facing drawing mirrored before rendering, so a change to
      // the left view shows up in both rows.
      DrawBody(s, k, facing == kRight ? kLeft : facing, step);
      if (facing == kRight) s.FlipX();
      frames.push_back(s.Render().Scaled(kScale));
    }
  return GridSheet(frames, 3);
}

// The remainder of the number by six picks one of six kinds, while the colours vary with the full
// number. NPC 8 is therefore another elder like NPC 2.
Look NpcLook(int n) {
  Rng rng(SeedOf("npc", n));
  Look k;
  k.skin = pal::Skin(n % 4);
  k.hair = MakeRamp(kHairHues[(n * 7) % 10], 0.5f, 0.5f + 0.3f * rng.Float());
  const float th = float((n * 97 + 40) % 360);
  k.tunic = MakeRamp(th, 0.35f + 0.2f * rng.Float(), 0.7f);
  k.pants = MakeRamp(30, 0.35f, 0.4f);
  // No NPC sets hasCape; this ramp colours the hat, band or hood chosen below.
  k.cape = MakeRamp(th + 40, 0.45f, 0.6f);
  k.gear = pal::Metal();
  k.trim = MakeRamp(th, 0.2f, 0.9f);
  k.boots = MakeRamp(25, 0.45f, 0.35f);
  // Runs parallel to the cases of the switch below, so both must be reordered together.
  static const Hair kHair[] = {Hair::Short, Hair::Long, Hair::Bald, Hair::Bob, Hair::Tail, Hair::Short};
  k.hair_style = kHair[n % 6];
  switch (n % 6) {
    case 0: break;                                               // villager
    case 1: k.robe = true; break;                                // townswoman
    case 2: k.beard = true; k.robe = true; k.hair = pal::White(); k.head = Head::Hat; break;  // elder sage
    case 3: k.head = Head::Helmet; k.weapon = Weapon::Spear; break;  // guard
    case 4: k.head = Head::Band; break;                          // child
    case 5: k.head = Head::Hood; k.robe = true; break;           // pilgrim
  }
  return k;
}

}  // namespace

Sheet HeroSheet(int avatar) { return WalkSheet(HeroLook(avatar)); }
Sheet NpcSheet(int number) { return WalkSheet(NpcLook(number)); }

// Starts from the plain villager and overrides parts of it; pants, boots and gear stay those of
// NPC 0.
Sheet ShopkeeperSheet() {
  Look k = NpcLook(0);
  k.skin = pal::Skin(1);
  k.hair = MakeRamp(25, 0.6f, 0.45f);
  k.tunic = MakeRamp(150, 0.55f, 0.6f);
  k.trim = pal::Gold();
  k.apron = true;
  k.beard = true;
  k.head = Head::Band;
  // There is no cape here: this is the colour of the headband.
  k.cape = MakeRamp(5, 0.7f, 0.75f);
  return WalkSheet(k);
}

namespace {
// Borrows the colours of a hero look, number 7 for ally 0 and 20 for ally 1, but picks hair and
// headgear by its own rules. The bust is rendered alone and then laid over a card in the element's
// colours.
Image Portrait(int ally, int element) {
  Look k = HeroLook(ally * 13 + 7);
  Rng rng(SeedOf("ally", ally));
  k.hair_style = Hair(rng.Int(0, 6));
  Sprite s(24, 24);
  const int bg = s.Add(MakeRamp(0, 0, 0));
  (void)bg;
  const int skin = s.Add(k.skin), hair = s.Add(k.hair), tunic = s.Add(k.tunic), trim = s.Add(k.trim),
            eye = s.Add(MakeRamp(250, 0.5f, 0.15f)), gear = s.Add(k.gear), cape = s.Add(k.cape);
  // The centre lies on the bottom edge, so only the upper half is seen, as shoulders.
  s.Ellipse(12, 24, 10, 6.5f, tunic, Shade::Round);
  s.Rect(9, 18, 14, 18, trim, Shade::Light);
  s.Ellipse(12, 12.5f, 6.5f, 6.2f, skin, Shade::Round);
  const int hs = int(k.hair_style);
  if (hs != int(Hair::Bald)) {
    s.Ellipse(12, 8.2f, 7.f, 4.2f, hair, Shade::Round);
    if (hs == int(Hair::Long) || hs == int(Hair::Bob)) {
      // The strands on both sides end at row 19 for long hair and row 15 for a bob.
      s.Rect(5, 9, 6, hs == int(Hair::Long) ? 19 : 15, hair, Shade::Bevel);
      s.Rect(18, 9, 19, hs == int(Hair::Long) ? 19 : 15, hair, Shade::Dark);
    }
    if (hs == int(Hair::Spiky))
      for (int i = 0; i < 4; ++i) s.Poly({{5.f + i * 3.5f, 8.f}, {6.5f + i * 3.5f, 2.f}, {8.5f + i * 3.5f, 8.f}}, hair);
    if (hs == int(Hair::Tail)) s.Ellipse(19, 8, 2.2f, 2.2f, hair);
  }
  // Two allies in five wear something: numbers 1, 6, 11 a helmet, and 3, 8, 13 a band. The look's
  // own headgear is ignored.
  switch (ally % 5) {
    case 1: s.Ellipse(12, 8.5f, 7.4f, 4.8f, gear, Shade::Round); s.Rect(5, 9, 18, 9, trim, Shade::Mid); break;
    case 3: s.Rect(5, 7, 18, 8, cape, Shade::Bevel); break;
    default: break;
  }
  s.Rect(9, 13, 9, 15, eye, Shade::Mid);
  s.Rect(14, 13, 14, 15, eye, Shade::Mid);
  // Glints replace the top pixel of each eye, so they must be drawn after the eyes.
  s.Dot(9, 13, s.Add(pal::White()), 1);
  s.Dot(14, 13, s.Add(pal::White()), 1);
  s.Line(11, 17, 12, 17, s.Add(pal::Red()), 0);
  Image body = s.Render();
  // Card: element-coloured backdrop with a lit top-left edge.
  const Ramp e = pal::Element(element);
  Image card(24, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      // Leaving out the four corner pixels rounds the card.
      const bool corner = (x == 0 || x == 23) && (y == 0 || y == 23);
      if (corner) continue;
      Rgba c = Mix(e.c[1], e.c[2], 0.35f);
      if (x == 0 || y == 0) c = e.c[2];
      if (x == 23 || y == 23) c = e.c[0];
      // Lightens every fourth diagonal, such as (2, 6), (3, 5) and (4, 4), and keeps two pixels
      // clear of each edge.
      if ((x + y) % 4 == 0 && x > 1 && y > 1 && x < 22 && y < 22) c = Mix(c, e.c[2], 0.35f);
      card.At(x, y) = c;
    }
  card.Blit(body, 0, 0);
  return card.Scaled(kScale);
}

// The same rounded, edge-lit card as in Portrait, but with a flat face and the colours given by
// the caller.
Image CardBase(Rgba face, Rgba edgeLight, Rgba edgeDark) {
  Image card(24, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      if ((x == 0 || x == 23) && (y == 0 || y == 23)) continue;
      card.At(x, y) = (x == 0 || y == 0) ? edgeLight : (x == 23 || y == 23) ? edgeDark : face;
    }
  return card;
}
}  // namespace

// Three fixed cards come first, so ally i is frame i + 3. With ten frames to a row, ally 7 is
// frame 10 and starts the second row.
Sheet FriendSheet(const std::vector<int>& allyElements) {
  std::vector<Image> frames;
  const Ramp g = MakeRamp(230, 0.15f, 0.55f);
  // 0: empty slot, 1: locked silhouette, 2: unknown ally.
  frames.push_back(CardBase(g.c[0], g.c[1], Hex(0x2a2238)).Scaled(kScale));
  {
    Image c = CardBase(g.c[1], g.c[2], g.c[0]);
    Sprite s(24, 24);
    const int k = s.Add(MakeRamp(250, 0.3f, 0.25f));
    s.Ellipse(12, 24, 10, 6.5f, k, Shade::Mid);
    s.Ellipse(12, 12, 6.5f, 6.5f, k, Shade::Mid);
    c.Blit(s.Render(false), 0, 0);
    frames.push_back(c.Scaled(kScale));
  }
  {
    Image c = CardBase(g.c[1], g.c[2], g.c[0]);
    // The dark copy, one pixel lower and to the right, is the shadow and must be drawn first. At
    // scale 3 the glyph is 9 by 15 pixels, which roughly centres it on the card.
    DrawText(c, 7, 5, "?", pal::kOutline, 3);
    DrawText(c, 6, 4, "?", Hex(0xfff4c0), 3);
    frames.push_back(c.Scaled(kScale));
  }
  for (size_t i = 0; i < allyElements.size(); ++i) frames.push_back(Portrait(int(i), allyElements[i]));
  return GridSheet(frames, 10);
}

}  // namespace orv::assetgen
