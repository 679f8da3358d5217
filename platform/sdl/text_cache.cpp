// The text cache: each text, once per font, rendered in white over its
// black outline and kept as a texture, which is coloured as it is copied,
// so one entry serves every colour the text is drawn in. The least recently
// drawn entries go beyond a bound of entries and bytes. Measured widths are
// kept beside them, keyed the same way, since the menus centre their texts
// by measuring them every frame.
//
// A text is rendered when it is first drawn, unless it was warmed: a screen
// hands over the texts it shows (FontWarmTexts), and a worker of the
// cache's own renders them in turn, with faces of its own that it closes
// whenever it runs out of work. The warming is no background load: nothing
// counts it or waits for it. The game thread gives the finished texts their
// textures, on the page of warmed texts (text_page.cpp) while it has room,
// as it pumps the window's messages, in the time the finishing of loads
// may take there (AsyncFinishAlike), so that a frame holds no more of both
// than of loads alone. A text drawn while it is on its way is taken as far
// as it got: rendered already, its surface is used; not begun, it leaves
// the queue; begun, it is rendered on the spot and the worker's result
// thrown away.
#include <condition_variable>
#include <deque>
#include <iterator>
#include <list>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/sdl/sdl_hooks.h"
#include "platform/sdl/sdl_internal.h"

namespace {

constexpr size_t CacheMaxEntries = 512;
constexpr int64_t CacheMaxBytes = 48ll << 20;
constexpr size_t WidthsMax = 1024;

// The font's serial, then the text's UTF-16 units.
std::string Key(uint64_t serial, const char16_t* text, int64_t units) {
  std::string key(8 + size_t(units) * 2, '\0');
  MemCopy(&key[0], &serial, 8);
  if (units) MemCopy(&key[8], text, uint64_t(units) * 2);
  return key;
}

uint64_t SerialOf(const std::string& key) {
  uint64_t serial = 0;
  MemCopy(&serial, key.data(), 8);
  return serial;
}

// ---------------------------------------------------------------------------
// Kept texts and widths (game thread)
// ---------------------------------------------------------------------------

struct Entry {
  std::string key;
  SDL_Texture* texture;  // its own, or the page of warmed texts
  SDL_Rect source;       // the text in the texture
  int64_t bytes;
  SDL_ScaleMode filter;         // an own texture's filter now
  SDL_ScaleMode* sharedFilter;  // the page's, for a text on the page
};

std::list<Entry> order;  // most recently drawn first
std::unordered_map<std::string, std::list<Entry>::iterator> entries;
int64_t keptBytes = 0;
int64_t madeCount = 0;
std::unordered_map<std::string, int> widths;

void Drop(std::list<Entry>::iterator entry) {
  if (entry->texture && !entry->sharedFilter && Sdl.renderer) SDL_DestroyTexture(entry->texture);
  keptBytes -= entry->bytes;
  entries.erase(entry->key);
  order.erase(entry);
}

// Keeps the surface as the text under key, the least recently drawn
// entries dropped to make room; a warmed text goes on the page while it has
// room. Null when no texture can be made.
Entry* Keep(const std::string& key, SDL_Surface* surface, bool warmed) {
  if (!Sdl.renderer) return nullptr;
  Entry entry = {key, nullptr, {0, 0, surface->w, surface->h}, 0, SdlUnscaledFilter(), nullptr};
  if (!warmed || SdlTextPagePlace(surface, &entry.texture, &entry.source, &entry.sharedFilter) != 0) {
    entry.texture = SDL_CreateTextureFromSurface(Sdl.renderer, surface);
    if (!entry.texture) return nullptr;
    SDL_SetTextureScaleMode(entry.texture, entry.filter);
  }
  madeCount++;
  entry.bytes = int64_t(surface->w) * surface->h * 4;
  while (!order.empty() && (order.size() >= CacheMaxEntries || keptBytes + entry.bytes > CacheMaxBytes))
    Drop(std::prev(order.end()));
  order.push_front(std::move(entry));
  entries[key] = order.begin();
  keptBytes += order.front().bytes;
  return &order.front();
}

void KeepWidth(const std::string& key, int width) {
  if (widths.size() >= WidthsMax) widths.clear();
  widths.emplace(key, width);
}

// ---------------------------------------------------------------------------
// Warming: the worker and the texts on their way
// ---------------------------------------------------------------------------

enum WarmStage { Queued, Rendering, Rendered };

struct WarmText {
  std::string key;
  std::string utf8;
  // The face to render with, as the font names it.
  std::string file;
  int faceIndex, size, edge;
  WarmStage stage;       // under the worker's lock
  bool unwanted;         // game thread: drawn, or its font gone, while on its way
  SDL_Surface* surface;  // the worker's result
  int width;
};

// The worker's state, never destroyed: an exit while it works must not
// pull the lock or the lists from under it.
struct Warmer {
  std::mutex lock;
  std::condition_variable wake;
  std::deque<WarmText*> queued;
  std::deque<WarmText*> rendered;
  std::thread* thread = nullptr;
  bool stopping = false;
  bool held = false;  // a test holds the worker back
};
Warmer& warmer = *new Warmer;

// Game thread: every text warmed and not yet taken, by key.
std::unordered_map<std::string, WarmText*> onTheWay;

struct FacePair {
  TTF_Font* plain;
  TTF_Font* outlined;
};

void CloseFaces(std::unordered_map<uint64_t, FacePair>* faces) {
  for (auto& [serial, pair] : *faces) {
    SdlCloseFace(pair.plain);
    SdlCloseFace(pair.outlined);
  }
  faces->clear();
}

// Renders one text with the worker's faces for its font, opened at need.
void Render(WarmText* text, std::unordered_map<uint64_t, FacePair>* faces) {
  FacePair& pair = (*faces)[SerialOf(text->key)];
  if (!pair.plain) pair.plain = SdlOpenFace(text->file, text->size, text->faceIndex, 0);
  if (text->edge > 0 && !pair.outlined)
    pair.outlined = SdlOpenFace(text->file, text->size, text->faceIndex, text->edge);
  if (!pair.plain || (text->edge > 0 && !pair.outlined)) return;
  text->surface = SdlComposeText(pair.plain, pair.outlined, text->edge, text->utf8.c_str());
  int height = 0;
  if (TTF_SizeUTF8(pair.outlined ? pair.outlined : pair.plain, text->utf8.c_str(), &text->width, &height) !=
      0)
    text->width = -1;
}

void WarmWork() {
  std::unordered_map<uint64_t, FacePair> faces;
  std::unique_lock<std::mutex> hold(warmer.lock);
  for (;;) {
    if (warmer.queued.empty() && !faces.empty()) {
      // Out of work: the faces go until the next text comes.
      hold.unlock();
      CloseFaces(&faces);
      hold.lock();
      continue;
    }
    warmer.wake.wait(hold, [] { return warmer.stopping || (!warmer.held && !warmer.queued.empty()); });
    if (warmer.stopping) break;
    WarmText* text = warmer.queued.front();
    warmer.queued.pop_front();
    text->stage = Rendering;
    hold.unlock();
    Render(text, &faces);
    hold.lock();
    text->stage = Rendered;
    warmer.rendered.push_back(text);
  }
  hold.unlock();
  CloseFaces(&faces);
}

void Release(WarmText* text) {
  if (text->surface) SDL_FreeSurface(text->surface);
  delete text;
}

void Remove(std::deque<WarmText*>* list, WarmText* text) {
  for (auto at = list->begin(); at != list->end(); ++at) {
    if (*at == text) {
      list->erase(at);
      return;
    }
  }
}

// Takes the text of key off its way, as far as it got: its surface when it
// is rendered (the caller frees it), else null; a text being rendered is
// left to the worker, its result to be thrown away.
SDL_Surface* Withdraw(const std::string& key) {
  auto found = onTheWay.find(key);
  if (found == onTheWay.end()) return nullptr;
  WarmText* text = found->second;
  {
    std::lock_guard<std::mutex> hold(warmer.lock);
    if (text->stage == Rendering) {
      text->unwanted = true;
      return nullptr;
    }
    Remove(text->stage == Queued ? &warmer.queued : &warmer.rendered, text);
  }
  onTheWay.erase(found);
  SDL_Surface* surface = text->surface;
  text->surface = nullptr;
  Release(text);
  return surface;
}

// A rendered text, off the worker's lists: its texture and width unless it
// is no longer wanted or is kept already.
void Take(WarmText* text) {
  onTheWay.erase(text->key);
  if (!text->unwanted) {
    if (text->surface && entries.find(text->key) == entries.end()) Keep(text->key, text->surface, true);
    if (text->width >= 0) KeepWidth(text->key, text->width);
  }
  Release(text);
}

// The first text the worker has rendered, taken: 1, or 0 when there is none.
int TakeOne(void*) {
  WarmText* text = nullptr;
  {
    std::lock_guard<std::mutex> hold(warmer.lock);
    if (warmer.rendered.empty()) return 0;
    text = warmer.rendered.front();
    warmer.rendered.pop_front();
  }
  Take(text);
  return 1;
}

Entry* Find(const SdlFont& font, const char16_t* text, int64_t units) {
  std::string key = Key(font.serial, text, units);
  auto found = entries.find(key);
  if (found != entries.end()) {
    order.splice(order.begin(), order, found->second);
    return &*found->second;
  }
  bool warmed = onTheWay.find(key) != onTheWay.end();
  SDL_Surface* surface = Withdraw(key);
  if (!surface)
    surface = SdlComposeText(font.plain, font.outlined, font.edge, Utf16ToUtf8(text, units).c_str());
  if (!surface) return nullptr;
  Entry* entry = Keep(key, surface, warmed);
  SDL_FreeSurface(surface);
  return entry;
}

}  // namespace

void SdlTextDraw(const SdlFont& font, const char16_t* text, int64_t units, uint32_t colour, int x, int y) {
  if (!Sdl.renderer || units <= 0) return;
  Entry* entry = Find(font, text, units);
  if (!entry) return;
  int mode = BlendNone, param = 255;
  SdlCurrentBlend(&mode, &param);
  SDL_Texture* texture = entry->texture;
  SDL_SetTextureBlendMode(texture, mode == BlendAdd ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
  SDL_SetTextureAlphaMod(texture, Uint8(mode == BlendNone ? 255 : param));
  SDL_SetTextureColorMod(texture, Uint8(colour >> 16), Uint8(colour >> 8), Uint8(colour));
  SDL_Rect dst = {x, y, entry->source.w, entry->source.h};
  SdlDrawPending();
  SdlUseFilter(texture, entry->sharedFilter ? entry->sharedFilter : &entry->filter, 1);
  SDL_RenderCopy(Sdl.renderer, texture, &entry->source, &dst);
}

int SdlTextWidth(const SdlFont& font, const char16_t* text, int64_t units) {
  if (units <= 0) return 0;
  std::string key = Key(font.serial, text, units);
  auto found = widths.find(key);
  if (found != widths.end()) return found->second;
  int width = 0, height = 0;
  if (TTF_SizeUTF8(font.outlined ? font.outlined : font.plain, Utf16ToUtf8(text, units).c_str(), &width,
                   &height) != 0)
    return 0;
  KeepWidth(key, width);
  return width;
}

void SdlTextWarm(const SdlFont& font, const char16_t* text, int64_t units) {
  if (!Sdl.renderer || units <= 0) return;
  std::string key = Key(font.serial, text, units);
  if (entries.find(key) != entries.end() || onTheWay.find(key) != onTheWay.end()) return;
  auto* warm = new (std::nothrow) WarmText{
      key, Utf16ToUtf8(text, units), font.file, font.faceIndex, font.size, font.edge, Queued, false, nullptr,
      -1};
  if (!warm) return;
  onTheWay.emplace(std::move(key), warm);
  {
    std::lock_guard<std::mutex> hold(warmer.lock);
    warmer.queued.push_back(warm);
    if (!warmer.thread) warmer.thread = new std::thread(WarmWork);
  }
  warmer.wake.notify_one();
}

void SdlTextTakeWarmed(void) {
  if (!onTheWay.empty()) AsyncFinishAlike(TakeOne, nullptr);
}

void SdlTextForgetFont(uint64_t serial) {
  for (auto entry = order.begin(); entry != order.end();) {
    auto next = std::next(entry);
    if (SerialOf(entry->key) == serial) Drop(entry);
    entry = next;
  }
  for (auto width = widths.begin(); width != widths.end();) {
    if (SerialOf(width->first) == serial) {
      width = widths.erase(width);
    } else {
      ++width;
    }
  }
  std::vector<std::string> keys;
  for (const auto& [key, text] : onTheWay) {
    if (SerialOf(key) == serial) keys.push_back(key);
  }
  for (const std::string& key : keys) {
    if (SDL_Surface* surface = Withdraw(key)) SDL_FreeSurface(surface);
  }
}

void SdlTextWarmStop(void) {
  std::thread* thread = nullptr;
  {
    std::lock_guard<std::mutex> hold(warmer.lock);
    thread = warmer.thread;
    warmer.thread = nullptr;
    warmer.stopping = thread != nullptr;
  }
  if (!thread) return;
  warmer.wake.notify_all();
  thread->join();
  delete thread;
  std::deque<WarmText*> left;
  {
    std::lock_guard<std::mutex> hold(warmer.lock);
    warmer.stopping = false;
    left.swap(warmer.queued);
    left.insert(left.end(), warmer.rendered.begin(), warmer.rendered.end());
    warmer.rendered.clear();
  }
  for (WarmText* text : left) Release(text);
  onTheWay.clear();
}

void SdlTextCacheEnd(void) {
  SdlTextWarmStop();
  while (!order.empty()) Drop(order.begin());
  widths.clear();
  SdlTextPageRelease();
}

// ---------------------------------------------------------------------------
// Hooks for tests
// ---------------------------------------------------------------------------

int64_t SdlTextRasterCount(void) {
  return madeCount;
}
int SdlTextCacheSize(void) {
  return int(order.size());
}
int SdlTextsWarming(void) {
  return int(onTheWay.size());
}
void SdlTextWarmingHold(int hold) {
  {
    std::lock_guard<std::mutex> lock(warmer.lock);
    warmer.held = hold != 0;
  }
  warmer.wake.notify_all();
}
