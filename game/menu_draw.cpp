// Drawing of the menu screens (see menu_draw.h): the title picture, the
// texts of the current screen with the highlighted item, the rankings with
// their dates, and the version text. Everything is drawn afresh each frame
// from the menu state; nothing here changes state. The same code readies
// the texts ahead: run with `readying` set, each text it would draw is
// handed to FontPrepareText instead, so the two never disagree.
#include "game/menu_draw.h"

#include "game/state.h"
#include "game/text.h"
#include "platform/platform.h"

namespace {

constexpr int MenuCentreX = 640;
constexpr int RowUnits = 128;

int readying = 0;

void DrawCentred(int y, const char16_t* text, uint32_t colour, int font) {
  if (readying) {
    FontPrepareText(text, colour, font);
    return;
  }
  int width = FontTextWidth(text, -1, font);
  FontDrawText(MenuCentreX - width / 2, y, text, colour, font);
}

// The items of a screen at their rows, the one at the cursor highlighted.
void DrawItems(const char16_t* const* items, int count, int firstY, int step) {
  for (int i = 0; i < count; i++) {
    DrawCentred(firstY + step * i, items[i], i == MenuCursor ? HighlightColor : TextColor, MediumFont);
  }
}

uint32_t PlaceColour(int place) {
  switch (place) {
    case 1:
      return GfxColor(252, 176, 63);
    case 2:
      return GfxColor(160, 160, 160);
    case 3:
      return GfxColor(160, 72, 48);
    default:
      return GfxColor(255, 255, 255);
  }
}

void DrawRanking(int mode) {
  DrawCentred(200, TextRankingHeadings[mode], GfxColor(255, 255, 255), MediumFont);
  for (int place = 1; place <= 10; place++) {
    long long score = ScoreTable.scores[place - 1][mode];
    const ScoreTime& t = ScoreTable.times[place - 1][mode];
    char16_t row[RowUnits];
    FormatTextInto(row, RowUnits, TextRankingRowFormat, place, score, t.year, t.month, t.day, t.hour,
                   t.minute, t.second);
    DrawCentred(260 + 32 * (place - 1), row, PlaceColour(place), SmallFont);
  }
  DrawCentred(630, TextBackWithEnter, GfxColor(255, 255, 255), MediumFont);
}

void DrawScreenTexts(void) {
  switch (CurrentMenuScreen) {
    case Title:
      DrawCentred(540, TextTitlePrompt, TextColor, BigFont);
      break;
    case MainMenu:
      if (MenuCursor >= 0 && MenuCursor <= 2) {
        DrawCentred(200, TextMainMenuDescriptions[MenuCursor], TextColor, SmallFont);
      }
      DrawItems(TextMainMenuItems, 3, 300, 50);
      break;
    case AnimalSelect: {
      DrawCentred(200, TextAnimalSelectPrompt, TextColor, SmallFont);
      DrawCentred(240, TextBackWithX, TextColor, SmallFont);
      int count = AnimalCatalogue.count < 0 ? 0 : (AnimalCatalogue.count > 8 ? 8 : AnimalCatalogue.count);
      for (int i = 0; i < count; i++) {
        DrawCentred(300 + 44 * i, AnimalCatalogue.displayName[i],
                    i == MenuCursor ? HighlightColor : TextColor, MediumFont);
      }
      break;
    }
    case ModeSelect:
      if (MenuCursor >= 0 && MenuCursor <= 2) {
        for (int line = 0; line < 3; line++) {
          DrawCentred(200 + 30 * line, TextModeDescriptions[MenuCursor][line], TextColor, SmallFont);
        }
      }
      DrawItems(TextModeNames, 3, 300, 50);
      break;
    case Rules:
      DrawCentred(200, TextRulesHeading, TextColor, MediumFont);
      for (int i = 0; i < 6; i++) DrawCentred(300 + 50 * i, TextRuleLines[i], TextColor, MediumFont);
      break;
    case RankingMenu: {
      DrawCentred(200, TextRankingMenuHeading, TextColor, MediumFont);
      const char16_t* items[4] = {TextModeNames[0], TextModeNames[1], TextModeNames[2], TextBackItem};
      DrawItems(items, 4, 300, 50);
      break;
    }
    case RankingEasy:
    case RankingNormal:
    case RankingHard:
      DrawRanking(CurrentMenuScreen - RankingEasy);
      break;
    default:
      break;
  }
}

// The texts of a screen at every cursor place (its items in both colours).
void PrepareScreenTexts(int32_t screen) {
  int32_t shown = CurrentMenuScreen, cursor = MenuCursor;
  readying = 1;
  CurrentMenuScreen = screen;
  for (MenuCursor = 0; MenuCursor < 8; MenuCursor++) DrawScreenTexts();
  readying = 0;
  CurrentMenuScreen = shown;
  MenuCursor = cursor;
}

// In the background whatever the caller had; the version text too, which
// every menu screen shows, when asked.
void PrepareScreensInBackground(int32_t first, int32_t last, int withVersion) {
  int background = AsyncIsEnabled();
  AsyncSetEnabled(1);
  if (withVersion) FontPrepareText(TextVersion, TextColor, SmallFont);
  for (int32_t screen = first; screen <= last; screen++) PrepareScreenTexts(screen);
  AsyncSetEnabled(background);
}

}  // namespace

void DrawMenus(void) {
  GfxDrawImage(0, 0, TitleBackgroundTexture, 1);
  GfxDrawImage(0, 0, TitleLogoTexture, 1);
  DrawScreenTexts();
  FontDrawText(1100, 170, TextVersion, TextColor, SmallFont);
}

void PrepareMenuTexts(void) {
  PrepareScreensInBackground(Title, RankingMenu, 1);
}

void PrepareRankingTexts(void) {
  PrepareScreensInBackground(RankingEasy, RankingHard, 0);
}

void PrepareAnimalSetNames(void) {
  PrepareScreensInBackground(AnimalSelect, AnimalSelect, 0);
}
