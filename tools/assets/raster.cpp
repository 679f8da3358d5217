// The rasteriser behind every generated picture: signed-distance shapes
// filled with one-pixel anti-aliasing onto a premultiplied float canvas, and
// the PNG writer (libpng, no time chunk, fixed settings, so the bytes only
// depend on the pixels).
#include "tools/assets/raster.h"

#include <png.h>
#include <stdio.h>

#include <algorithm>
#include <cmath>

namespace {

float Clamp01(float v) {
  return v < 0 ? 0 : v > 1 ? 1 : v;
}

// Projects p onto segment ab and clamps the projection to the ends, so points beyond an end
// measure to that endpoint. A zero-length segment measures to a.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
  float ex = bx - ax, ey = by - ay;
  float wx = px - ax, wy = py - ay;
  float len2 = ex * ex + ey * ey;
  float t = len2 > 0 ? Clamp01((wx * ex + wy * ey) / len2) : 0;
  float dx = wx - ex * t, dy = wy - ey * t;
  return std::sqrt(dx * dx + dy * dy);
}

// The box of the points grown by `pad` on every side. Coordinates must already be in canvas space.
Box PointsBox(const std::vector<float>& xy, float pad) {
  Box b{1e9f, 1e9f, -1e9f, -1e9f};
  for (size_t i = 0; i + 1 < xy.size(); i += 2) {
    b.x0 = std::min(b.x0, xy[i]);
    b.x1 = std::max(b.x1, xy[i]);
    b.y0 = std::min(b.y0, xy[i + 1]);
    b.y1 = std::max(b.y1, xy[i + 1]);
  }
  b.x0 -= pad;
  b.y0 -= pad;
  b.x1 += pad;
  b.y1 += pad;
  return b;
}

// Shapes are mapped through CurrentView when they are built, so a later change of view never moves
// a shape that already exists.
std::vector<float> ToCanvas(const std::vector<float>& xy) {
  std::vector<float> out(xy.size());
  for (size_t i = 0; i + 1 < xy.size(); i += 2) {
    out[i] = ViewX(xy[i]);
    out[i + 1] = ViewY(xy[i + 1]);
  }
  return out;
}

}  // namespace

// Takes 0..255 channels and a straight, not premultiplied, alpha.
Rgba Rgb(int r, int g, int b, float a) {
  return Rgba{r / 255.0f, g / 255.0f, b / 255.0f, a};
}
// Every channel, alpha included, moves linearly from a (t = 0) to b (t = 1).
Rgba Mix(Rgba a, Rgba b, float t) {
  return Rgba{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// Mixes toward white but keeps the colour's own alpha, so only the hue lightens.
Rgba Lighter(Rgba c, float t) {
  return Mix(c, Rgba{1, 1, 1, c.a}, t);
}
Rgba Darker(Rgba c, float t) {
  return Mix(c, Rgba{0, 0, 0, c.a}, t);
}
// Four floats per pixel, all zero: the canvas starts fully transparent.
Canvas::Canvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, 0.0f) {}

// Source-over compositing in premultiplied form: the straight colour is multiplied by its
// effective alpha here. For example, white at coverage 0.5 over an empty pixel stores (0.5, 0.5,
// 0.5, 0.5). Points off the canvas are ignored.
void Canvas::Blend(int x, int y, Rgba c, float coverage) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  float a = Clamp01(c.a * coverage);
  if (a <= 0) return;
  float* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
  float keep = 1 - a;
  p[0] = c.r * a + p[0] * keep;
  p[1] = c.g * a + p[1] * keep;
  p[2] = c.b * a + p[2] * keep;
  p[3] = a + p[3] * keep;
}

// Divides the premultiplied colour back out, so the pixel above reads as (1, 1, 1, 0.5). There is
// no bounds check, so x and y must lie on the canvas.
Rgba Canvas::At(int x, int y) const {
  const float* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
  if (p[3] <= 0) return Rgba{0, 0, 0, 0};
  return Rgba{p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3]};
}

// Overwrites the pixel without blending, storing the colour premultiplied. It has no bounds check
// either.
void Canvas::Set(int x, int y, Rgba c) {
  float* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
  p[0] = c.r * c.a;
  p[1] = c.g * c.a;
  p[2] = c.b * c.a;
  p[3] = c.a;
}

// thread_local gives each worker thread in main.cpp its own view, so jobs drawn at the same time
// do not move each other's shapes.
thread_local View CurrentView;

// Saves the previous view and restores it on destruction, so nested scopes unwind in order.
ViewScope::ViewScope(View v) : saved(CurrentView) {
  CurrentView = v;
}
ViewScope::~ViewScope() {
  CurrentView = saved;
}

// For example, with origin 100 and scale 2, a design x of 10 maps to 120.
float ViewX(float x) {
  return CurrentView.originX + x * CurrentView.scale;
}
float ViewY(float y) {
  return CurrentView.originY + y * CurrentView.scale;
}
float ViewLen(float d) {
  return d * CurrentView.scale;
}

// An exact signed distance: negative inside the circle, in canvas pixels.
Shape Circle(float cx, float cy, float r) {
  float x = ViewX(cx), y = ViewY(cy), rr = ViewLen(r);
  return Shape{[=](float px, float py) { return std::hypot(px - x, py - y) - rr; },
               Box{x - rr, y - rr, x + rr, y + rr}};
}

// Rotates the point into the ellipse's frame and uses the approximation k0(k0 - 1)/k1. The sign is
// exact and the magnitude close near the edge. k1 is zero only at the centre, which gets the
// smaller radius as its depth. The square box of the larger radius covers any rotation.
Shape Ellipse(float cx, float cy, float rx, float ry, float angle) {
  float x = ViewX(cx), y = ViewY(cy), a = ViewLen(rx), b = ViewLen(ry);
  float rad = angle * 3.14159265f / 180.0f;
  float cs = std::cos(rad), sn = std::sin(rad);
  float ext = std::max(a, b);
  return Shape{[=](float px, float py) {
                 float dx = px - x, dy = py - y;
                 float lx = dx * cs + dy * sn, ly = -dx * sn + dy * cs;
                 float k0 = std::hypot(lx / a, ly / b);
                 float k1 = std::hypot(lx / (a * a), ly / (b * b));
                 if (k1 <= 0) return -std::min(a, b);
                 return k0 * (k0 - 1) / k1;
               },
               Box{x - ext, y - ext, x + ext, y + ext}};
}

// The distance to a box shrunk by `radius` on each side, minus `radius`, which rounds the corners.
// The box is taken corner for corner, so x0 < x1 and y0 < y1 must hold after the view mapping.
Shape RoundRect(float x0, float y0, float x1, float y1, float radius) {
  float ax = ViewX(x0), ay = ViewY(y0), bx = ViewX(x1), by = ViewY(y1), r = ViewLen(radius);
  float cx = (ax + bx) / 2, cy = (ay + by) / 2, hx = (bx - ax) / 2 - r, hy = (by - ay) / 2 - r;
  return Shape{[=](float px, float py) {
                 float qx = std::fabs(px - cx) - hx, qy = std::fabs(py - cy) - hy;
                 float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
                 return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0f) - r;
               },
               Box{ax, ay, bx, by}};
}

Shape Capsule(float ax, float ay, float bx, float by, float r) {
  return Stroke({ax, ay, bx, by}, r);
}

// The distance is the nearest edge, with the closing edge from the last vertex back to the first
// included. The sign flips for each edge the horizontal ray through the point crosses, so inside
// is negative. The unpadded box is enough because Fill adds a one-pixel margin.
Shape Polygon(const std::vector<float>& xy) {
  std::vector<float> v = ToCanvas(xy);
  size_t n = v.size() / 2;
  return Shape{[v, n](float px, float py) {
                 float d = (px - v[0]) * (px - v[0]) + (py - v[1]) * (py - v[1]);
                 float s = 1;
                 for (size_t i = 0, j = n - 1; i < n; j = i, i++) {
                   float vix = v[2 * i], viy = v[2 * i + 1], vjx = v[2 * j], vjy = v[2 * j + 1];
                   float ex = vjx - vix, ey = vjy - viy;
                   float wx = px - vix, wy = py - viy;
                   float len2 = ex * ex + ey * ey;
                   float t = len2 > 0 ? Clamp01((wx * ex + wy * ey) / len2) : 0;
                   float bx = wx - ex * t, by = wy - ey * t;
                   d = std::min(d, bx * bx + by * by);
                   bool c1 = py >= viy, c2 = py<vjy, c3 = ex * wy> ey * wx;
                   if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
                 }
                 return s * std::sqrt(d);
               },
               PointsBox(v, 0)};
}

// The distance to the polyline minus the radius, which gives round caps and joins. A single point
// has no segments and gives a disc, as the '.' glyph uses.
Shape Stroke(const std::vector<float>& xy, float r) {
  std::vector<float> v = ToCanvas(xy);
  float rr = ViewLen(r);
  size_t n = v.size() / 2;
  return Shape{[v, n, rr](float px, float py) {
                 float d = std::hypot(px - v[0], py - v[1]);
                 for (size_t i = 1; i < n; i++)
                   d = std::min(d,
                                SegmentDistance(px, py, v[2 * i - 2], v[2 * i - 1], v[2 * i], v[2 * i + 1]));
                 return d - rr;
               },
               PointsBox(v, rr)};
}

// At least 4 steps, one for every 6 degrees: a 90-degree arc gets 15 segments. The points stay in
// design units because Stroke maps them.
Shape Arc(float cx, float cy, float radius, float fromDeg, float toDeg, float r) {
  std::vector<float> xy;
  int steps = std::max(4, static_cast<int>(std::fabs(toDeg - fromDeg) / 6));
  for (int i = 0; i <= steps; i++) {
    float a = (fromDeg + (toDeg - fromDeg) * i / steps) * 3.14159265f / 180.0f;
    xy.push_back(cx + radius * std::cos(a));
    xy.push_back(cy + radius * std::sin(a));
  }
  return Stroke(xy, r);
}

// Alternates outer and inner radii over 2 * points vertices. The first outer point lies at angle
// turnDeg - 90, which is straight up (cy - outer) when y grows downward. The points are in design
// units, ready for Polygon.
std::vector<float> StarPoints(float cx, float cy, float outer, float inner, int points, float turnDeg) {
  std::vector<float> xy;
  for (int i = 0; i < points * 2; i++) {
    float a = (turnDeg - 90 + 180.0f * i / points) * 3.14159265f / 180.0f;
    float r = i % 2 ? inner : outer;
    xy.push_back(cx + r * std::cos(a));
    xy.push_back(cy + r * std::sin(a));
  }
  return xy;
}

// The minimum of the two distances, with a box enclosing both.
Shape Union(const Shape& a, const Shape& b) {
  auto da = a.distance, db = b.distance;
  return Shape{[da, db](float x, float y) { return std::min(da(x, y), db(x, y)); },
               Box{std::min(a.box.x0, b.box.x0), std::min(a.box.y0, b.box.y0), std::max(a.box.x1, b.box.x1),
                   std::max(a.box.y1, b.box.y1)}};
}

// Folds pairwise from the first shape, so `shapes` must not be empty.
Shape Union(const std::vector<Shape>& shapes) {
  Shape s = shapes[0];
  for (size_t i = 1; i < shapes.size(); i++) s = Union(s, shapes[i]);
  return s;
}

// The part of a outside b; it never reaches past a, so a's box is kept.
Shape Subtract(const Shape& a, const Shape& b) {
  auto da = a.distance, db = b.distance;
  return Shape{[da, db](float x, float y) { return std::max(da(x, y), -db(x, y)); }, a.box};
}

// Offsets are in design units and are scaled here; the shape is moved by sampling the source at p
// minus the offset.
Shape Translate(const Shape& s, float dx, float dy) {
  float kx = ViewLen(dx), ky = ViewLen(dy);
  auto ds = s.distance;
  return Shape{[ds, kx, ky](float x, float y) { return ds(x - kx, y - ky); },
               Box{s.box.x0 + kx, s.box.y0 + ky, s.box.x1 + kx, s.box.y1 + ky}};
}

// A negative d shrinks the shape and its box; DrawCandyText uses this for the gloss.
Shape Grow(const Shape& s, float d) {
  float k = ViewLen(d);
  auto ds = s.distance;
  return Shape{[ds, k](float x, float y) { return ds(x, y) - k; },
               Box{s.box.x0 - k, s.box.y0 - k, s.box.x1 + k, s.box.y1 + k}};
}

Paint Solid(Rgba c) {
  return [c](float, float) { return c; };
}

// The position along the axis is clamped, so points beyond either end take that end's colour.
// Coincident ends give c0 everywhere.
Paint Linear(float x0, float y0, Rgba c0, float x1, float y1, Rgba c1) {
  float ax = ViewX(x0), ay = ViewY(y0), bx = ViewX(x1), by = ViewY(y1);
  float ex = bx - ax, ey = by - ay, len2 = ex * ex + ey * ey;
  return [=](float px, float py) {
    float t = len2 > 0 ? Clamp01(((px - ax) * ex + (py - ay) * ey) / len2) : 0;
    return Mix(c0, c1, t);
  };
}

// Reaches `outer` at distance r and stays there beyond it.
Paint Radial(float cx, float cy, float r, Rgba inner, Rgba outer) {
  float x = ViewX(cx), y = ViewY(cy), rr = ViewLen(r);
  return [=](float px, float py) { return Mix(inner, outer, Clamp01(std::hypot(px - x, py - y) / rr)); };
}

void Fill(Canvas& canvas, const Shape& shape, const Paint& paint, float opacity, const Shape* clip) {
  Box b = shape.box;
  if (clip) {
    b.x0 = std::max(b.x0, clip->box.x0);
    b.y0 = std::max(b.y0, clip->box.y0);
    b.x1 = std::min(b.x1, clip->box.x1);
    b.y1 = std::min(b.y1, clip->box.y1);
  }
  int x0 = std::max(0, static_cast<int>(std::floor(b.x0)) - 1);
  int y0 = std::max(0, static_cast<int>(std::floor(b.y0)) - 1);
  int x1 = std::min(canvas.width - 1, static_cast<int>(std::ceil(b.x1)) + 1);
  int y1 = std::min(canvas.height - 1, static_cast<int>(std::ceil(b.y1)) + 1);
  for (int y = y0; y <= y1; y++) {
    for (int x = x0; x <= x1; x++) {
      float px = x + 0.5f, py = y + 0.5f;
      float cover = Clamp01(0.5f - shape.distance(px, py));
      if (cover <= 0) continue;
      if (clip) {
        cover *= Clamp01(0.5f - clip->distance(px, py));
        if (cover <= 0) continue;
      }
      canvas.Blend(x, y, paint(px, py), cover * opacity);
    }
  }
}

void Fill(Canvas& canvas, const Shape& shape, Rgba colour, float opacity, const Shape* clip) {
  Fill(canvas, shape, Solid(colour), opacity, clip);
}

// Every pixel at full coverage, sampled at pixel centres.
void FillAll(Canvas& canvas, const Paint& paint) {
  for (int y = 0; y < canvas.height; y++)
    for (int x = 0; x < canvas.width; x++) canvas.Blend(x, y, paint(x + 0.5f, y + 0.5f), 1.0f);
}

// Writes 8-bit RGBA rows at compression level 9. libpng reports errors by longjmp to the setjmp
// below, where the structs are freed and the file closed before returning -1.
int WritePng(const std::string& path, const Canvas& canvas) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return -1;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    fclose(file);
    return -1;
  }
  std::vector<uint8_t> row(static_cast<size_t>(canvas.width) * 4);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(file);
    return -1;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, canvas.width, canvas.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  for (int y = 0; y < canvas.height; y++) {
    for (int x = 0; x < canvas.width; x++) {
      Rgba c = canvas.At(x, y);
      float v[4] = {c.r, c.g, c.b, c.a};
      for (int k = 0; k < 4; k++)
        row[x * 4 + k] = static_cast<uint8_t>(std::floor(Clamp01(v[k]) * 255.0f + 0.5f));
      // Fully transparent pixels get zero colour, so hidden colour never changes the bytes.
      if (row[x * 4 + 3] == 0) row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = 0;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return fclose(file) == 0 ? 0 : -1;
}

// A xorshift step with shifts 13, 17 and 5; each state always leads to the same next value, so the
// pictures repeat from run to run.
uint32_t Dice::Next() {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

// The top 24 bits divided by 2^24, which gives a value from 0 up to, but not including, 1.
float Dice::Unit() {
  return (Next() >> 8) / 16777216.0f;
}
