// Fonts and text: a face name resolved through fontconfig to an installed
// Japanese face, opened twice with SDL2_ttf (plain, and outlined by the edge
// width, because switching the outline on one font object flushes its glyph
// cache). A text is drawn as its black outline with the text over it,
// offset by the edge width. The text cache (text_cache.cpp) keeps each text
// once rendered, and renders the texts a screen warms ahead on a worker of
// its own, with faces it opens from the same file. Faces are opened, closed
// and composed into a text's surface by faces.cpp.
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <stdarg.h>
#include <string.h>

#include <new>
#include <string>

#include "platform/sdl/sdl_hooks.h"
#include "platform/sdl/sdl_internal.h"

namespace {

constexpr int FormatUnits = 2048;

uint64_t lastSerial = 0;

void DeleteFont(int handle, void* object) {
  (void)handle;
  auto* font = static_cast<SdlFont*>(object);
  if (!font) return;
  SdlTextForgetFont(font->serial);
  SdlCloseFace(font->plain);
  SdlCloseFace(font->outlined);
  delete font;
}

SdlFont* FontObject(int font) {
  return static_cast<SdlFont*>(HandleObject(font, HandleKindFont));
}

// Whether a fontconfig match covers Japanese.
int CoversJapanese(FcPattern* match) {
  FcLangSet* langs = nullptr;
  if (FcPatternGetLangSet(match, FC_LANG, 0, &langs) != FcResultMatch || !langs) return 0;
  return FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) != FcLangDifferentLang;
}

// The file and face index of the best match for a family (with lang=ja when
// asked); 0, or -1 when fontconfig gives nothing usable.
int MatchFace(const char* family, int wantJapanese, int requireJapanese, std::string* file, int* index) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return -1;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  if (wantJapanese) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return -1;
  int found = -1;
  FcChar8* path = nullptr;
  int face = 0;
  if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path &&
      (!requireJapanese || CoversJapanese(match))) {
    if (FcPatternGetInteger(match, FC_INDEX, 0, &face) != FcResultMatch) face = 0;
    *file = reinterpret_cast<const char*>(path);
    *index = face;
    found = 0;
  }
  FcPatternDestroy(match);
  return found;
}

int ResolveFace(const std::string& face, std::string* file, int* index) {
  static int fontconfigReady = 0;
  if (!fontconfigReady) {
    if (!FcInit()) return -1;
    fontconfigReady = 1;
  }
  if (MatchFace("Noto Sans CJK JP", 1, 1, file, index) == 0) return 0;
  if (MatchFace(face.c_str(), 1, 1, file, index) == 0) return 0;
  // No Japanese face at all: the closest face still shows the Latin text.
  return MatchFace(face.c_str(), 0, 0, file, index);
}

int64_t TextUnits(const char16_t* text, int length) {
  int64_t units = 0;
  while (text[units] && (length < 0 || units < length)) units++;
  // A cut through a surrogate pair leaves the pair out.
  if (units > 0 && text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF && text[units] != 0) units--;
  return units;
}

}  // namespace

void SdlFontRegister(void) {
  HandleSetDeleter(HandleKindFont, DeleteFont);
}

void SdlFontEnd(void) {
  SdlTextWarmStop();
  HandleSetDeleter(HandleKindFont, DeleteFont);
  HandleDeleteAll(HandleKindFont);
  SdlTextCacheEnd();
}

int FontCreate(const char16_t* face, int size, int edgeWidth) {
  if (!face || size <= 0 || size > 1024) return -1;
  if (!TTF_WasInit() && TTF_Init() != 0) return -1;
  HandleSetDeleter(HandleKindFont, DeleteFont);
  if (edgeWidth < 0) edgeWidth = 0;
  if (edgeWidth > 64) edgeWidth = 64;
  std::string file;
  int index = 0;
  if (ResolveFace(Utf16ToUtf8(face, -1), &file, &index) != 0) return -1;
  TTF_Font* plain = SdlOpenFace(file, size, index, 0);
  TTF_Font* outlined = edgeWidth > 0 && plain ? SdlOpenFace(file, size, index, edgeWidth) : nullptr;
  SdlFont* font = plain && (edgeWidth == 0 || outlined)
                      ? new (std::nothrow)
                            SdlFont{++lastSerial, file, index, size, edgeWidth, plain, outlined}
                      : nullptr;
  if (!font) {
    SdlCloseFace(plain);
    SdlCloseFace(outlined);
    return -1;
  }
  int handle = HandleCreate(HandleKindFont, font, HandleReady);
  if (handle == -1) DeleteFont(-1, font);
  return handle;
}

void FontDrawText(int x, int y, const char16_t* text, uint32_t colour, int font) {
  SdlFont* object = FontObject(font);
  if (!object || !text || SdlClipIsEmpty()) return;
  SdlTextDraw(*object, text, TextUnits(text, -1), colour, x, y);
}

void FontDrawFormat(int x, int y, uint32_t colour, int font, const char16_t* format, ...) {
  if (!format) return;
  char16_t text[FormatUnits];
  va_list args;
  va_start(args, format);
  FormatText(text, FormatUnits, format, args);
  va_end(args);
  FontDrawText(x, y, text, colour, font);
}

int FontTextWidth(const char16_t* text, int length, int font) {
  SdlFont* object = FontObject(font);
  if (!object || !text) return 0;
  return SdlTextWidth(*object, text, TextUnits(text, length));
}

int FontFormatWidth(int font, const char16_t* format, ...) {
  if (!format) return 0;
  char16_t text[FormatUnits];
  va_list args;
  va_start(args, format);
  FormatText(text, FormatUnits, format, args);
  va_end(args);
  return FontTextWidth(text, -1, font);
}

int FontWarmTexts(int font, const char16_t* const* texts, int count) {
  SdlFont* object = FontObject(font);
  if (!object || count < 0 || (!texts && count > 0)) return -1;
  for (int i = 0; i < count; i++) {
    if (texts[i]) SdlTextWarm(*object, texts[i], TextUnits(texts[i], -1));
  }
  return 0;
}

void FontDeleteAll(void) {
  HandleSetDeleter(HandleKindFont, DeleteFont);
  HandleDeleteAll(HandleKindFont);
}

// ---------------------------------------------------------------------------
// Hooks for tests
// ---------------------------------------------------------------------------

int SdlFontFace(int font, char* path, int pathBytes, int* faceIndex) {
  SdlFont* object = FontObject(font);
  if (!object || !path || pathBytes <= int(object->file.size())) return -1;
  memcpy(path, object->file.c_str(), object->file.size() + 1);
  if (faceIndex) *faceIndex = object->faceIndex;
  return 0;
}
