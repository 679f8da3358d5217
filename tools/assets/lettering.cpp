// Bubbly block lettering for the logo and the wait picture, drawn from
// strokes: each glyph is a few thick polylines and arcs on a grid where the
// capitals are 10 units tall and the lowercase letters 7, so no font file is
// needed.
#include <cmath>

#include "tools/assets/assets.h"

namespace {

const float Radius = 1.35f;  // half the stroke thickness, in glyph units
const float Gap = 1.8f;      // between the edges of two letters

using Line = std::vector<float>;  // x, y pairs, y up from the baseline

struct Glyph {
  char code;
  float width;  // of the stroke centres
  std::vector<Line> lines;
};

// Points of an arc, y up, angles in degrees counter-clockwise from +x.
Line ArcLine(float cx, float cy, float r, float from, float to, Line head = {}, Line tail = {}) {
  Line out = head;
  int steps = std::max(6, static_cast<int>(std::fabs(to - from) / 8));
  for (int i = 0; i <= steps; i++) {
    float a = (from + (to - from) * i / steps) * 3.14159265f / 180.0f;
    out.push_back(cx + r * std::cos(a));
    out.push_back(cy + r * std::sin(a));
  }
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

const std::vector<Glyph>& Glyphs() {
  static const std::vector<Glyph> glyphs = {
      {'Z', 6.4f, {{0, 10, 6.4f, 10, 0, 0, 6.4f, 0}}},
      {'u', 5.6f, {ArcLine(2.8f, 2.8f, 2.8f, 180, 360, {0, 7}, {5.6f, 7}), {5.6f, 7, 5.6f, 0}}},
      {'m',
       8.4f,
       {{0, 0, 0, 7},
        ArcLine(2.1f, 4.8f, 2.1f, 180, 0, {0, 4.8f}, {4.2f, 0}),
        ArcLine(6.3f, 4.8f, 2.1f, 180, 0, {4.2f, 4.8f}, {8.4f, 0})}},
      {'b', 6.4f, {{0, 10, 0, 0}, ArcLine(3.2f, 3.4f, 3.3f, 0, 360)}},
      {'e', 6.8f, {{0, 3.6f, 6.8f, 3.6f}, ArcLine(3.4f, 3.5f, 3.45f, 0, 318)}},
      {'l', 0.0f, {{0, 10, 0, 0}}},
      {'o', 6.8f, {ArcLine(3.4f, 3.5f, 3.45f, 0, 360)}},
      {'W', 7.6f, {{0, 10, 1.9f, 0, 3.8f, 6.6f, 5.7f, 0, 7.6f, 10}}},
      {'A', 8.0f, {{0, 0, 2.7f, 10, 5.3f, 10, 8.0f, 0}, {1.0f, 3.0f, 7.0f, 3.0f}}},
      {'I', 0.0f, {{0, 10, 0, 0}}},
      {'T', 6.4f, {{0, 10, 6.4f, 10}, {3.2f, 10, 3.2f, 0}}},
      {'.', 0.0f, {{0, 0}}},
      {'!', 0.0f, {{0, 10, 0, 3.8f}, {0, 0}}},
  };
  return glyphs;
}

const Glyph* Find(char code) {
  for (const Glyph& g : Glyphs())
    if (g.code == code) return &g;
  return nullptr;
}

}  // namespace

float LetteringWidth(const char* text, float height) {
  float k = height / 10.0f, w = 0;
  int n = 0;
  for (const char* p = text; *p; p++) {
    const Glyph* g = Find(*p);
    if (!g) continue;
    w += g->width + 2 * Radius;
    n++;
  }
  if (n > 1) w += Gap * (n - 1);
  return w * k;
}

std::vector<Shape> Lettering(const char* text, float x, float baseline, float height) {
  float k = height / 10.0f;
  std::vector<Shape> shapes;
  float pen = 0;
  for (const char* p = text; *p; p++) {
    const Glyph* g = Find(*p);
    if (!g) continue;
    std::vector<Shape> parts;
    for (const Line& line : g->lines) {
      Line xy;
      for (size_t i = 0; i + 1 < line.size(); i += 2) {
        xy.push_back(x + (pen + Radius + line[i]) * k);
        xy.push_back(baseline - line[i + 1] * k);
      }
      parts.push_back(Stroke(xy, Radius * k));
    }
    shapes.push_back(Union(parts));
    pen += g->width + 2 * Radius + Gap;
  }
  return shapes;
}

void DrawCandyText(Canvas& c, const char* text, float centreX, float baseline, float height,
                   const std::vector<Rgba>& colours) {
  float w = LetteringWidth(text, height);
  std::vector<Shape> letters = Lettering(text, centreX - w / 2, baseline, height);
  Shape all = Union(letters);
  float k = height / 10.0f;
  const Rgba ink = Rgb(60, 30, 60);
  Fill(c, Translate(Grow(all, k * 1.0f), k * 0.3f, k * 0.7f), Rgb(20, 10, 40), 0.35f);
  Fill(c, Grow(all, k * 1.0f), ink);
  Fill(c, Grow(all, k * 0.45f), Rgb(255, 252, 240));
  for (size_t i = 0; i < letters.size(); i++) {
    Rgba col = colours[i % colours.size()];
    const Shape& s = letters[i];
    float top = (s.box.y0 - CurrentView.originY) / CurrentView.scale;
    float bottom = (s.box.y1 - CurrentView.originY) / CurrentView.scale;
    Fill(c, s, Linear(0, top, Lighter(col, 0.25f), 0, bottom, Darker(col, 0.2f)));
    Shape gloss = Subtract(Grow(s, -k * 0.5f), Translate(s, 0, k * 0.6f));
    Fill(c, gloss, Rgb(255, 255, 255), 0.55f);
  }
}
