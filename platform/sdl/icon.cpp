// The program's window icon, a round-faced cat in the game's bright style,
// painted in code at 256 x 256 from a few shapes (ears, head, muzzle, eyes,
// nose, mouth, cheeks, whiskers), each a signed distance with an optional
// dark outline, sampled 4 x 4 per pixel for smooth edges.
#include <math.h>

#include "platform/sdl/sdl_hooks.h"
#include "platform/sdl/sdl_internal.h"

namespace {

// Paints the window icon into RGBA bytes: every shape gives a signed distance (negative inside),
// `Paint` turns that into an outline band and a fill, and `Sample` stacks the shapes back to front
// into one premultiplied colour per point. `SdlPaintIcon` takes 4 x 4 samples per pixel, averages
// them and divides the colour by the coverage to get straight RGBA. Shapes drawn later cover
// earlier ones, so the order in `Sample` is the picture's depth order.
struct Rgba {
  float r, g, b, a;
};

// Channels are 0..255 and alpha is 0..1; `Over` multiplies the channels by alpha, so the colour
// built up in `Sample` stays premultiplied.
constexpr Rgba Outline = {70, 40, 28, 1};
constexpr Rgba Fur = {248, 168, 72, 1};
constexpr Rgba EarInside = {252, 186, 176, 1};
constexpr Rgba Cream = {255, 242, 222, 1};
constexpr Rgba Eye = {44, 32, 30, 1};
constexpr Rgba White = {255, 255, 255, 1};
constexpr Rgba Nose = {232, 112, 124, 1};
constexpr Rgba Blush = {250, 130, 140, 0.45f};

// An approximate distance: the normalised radius minus 1, scaled by the smaller radius. It is
// exact for circles: with rx = ry = 10, a point 15 from the centre gives (1.5 - 1) * 10 = 5.
float Ellipse(float x, float y, float cx, float cy, float rx, float ry) {
  float dx = (x - cx) / rx, dy = (y - cy) / ry;
  return (sqrtf(dx * dx + dy * dy) - 1.0f) * (rx < ry ? rx : ry);
}

float Segment(float x, float y, float ax, float ay, float bx, float by, float halfWidth) {
  float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  float t = (px * dx + py * dy) / (dx * dx + dy * dy);
  // Clamping t to 0..1 makes the nearest point lie on the segment, so the ends become round caps
  // of radius halfWidth.
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  float ex = px - dx * t, ey = py - dy * t;
  return sqrtf(ex * ex + ey * ey) - halfWidth;
}

// Signed distance to a triangle (negative inside), corners rounded by r.
float Triangle(float x, float y, const float* v, float r) {
  float best = 1e9f, sign = 1.0f;
  int inside = 1, negative = 0, positive = 0;
  for (int i = 0; i < 3; i++) {
    float ax = v[i * 2], ay = v[i * 2 + 1], bx = v[(i + 1) % 3 * 2], by = v[(i + 1) % 3 * 2 + 1];
    float d = Segment(x, y, ax, ay, bx, by, 0.0f);
    if (d < best) best = d;
    // The sign of each edge's cross product tells which side of that edge the point lies on. The
    // point is inside when no two signs differ, whatever the winding; a point on an edge has cross
    // 0 and still counts as inside.
    float cross = (bx - ax) * (y - ay) - (by - ay) * (x - ax);
    if (cross < 0) negative = 1;
    if (cross > 0) positive = 1;
  }
  inside = !(negative && positive);
  if (inside) sign = -1.0f;
  // Subtracting r grows the shape by r all round, which rounds its corners.
  return sign * best - r;
}

void Over(Rgba* dst, Rgba src, float coverage) {
  float a = src.a * coverage;
  dst->r = src.r * a + dst->r * (1 - a);
  dst->g = src.g * a + dst->g * (1 - a);
  dst->b = src.b * a + dst->b * (1 - a);
  dst->a = a + dst->a * (1 - a);
}

// A filled shape with an outline of width outline around it.
void Paint(Rgba* dst, float distance, Rgba fill, float outline) {
  // The outline colour covers everything within outline of the edge. The fill then covers the part
  // where distance < 0, so the outline shows only in the band 0 <= distance < outline.
  if (outline > 0 && distance < outline) Over(dst, Outline, 1);
  if (distance < 0) Over(dst, fill, 1);
}

// The colour (premultiplied) at one point of the picture.
Rgba Sample(float x, float y) {
  Rgba c = {0, 0, 0, 0};
  const float leftEar[6] = {34, 122, 58, 22, 122, 74};
  // The right ear mirrors the left one about x = 128.
  const float rightEar[6] = {256 - 34, 122, 256 - 58, 22, 256 - 122, 74};
  const float leftInside[6] = {50, 98, 62, 40, 106, 74};
  const float rightInside[6] = {256 - 50, 98, 256 - 62, 40, 256 - 106, 74};
  Paint(&c, Triangle(x, y, leftEar, 6), Fur, 6);
  Paint(&c, Triangle(x, y, rightEar, 6), Fur, 6);
  Paint(&c, Triangle(x, y, leftInside, 3), EarInside, 0);
  Paint(&c, Triangle(x, y, rightInside, 3), EarInside, 0);
  Paint(&c, Ellipse(x, y, 128, 148, 108, 92), Fur, 6);
  Paint(&c, Ellipse(x, y, 128, 188, 54, 38), Cream, 0);
  for (int side = -1; side <= 1; side += 2) {
    float ex = 128 + side * 42;
    // The blush blends at its own alpha of 0.45 over the fur, with no outline.
    if (Ellipse(x, y, 128 + side * 70, 178, 17, 12) < 0) Over(&c, Blush, 1);
    Paint(&c, Ellipse(x, y, ex, 138, 14, 19), Eye, 0);
    Paint(&c, Ellipse(x, y, ex + 5, 130, 5.5f, 6.5f), White, 0);
    Paint(&c, Segment(x, y, 128 + side * 62, 196, 128 + side * 106, 190, 2.2f), Outline, 0);
    Paint(&c, Segment(x, y, 128 + side * 60, 206, 128 + side * 102, 212, 2.2f), Outline, 0);
    // The two strokes of each side meet at (128 ± 13, 194) and form the mouth.
    Paint(&c, Segment(x, y, 128, 180, 128 + side * 13, 194, 2.6f), Outline, 0);
    Paint(&c, Segment(x, y, 128 + side * 13, 194, 128 + side * 26, 186, 2.6f), Outline, 0);
  }
  const float nose[6] = {116, 166, 140, 166, 128, 179};
  Paint(&c, Triangle(x, y, nose, 3), Nose, 0);
  return c;
}

}  // namespace

void SdlPaintIcon(uint8_t* rgba) {
  constexpr int Steps = 4;
  for (int py = 0; py < IconSize; py++) {
    for (int px = 0; px < IconSize; px++) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < Steps; sy++)
        for (int sx = 0; sx < Steps; sx++) {
          // The sample points are the centres of a 4 x 4 grid inside the pixel: offsets 0.125,
          // 0.375, 0.625 and 0.875.
          Rgba c = Sample(px + (sx + 0.5f) / Steps, py + (sy + 0.5f) / Steps);
          r += c.r;
          g += c.g;
          b += c.b;
          a += c.a;
        }
      uint8_t* out = rgba + (py * IconSize + px) * 4;
      float n = Steps * Steps;
      // No coverage at all gives a fully transparent pixel, and this also avoids dividing by zero
      // below.
      if (a <= 0) {
        out[0] = out[1] = out[2] = out[3] = 0;
        continue;
      }
      // The premultiplied sums divided by the summed alpha give the coverage-weighted straight
      // colour. Alpha is the mean coverage: 8 opaque samples of 16 give lroundf(0.5 * 255) = 128.
      out[0] = uint8_t(lroundf(r / a));
      out[1] = uint8_t(lroundf(g / a));
      out[2] = uint8_t(lroundf(b / a));
      out[3] = uint8_t(lroundf(a / n * 255));
    }
  }
}

void SdlIconPixels(uint8_t* rgba) {
  SdlPaintIcon(rgba);
}
