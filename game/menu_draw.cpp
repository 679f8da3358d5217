// Drawing of the menu screens (see menu_draw.h): the title picture, the
// texts of the current screen with the highlighted item, the rankings with
// their dates, and the version text. Everything is drawn afresh each frame
// from the menu state; nothing here changes the game's state. The lists of
// the texts the screens show, by font, and the rankings' rows as the scores
// stand warm the text cache ahead of them.
#include "game/menu_draw.h"

#include <iterator>

#include "game/animal_sets.h"
#include "game/assets.h"
#include "game/menus.h"
#include "game/scene_rules.h"
#include "game/scores.h"
#include "game/text.h"
#include "platform/platform.h"

namespace {

// The x that every centred menu text is placed around.
constexpr int MenuCentreX = 640;
// Size in char16_t units of one ranking row, passed to FormatTextInto as its limit; the drawing
// and the warming of rows both use it, so each formats a row the same way.
constexpr int RowUnits = 128;

// The left edge is the centre minus half the measured width, with integer division: a width of 301
// starts at 640 - 150 = 490.
void DrawCentred(int y, const char16_t* text, uint32_t colour, int font) {
  int width = FontTextWidth(text, -1, font);
  FontDrawText(MenuCentreX - width / 2, y, text, colour, font);
}

// The items of a screen at their rows, the one at the cursor highlighted.
void DrawItems(const char16_t* const* items, int count, int firstY, int step) {
  // Only the item whose index equals MenuCursor is highlighted; a cursor outside 0..count-1
  // highlights none.
  for (int i = 0; i < count; i++) {
    DrawCentred(firstY + step * i, items[i], i == MenuCursor ? HighlightColor : TextColor, MediumFont);
  }
}

// Places 1 to 3 each get their own colour; every other place is drawn white.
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

// The row of a place (1..10) of a mode's ranking.
void FormatRankingRow(char16_t* row, int mode, int place) {
  // Place 1..10 maps to row place - 1 of both tables, which are indexed by place first and mode
  // second.
  long long score = ScoreTable.scores[place - 1][mode];
  const ScoreTime& t = ScoreTable.times[place - 1][mode];
  // DrawRanking and WarmRankingRows both build rows here, so a warmed row is the same text as the
  // one drawn later.
  FormatTextInto(row, RowUnits, TextRankingRowFormat, place, score, t.year, t.month, t.day, t.hour, t.minute,
                 t.second);
}

void DrawRanking(int mode) {
  DrawCentred(200, TextRankingHeadings[mode], GfxColor(255, 255, 255), MediumFont);
  // Rows step 32 pixels from y 260, so place 10 sits at 548, clear of the back text at 630.
  for (int place = 1; place <= 10; place++) {
    char16_t row[RowUnits];
    FormatRankingRow(row, mode, place);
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
      // The check keeps the description lookup inside the three entries; any other cursor shows no
      // description.
      if (MenuCursor >= 0 && MenuCursor <= 2) {
        DrawCentred(200, TextMainMenuDescriptions[MenuCursor], TextColor, SmallFont);
      }
      DrawItems(TextMainMenuItems, 3, 300, 50);
      break;
    case AnimalSelect: {
      DrawCentred(200, TextAnimalSelectPrompt, TextColor, SmallFont);
      DrawCentred(240, TextBackWithX, TextColor, SmallFont);
      // The name count is clamped to 0..8: a count of 11 draws 8 names, the last at 300 + 44 * 7 =
      // 608, and a negative count draws none.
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
          // The three lines of the highlighted mode's description, at y 200, 230 and 260.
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
      // Three mode names plus the back item, so cursor 3 is the back item.
      const char16_t* items[4] = {TextModeNames[0], TextModeNames[1], TextModeNames[2], TextBackItem};
      DrawItems(items, 4, 300, 50);
      break;
    }
    case RankingEasy:
    case RankingNormal:
    case RankingHard:
      // Subtracting RankingEasy gives mode 0, 1 or 2; this relies on the three ranking screens
      // being consecutive enum values.
      DrawRanking(CurrentMenuScreen - RankingEasy);
      break;
    default:
      break;
  }
}

}  // namespace

void DrawMenus(void) {
  // Background first, then the logo, then the screen's texts on top; the version text is placed at
  // a fixed point rather than centred.
  GfxDrawImage(0, 0, TitleBackgroundTexture, 1);
  GfxDrawImage(0, 0, TitleLogoTexture, 1);
  DrawScreenTexts();
  FontDrawText(1100, 170, TextVersion, TextColor, SmallFont);
}

// The texts are grouped by the font each is drawn in, since each font is warmed with its own list;
// a new menu text or a change of font belongs in the matching list.
void WarmMenuTexts(void) {
  const char16_t* const big[] = {TextTitlePrompt};
  const char16_t* const medium[] = {
      TextMainMenuItems[0],   TextMainMenuItems[1],   TextMainMenuItems[2], TextModeNames[0],
      TextModeNames[1],       TextModeNames[2],       TextRulesHeading,     TextRuleLines[0],
      TextRuleLines[1],       TextRuleLines[2],       TextRuleLines[3],     TextRuleLines[4],
      TextRuleLines[5],       TextRankingMenuHeading, TextBackItem,         TextRankingHeadings[0],
      TextRankingHeadings[1], TextRankingHeadings[2], TextBackWithEnter};
  const char16_t* const small[] = {TextVersion,
                                   TextMainMenuDescriptions[0],
                                   TextMainMenuDescriptions[1],
                                   TextMainMenuDescriptions[2],
                                   TextAnimalSelectPrompt,
                                   TextBackWithX,
                                   TextModeDescriptions[0][0],
                                   TextModeDescriptions[0][1],
                                   TextModeDescriptions[0][2],
                                   TextModeDescriptions[1][0],
                                   TextModeDescriptions[1][1],
                                   TextModeDescriptions[1][2],
                                   TextModeDescriptions[2][0],
                                   TextModeDescriptions[2][1],
                                   TextModeDescriptions[2][2]};
  FontWarmTexts(BigFont, big, int(std::size(big)));
  FontWarmTexts(MediumFont, medium, int(std::size(medium)));
  FontWarmTexts(SmallFont, small, int(std::size(small)));
}

void WarmRankingRows(void) {
  // Three modes of ten places give 30 rows, stored at mode * 10 + place - 1: mode 2, place 10
  // lands at 29.
  char16_t rows[30][RowUnits];
  const char16_t* list[30];
  for (int mode = 0; mode < 3; mode++) {
    for (int place = 1; place <= 10; place++) {
      char16_t* row = rows[mode * 10 + place - 1];
      FormatRankingRow(row, mode, place);
      list[mode * 10 + place - 1] = row;
    }
  }
  FontWarmTexts(SmallFont, list, 30);
}
