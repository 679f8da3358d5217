// The well set up and read back by the rules tests. A picture of the well
// is one string a row, the last string the bottom row (row 11), one
// character a cell: '.' empty, '1'-'4' animals, '5'-'8' sweepers, '9'
// block, 'a' bonus animal.
#pragma once

#include <string.h>

#include <string>
#include <vector>

#include "game/board.h"

using Picture = std::vector<std::string>;
constexpr char CellChars[] = ".123456789a";

// Empties the Board and puts a bottom-aligned picture of up to ten rows into
// the well; the cells' motion is left as it is.
inline void SetWell(const Picture& rows) {
  memset(Board, 0, sizeof Board);
  const int top = WellBottomRow + 1 - static_cast<int>(rows.size());
  for (size_t i = 0; i < rows.size(); i++) {
    for (int column = 0; column < 10; column++) {
      Board[top + i][column + 1] = static_cast<int8_t>(strchr(CellChars, rows[i][column]) - CellChars);
    }
  }
}

// The whole well, rows 2 to 11.
inline Picture Well(void) {
  Picture rows;
  for (int row = WellTopRow; row <= WellBottomRow; row++) {
    std::string line;
    for (int column = WellLeftColumn; column <= WellRightColumn; column++)
      line += CellChars[Board[row][column]];
    rows.push_back(line);
  }
  return rows;
}

// A bottom-aligned picture filled up with empty rows to the whole well.
inline Picture Whole(const Picture& rows) {
  Picture whole(10 - rows.size(), "..........");
  whole.insert(whole.end(), rows.begin(), rows.end());
  return whole;
}

// Clears the cells' motion and puts every well position at rest on its cell.
inline void PutWellAtRest(void) {
  memset(&CellMotion, 0, sizeof CellMotion);
  for (int row = WellTopRow; row <= WellBottomRow; row++) {
    for (int column = WellLeftColumn; column <= WellRightColumn; column++) PutCellAtRest(row, column);
  }
}
