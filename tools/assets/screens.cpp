// The screen pictures: the loading screen's runner (six frames of a child in
// a cat-eared hood, running to the right) and its wait sign, the title
// background and logo that every menu screen draws at the top-left corner,
// the three play frames (one look per mode) with the well and the panels
// where the HUD writes, and the window icon.
//
// Layout facts they follow: menu texts stand centred on x 640 between y 200
// and 660, so the title background keeps that band calm under a dark veil;
// the well is x 32..671, y 40..679; the HUD writes its labels and numbers at
// (726..1180, 48..436) and shows the next pair at (758, 400) and (822, 400).
#include <cmath>

#include "tools/assets/assets.h"

namespace {

// Paints each fixed screen picture onto its own Canvas and returns it: a six-frame runner strip
// and a wait sign for loading, the title background and logo, one play frame per mode, and the
// window icon. Every picture is built back to front by filling shapes in canvas pixels. A shape
// usually gets a dark Ink outline from Grow before its coloured body, and often a translated black
// copy at low opacity as a shadow. Piece sets CurrentView through a ViewScope so the shared animal
// drawing lands scaled in a given square. Dice seeds are fixed, so each run paints the same
// pixels.
const Rgba Ink = Rgb(52, 34, 44);
const Rgba White = Rgb(255, 255, 255);
const float Pi = 3.14159265f;

// Draws a piece of a set at (x, y) in a square of `size` pixels.
void Piece(Canvas& c, int set, int kind, float x, float y, float size) {
  // Maps 64 design units onto size pixels, with the origin at (x, y). With the view's
  // scale-then-offset, design point (32, 32) under Piece(c, 0, 1, 18, 250, 120) lands at (18 + 32
  // × 1.875, 250 + 60) = (78, 310). The scope restores the previous view when Piece returns.
  ViewScope view(View{x, y, size / 64.0f});
  DrawAnimal(c, set, kind);
}

Shape Cloud(float x, float y, float s) {
  // Three overlapping circles make the puffs and a rounded bar flattens the underside. Every
  // offset and radius is multiplied by s, so at s = 1 the cloud spans x − 28 to x + 90.
  return Union({Circle(x, y, 28 * s), Circle(x + 30 * s, y - 14 * s, 34 * s), Circle(x + 64 * s, y, 26 * s),
                RoundRect(x - 10 * s, y - 6 * s, x + 80 * s, y + 24 * s, 15 * s)});
}

// A band of hills: the area under a wave.
Shape Hills(float baseY, float amp, float period, float phase, float bottom, float width) {
  // Samples the sum of two sines every 10 px from −20 to width + 20, so the band overhangs both
  // edges, then closes the polygon through two corners 10 px below bottom. With width 1280 that is
  // 133 wave points plus the two corners. The weights 0.6 and 0.4 sum to 1, so crests rise at most
  // amp above baseY.
  std::vector<float> xy;
  for (float x = -20; x <= width + 20; x += 10) {
    xy.push_back(x);
    xy.push_back(baseY - amp * (0.6f * std::sin(x / period + phase) +
                                0.4f * std::sin(x / (period * 0.47f) + phase * 2)));
  }
  xy.push_back(width + 20);
  xy.push_back(bottom + 10);
  xy.push_back(-20);
  xy.push_back(bottom + 10);
  return Polygon(xy);
}

void Flower(Canvas& c, float x, float y, float r, Rgba petal) {
  for (int i = 0; i < 5; i++) {
    // Five petals 72 degrees apart, each centred r from the middle with radius 0.75 r so
    // neighbours overlap. The yellow disc of 0.6 r is filled last to cover their inner ends.
    float a = i * 72 * Pi / 180;
    Fill(c, Circle(x + r * std::cos(a), y + r * std::sin(a), r * 0.75f), petal);
  }
  Fill(c, Circle(x, y, r * 0.6f), Rgb(255, 214, 70));
}

void Star(Canvas& c, float x, float y, float r, float opacity) {
  // A four-pointed sparkle whose inner radius is 0.3 of the outer, giving narrow points.
  Fill(c, Polygon(StarPoints(x, y, r, r * 0.3f, 4, 0)), Rgb(255, 250, 220), opacity);
}

// A paw print (decoration inside panels).
void Paw(Canvas& c, float x, float y, float s, Rgba col, float opacity) {
  // An ellipse pad below (x, y) and four toes arching above it, all scaled by s. They are unioned
  // first so a translucent fill is applied once and the overlaps do not darken.
  Shape paw = Union({Ellipse(x, y + 4 * s, 7 * s, 6 * s), Circle(x - 8 * s, y - 4 * s, 3 * s),
                     Circle(x - 3 * s, y - 9 * s, 3 * s), Circle(x + 3 * s, y - 9 * s, 3 * s),
                     Circle(x + 8 * s, y - 4 * s, 3 * s)});
  Fill(c, paw, col, opacity);
}

}  // namespace

// ---- Loading screen ---------------------------------------------------------

Canvas MakeRunner() {
  // Six frames side by side, each 40 × 80. Frame k is drawn through a view offset of 40 k, so the
  // same limb coordinates serve every frame.
  Canvas c(240, 80);
  const Rgba hood = Rgb(255, 146, 60), hoodDark = Rgb(214, 104, 40), skin = Rgb(255, 224, 196),
             shorts = Rgb(70, 96, 180), shorts2 = Rgb(52, 70, 140), shoe = Rgb(230, 60, 70);
  for (int k = 0; k < 6; k++) {
    // phi walks one full stride over the six frames, 60 degrees apart, so frame 5 leads back into
    // frame 0.
    float phi = 2 * Pi * k / 6;
    struct Limb {
      float hx, hy, kx, ky, fx, fy;
    } legs[2], arms[2];
    float hipX = 19, hipY = 50, shX = 21.5f, shY = 36;
    for (int side = 0; side < 2; side++) {
      // The two sides are half a stride apart. Angles are measured from straight down, so sin
      // gives x and cos gives y. theta swings the thigh up to 0.8 rad either side of vertical, and
      // bend folds the shin back mostly while cos(p + 0.35) is positive.
      float p = phi + side * Pi;
      float theta = 0.8f * std::sin(p);
      float bend = 0.15f + 1.5f * std::max(0.0f, std::cos(p + 0.35f));
      float kx = hipX + 12 * std::sin(theta), ky = hipY + 12 * std::cos(theta);
      float fx = kx + 12 * std::sin(theta - bend), fy = ky + 12 * std::cos(theta - bend);
      legs[side] = {hipX, hipY, kx, ky, fx, fy};
      // Each arm swings opposite to the leg of its own side (the minus sign), with the forearm
      // turned 1.5 rad forward of the upper arm.
      float alpha = -0.9f * std::sin(p);
      float ex = shX + 8 * std::sin(alpha), ey = shY + 8 * std::cos(alpha);
      float hx = ex + 7 * std::sin(alpha + 1.5f), hy = ey + 7 * std::cos(alpha + 1.5f);
      arms[side] = {shX, shY, ex, ey, hx, hy};
    }
    // Stand the lower foot on the bottom row.
    float lowest = std::max(legs[0].fy, legs[1].fy);
    // In frame 0, side 0 has theta 0 and bend about 1.56, putting its foot near (7.0, 62.1). Side
    // 1 has bend 0.15, so its foot is near (17.2, 73.9). lowest is 73.9 and lift is about 2.6, so
    // the lower foot's centre sits at canvas y 76.5 in every frame.
    float lift = 76.5f - lowest;
    ViewScope view(View{40.0f * k, lift, 1});
    // Each limb gets one Ink outline from its grown union before the parts are filled, so no
    // outline shows between thigh and shin. Back limbs take darker colours.
    auto drawLeg = [&](const Limb& l, bool back) {
      Shape thigh = Capsule(l.hx, l.hy, l.kx, l.ky, 3.4f);
      Shape shin = Capsule(l.kx, l.ky, l.fx, l.fy, 2.7f);
      Shape foot = Capsule(l.fx - 1, l.fy, l.fx + 3.5f, l.fy + 0.5f, 2.6f);
      Fill(c, Grow(Union({thigh, shin, foot}), 1.3f), Ink);
      Fill(c, shin, back ? Darker(skin, 0.15f) : skin);
      Fill(c, thigh, back ? shorts2 : shorts);
      Fill(c, foot, back ? Darker(shoe, 0.2f) : shoe);
    };
    auto drawArm = [&](const Limb& l, bool back) {
      Shape upper = Capsule(l.hx, l.hy, l.kx, l.ky, 2.6f);
      Shape lower = Capsule(l.kx, l.ky, l.fx, l.fy, 2.3f);
      Fill(c, Grow(Union(upper, lower), 1.3f), Ink);
      Fill(c, upper, back ? hoodDark : hood);
      Fill(c, lower, back ? hoodDark : hood);
      Fill(c, Circle(l.fx, l.fy, 2.4f), back ? Darker(skin, 0.15f) : skin);
    };
    // When sin(phi) > 0, side 1's leg is behind. The order is: back arm (the other side's), back
    // leg, body and belt, front leg, head, and last the front arm, so near limbs cover far ones.
    int backSide = std::sin(phi) > 0 ? 1 : 0;  // the leg that is behind
    drawArm(arms[1 - backSide], true);
    drawLeg(legs[backSide], true);
    Shape body = Ellipse(20.5f, 43, 8, 10.5f, 12);
    Fill(c, Grow(body, 1.3f), Ink);
    Fill(c, body, Linear(0, 34, hood, 0, 53, hoodDark));
    Fill(c, Capsule(17, 47, 25, 46, 1.0f), Rgb(255, 230, 120));
    drawLeg(legs[1 - backSide], false);
    // Head in its hood with cat ears, looking ahead.
    float hx = 24, hy = 21;
    // The ear triangles are unioned with the head before growing, so one outline surrounds the
    // hooded silhouette. The pink inner ears go down before the head, whose circle then covers
    // their lower corners.
    Shape ears = Union(Polygon({hx - 9, hy - 4, hx - 8, hy - 15, hx - 1, hy - 9}),
                       Polygon({hx + 9, hy - 4, hx + 8, hy - 15, hx + 1, hy - 9}));
    Shape head = Circle(hx, hy, 10.5f);
    Fill(c, Grow(Union(ears, head), 1.3f), Ink);
    Fill(c, ears, hood);
    Fill(c, Polygon({hx - 7.5f, hy - 6, hx - 7.5f, hy - 12, hx - 3, hy - 8.5f}), Rgb(255, 180, 190));
    Fill(c, Polygon({hx + 7.5f, hy - 6, hx + 7.5f, hy - 12, hx + 3, hy - 8.5f}), Rgb(255, 180, 190));
    Fill(c, head, Radial(hx - 3, hy - 4, 14, Lighter(hood, 0.3f), hoodDark));
    // The face sits 2.2 right of the hood centre so the runner faces right. The smile arc runs
    // 20..160 degrees, below its centre since +90 points down the canvas.
    Shape face = Ellipse(hx + 2.2f, hy + 1.8f, 7, 6.5f);
    Fill(c, face, skin);
    Fill(c, Ellipse(hx + 0.5f, hy + 0.8f, 1.3f, 1.9f), Ink);
    Fill(c, Ellipse(hx + 6, hy + 0.8f, 1.3f, 1.9f), Ink);
    Fill(c, Circle(hx + 0.1f, hy + 0.1f, 0.5f), White);
    Fill(c, Circle(hx + 5.6f, hy + 0.1f, 0.5f), White);
    Fill(c, Arc(hx + 3.3f, hy + 3.6f, 1.8f, 20, 160, 0.6f), Ink);
    Fill(c, Ellipse(hx - 1.5f, hy + 4, 1.6f, 1), Rgb(255, 130, 150), 0.6f);
    Fill(c, Ellipse(hx + 7.6f, hy + 4, 1.4f, 1), Rgb(255, 130, 150), 0.6f);
    drawArm(arms[backSide], false);
  }
  return c;
}

Canvas MakeWait() {
  Canvas c(200, 120);
  Shape ears = Union(Polygon({18, 34, 24, 1, 58, 16}), Polygon({182, 34, 176, 1, 142, 16}));
  Shape bubble = Union(RoundRect(6, 12, 194, 92, 26), Polygon({86, 88, 114, 88, 100, 115}));
  // Ears, bubble and its tail form one shape, so the shadow (grown 2.5, moved by (2, 3), 25 %
  // black) and the Ink outline are each a single fill around the whole sign.
  Shape all = Union(ears, bubble);
  Fill(c, Translate(Grow(all, 2.5f), 2, 3), Rgb(0, 0, 0), 0.25f);
  Fill(c, Grow(all, 3), Ink);
  Fill(c, ears, Rgb(255, 238, 214));
  Fill(c, Polygon({25, 22, 27.5f, 8, 44, 15}), Rgb(255, 170, 186));
  Fill(c, Polygon({175, 22, 172.5f, 8, 156, 15}), Rgb(255, 170, 186));
  Fill(c, bubble, Linear(0, 12, Rgb(255, 253, 244), 0, 110, Rgb(255, 232, 200)));
  // x 100 is the middle of the bubble's span 6..194.
  DrawCandyText(
      c, "WAIT...", 100, 70, 35,
      {Rgb(255, 120, 80), Rgb(80, 180, 240), Rgb(120, 200, 80), Rgb(250, 190, 40), Rgb(230, 110, 200)});
  return c;
}

// ---- Title ------------------------------------------------------------------

Canvas MakeTitleBackground() {
  Canvas c(1280, 720);
  // Layers go sky, then the sun's pale 25 % halo and disc, clouds, two hill bands and flowers,
  // each covering the ones before.
  FillAll(c, Linear(0, 0, Rgb(96, 176, 246), 0, 600, Rgb(200, 236, 255)));
  Fill(c, Circle(130, 110, 120), Rgb(255, 250, 210), 0.25f);
  Fill(c, Circle(130, 110, 58), Radial(120, 100, 60, Rgb(255, 255, 230), Rgb(255, 214, 90)));
  const float clouds[][3] = {{330, 90, 1.0f},   {870, 60, 0.8f},  {1080, 130, 1.1f}, {40, 300, 0.9f},
                             {1150, 330, 0.8f}, {520, 250, 1.2f}, {900, 420, 1.0f},  {200, 470, 0.9f}};
  for (const auto& cl : clouds) {
    // Each cloud first gets a bluish copy moved 6 px down at half opacity, which shows as a shaded
    // underside.
    Fill(c, Translate(Cloud(cl[0], cl[1], cl[2]), 0, 6), Rgb(150, 190, 230), 0.5f);
    Fill(c, Cloud(cl[0], cl[1], cl[2]), White, 0.95f);
  }
  Fill(c, Hills(600, 40, 160, 0.5f, 720, 1280), Rgb(140, 214, 110));
  Fill(c, Hills(650, 30, 120, 2.0f, 720, 1280), Linear(0, 620, Rgb(104, 190, 84), 0, 720, Rgb(70, 150, 64)));
  // Seed 77 fixes the flowers. Each one draws x, y, then its radius from dice in that order, so
  // reordering the draws changes the picture. Colours cycle white, pink and yellow by i % 3.
  Dice dice(77);
  for (int i = 0; i < 40; i++) {
    float x = dice.Range(10, 1270), y = dice.Range(668, 715);
    Rgba petal = i % 3 == 0 ? Rgb(255, 255, 255) : i % 3 == 1 ? Rgb(255, 170, 200) : Rgb(255, 230, 110);
    Flower(c, x, y, dice.Range(3, 5), petal);
  }
  // Animals peeking in from both sides, outside the text band.
  Piece(c, 0, 1, 18, 250, 120);
  Piece(c, 0, 4, 22, 400, 110);
  Piece(c, 1, 1, 16, 540, 110);
  Piece(c, 0, 2, 1148, 240, 116);
  Piece(c, 0, 3, 1146, 396, 116);
  Piece(c, 2, 2, 1152, 540, 108);
  // The veil under the menu texts.
  Shape panel = RoundRect(150, 188, 1130, 676, 30);
  Fill(c, Grow(panel, 4), White, 0.55f);
  Fill(c, panel, Linear(0, 188, Rgb(24, 36, 86), 0, 676, Rgb(40, 28, 84)), 0.78f);
  // A faint 5 % paw pattern: 5 rows of 10 on a 98 px grid, with odd rows shifted half a cell (49
  // px).
  for (int row = 0; row < 5; row++)
    for (int col = 0; col < 10; col++) {
      float x = 200 + col * 98 + (row % 2) * 49, y = 230 + row * 98;
      Paw(c, x, y, 1.2f, White, 0.05f);
    }
  return c;
}

Canvas MakeTitleLogo() {
  Canvas c(1280, 200);
  DrawCandyText(c, "Zumbelo", 640, 150, 112,
                {Rgb(255, 130, 60), Rgb(110, 200, 80), Rgb(70, 170, 245), Rgb(250, 110, 170),
                 Rgb(255, 205, 50), Rgb(170, 110, 230), Rgb(240, 80, 80)});
  // Two animals flank the word, and four sparkles sit around its corners.
  Piece(c, 0, 1, 104, 40, 118);
  Piece(c, 0, 4, 1050, 40, 118);
  Star(c, 282, 30, 16, 1);
  Star(c, 1000, 26, 12, 1);
  Star(c, 960, 176, 9, 1);
  Star(c, 330, 178, 10, 1);
  return c;
}

// ---- Play frames --------------------------------------------------------------

namespace {

// One mode's colours: the background gradient's ends, the light and dark of the well's rim and
// panel edges, the well floor's gradient, and the panel body.
struct Theme {
  Rgba top, bottom;       // background
  Rgba frame, frameDark;  // the well's rim and the panel edges
  Rgba wellTop, wellBottom;
  Rgba panel;
};

void Panel(Canvas& c, const Theme& t, float x0, float y0, float x1, float y1) {
  // Layers from the outside in: a black shadow moved (3, 5), a 5 px Ink edge, a 3.5 px frame
  // gradient, then the body. The last fill keeps the part of a rounded bar (y0 + 4..y0 + 24) that
  // lies above a rounded box from y0 + 12, giving a thin gloss band at 8 % white.
  Shape box = RoundRect(x0, y0, x1, y1, 16);
  Fill(c, Translate(box, 3, 5), Rgb(0, 0, 0), 0.3f);
  Fill(c, Grow(box, 5), Ink);
  Fill(c, Grow(box, 3.5f), Linear(0, y0, Lighter(t.frame, 0.3f), 0, y1, t.frameDark));
  Fill(c, box, Linear(0, y0, Lighter(t.panel, 0.08f), 0, y1, Darker(t.panel, 0.15f)));
  Fill(c,
       Subtract(RoundRect(x0 + 4, y0 + 4, x1 - 4, y0 + 24, 12), RoundRect(x0 + 4, y0 + 12, x1 - 4, y1, 12)),
       White, 0.08f);
}

}  // namespace

Canvas MakeFrame(int mode) {
  const Theme themes[3] = {
      {Rgb(150, 220, 140), Rgb(70, 160, 90), Rgb(214, 150, 84), Rgb(140, 84, 40), Rgb(30, 52, 44),
       Rgb(18, 34, 30), Rgb(36, 66, 48)},
      {Rgb(110, 190, 250), Rgb(40, 110, 200), Rgb(120, 200, 240), Rgb(40, 90, 160), Rgb(22, 40, 70),
       Rgb(12, 22, 46), Rgb(24, 44, 88)},
      {Rgb(70, 40, 110), Rgb(24, 12, 48), Rgb(210, 80, 110), Rgb(110, 30, 60), Rgb(28, 18, 44),
       Rgb(12, 6, 24), Rgb(46, 22, 60)},
  };
  // mode must be 0, 1 or 2: it indexes themes directly and also selects the scenery and
  // decorations below.
  const Theme& t = themes[mode];
  Canvas c(1280, 720);
  FillAll(c, Linear(0, 0, t.top, 0, 720, t.bottom));
  // Seeding with 100 + mode gives each mode its own scatter, but the same one on every run.
  Dice dice(100 + mode);
  // Scatter stays right of the well (x from about 700). The hills span the full width, and the
  // well drawn later covers their left part.
  if (mode == 0) {
    for (int i = 0; i < 14; i++) {
      float x = dice.Range(700, 1270), y = dice.Range(10, 700);
      Fill(c, Circle(x, y, dice.Range(20, 60)), White, 0.07f);
    }
    Fill(c, Hills(610, 26, 90, 1.0f, 720, 1280), Rgb(96, 176, 80));
    Fill(c, Hills(660, 20, 70, 3.0f, 720, 1280), Rgb(70, 150, 64));
    for (int i = 0; i < 30; i++) {
      float x = dice.Range(700, 1270), y = dice.Range(640, 712);
      Flower(c, x, y, dice.Range(3.5f, 6), i % 2 ? Rgb(255, 255, 255) : Rgb(255, 170, 200));
    }
  } else if (mode == 1) {
    for (int i = 0; i < 5; i++) {
      float x = dice.Range(720, 1180), y = dice.Range(470, 560);
      Fill(c, Cloud(x, y, dice.Range(0.6f, 0.9f)), White, 0.85f);
    }
    for (int w = 0; w < 3; w++) {
      // Three wave bands at y 640, 666 and 692, each a deeper blue, since the Mix weight w / 2
      // goes 0, 0.5, 1.
      float base = 640 + w * 26;
      Fill(c, Hills(base, 8, 30, w * 1.7f, 720, 1280), Mix(Rgb(70, 160, 230), Rgb(30, 80, 170), w / 2.0f),
           0.95f);
    }
    for (int i = 0; i < 16; i++) {
      float x = dice.Range(720, 1270), y = dice.Range(300, 700);
      float r = dice.Range(3, 9);
      // A bubble ring 1.5 units thick: the disc minus a smaller concentric disc.
      Fill(c, Subtract(Circle(x, y, r), Circle(x, y, r - 1.5f)), White, 0.35f);
    }
  } else {
    for (int i = 0; i < 90; i++) {
      float x = dice.Range(0, 1280), y = dice.Range(0, 720);
      Star(c, x, y, dice.Range(2, 6), dice.Range(0.3f, 0.9f));
    }
    Fill(c, Circle(1180, 560, 70), Rgb(255, 250, 220), 0.12f);
    // A crescent moon: the disc minus a slightly smaller disc moved up and to the right, over a 12
    // % glow.
    Fill(c, Subtract(Circle(1180, 560, 48), Circle(1200, 545, 42)), Rgb(255, 240, 170));
    Fill(c, Hills(650, 50, 60, 0.7f, 720, 1280), Rgb(40, 20, 60));
    Fill(c, Hills(690, 24, 40, 2.2f, 720, 1280), Rgb(26, 12, 40));
  }
  // The well: a rim around x 32..671, y 40..679 and a dark floor with a
  // faint cell grid, opaque so that the pieces stand out.
  Shape rim = RoundRect(16, 24, 688, 696, 20);
  Fill(c, Translate(rim, 4, 6), Rgb(0, 0, 0), 0.3f);
  Fill(c, Grow(rim, 3), Ink);
  Fill(c, rim, Linear(0, 24, Lighter(t.frame, 0.2f), 0, 696, t.frameDark));
  Fill(c, Subtract(rim, Grow(rim, -3)), White, 0.25f);
  Shape well = RoundRect(32, 40, 672, 680, 6);
  Fill(c, Grow(well, 2), Ink);
  Fill(c, well, Linear(0, 40, t.wellTop, 0, 680, t.wellBottom));
  // Ten by ten cells of 64 px exactly fill the 640 px well: 32 + 10 × 64 = 672 and 40 + 10 × 64 =
  // 680. Cells with (r + col) even get a 3.5 % checker tile, and every cell gets a faint dot at
  // its centre.
  for (int r = 0; r < 10; r++)
    for (int col = 0; col < 10; col++) {
      float x = 32 + col * 64, y = 40 + r * 64;
      if ((r + col) % 2 == 0) Fill(c, RoundRect(x + 1, y + 1, x + 63, y + 63, 6), White, 0.035f);
      Fill(c, Circle(x + 32, y + 32, 1.4f), White, 0.08f);
    }
  // Studs on the rim.
  for (int i = 0; i < 11; i++) {
    // Eleven studs per side sit on the grid lines y 40..680, in the rim's middle: x 24 lies
    // between 16 and 32, and x 680 between 672 and 688.
    float y = 40 + i * 64;
    Fill(c, Circle(24, y, 2.5f), Lighter(t.frame, 0.5f));
    Fill(c, Circle(680, y, 2.5f), Lighter(t.frame, 0.5f));
  }
  // Panels for the high score, the score, the next pair and the level.
  Panel(c, t, 714, 34, 1104, 146);
  Panel(c, t, 714, 174, 1104, 286);
  Panel(c, t, 712, 336, 904, 484);
  Panel(c, t, 966, 336, 1214, 456);
  // Two dark 60 px slots, 64 px apart at y 402..462, sit behind the next pair the HUD shows at
  // (758, 400) and (822, 400).
  for (int i = 0; i < 2; i++) {
    float x = 758 + i * 64;
    Fill(c, RoundRect(x + 2, 402, x + 62, 462, 8), Rgb(0, 0, 0), 0.3f);
  }
  // Decorations beside the panels and under them.
  if (mode == 0) {
    Piece(c, 0, 1, 1130, 40, 112);
    Piece(c, 0, 2, 930, 526, 120);
    Piece(c, 0, 3, 1080, 540, 120);
    Piece(c, 2, 2, 760, 560, 100);
  } else if (mode == 1) {
    Piece(c, 1, 1, 1130, 42, 116);
    Piece(c, 1, 2, 1136, 170, 110);
    Piece(c, 1, 4, 770, 560, 110);
    Piece(c, 1, 3, 930, 580, 100);
  } else {
    Piece(c, 0, 10, 1128, 40, 118);
    Piece(c, 0, 3, 780, 540, 116);
    Piece(c, 0, 4, 940, 560, 110);
  }
  Star(c, 1124, 196, 10, 0.9f);
  Star(c, 1230, 250, 7, 0.8f);
  return c;
}

// ---- Icon ---------------------------------------------------------------------

Canvas MakeIcon() {
  Canvas c(256, 256);
  // Subtracting the tile moved 10 px down leaves a thin band along its top edge, filled at 35 %
  // white as a highlight.
  Shape tile = RoundRect(8, 8, 248, 248, 52);
  Fill(c, Grow(tile, 4), Ink);
  Fill(c, tile, Linear(0, 8, Rgb(120, 200, 255), 0, 248, Rgb(60, 120, 220)));
  Fill(c, Subtract(tile, Translate(tile, 0, 10)), White, 0.35f);
  Fill(c, Circle(128, 132, 104), White, 0.12f);
  // The animal fills a 208 px square from (24, 26), a view scale of 3.25.
  Piece(c, 0, 1, 24, 26, 208);
  Star(c, 206, 52, 20, 1);
  Star(c, 48, 214, 12, 1);
  return c;
}
