// The fake's drawing and text: every Gfx and Font draw becomes a FakeDrawCall
// with the blend and clip in effect; images are handles over FakeImage
// records (loaded images and the rectangles derived from them); fonts
// measure text by a fixed width rule so tests can compute layouts exactly.
// A test may have the oldest pending background load complete inside a
// chosen draw call, to land a load in the middle of a frame.
#include <stdarg.h>

#include <vector>

#include "platform/fake/fake_internal.h"

namespace {

// Clip corners are clamped to this screen size, and the clip starts out as the whole of it.
constexpr int ScreenWidth = 1280;
constexpr int ScreenHeight = 720;
// FontDrawFormat and FontFormatWidth format into a stack buffer of this many units, so FormatText
// cuts a longer result to 2047 units before it is drawn or measured.
constexpr int FormatUnits = 2048;

// Each Record call appends here. Tests read and clear the list through FakeDrawCalls and
// FakeClearDrawCalls, and FakeResetDraw empties it.
std::vector<FakeDrawCall> drawCalls;
int blendMode = BlendNone;
int blendParam = 0;
int clipX1 = 0, clipY1 = 0, clipX2 = ScreenWidth, clipY2 = ScreenHeight;
int drawTarget = BackBuffer;
std::vector<FakeWarmedText> warmedTexts;
// Counts down once per Record call. Example: after FakeAsyncCompleteNextAtDraw(2), the first draw
// takes it to 1 and the second to 0, and that second draw completes the load.
int drawsToLoad = 0;  // the draw in which the oldest pending load completes (0: none)

int Clamp(int value, int low, int high) {
  return value < low ? low : value > high ? high : value;
}

// The due load completes before the new call is appended. Every field is then reset, with -1 for
// image, rootImage and font, so fields a draw leaves unset have fixed values. The returned
// reference lasts only until the next Record, because emplace_back may move the vector.
FakeDrawCall& Record(int op) {
  if (drawsToLoad > 0 && --drawsToLoad == 0) FakeAsyncCompleteNext();
  FakeDrawCall& call = drawCalls.emplace_back();
  call.op = op;
  call.x = call.y = call.x2 = call.y2 = 0;
  call.srcX = call.srcY = call.width = call.height = 0;
  call.scale = 1.0f;
  call.angle = 0.0f;
  call.colour = 0;
  call.blend = blendMode;
  call.blendParam = blendParam;
  call.image = -1;
  call.rootImage = -1;
  call.rootX = call.rootY = call.rootWidth = call.rootHeight = 0;
  call.transparent = 0;
  call.font = -1;
  call.clipX1 = clipX1;
  call.clipY1 = clipY1;
  call.clipX2 = clipX2;
  call.clipY2 = clipY2;
  return call;
}

// When HandleObject finds no image for the handle, the root fields keep their reset values (-1 and
// zeros).
FakeDrawCall& RecordImage(int op, int image) {
  FakeDrawCall& call = Record(op);
  call.image = image;
  if (auto* object = static_cast<FakeImage*>(HandleObject(image, HandleKindImage))) {
    call.rootImage = object->root;
    call.rootX = object->x;
    call.rootY = object->y;
    call.rootWidth = object->width;
    call.rootHeight = object->height;
  }
  return call;
}

FakeFont* Font(int font) {
  return static_cast<FakeFont*>(HandleObject(font, HandleKindFont));
}

int Width(const char16_t* text, int length, const FakeFont* font) {
  int width = 0;
  for (int i = 0; text[i] != 0 && (length < 0 || i < length); i++)
    width += text[i] < 0x80 ? font->size / 2 : font->size;
  return width;
}

void DrawText(int x, int y, std::u16string text, uint32_t colour, int font) {
  FakeDrawCall& call = Record(FakeOpDrawText);
  call.x = x;
  call.y = y;
  call.colour = colour;
  call.font = font;
  call.text = std::move(text);
}

}  // namespace

std::vector<FakeDrawCall>& FakeDrawCalls() {
  return drawCalls;
}
void FakeClearDrawCalls() {
  drawCalls.clear();
}

std::vector<FakeWarmedText>& FakeWarmedTexts() {
  return warmedTexts;
}

// A negative n counts as 0 and takes back a pending request.
void FakeAsyncCompleteNextAtDraw(int n) {
  drawsToLoad = n > 0 ? n : 0;
}

// Only the draw state goes back to its start; image and font handles are left as they are.
void FakeResetDraw() {
  drawCalls.clear();
  drawsToLoad = 0;
  warmedTexts.clear();
  blendMode = BlendNone;
  blendParam = 0;
  clipX1 = clipY1 = 0;
  clipX2 = ScreenWidth;
  clipY2 = ScreenHeight;
  drawTarget = BackBuffer;
}

// Each channel is masked to 8 bits, so 256 becomes 0 and -1 becomes 255. Example: GfxColor(255,
// 128, 0) is 0xFF8000.
uint32_t GfxColor(int red, int green, int blue) {
  return (uint32_t(red) & 0xFF) << 16 | (uint32_t(green) & 0xFF) << 8 | (uint32_t(blue) & 0xFF);
}

void GfxSetDrawTarget(int target) {
  drawTarget = target;
}

// Each corner is clamped on its own and never reordered. Record runs after the assignments, so
// this call's clip fields already hold the new clip.
void GfxSetClipRect(int x1, int y1, int x2, int y2) {
  clipX1 = Clamp(x1, 0, ScreenWidth);
  clipY1 = Clamp(y1, 0, ScreenHeight);
  clipX2 = Clamp(x2, 0, ScreenWidth);
  clipY2 = Clamp(y2, 0, ScreenHeight);
  FakeDrawCall& call = Record(FakeOpSetClip);
  call.x = clipX1;
  call.y = clipY1;
  call.x2 = clipX2;
  call.y2 = clipY2;
}

void GfxClear(void) {
  Record(FakeOpClear);
}

void GfxFillRect(int x1, int y1, int x2, int y2, uint32_t colour) {
  FakeDrawCall& call = Record(FakeOpFillRect);
  call.x = x1;
  call.y = y1;
  call.x2 = x2;
  call.y2 = y2;
  call.colour = colour;
}

// The values are set before Record, so the SetBlend call carries the new blend, as the header
// says.
void GfxSetBlend(int mode, int parameter) {
  blendMode = mode;
  blendParam = parameter;
  Record(FakeOpSetBlend);
}

void GfxPresent(void) {
  Record(FakeOpPresent);
}

// The offsets add to the source's own offsets, so an image derived from a derived image still
// points into the root. Example: a source at (10,20) with x=5 and y=5 gives (15,25). The rectangle
// is not checked against the source's size.
int GfxDeriveImage(int x, int y, int width, int height, int image) {
  FakeEnsureDeleters();
  auto* source = static_cast<FakeImage*>(HandleObject(image, HandleKindImage));
  if (!source || width <= 0 || height <= 0) return -1;
  auto* derived = new FakeImage{source->root, source->x + x, source->y + y, width, height, source->path};
  int handle = HandleCreate(HandleKindImage, derived, HandleReady);
  if (handle == -1) delete derived;
  return handle;
}

// An unknown handle answers -1 and leaves both outputs untouched.
int GfxImageSize(int image, int* width, int* height) {
  auto* object = static_cast<FakeImage*>(HandleObject(image, HandleKindImage));
  if (!object) return -1;
  if (width) *width = object->width;
  if (height) *height = object->height;
  return 0;
}

void GfxDrawImage(int x, int y, int image, int transparent) {
  FakeDrawCall& call = RecordImage(FakeOpDrawImage, image);
  call.x = x;
  call.y = y;
  call.transparent = transparent;
}

void GfxDrawImagePart(int x, int y, int srcX, int srcY, int width, int height, int image) {
  FakeDrawCall& call = RecordImage(FakeOpDrawImagePart, image);
  call.x = x;
  call.y = y;
  call.srcX = srcX;
  call.srcY = srcY;
  call.width = width;
  call.height = height;
}

void GfxDrawImageScaled(int cx, int cy, float scale, float angle, int image) {
  FakeDrawCall& call = RecordImage(FakeOpDrawImageScaled, image);
  call.x = cx;
  call.y = cy;
  call.scale = scale;
  call.angle = angle;
}

void GfxDeleteAllImages(void) {
  FakeEnsureDeleters();
  HandleDeleteAll(HandleKindImage);
}

// Bad sizes are rejected before anything is allocated. A null face becomes an empty one through
// FakeText.
int FontCreate(const char16_t* face, int size, int edgeWidth) {
  FakeEnsureDeleters();
  if (size <= 0 || edgeWidth < 0) return -1;
  auto* font = new FakeFont{FakeText(face), size, edgeWidth};
  int handle = HandleCreate(HandleKindFont, font, HandleReady);
  if (handle == -1) delete font;
  return handle;
}

void FontDrawText(int x, int y, const char16_t* text, uint32_t colour, int font) {
  DrawText(x, y, FakeText(text), colour, font);
}

void FontDrawFormat(int x, int y, uint32_t colour, int font, const char16_t* format, ...) {
  char16_t buffer[FormatUnits];
  va_list args;
  va_start(args, format);
  FormatText(buffer, FormatUnits, format ? format : u"", args);
  va_end(args);
  DrawText(x, y, buffer, colour, font);
}

// An unknown font answers -1, while null text answers width 0.
int FontTextWidth(const char16_t* text, int length, int font) {
  FakeFont* object = Font(font);
  if (!object) return -1;
  return text ? Width(text, length, object) : 0;
}

// The font is checked first, so for an unknown font the arguments are never read.
int FontFormatWidth(int font, const char16_t* format, ...) {
  FakeFont* object = Font(font);
  if (!object) return -1;
  char16_t buffer[FormatUnits];
  va_list args;
  va_start(args, format);
  FormatText(buffer, FormatUnits, format ? format : u"", args);
  va_end(args);
  return Width(buffer, -1, object);
}

// All arguments are checked before anything is recorded, so a rejected call records nothing. Null
// and empty entries are skipped, and a repeated text is recorded each time.
int FontWarmTexts(int font, const char16_t* const* texts, int count) {
  if (!Font(font) || count < 0 || (!texts && count > 0)) return -1;
  for (int i = 0; i < count; i++) {
    if (texts[i] && texts[i][0]) warmedTexts.push_back({FakeText(texts[i]), font});
  }
  return 0;
}

void FontDeleteAll(void) {
  FakeEnsureDeleters();
  HandleDeleteAll(HandleKindFont);
}

int FakeFontSize(int font) {
  FakeFont* object = Font(font);
  return object ? object->size : -1;
}

int FakeFontEdge(int font) {
  FakeFont* object = Font(font);
  return object ? object->edge : -1;
}
