// The animal sets: three sets of four animals, each animal told apart from
// the others by its outline (ears, eyes on stalks, claws, shell...) and its
// markings as well as by its colour, so that players who do not see colours
// well can still match them. Each set's Parts.png holds, from the left: an
// unused tile, the four animals, their four sweepers (the same animal inside
// a shining ring with a star badge), the stone block, the golden bonus animal
// and the glow that the play field adds over bonus animals.
#include <cmath>

#include "tools/assets/assets.h"

// Each entry pairs a short name with a Japanese title, and its position in the array is the set
// number that DrawAnimal, AnimalColour and MakeParts take as set.
const AnimalSetInfo AnimalSets[] = {
    {"forest", u"もりのなかま"},
    {"sea", u"うみのなかま"},
    {"farm", u"まきばのなかま"},
};
// Has to match the number of entries above and the three rows of Colours and of DrawAnimal's
// table; any set from 0 to AnimalSetCount - 1 indexes all three.
const int AnimalSetCount = 3;

namespace {

// The dark outline and feature colour. It is also used for eyes, mouths and whiskers, so every
// face line matches the rim.
const Rgba Ink = Rgb(52, 34, 44);
const Rgba White = Rgb(255, 255, 255);
const Rgba Blush = Rgb(255, 120, 140);
// How far Outline grows a silhouette before filling it with Ink. This gives a rim about 2.2 units
// wide on a 64-unit tile.
const float Edge = 2.2f;

// Lights a body from the upper left. For Cat (32, 36, 26) the gradient is centred at (22.9, 24.3)
// with radius 39, running from the colour lightened by 0.35 to the colour darkened by 0.12.
Paint Shaded(Rgba c, float cx, float cy, float r) {
  return Radial(cx - r * 0.35f, cy - r * 0.45f, r * 1.5f, Lighter(c, 0.35f), Darker(c, 0.12f));
}

// Shaded with fixed gold ends instead of a body colour. The bonus animals (Owl, Starfish, Hen) use
// it, so they stay gold whatever the set's colours are.
Paint Gold(float cx, float cy, float r) {
  return Radial(cx - r * 0.3f, cy - r * 0.4f, r * 1.45f, Rgb(255, 250, 190), Rgb(226, 150, 18));
}

// Reflects x-y pairs about the tile's vertical centre line, x becoming 64 - x. Cat's ear point (9,
// 30) becomes (55, 30). It returns a filled polygon, or a stroke of width r when polygon is false,
// as Cow's horns use.
Shape Mirror(const std::vector<float>& xy, bool polygon, float r = 0) {
  std::vector<float> m(xy);
  for (size_t i = 0; i < m.size(); i += 2) m[i] = 64 - m[i];
  return polygon ? Polygon(m) : Stroke(m, r);
}

// A dark ellipse with a large highlight up and to the left and a smaller, fainter one down and to
// the right.
void Eye(Canvas& c, float x, float y, float rx, float ry) {
  Fill(c, Ellipse(x, y, rx, ry), Ink);
  Fill(c, Circle(x - rx * 0.3f, y - ry * 0.4f, rx * 0.42f), White);
  Fill(c, Circle(x + rx * 0.35f, y + ry * 0.35f, rx * 0.18f), White, 0.8f);
}

// A round white eye with a pupil looking slightly inwards.
void BigEye(Canvas& c, float x, float y, float r, float look) {
  // Callers pass look with opposite signs for the left and right eye, so both pupils turn towards
  // the middle of the face.
  Fill(c, Circle(x, y, r), White);
  Fill(c, Circle(x + look, y + r * 0.12f, r * 0.58f), Ink);
  Fill(c, Circle(x + look - r * 0.22f, y - r * 0.15f, r * 0.22f), White);
}

// Two translucent blush ovals at the same height, each 0.6 times as tall as it is wide.
void Cheeks(Canvas& c, float x1, float x2, float y, float rx) {
  Fill(c, Ellipse(x1, y, rx, rx * 0.6f), Blush, 0.55f);
  Fill(c, Ellipse(x2, y, rx, rx * 0.6f), Blush, 0.55f);
}

// Two arcs side by side, centred r to the left and r to the right of x, so they meet under the
// nose as a small w-shaped mouth.
void Smile(Canvas& c, float x, float y, float r) {
  Fill(c, Arc(x - r, y, r, 10, 170, 0.75f), Ink);
  Fill(c, Arc(x + r, y, r, 10, 170, 0.75f), Ink);
}

// Must be drawn before the parts it surrounds. The grown shape is painted in Ink and the later
// fills cover its inside, leaving only the rim. Passing the union of all parts draws one rim
// around the whole figure, with no lines where parts overlap.
void Outline(Canvas& c, const Shape& silhouette) {
  Fill(c, Grow(silhouette, Edge), Ink);
}

void Sparkle(Canvas& c, float x, float y, float r) {
  // A four-pointed white star with its inner radius 0.28 of its outer one, used as a twinkle
  // beside the bonus animals and the sweepers.
  Fill(c, Polygon(StarPoints(x, y, r, r * 0.28f, 4, 0)), White);
}

// ---- Forest ----------------------------------------------------------------

void Cat(Canvas& c, Rgba body) {
  // A triangle for the left ear. Mirror makes the right one, so the two ears are exact
  // reflections.
  std::vector<float> ear = {9, 30, 12, 2, 28.5f, 17};
  Shape ears = Union(Polygon(ear), Mirror(ear, true));
  Shape head = Ellipse(32, 39, 23.5f, 20);
  Outline(c, Union(ears, head));
  Paint p = Shaded(body, 32, 36, 26);
  Fill(c, ears, p);
  Fill(c, head, p);
  std::vector<float> inner = {14, 25, 14.5f, 10, 24, 18};
  Rgba pink = Rgb(255, 168, 182);
  Fill(c, Polygon(inner), pink);
  Fill(c, Mirror(inner, true), pink);
  Rgba stripe = Darker(body, 0.28f);
  // The forehead and side stripes are all drawn in one colour darkened from the body, so the
  // markings change along with the body colour.
  Fill(c, Capsule(32, 20, 32, 26, 1.7f), stripe, 1, &head);
  Fill(c, Capsule(25.5f, 21.5f, 27, 26.5f, 1.4f), stripe, 1, &head);
  Fill(c, Capsule(38.5f, 21.5f, 37, 26.5f, 1.4f), stripe, 1, &head);
  Fill(c, Capsule(8, 39, 13, 39, 1.5f), stripe, 1, &head);
  Fill(c, Capsule(56, 39, 51, 39, 1.5f), stripe, 1, &head);
  Rgba cream = Rgb(255, 238, 214);
  Fill(c, Ellipse(28, 47, 6.5f, 5), cream);
  Fill(c, Ellipse(36, 47, 6.5f, 5), cream);
  Eye(c, 23, 37, 3.6f, 4.6f);
  Eye(c, 41, 37, 3.6f, 4.6f);
  Fill(c, Polygon({29, 42.5f, 35, 42.5f, 32, 46}), Rgb(236, 100, 120));
  Smile(c, 32, 46, 2.6f);
  // Side 0 draws the left whiskers from x 3 to 14. Side 1 uses s = -1 and o = 64, so the same
  // numbers give x 61 to 50: the right whiskers are a mirror image.
  for (int side = 0; side < 2; side++) {
    float s = side ? -1.0f : 1.0f, o = side ? 64.0f : 0.0f;
    Fill(c, Capsule(o + s * 3, 44, o + s * 14, 45.5f, 0.55f), Ink);
    Fill(c, Capsule(o + s * 3.5f, 49.5f, o + s * 14, 48, 0.55f), Ink);
  }
  Cheeks(c, 16, 48, 45, 3.4f);
}

void Rabbit(Canvas& c, Rgba body) {
  // The ears lean 12 degrees outward on each side and are outlined together with the head, before
  // any fill.
  Shape earL = Ellipse(22.5f, 16, 6.5f, 15.5f, -12), earR = Ellipse(41.5f, 16, 6.5f, 15.5f, 12);
  Shape head = Ellipse(32, 43, 22, 18.5f);
  Outline(c, Union({earL, earR, head}));
  Paint p = Shaded(body, 32, 36, 28);
  Fill(c, earL, p);
  Fill(c, earR, p);
  Rgba pink = Rgb(255, 160, 188);
  Fill(c, Ellipse(22.8f, 17, 3.2f, 11, -12), pink);
  Fill(c, Ellipse(41.2f, 17, 3.2f, 11, 12), pink);
  Fill(c, head, p);
  Eye(c, 24, 41, 3.4f, 4.3f);
  Eye(c, 40, 41, 3.4f, 4.3f);
  Fill(c, Ellipse(32, 46.5f, 2.8f, 2), Rgb(236, 100, 130));
  Fill(c, Capsule(32, 48, 32, 50, 0.6f), Ink);
  Smile(c, 32, 50, 2.4f);
  // The front teeth: a rounded rectangle grown by 0.8 in Ink for its rim, then filled white, then
  // split by a thin line.
  Fill(c, Grow(RoundRect(29.6f, 51, 34.4f, 56, 1.2f), 0.8f), Ink);
  Fill(c, RoundRect(29.6f, 51, 34.4f, 56, 1.2f), White);
  Fill(c, Capsule(32, 51.5f, 32, 55.5f, 0.35f), Ink, 0.7f);
  Cheeks(c, 17, 47, 48, 3.5f);
}

void Bear(Canvas& c, Rgba body) {
  // Round ears are what set the bear's outline apart from the cat's pointed ones and the rabbit's
  // long ones.
  Shape ears = Union(Circle(11.5f, 18, 9.5f), Circle(52.5f, 18, 9.5f));
  Shape head = Ellipse(32, 39.5f, 26.5f, 22.5f);
  Outline(c, Union(ears, head));
  Paint p = Shaded(body, 32, 36, 26);
  Fill(c, ears, p);
  Rgba tan = Rgb(236, 198, 146);
  Fill(c, Circle(11.5f, 18, 5), tan);
  Fill(c, Circle(52.5f, 18, 5), tan);
  Fill(c, head, p);
  Fill(c, Ellipse(32, 46, 10.5f, 8), tan);
  Fill(c, Ellipse(32, 42, 4.2f, 3), Ink);
  Fill(c, Circle(30.8f, 41.2f, 1), White, 0.8f);
  Fill(c, Capsule(32, 44.5f, 32, 47.5f, 0.7f), Ink);
  Smile(c, 32, 47.5f, 2.6f);
  Eye(c, 21.5f, 35, 3.2f, 3.6f);
  Eye(c, 42.5f, 35, 3.2f, 3.6f);
  // A pale crescent on the forehead.
  Fill(c, Subtract(Circle(32, 24, 5), Circle(32, 21.5f, 5)), Lighter(body, 0.45f));
  Cheeks(c, 15, 49, 44, 3.4f);
}

void Frog(Canvas& c, Rgba body) {
  // The eyes sit on two bumps above a wide, flat head, and the BigEyes are centred on those bumps.
  Shape bumps = Union(Circle(16.5f, 21, 11), Circle(47.5f, 21, 11));
  Shape head = Ellipse(32, 42, 28.5f, 17.5f);
  Outline(c, Union(bumps, head));
  Paint p = Shaded(body, 32, 34, 28);
  Fill(c, bumps, p);
  Fill(c, head, p);
  // A pale, translucent throat patch, lightened from the body colour.
  Fill(c, Ellipse(32, 50, 17, 7), Lighter(body, 0.5f), 0.9f, &head);
  BigEye(c, 16.5f, 21, 7.6f, 1.2f);
  BigEye(c, 47.5f, 21, 7.6f, -1.2f);
  Fill(c, Arc(32, 31, 15, 38, 142, 1.1f), Ink);
  Rgba spot = Darker(body, 0.3f);
  Fill(c, Circle(9, 38, 2.2f), spot, 1, &head);
  Fill(c, Circle(55, 38, 2.2f), spot, 1, &head);
  Fill(c, Circle(12.5f, 45.5f, 1.5f), spot, 1, &head);
  Fill(c, Circle(51.5f, 45.5f, 1.5f), spot, 1, &head);
  Fill(c, Circle(29, 35, 0.9f), Ink);
  Fill(c, Circle(35, 35, 0.9f), Ink);
  Cheeks(c, 12, 52, 40, 3.4f);
}

// The bonus animal of set 0. It takes no colour, because its gold comes from Gold.
void Owl(Canvas& c) {
  std::vector<float> tuft = {9, 20, 11, 2, 25, 13};
  Shape tufts = Union(Polygon(tuft), Mirror(tuft, true));
  Shape body = Ellipse(32, 37, 23, 24);
  Shape wings = Union(Ellipse(10, 42, 6, 12, 15), Ellipse(54, 42, 6, 12, -15));
  Outline(c, Union({tufts, body, wings}));
  Paint p = Gold(32, 34, 26);
  Fill(c, tufts, p);
  // The wings get a Gold gradient centred lower and wider than the body's, so they shade apart
  // from the body they overlap.
  Fill(c, wings, Gold(32, 40, 30));
  Fill(c, body, p);
  Rgba face = Rgb(255, 248, 214);
  Fill(c, Circle(22.5f, 30, 10), face);
  Fill(c, Circle(41.5f, 30, 10), face);
  BigEye(c, 22.5f, 30, 6, 1);
  BigEye(c, 41.5f, 30, 6, -1);
  Fill(c, Grow(Polygon({28.5f, 37, 35.5f, 37, 32, 43.5f}), 0.7f), Ink);
  Fill(c, Polygon({28.5f, 37, 35.5f, 37, 32, 43.5f}), Rgb(250, 140, 40));
  Rgba mark = Rgb(205, 128, 10);
  // Three arcs at y 48 (x 24, 32, 40), then two at y 53 (x 28, 36), give staggered feather
  // scallops on the breast.
  for (int i = 0; i < 3; i++) {
    float x = 24 + i * 8;
    Fill(c, Arc(x, 48, 3, 20, 160, 0.8f), mark);
  }
  Fill(c, Arc(28, 53, 3, 20, 160, 0.8f), mark);
  Fill(c, Arc(36, 53, 3, 20, 160, 0.8f), mark);
  Sparkle(c, 56, 8, 5);
  Sparkle(c, 7, 56, 3.5f);
}

// ---- Sea -------------------------------------------------------------------

void Fish(Canvas& c, Rgba body) {
  // The fish faces left: its tail points right and its eye is at x 16.5, so BigEye gets a negative
  // look.
  Shape torso = Ellipse(27, 34, 21.5f, 17.5f);
  Shape tail = Polygon({40, 34, 62, 15, 57, 34, 62, 53});
  Shape fin = Polygon({16, 19, 29, 8, 39, 20});
  Shape lower = Polygon({24, 48, 33, 57, 36, 47});
  Outline(c, Union({torso, tail, fin, lower}));
  Rgba deep = Rgb(240, 130, 40);
  // The tail, fins and two body bands all use the fixed orange deep rather than the body colour,
  // so they look the same in any set.
  Fill(c, tail, Linear(44, 0, deep, 62, 0, Lighter(deep, 0.2f)));
  Fill(c, fin, deep);
  Fill(c, lower, deep);
  Fill(c, torso, Shaded(body, 27, 34, 22));
  Fill(c, Capsule(31, 12, 31, 56, 2.8f), deep, 1, &torso);
  Fill(c, Capsule(41, 14, 41, 54, 2.2f), deep, 1, &torso);
  BigEye(c, 16.5f, 30, 5.6f, -1);
  Fill(c, Capsule(6.5f, 38, 10, 38.8f, 0.9f), Ink);
  Fill(c, Ellipse(17, 40.5f, 3, 1.8f), Blush, 0.55f);
  Fill(c, Ellipse(24, 43, 1.8f, 1.1f), White, 0.6f);
}

void Octopus(Canvas& c, Rgba body) {
  Shape head = Ellipse(32, 25, 21, 19.5f);
  std::vector<Shape> arms;
  // The five arms spread outward: bend grows from -5 on the left to +5 on the right, and each arm
  // bends by 0.6 b at y 46 and by b at y 53.
  const float xs[5] = {13, 22.5f, 32, 41.5f, 51};
  const float bend[5] = {-5, -2.5f, 0, 2.5f, 5};
  for (int i = 0; i < 5; i++) {
    float x = xs[i], b = bend[i];
    // The arm tip at y 58.5 curls 3 more units outward for the two arms on each side, while the
    // middle arm (i == 2) stays straight and is 0.2 thinner.
    arms.push_back(Stroke({x, 36, x + b * 0.6f, 46, x + b, 53,
                           x + b +
                               (i < 2   ? -3.0f
                                : i > 2 ? 3.0f
                                        : 0.0f),
                           58.5f},
                          3.6f - (i == 2 ? 0.2f : 0.0f)));
  }
  Shape legs = Union(arms);
  Outline(c, Union(head, legs));
  // The arms are filled before the head, so the head covers their tops.
  Fill(c, legs, Shaded(Darker(body, 0.05f), 32, 44, 20));
  Rgba sucker = Lighter(body, 0.55f);
  for (int i = 0; i < 5; i++) {
    // Each sucker sits on its arm at 0.8 of that arm's bend, between the bend points at y 46 and y
    // 53.
    float x = xs[i] + bend[i] * 0.8f;
    Fill(c, Circle(x, 50, 1.2f), sucker);
  }
  Fill(c, head, Shaded(body, 32, 24, 22));
  Rgba spot = Lighter(body, 0.4f);
  Fill(c, Circle(21, 15, 2.6f), spot);
  Fill(c, Circle(41, 13, 2), spot);
  Fill(c, Circle(46, 21, 1.7f), spot);
  Fill(c, Circle(27, 10.5f, 1.4f), spot);
  Eye(c, 24.5f, 28, 3.2f, 4.2f);
  Eye(c, 39.5f, 28, 3.2f, 4.2f);
  Fill(c, Circle(32, 36, 2.8f), Ink);
  Fill(c, Circle(32, 36, 1.4f), Rgb(255, 150, 170));
  Cheeks(c, 18, 46, 34, 3.4f);
}

void Crab(Canvas& c, Rgba body) {
  Shape torso = Ellipse(32, 42, 21, 13.5f);
  // The eyes stand on stalks above the shell. This is the crab's outline cue, together with the
  // notched claws.
  Shape stalks = Union(Capsule(25, 32, 24, 20, 1.6f), Capsule(39, 32, 40, 20, 1.6f));
  Shape eyes = Union(Circle(24, 18, 4.8f), Circle(40, 18, 4.8f));
  Shape arms = Union(Stroke({15, 40, 9, 34, 9, 28}, 2.8f), Stroke({49, 40, 55, 34, 55, 28}, 2.8f));
  Shape notchL = Polygon({9.5f, 21, 4, 9, 15, 9});
  Shape notchR = Polygon({54.5f, 21, 49, 9, 60, 9});
  // Each claw is a circle with a triangle cut out of its top, which makes an open pincer.
  Shape claws = Union(Subtract(Circle(9.5f, 20, 8), notchL), Subtract(Circle(54.5f, 20, 8), notchR));
  std::vector<Shape> legList;
  for (int i = 0; i < 3; i++) {
    float y = 44 + i * 4.5f;
    float k = static_cast<float>(i);
    // Three legs on each side, 4.5 units apart. Each lower leg reaches one unit further out (k),
    // so the legs fan outward.
    legList.push_back(Stroke({16, y, 8 - k, y + 3, 6 - k, y + 8}, 1.8f));
    legList.push_back(Stroke({48, y, 56 + k, y + 3, 58 + k, y + 8}, 1.8f));
  }
  Shape legs = Union(legList);
  Outline(c, Union({torso, stalks, eyes, arms, claws, legs}));
  Rgba deep = Darker(body, 0.15f);
  Fill(c, legs, deep);
  Fill(c, arms, deep);
  // The claws union is shaded from the left claw's centre. The next line refills the right claw
  // with a gradient centred on itself, so both claws are lit alike.
  Fill(c, claws, Shaded(body, 9, 20, 9));
  Fill(c, Subtract(Circle(54.5f, 20, 8), notchR), Shaded(body, 54, 20, 9));
  Fill(c, stalks, deep);
  Fill(c, torso, Shaded(body, 32, 40, 22));
  Rgba spot = Lighter(body, 0.4f);
  Fill(c, Circle(22, 38, 1.8f), spot);
  Fill(c, Circle(42, 37, 1.5f), spot);
  Fill(c, Circle(32, 35, 1.3f), spot);
  BigEye(c, 24, 18, 4.8f, 0.8f);
  BigEye(c, 40, 18, 4.8f, -0.8f);
  Fill(c, Arc(32, 43, 4.2f, 20, 160, 0.9f), Ink);
  Cheeks(c, 20, 44, 45, 3);
}

void Turtle(Canvas& c, Rgba shell) {
  Rgba skin = Rgb(178, 222, 120);
  // Only the shell takes the set colour. The head, flippers and tail use the fixed skin green.
  Shape headS = Circle(32, 13, 8.5f);
  Shape flippers = Union({Ellipse(11.5f, 27, 8.5f, 5, -32), Ellipse(52.5f, 27, 8.5f, 5, 32),
                          Ellipse(13.5f, 53, 7, 4.5f, 32), Ellipse(50.5f, 53, 7, 4.5f, -32)});
  Shape tail = Polygon({28, 56, 36, 56, 32, 63});
  Shape back = Ellipse(32, 39, 21.5f, 19);
  Outline(c, Union({headS, flippers, tail, back}));
  Fill(c, flippers, Shaded(skin, 32, 30, 30));
  Fill(c, tail, skin);
  Fill(c, headS, Shaded(skin, 32, 12, 9));
  Fill(c, back, Shaded(shell, 32, 38, 22));
  Rgba line = Darker(shell, 0.35f);
  // A star with equal inner and outer radii and 3 points has six evenly spaced corners, which is a
  // hexagon: the shell's central plate.
  std::vector<float> hex = StarPoints(32, 39, 7.5f, 7.5f, 3, 0);
  Fill(c, Grow(Polygon(hex), 1.0f), line);
  Fill(c, Polygon(hex), Lighter(shell, 0.25f));
  // Six seam lines at 60-degree steps, running from radius 8 (just outside the plate's 7.5) to
  // radius 24, which is beyond the shell.
  for (int i = 0; i < 6; i++) {
    float a = (i * 60 - 90) * 3.14159265f / 180.0f;
    Fill(c,
         Capsule(32 + 8 * std::cos(a), 39 + 8 * std::sin(a), 32 + 24 * std::cos(a), 39 + 24 * std::sin(a),
                 0.9f),
         line, 1, &back);
  }
  // Taking the shell shrunk by 3 away from the shell leaves a 3-unit band just inside its edge,
  // painted lighter as a rim.
  Fill(c, Subtract(back, Grow(back, -3)), Lighter(shell, 0.3f));
  Fill(c, Circle(28.5f, 12, 1.9f), Ink);
  Fill(c, Circle(35.5f, 12, 1.9f), Ink);
  Fill(c, Circle(28, 11.3f, 0.7f), White);
  Fill(c, Circle(35, 11.3f, 0.7f), White);
  Fill(c, Arc(32, 14.5f, 2.6f, 20, 160, 0.6f), Ink);
  Fill(c, Ellipse(26.5f, 15.5f, 1.8f, 1.1f), Blush, 0.6f);
  Fill(c, Ellipse(37.5f, 15.5f, 1.8f, 1.1f), Blush, 0.6f);
}

void Starfish(Canvas& c) {
  // The star is grown by 3.2, which rounds and thickens its five points before it is outlined and
  // filled.
  Shape star = Grow(Polygon(StarPoints(32, 35, 26, 11.5f, 5, 0)), 3.2f);
  Outline(c, star);
  Fill(c, star, Gold(32, 34, 26));
  Rgba dot = Rgb(255, 252, 220);
  // Arm i points at i * 72 - 90 degrees, so arm 0 points straight up. Each arm gets two dots, at
  // radius 16 and at radius 21, the outer one smaller.
  for (int i = 0; i < 5; i++) {
    float a = (i * 72 - 90) * 3.14159265f / 180.0f;
    Fill(c, Circle(32 + 16 * std::cos(a), 35 + 16 * std::sin(a), 1.6f), dot);
    Fill(c, Circle(32 + 21 * std::cos(a), 35 + 21 * std::sin(a), 1.1f), dot);
  }
  Eye(c, 27, 34, 2.8f, 3.6f);
  Eye(c, 37, 34, 2.8f, 3.6f);
  Smile(c, 32, 39.5f, 2.4f);
  Cheeks(c, 22.5f, 41.5f, 39.5f, 2.8f);
  Sparkle(c, 56, 8, 5);
  Sparkle(c, 8, 10, 3.5f);
}

// ---- Farm ------------------------------------------------------------------

void Pig(Canvas& c, Rgba body) {
  // Floppy ears are made from a polygon and its mirror, like the cat's but broader and lower.
  std::vector<float> ear = {8, 26, 8.5f, 6, 26, 15};
  Shape ears = Union(Polygon(ear), Mirror(ear, true));
  Shape head = Ellipse(32, 38, 24.5f, 21);
  Outline(c, Union(ears, head));
  Paint p = Shaded(body, 32, 36, 26);
  Fill(c, ears, p);
  Rgba deep = Rgb(236, 120, 150);
  std::vector<float> inner = {12, 22, 12.5f, 11, 21, 16};
  Fill(c, Polygon(inner), deep);
  Fill(c, Mirror(inner, true), deep);
  Fill(c, head, p);
  Shape snout = Ellipse(32, 44, 10.5f, 7.2f);
  // The snout gets its own ink rim from a grown copy, because it lies inside the head and Outline
  // drew only the outer edge.
  Fill(c, Grow(snout, 1.1f), Ink);
  Fill(c, snout, Shaded(Rgb(255, 150, 176), 32, 44, 10));
  Fill(c, Ellipse(28.5f, 44, 1.8f, 2.8f), Rgb(150, 60, 80));
  Fill(c, Ellipse(35.5f, 44, 1.8f, 2.8f), Rgb(150, 60, 80));
  Eye(c, 22, 33.5f, 3, 3.6f);
  Eye(c, 42, 33.5f, 3, 3.6f);
  Fill(c, Arc(32, 51, 3.6f, 30, 150, 0.8f), Ink);
  // Three freckles on the forehead.
  Rgba freckle = Rgb(236, 130, 158);
  Fill(c, Circle(28, 24, 1.3f), freckle);
  Fill(c, Circle(32, 22.5f, 1.3f), freckle);
  Fill(c, Circle(36, 24, 1.3f), freckle);
  Cheeks(c, 14.5f, 49.5f, 43, 3.5f);
}

void Chick(Canvas& c, Rgba body) {
  // Two feathers tilted 25 degrees apart form the tuft on top of the head.
  Shape tuft = Union(Ellipse(28.5f, 11, 2.8f, 6.5f, -25), Ellipse(35.5f, 10, 2.8f, 6.5f, 25));
  Shape wings = Union(Ellipse(9.5f, 41, 5.5f, 9.5f, 25), Ellipse(54.5f, 41, 5.5f, 9.5f, -25));
  Shape round = Circle(32, 37, 24);
  Outline(c, Union({tuft, wings, round}));
  Paint p = Shaded(body, 32, 36, 25);
  Fill(c, tuft, p);
  Fill(c, wings, Shaded(Darker(body, 0.06f), 32, 36, 25));
  Fill(c, round, p);
  Rgba orange = Rgb(250, 140, 30);
  // A diamond beak with a darker line across its middle, so it reads as an open bill.
  Shape beak = Polygon({25.5f, 41, 32, 36.5f, 38.5f, 41, 32, 46});
  Fill(c, Grow(beak, 0.9f), Ink);
  Fill(c, beak, orange);
  Fill(c, Capsule(26.5f, 41, 37.5f, 41, 0.5f), Darker(orange, 0.35f));
  Eye(c, 22.5f, 33, 3.1f, 3.9f);
  Eye(c, 41.5f, 33, 3.1f, 3.9f);
  // A pale belly and a feather mark on each wing.
  Fill(c, Ellipse(32, 53, 12, 6), Lighter(body, 0.55f), 0.8f, &round);
  Fill(c, Arc(10, 44, 3, 200, 340, 0.7f), Darker(body, 0.3f));
  Fill(c, Arc(54, 44, 3, 200, 340, 0.7f), Darker(body, 0.3f));
  Cheeks(c, 16, 48, 42, 3.4f);
}

void Hen(Canvas& c) {
  // The bonus animal of set 2, in profile and facing left. It has three tilted tail feathers, a
  // comb of three circles, a wattle and legs, all inside one outline.
  Shape tail =
      Union({Ellipse(47, 23, 4.5f, 11, 12), Ellipse(53, 27, 4.5f, 11.5f, 32), Ellipse(57, 34, 4, 10, 55)});
  Shape body = Ellipse(34, 41, 21, 16);
  Shape head = Circle(19, 24, 10);
  Shape comb = Union({Circle(14, 14, 3.4f), Circle(19.5f, 12, 3.8f), Circle(25, 14, 3.4f)});
  Shape beak = Polygon({9.5f, 22, 2.5f, 25.5f, 10, 28.5f});
  Shape wattle = Ellipse(11.5f, 31.5f, 2.4f, 3.6f);
  Shape legs = Union(Stroke({29, 55, 28, 61, 25, 62}, 1.4f), Stroke({39, 55, 40, 61, 37, 62}, 1.4f));
  Outline(c, Union({tail, body, head, comb, beak, wattle, legs}));
  Fill(c, legs, Rgb(250, 150, 40));
  Fill(c, tail, Gold(52, 28, 14));
  Fill(c, comb, Rgb(236, 60, 60));
  Fill(c, wattle, Rgb(236, 60, 60));
  Fill(c, body, Gold(34, 40, 22));
  Fill(c, head, Gold(19, 24, 11));
  Fill(c, beak, Rgb(250, 150, 40));
  Shape wing = Ellipse(37, 42, 11, 7.5f, -12);
  // The wing gets a rim in a darker gold from a grown copy, because it lies inside the body's
  // outline.
  Fill(c, Grow(wing, 0.8f), Rgb(205, 128, 10));
  Fill(c, wing, Gold(37, 40, 12));
  Fill(c, Arc(34, 44, 3, 20, 160, 0.7f), Rgb(205, 128, 10));
  Fill(c, Arc(41, 43, 3, 20, 160, 0.7f), Rgb(205, 128, 10));
  Eye(c, 18, 22.5f, 2.6f, 3.4f);
  Fill(c, Ellipse(21, 28, 2.6f, 1.6f), Blush, 0.55f);
  Sparkle(c, 56, 8, 5);
  Sparkle(c, 7, 52, 3.5f);
}

void Sheep(Canvas& c, Rgba wool) {
  // The fleece is a central circle plus 12 puffs every 30 degrees on an ellipse of radii 21 and
  // 20. Their union gives the scalloped outline that sets the sheep apart.
  std::vector<Shape> puffs = {Circle(32, 35, 21)};
  for (int i = 0; i < 12; i++) {
    float a = i * 30 * 3.14159265f / 180.0f;
    puffs.push_back(Circle(32 + 21 * std::cos(a), 35 + 20 * std::sin(a), 7.5f));
  }
  Shape fleece = Union(puffs);
  Rgba face = Rgb(78, 68, 82);
  Shape ears = Union(Ellipse(15, 35, 7.5f, 3.4f, 18), Ellipse(49, 35, 7.5f, 3.4f, -18));
  Shape muzzle = Ellipse(32, 40, 11.5f, 14.5f);
  Outline(c, fleece);
  Fill(c, fleece, Shaded(wool, 32, 34, 26));
  // Curl marks sit between the puffs, offset by 15 degrees and on a smaller ellipse (radii 17 by
  // 16), darkened from the wool colour.
  for (int i = 0; i < 12; i++) {
    float a = (i * 30 + 15) * 3.14159265f / 180.0f;
    Fill(c, Arc(32 + 17 * std::cos(a), 35 + 16 * std::sin(a), 3.2f, 180, 330, 0.6f), Darker(wool, 0.18f));
  }
  // The ears and muzzle share one rim, drawn from their grown union, because they lie over the
  // fleece.
  Fill(c, Grow(Union(ears, muzzle), 0.8f), Ink);
  Fill(c, ears, face);
  Fill(c, Ellipse(15, 35, 4.5f, 1.6f, 18), Rgb(240, 150, 170));
  Fill(c, Ellipse(49, 35, 4.5f, 1.6f, -18), Rgb(240, 150, 170));
  Fill(c, muzzle, Shaded(face, 32, 40, 14));
  Fill(c, Union({Circle(26.5f, 25.5f, 5), Circle(32, 23.5f, 5.8f), Circle(37.5f, 25.5f, 5)}),
       Lighter(wool, 0.2f));
  BigEye(c, 27, 37, 3.4f, 0.5f);
  BigEye(c, 37, 37, 3.4f, -0.5f);
  Fill(c, Polygon({29.5f, 45, 34.5f, 45, 32, 47.8f}), Rgb(240, 150, 170));
  Smile(c, 32, 48.2f, 2.2f);
  Fill(c, Arc(29.8f, 48.2f, 2.2f, 10, 170, 0.75f), White, 0.9f);
  Fill(c, Arc(34.2f, 48.2f, 2.2f, 10, 170, 0.75f), White, 0.9f);
}

void Cow(Canvas& c, Rgba body) {
  Rgba horn = Rgb(252, 240, 205);
  // The right horn is the mirrored stroke of the left one, with the same width of 3.
  Shape horns = Union(Stroke({16, 20, 10, 14, 10.5f, 6}, 3), Mirror({16, 20, 10, 14, 10.5f, 6}, false, 3));
  Shape ears = Union(Ellipse(7.5f, 29, 7, 4, -18), Ellipse(56.5f, 29, 7, 4, 18));
  Shape head = Ellipse(32, 34, 19, 21.5f);
  Shape muzzle = Ellipse(32, 48.5f, 15.5f, 10.5f);
  Outline(c, Union({horns, ears, head, muzzle}));
  Fill(c, horns, Linear(0, 20, horn, 0, 5, Rgb(225, 205, 160)));
  Paint p = Shaded(body, 32, 32, 24);
  Fill(c, ears, p);
  Fill(c, Ellipse(8, 29, 4, 1.8f, -18), Rgb(245, 170, 160));
  Fill(c, Ellipse(56, 29, 4, 1.8f, 18), Rgb(245, 170, 160));
  Fill(c, head, p);
  // Two pale patches are drawn over the head in fixed off-white, so the markings are the same in
  // any colour.
  Fill(c, Ellipse(40, 22, 8, 7, 20), Rgb(255, 250, 240), 1, &head);
  Fill(c, Ellipse(21, 41, 5, 4), Rgb(255, 250, 240), 1, &head);
  Fill(c, Union({Circle(29, 13.5f, 3.2f), Circle(33, 12.5f, 3.5f)}), Darker(body, 0.35f));
  Fill(c, muzzle, Shaded(Rgb(248, 182, 172), 32, 47, 15));
  Fill(c, Ellipse(26, 48, 2.1f, 3.1f), Rgb(150, 70, 70));
  Fill(c, Ellipse(38, 48, 2.1f, 3.1f), Rgb(150, 70, 70));
  Fill(c, Arc(32, 52.5f, 3.2f, 30, 150, 0.8f), Ink);
  Eye(c, 24.5f, 32, 3, 3.7f);
  Eye(c, 39.5f, 32, 3, 3.7f);
}

// ---- Shared tiles -------------------------------------------------------------

void Block(Canvas& c) {
  // The stone block is shared by all sets and drawn the same way in each. It has no face and no
  // set colour.
  Shape stone = RoundRect(3, 3, 61, 61, 10);
  Outline(c, stone);
  Fill(c, stone, Linear(0, 3, Rgb(176, 174, 184), 0, 61, Rgb(98, 96, 112)));
  Shape face = RoundRect(8, 8, 56, 56, 7);
  Fill(c, face, Linear(10, 10, Rgb(162, 160, 172), 54, 54, Rgb(118, 116, 132)));
  // The shrunk stone is taken away from the stone, leaving a 2-unit bevel around the edge, drawn
  // light at 0.6.
  Fill(c, Subtract(stone, Grow(stone, -2)), Rgb(210, 208, 218), 0.6f);
  Rgba crack = Rgb(64, 62, 76);
  Fill(c, Stroke({20, 8, 24, 18, 20, 26, 27, 34}, 1.0f), crack);
  Fill(c, Stroke({24, 18, 31, 21}, 0.8f), crack);
  Fill(c, Stroke({56, 38, 46, 42, 42, 52, 44, 56}, 1.0f), crack);
  Fill(c, Stroke({46, 42, 40, 40}, 0.8f), crack);
  // The seed is constant and all 14 specks come from it in a fixed order, so the speckle pattern
  // is the same on every draw.
  Dice dice(909);
  for (int i = 0; i < 14; i++) {
    float x = dice.Range(12, 52), y = dice.Range(12, 52);
    Fill(c, Circle(x, y, dice.Range(0.7f, 1.6f)), dice.Unit() < 0.5f ? Rgb(90, 88, 104) : Rgb(200, 198, 210),
         0.7f);
  }
  Fill(c, Ellipse(20, 13, 7, 2.5f, -8), White, 0.35f);
}

// A soft light: bright in the middle, falling smoothly to black at the
// tile's edge, opaque everywhere, for additive drawing at three times size.
void Glow(Canvas& c, int x0) {
  // The glow writes pixels directly with Set, not through the view, so it needs its tile's pixel
  // offset x0. It overwrites every pixel of the tile.
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      // The distance is normalised so that r2 = 1 at 31 pixels from the tile centre. Pixels
      // outside that circle, such as the corners, get k = 0, which gives opaque black.
      float dx = (x + 0.5f - 32) / 31.0f, dy = (y + 0.5f - 32) / 31.0f;
      float r2 = dx * dx + dy * dy;
      float k = r2 < 1 ? (1 - r2) * (1 - r2) : 0.0f;
      float core = k * k;
      // Near the centre k and core are about 1, which gives (1.0, 0.872, 0.56), a warm white. At
      // r2 = 0.5, k = 0.25 and core = 0.0625, which gives about (0.21, 0.18, 0.10).
      Rgba light{k * 1.0f * 0.8f + core * 0.2f, k * 0.84f * 0.8f + core * 0.2f,
                 k * 0.45f * 0.8f + core * 0.2f, 1};
      c.Set(x0 + x, y, light);
    }
}

// The rows are sets and the columns are kinds 1 to 4, read as Colours[set][kind - 1]. Set 0 kind 2
// is a near-white lilac.
const Rgba Colours[3][4] = {
    {Rgb(246, 150, 58), Rgb(236, 230, 248), Rgb(156, 100, 58), Rgb(104, 196, 74)},
    {Rgb(255, 208, 60), Rgb(176, 98, 214), Rgb(232, 72, 58), Rgb(74, 164, 104)},
    {Rgb(250, 168, 188), Rgb(255, 218, 60), Rgb(250, 246, 234), Rgb(206, 148, 86)},
};

// The sweeper: its animal, smaller, inside a bright ring, with a star badge.
void Sweeper(Canvas& c, int set, int kind) {
  // The current view is copied before the nested scope changes it, so the inner view can be built
  // from the tile's own origin and scale.
  View outer = CurrentView;
  Rgba tint = Colours[set][kind - 1];
  Shape ring = Subtract(Circle(32, 32, 31), Circle(32, 32, 27.5f));
  // The disc behind the animal blends from near white to the animal's colour, lightened, so each
  // sweeper is tinted by its kind.
  Fill(c, Circle(32, 32, 29), Radial(32, 30, 29, Rgb(255, 255, 250), Lighter(tint, 0.45f)));
  Fill(c, Grow(ring, 1), Ink);
  Fill(c, ring, Linear(8, 4, Rgb(255, 255, 230), 56, 60, Rgb(255, 196, 40)));
  // Eight white studs at 45-degree steps, offset by 22.5 degrees, sit on the ring at radius 29.3,
  // between its inner radius of 27.5 and its outer radius of 31.
  for (int i = 0; i < 8; i++) {
    float a = (i * 45 + 22.5f) * 3.14159265f / 180.0f;
    Fill(c, Circle(32 + 29.3f * std::cos(a), 32 + 29.3f * std::sin(a), 0.9f), White);
  }
  {
    // Scale 0.74 shrinks the 64-unit animal to 47.36 units. The offsets 8.32 and 7.32 centre it at
    // (32, 31), one unit above the tile centre, inside the ring.
    float s = 0.74f;
    ViewScope inner(View{outer.originX + (32 - 32 * s) * outer.scale,
                         outer.originY + (31 - 32 * s) * outer.scale, outer.scale * s});
    // Kind is 1 to 4 here, so this always draws a plain animal inside the scope. The view returns
    // to the tile's view when the scope closes, before the badge is drawn.
    DrawAnimal(c, set, kind);
  }
  Shape badge = Polygon(StarPoints(51.5f, 51.5f, 11, 5, 5, 0));
  Fill(c, Grow(badge, 1.6f), Ink);
  Fill(c, badge, Linear(44, 42, Rgb(255, 255, 255), 58, 60, Rgb(255, 220, 90)));
  // The badge dot is the animal's colour, darkened. For set 0 kind 2 it is darkened by 0.45
  // instead of 0.1, because that colour is close to white and would not show on the pale badge.
  Fill(c, Circle(51.5f, 52.3f, 2.6f), Darker(tint, kind == 2 && set == 0 ? 0.45f : 0.1f));
  Sparkle(c, 8, 8, 5);
}

}  // namespace

// The set must be 0 to 2 and the kind 1 to 4. Kind 10, the bonus animal, has no entry here.
Rgba AnimalColour(int set, int kind) {
  return Colours[set][kind - 1];
}

void DrawAnimal(Canvas& c, int set, int kind) {
  // Kind 10 is the gold bonus animal of the set: Owl, Starfish or Hen. Any other set draws nothing
  // for it.
  if (kind == 10) {
    if (set == 0) Owl(c);
    if (set == 1) Starfish(c);
    if (set == 2) Hen(c);
    return;
  }
  Rgba body = Colours[set][kind - 1];
  // Indexed like Colours, so each drawing function receives the colour at the same set and kind.
  // Kind must be 1 to 4 at this point.
  static void (*const draw[3][4])(Canvas&, Rgba) = {
      {Cat, Rabbit, Bear, Frog},
      {Fish, Octopus, Crab, Turtle},
      {Pig, Chick, Sheep, Cow},
  };
  draw[set][kind - 1](c, body);
}

Canvas MakeParts(int set) {
  // Twelve 64-pixel tiles side by side. Tile 0 is never drawn on, so it stays as the canvas
  // starts.
  Canvas c(768, 64);
  // Tile 1 to 4: the animals. Tiles 5 to 8: their sweepers, kind t - 4. Tile 9: the block. Tile
  // 10: the bonus animal. Tile 11: the glow.
  for (int t = 1; t <= 11; t++) {
    // Each tile's view shifts drawing by 64 t pixels at scale 1, so every drawing function works
    // in its own 0 to 64 coordinates. Glow ignores the view and takes the offset as x0.
    ViewScope view(View{64.0f * t, 0, 1});
    if (t <= 4 || t == 10) DrawAnimal(c, set, t);
    if (t >= 5 && t <= 8) Sweeper(c, set, t - 4);
    if (t == 9) Block(c);
    if (t == 11) Glow(c, 64 * t);
  }
  return c;
}
