// Fonts and text: a face name resolved through fontconfig to an installed
// Japanese face, opened twice with SDL2_ttf (plain, and outlined by the edge
// width, because switching the outline on one font object flushes its glyph
// cache). A text is drawn as its black outline with the plain text over it,
// offset by the edge width; the composed texture is kept in a bounded cache
// keyed by font, colour and text, so a string drawn every frame is
// rasterised once.
//
// A text can also be readied ahead (FontPrepareText) on the loader threads,
// so that no frame pays for rasterising it. The texts readied for a font
// gather in its waiting list; one job at a time works for the font, takes
// the first few texts when it starts, and its finish queues the next. The
// jobs use a pair of faces of their own, opened by the first and closed once
// the font's jobs are all done. Every face is opened and closed under one
// lock, since the font library allows its faces to be made and dropped by
// one thread at a time. The game thread turns the finished surfaces into
// cached textures, on the page of readied texts (text_page.cpp) while it has
// room.
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <stdarg.h>
#include <string.h>

#include <iterator>
#include <list>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/sdl/sdl_hooks.h"
#include "platform/sdl/sdl_internal.h"

namespace {

constexpr int FormatUnits = 2048;
constexpr size_t CacheMaxEntries = 512;
constexpr int64_t CacheMaxBytes = 48ll << 20;
constexpr size_t WidthCacheMaxEntries = 1024;
// Texts a readying job takes at most: the game thread makes their textures
// in one go, and a frame can spare a few milliseconds for that, no more.
constexpr size_t ReadyBatchMax = 6;

// A text to ready, and its surface and width once rasterised and measured.
struct ReadyText {
  std::string key;
  std::string utf8;
  uint32_t colour;
  SDL_Surface* surface;
  int width;
};

struct FacePair {
  TTF_Font* plain;
  TTF_Font* outlined;  // null when the edge width is 0
};

struct Font {
  TTF_Font* plain = nullptr;
  TTF_Font* outlined = nullptr;  // null when the edge width is 0
  int edge = 0;
  std::string file;
  int faceIndex = 0;
  int size = 0;
  // Under readyLock: the texts waiting for a job, and whether a job is
  // queued or running for the font.
  std::mutex readyLock;
  std::vector<ReadyText> waiting;
  bool jobActive = false;
  // The jobs' faces: used by the one job at work, opened and closed when
  // none is.
  FacePair readyPair = {nullptr, nullptr};
  // Game thread only: readying jobs not yet finished or discarded, and
  // whether the handle is gone (the last job then frees the font).
  int jobs = 0;
  int deleted = 0;
};

// A job readying texts of a font: rasterised by work, cached by finish.
struct Readying {
  Font* font;
  int fontHandle;
  std::vector<ReadyText> texts;
};

struct CachedText {
  std::string key;
  int font;
  SDL_Texture* texture;  // its own, or the page of readied texts
  SDL_Rect source;       // the text in the texture
  int width, height;
  int64_t bytes;
  SDL_ScaleMode filter;         // an own texture's filter now
  SDL_ScaleMode* sharedFilter;  // the page's, for a text on the page
};

std::list<CachedText> cacheOrder;  // most recently drawn first
std::unordered_map<std::string, std::list<CachedText>::iterator> cacheIndex;
int64_t cacheBytes = 0;
int64_t rasterCount = 0;

// Measured widths, keyed as the texts are but without a colour, since the
// menus centre their texts by measuring them every frame. Emptied when full
// and whenever a font goes (its handle may come back for another font).
std::unordered_map<std::string, int> widthCache;

std::mutex faceLock;
std::vector<int> readyingHandles;  // FontPrepareText's loads, until done
char readyMarker;                  // the object of a finished readying
// Keys of the texts readied but not yet cached, so each is readied once.
std::unordered_set<std::string> readyingKeys;

TTF_Font* OpenFace(const std::string& file, int size, int index, int outline) {
  std::lock_guard<std::mutex> hold(faceLock);
  TTF_Font* face = TTF_OpenFontIndex(file.c_str(), size, index);
  if (face && outline > 0) TTF_SetFontOutline(face, outline);
  return face;
}

void CloseFace(TTF_Font* face) {
  if (!face || !TTF_WasInit()) return;
  std::lock_guard<std::mutex> hold(faceLock);
  TTF_CloseFont(face);
}

void FreeFont(Font* font) {
  CloseFace(font->plain);
  CloseFace(font->outlined);
  CloseFace(font->readyPair.plain);
  CloseFace(font->readyPair.outlined);
  delete font;
}

void DropEntry(std::list<CachedText>::iterator entry) {
  if (entry->texture && !entry->sharedFilter && Sdl.renderer) SDL_DestroyTexture(entry->texture);
  cacheBytes -= entry->bytes;
  cacheIndex.erase(entry->key);
  cacheOrder.erase(entry);
}

void DropFontEntries(int font) {
  widthCache.clear();
  for (auto entry = cacheOrder.begin(); entry != cacheOrder.end();) {
    auto next = std::next(entry);
    if (entry->font == font || font == -1) DropEntry(entry);
    entry = next;
  }
}

void DeleteFont(int handle, void* object) {
  DropFontEntries(handle);
  auto* font = static_cast<Font*>(object);
  if (!font) return;
  if (font->jobs == 0) {
    FreeFont(font);
    return;
  }
  // Readying jobs still hold the font: only their faces stay.
  CloseFace(font->plain);
  CloseFace(font->outlined);
  font->plain = font->outlined = nullptr;
  font->deleted = 1;
}

Font* FontObject(int font) {
  return static_cast<Font*>(HandleObject(font, HandleKindFont));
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

std::string CacheKey(int font, uint32_t colour, const char16_t* text, int64_t units) {
  std::string key(8 + size_t(units) * 2, '\0');
  MemCopy(&key[0], &font, 4);
  MemCopy(&key[4], &colour, 4);
  if (units) MemCopy(&key[8], text, uint64_t(units) * 2);
  return key;
}

int64_t TextUnits(const char16_t* text, int length) {
  int64_t units = 0;
  while (text[units] && (length < 0 || units < length)) units++;
  // A cut through a surrogate pair leaves the pair out.
  if (units > 0 && text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF && text[units] != 0) units--;
  return units;
}

// The outline in black with the coloured text over it, as one surface.
SDL_Surface* ComposeText(TTF_Font* face, TTF_Font* outlinedFace, int edgeWidth, const std::string& utf8,
                         uint32_t colour) {
  SDL_Color fill = {Uint8(colour >> 16), Uint8(colour >> 8), Uint8(colour), 255};
  SDL_Surface* plain = TTF_RenderUTF8_Blended(face, utf8.c_str(), fill);
  if (!plain || !outlinedFace) return plain;
  SDL_Surface* edge = TTF_RenderUTF8_Blended(outlinedFace, utf8.c_str(), SDL_Color{0, 0, 0, 255});
  if (!edge) return plain;
  SDL_SetSurfaceBlendMode(plain, SDL_BLENDMODE_BLEND);
  SDL_Rect at = {edgeWidth, edgeWidth, plain->w, plain->h};
  SDL_BlitSurface(plain, nullptr, edge, &at);
  SDL_FreeSurface(plain);
  return edge;
}

// A cached texture of the surface under key, the least recently drawn
// entries dropped to make room; null when no texture can be made. A text
// readied ahead goes on the page of readied texts while it has room.
CachedText* CacheText(const std::string& key, int fontHandle, SDL_Surface* surface, int readied) {
  CachedText entry = {key,        fontHandle, nullptr, {0, 0, surface->w, surface->h},
                      surface->w, surface->h, 0,       SdlUnscaledFilter(),
                      nullptr};
  if (!readied || SdlTextPagePlace(surface, &entry.texture, &entry.source, &entry.sharedFilter) != 0) {
    entry.texture = SDL_CreateTextureFromSurface(Sdl.renderer, surface);
    if (!entry.texture) return nullptr;
    SDL_SetTextureScaleMode(entry.texture, entry.filter);
  }
  rasterCount++;
  entry.bytes = int64_t(surface->w) * surface->h * 4;
  while (!cacheOrder.empty() &&
         (cacheOrder.size() >= CacheMaxEntries || cacheBytes + entry.bytes > CacheMaxBytes))
    DropEntry(std::prev(cacheOrder.end()));
  cacheOrder.push_front(entry);
  cacheIndex[key] = cacheOrder.begin();
  cacheBytes += entry.bytes;
  return &cacheOrder.front();
}

CachedText* TextEntry(int fontHandle, const char16_t* text, uint32_t colour) {
  Font* font = FontObject(fontHandle);
  if (!font || !text || !Sdl.renderer) return nullptr;
  int64_t units = TextUnits(text, -1);
  if (units == 0) return nullptr;
  std::string key = CacheKey(fontHandle, colour & 0xFFFFFF, text, units);
  auto found = cacheIndex.find(key);
  if (found != cacheIndex.end()) {
    cacheOrder.splice(cacheOrder.begin(), cacheOrder, found->second);
    return &*found->second;
  }
  SDL_Surface* surface = ComposeText(font->plain, font->outlined, font->edge, SdlUtf8(text, units), colour);
  if (!surface) return nullptr;
  CachedText* entry = CacheText(key, fontHandle, surface, 0);
  SDL_FreeSurface(surface);
  return entry;
}

// The readying's half on a loader thread: the first texts waiting, with the
// font's pair of faces for its jobs, opened by the first of them.
int ReadyWork(void* ctx) {
  auto* job = static_cast<Readying*>(ctx);
  Font* font = job->font;
  {
    std::lock_guard<std::mutex> hold(font->readyLock);
    size_t take = font->waiting.size() < ReadyBatchMax ? font->waiting.size() : ReadyBatchMax;
    job->texts.assign(std::make_move_iterator(font->waiting.begin()),
                      std::make_move_iterator(font->waiting.begin() + long(take)));
    font->waiting.erase(font->waiting.begin(), font->waiting.begin() + long(take));
  }
  FacePair& pair = font->readyPair;
  if (!pair.plain) pair.plain = OpenFace(font->file, font->size, font->faceIndex, 0);
  if (font->edge > 0 && !pair.outlined)
    pair.outlined = OpenFace(font->file, font->size, font->faceIndex, font->edge);
  if (!pair.plain || (font->edge > 0 && !pair.outlined)) return -1;
  for (ReadyText& text : job->texts) {
    text.surface = ComposeText(pair.plain, pair.outlined, font->edge, text.utf8, text.colour);
    int height = 0;
    if (TTF_SizeUTF8(pair.outlined ? pair.outlined : pair.plain, text.utf8.c_str(), &text.width, &height) !=
        0)
      text.width = -1;
  }
  return 0;
}

// Ends a job on the game thread. With the font's last job done its faces
// for them close (no job is at work), and a deleted font goes.
void ReleaseReadying(Readying* job) {
  for (ReadyText& text : job->texts) {
    if (text.surface) SDL_FreeSurface(text.surface);
    readyingKeys.erase(text.key);
  }
  Font* font = job->font;
  font->jobs--;
  if (font->jobs == 0) {
    CloseFace(font->readyPair.plain);
    CloseFace(font->readyPair.outlined);
    font->readyPair = {nullptr, nullptr};
    if (font->deleted) FreeFont(font);
  }
  delete job;
}

// The font has no job at work now. A job that never ran leaves its texts
// waiting; the next readying of the font queues a job for them.
void EndJob(Font* font) {
  std::lock_guard<std::mutex> hold(font->readyLock);
  font->jobActive = false;
}

void ReadyDiscard(void* ctx) {
  auto* job = static_cast<Readying*>(ctx);
  EndJob(job->font);
  ReleaseReadying(job);
}

void* ReadyFinish(void* ctx);

// Queues a job for the font's waiting texts unless one is queued already;
// as the caller's background setting says, or in the background whatever
// it is. 0, or -1 when none can be made.
int QueueReadying(Font* font, int fontHandle, int inBackground) {
  {
    std::lock_guard<std::mutex> hold(font->readyLock);
    if (font->jobActive || font->waiting.empty()) return 0;
    font->jobActive = true;
  }
  auto* job = new (std::nothrow) Readying{font, fontHandle, {}};
  if (!job) {
    EndJob(font);
    return -1;
  }
  font->jobs++;
  int background = AsyncIsEnabled();
  if (inBackground) AsyncSetEnabled(1);
  int handle = SdlSubmitLoad(HandleKindText, AsyncJob{ReadyWork, ReadyFinish, ReadyDiscard, job});
  AsyncSetEnabled(background);
  if (handle != -1) readyingHandles.push_back(handle);
  return 0;
}

// The game thread's half: the textures, but for texts drawn (and so cached)
// meanwhile, or when the font is gone; and the widths, which the menus
// measure each frame.
void* ReadyFinish(void* ctx) {
  auto* job = static_cast<Readying*>(ctx);
  for (ReadyText& text : job->texts) {
    if (job->font->deleted) break;
    if (text.surface && Sdl.renderer && cacheIndex.find(text.key) == cacheIndex.end())
      CacheText(text.key, job->fontHandle, text.surface, 1);
    if (text.width >= 0 && widthCache.size() < WidthCacheMaxEntries) {
      std::string widthKey = text.key;
      memset(&widthKey[4], 0, 4);  // widths are kept without a colour
      widthCache.emplace(std::move(widthKey), text.width);
    }
  }
  EndJob(job->font);
  if (!job->font->deleted) QueueReadying(job->font, job->fontHandle, 1);
  ReleaseReadying(job);
  return &readyMarker;
}

// Lets go of the handles of readyings that are over.
void SweepReadyings(void) {
  for (size_t i = 0; i < readyingHandles.size();) {
    if (HandleGetState(readyingHandles[i]) == HandleLoading) {
      i++;
      continue;
    }
    DeleteHandle(readyingHandles[i]);
    readyingHandles.erase(readyingHandles.begin() + long(i));
  }
}

void DrawEntry(CachedText* entry, int x, int y) {
  int mode = BlendNone, param = 255;
  SdlCurrentBlend(&mode, &param);
  SDL_Texture* texture = entry->texture;
  SDL_SetTextureBlendMode(texture, mode == BlendAdd ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
  SDL_SetTextureAlphaMod(texture, Uint8(mode == BlendNone ? 255 : param));
  SDL_Rect dst = {x, y, entry->width, entry->height};
  SdlDrawPending();
  SdlUseFilter(texture, entry->sharedFilter ? entry->sharedFilter : &entry->filter, 1);
  SDL_RenderCopy(Sdl.renderer, texture, &entry->source, &dst);
}

int MeasureUnits(const char16_t* text, int64_t units, int fontHandle) {
  Font* font = FontObject(fontHandle);
  if (!font || !text || units <= 0) return 0;
  std::string key = CacheKey(fontHandle, 0, text, units);
  auto found = widthCache.find(key);
  if (found != widthCache.end()) return found->second;
  int width = 0, height = 0;
  if (TTF_SizeUTF8(font->outlined ? font->outlined : font->plain, SdlUtf8(text, units).c_str(), &width,
                   &height) != 0)
    return 0;
  if (widthCache.size() >= WidthCacheMaxEntries) widthCache.clear();
  widthCache.emplace(std::move(key), width);
  return width;
}

}  // namespace

void SdlFontRegister(void) {
  HandleSetDeleter(HandleKindFont, DeleteFont);
}

void SdlFontEnd(void) {
  // The loader threads are joined by now: every readying is over.
  HandleDeleteAll(HandleKindText);
  readyingHandles.clear();
  readyingKeys.clear();
  HandleSetDeleter(HandleKindFont, DeleteFont);
  HandleDeleteAll(HandleKindFont);
  DropFontEntries(-1);
  SdlTextPageRelease();
}

int FontCreate(const char16_t* face, int size, int edgeWidth) {
  if (!face || size <= 0 || size > 1024) return -1;
  if (!TTF_WasInit() && TTF_Init() != 0) return -1;
  HandleSetDeleter(HandleKindFont, DeleteFont);
  if (edgeWidth < 0) edgeWidth = 0;
  if (edgeWidth > 64) edgeWidth = 64;
  std::string file;
  int index = 0;
  if (ResolveFace(SdlUtf8(face), &file, &index) != 0) return -1;
  TTF_Font* plain = OpenFace(file, size, index, 0);
  TTF_Font* outlined = edgeWidth > 0 && plain ? OpenFace(file, size, index, edgeWidth) : nullptr;
  Font* font = plain && (edgeWidth == 0 || outlined) ? new (std::nothrow) Font : nullptr;
  if (font) {
    font->plain = plain;
    font->outlined = outlined;
    font->edge = edgeWidth;
    font->file = file;
    font->faceIndex = index;
    font->size = size;
  }
  if (!font) {
    CloseFace(plain);
    CloseFace(outlined);
    return -1;
  }
  int handle = HandleCreate(HandleKindFont, font, HandleReady);
  if (handle == -1) DeleteFont(-1, font);
  return handle;
}

void FontDrawText(int x, int y, const char16_t* text, uint32_t colour, int font) {
  if (SdlClipIsEmpty()) return;
  if (CachedText* entry = TextEntry(font, text, colour)) DrawEntry(entry, x, y);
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
  if (!text) return 0;
  return MeasureUnits(text, TextUnits(text, length), font);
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

int FontPrepareText(const char16_t* text, uint32_t colour, int fontHandle) {
  Font* font = FontObject(fontHandle);
  if (!font || !text || !Sdl.renderer) return -1;
  int64_t units = TextUnits(text, -1);
  if (units == 0) return -1;
  SweepReadyings();
  std::string key = CacheKey(fontHandle, colour & 0xFFFFFF, text, units);
  if (cacheIndex.find(key) != cacheIndex.end() || readyingKeys.find(key) != readyingKeys.end()) return 0;
  {
    std::lock_guard<std::mutex> hold(font->readyLock);
    font->waiting.push_back({key, SdlUtf8(text, units), colour, nullptr, -1});
  }
  readyingKeys.insert(key);
  return QueueReadying(font, fontHandle, 0);
}

void FontDeleteAll(void) {
  HandleSetDeleter(HandleKindFont, DeleteFont);
  HandleDeleteAll(HandleKindFont);
}

// ---------------------------------------------------------------------------
// Hooks for tests
// ---------------------------------------------------------------------------

int SdlFontFace(int font, char* path, int pathBytes, int* faceIndex) {
  Font* object = FontObject(font);
  if (!object || !path || pathBytes <= int(object->file.size())) return -1;
  memcpy(path, object->file.c_str(), object->file.size() + 1);
  if (faceIndex) *faceIndex = object->faceIndex;
  return 0;
}

int64_t SdlTextRasterCount(void) {
  return rasterCount;
}
int SdlTextCacheSize(void) {
  return int(cacheOrder.size());
}
int SdlTextsReadying(void) {
  SweepReadyings();
  return int(readyingHandles.size());
}
