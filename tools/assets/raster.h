// A small anti-aliased rasteriser for the generated pictures: a float RGBA
// canvas, shapes described by signed distance (negative inside, in pixels),
// boolean combinations of them, paints (flat colours and gradients) and a
// deterministic PNG writer. Shapes are built in "design units" through the
// current View, so one drawing routine can paint a 64 x 64 tile or a 256 x
// 256 icon alike.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;  // 0..1, straight (not premultiplied) alpha
};

// A colour from 0..255 components.
Rgba Rgb(int r, int g, int b, float a = 1.0f);
Rgba Mix(Rgba a, Rgba b, float t);
Rgba Lighter(Rgba c, float t);  // towards white
Rgba Darker(Rgba c, float t);   // towards black

struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<float> pixels;  // premultiplied RGBA, rows top to bottom

  Canvas(int w, int h);
  // Source-over of colour c with extra coverage (0..1).
  void Blend(int x, int y, Rgba c, float coverage);
  Rgba At(int x, int y) const;  // straight alpha
  void Set(int x, int y, Rgba c);
};

struct Box {
  float x0, y0, x1, y1;
};

// A shape: signed distance in canvas pixels, and a bounding box in canvas
// pixels outside which the distance is positive.
struct Shape {
  std::function<float(float, float)> distance;
  Box box;
};

// The mapping from design units to canvas pixels: a scale, then an offset.
struct View {
  float originX = 0, originY = 0, scale = 1;
};
extern thread_local View CurrentView;
// Keeps a View for the lifetime of the object, restoring the previous one.
struct ViewScope {
  View saved;
  explicit ViewScope(View v);
  ~ViewScope();
};
float ViewX(float x);
float ViewY(float y);
float ViewLen(float d);

// Primitives, in design units through CurrentView.
Shape Circle(float cx, float cy, float r);
Shape Ellipse(float cx, float cy, float rx, float ry, float angle = 0);
Shape RoundRect(float x0, float y0, float x1, float y1, float radius);
Shape Capsule(float ax, float ay, float bx, float by, float r);
Shape Polygon(const std::vector<float>& xy);  // x0, y0, x1, y1, ...
// A thick open polyline with round joins and caps.
Shape Stroke(const std::vector<float>& xy, float r);
// An arc of a circle as a thick stroke, angles in degrees (0 = +x, 90 = +y).
Shape Arc(float cx, float cy, float radius, float fromDeg, float toDeg, float r);
// A star of `points` points with outer and inner radii.
std::vector<float> StarPoints(float cx, float cy, float outer, float inner, int points, float turnDeg);

// Combinations (these work on canvas pixels; no View involved).
Shape Union(const Shape& a, const Shape& b);
Shape Union(const std::vector<Shape>& shapes);
Shape Subtract(const Shape& a, const Shape& b);
// Moves a shape by a distance in design units.
Shape Translate(const Shape& s, float dx, float dy);
// Grows (positive) or shrinks the shape by a distance in design units.
Shape Grow(const Shape& s, float d);

using Paint = std::function<Rgba(float, float)>;  // canvas pixel position
Paint Solid(Rgba c);
// Linear gradient from (x0, y0) to (x1, y1) in design units.
Paint Linear(float x0, float y0, Rgba c0, float x1, float y1, Rgba c1);
// Radial gradient around (cx, cy) of radius r in design units.
Paint Radial(float cx, float cy, float r, Rgba inner, Rgba outer);

// Fills a shape with a paint at an opacity; with a clip, only inside it.
void Fill(Canvas& canvas, const Shape& shape, const Paint& paint, float opacity = 1.0f,
          const Shape* clip = nullptr);
void Fill(Canvas& canvas, const Shape& shape, Rgba colour, float opacity = 1.0f, const Shape* clip = nullptr);
// The whole canvas.
void FillAll(Canvas& canvas, const Paint& paint);

// Writes an 8-bit RGBA PNG with no time or text chunks; 0 or -1.
int WritePng(const std::string& path, const Canvas& canvas);

// A deterministic pseudo-random sequence for scattering details.
struct Dice {
  uint32_t state;
  explicit Dice(uint32_t seed) : state(seed * 2654435761u + 1) {}
  uint32_t Next();
  float Unit();  // 0..1
  float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
};
