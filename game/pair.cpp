// The falling pair (see pair.h). Positions are board pixels: the cell of a
// position is (trunc(y) / 64, trunc(x) / 64), and an animal whose y is not a
// whole multiple of 64 also overlaps the row below its own. Animal 1 is the
// pivot; animal 2 is placed next to it by the orientation in every frame in
// which the keys are read.
#include "game/pair.h"

#include "game/board.h"
#include "game/gravity.h"
#include "game/play_state.h"
#include "game/scene_rules.h"

FallingPairRecord FallingPair;
MoveRepeatRecord MoveRepeat;
float FallSpeed;

void ResetPairState(void) {
  FallingPair = FallingPairRecord{};
  MoveRepeat = MoveRepeatRecord{};
  FallSpeed = 0.0f;
}

constexpr float SoftDropStep = 10.0f;
constexpr float FallSpeedCap = 30.0f;
constexpr int32_t MoveRepeatReload = 9;

namespace {

int32_t CellRow(float y) {
  return static_cast<int32_t>(y) / CellSize;
}
int32_t CellColumn(float x) {
  return static_cast<int32_t>(x) / CellSize;
}

// True when the cells of an animal's row and of the row below it are both
// empty one column to the side (step -1 or +1).
bool SideFree(float x, float y, int32_t step) {
  int32_t row = CellRow(y);
  int32_t column = CellColumn(x) + step;
  return Board[row][column] == EmptyCell && Board[row + 1][column] == EmptyCell;
}

// One sideways key with its repeat counter: it acts in the first frame it is
// found held and then every tenth frame, whether or not the pair could move.
void MoveSideways(int key, int32_t* repeat, int32_t step) {
  if (KeyboardState.down[key] == 0) {
    *repeat = 0;
    return;
  }
  if (*repeat > 0) {
    (*repeat)--;
    return;
  }
  FallingPairRecord& pair = FallingPair;
  bool allowed;
  // Neither animal in the well's column on that side.
  if (step < 0) {
    allowed = pair.x1 >= WellLeftX + CellSize && pair.x2 >= WellLeftX + CellSize;
  } else {
    allowed = pair.x1 < WellRightX - CellSize && pair.x2 < WellRightX - CellSize;
  }
  allowed = allowed && SideFree(pair.x1, pair.y1, step) && SideFree(pair.x2, pair.y2, step);
  if (allowed) {
    float shift = static_cast<float>(step * CellSize);
    pair.x1 += shift;
    pair.x2 += shift;
  }
  *repeat = MoveRepeatReload;
}

// Moves both animals down by step, each then clamped at the floor on its
// own; true when either was.
bool DropClamped(float* y1, float* y2, float step) {
  *y1 += step;
  *y2 += step;
  bool reached = false;
  if (*y1 > LowestRestY) {
    *y1 = LowestRestY;
    reached = true;
  }
  if (*y2 > LowestRestY) {
    *y2 = LowestRestY;
    reached = true;
  }
  return reached;
}

// Where animal 2 sits for an orientation.
void PlaceSecond(int32_t orientation) {
  FallingPairRecord& pair = FallingPair;
  switch (orientation) {
    case Right:
      pair.x2 = pair.x1 + CellSize;
      pair.y2 = pair.y1;
      break;
    case Below:
      pair.x2 = pair.x1;
      pair.y2 = pair.y1 + CellSize;
      break;
    case Left:
      pair.x2 = pair.x1 - CellSize;
      pair.y2 = pair.y1;
      break;
    default:
      pair.x2 = pair.x1;
      pair.y2 = pair.y1 - CellSize;
      break;
  }
}

// True when the side place of an orientation is blocked: beyond the side
// wall, or a piece in the one cell of the pivot's row there. The row below
// is not looked at; the place above or below the pivot is never blocked.
bool SidePlaceBlocked(int32_t orientation) {
  const FallingPairRecord& pair = FallingPair;
  float x;
  if (orientation == Right) {
    x = pair.x1 + CellSize;
    if (x >= WellRightX) return true;
  } else if (orientation == Left) {
    x = pair.x1 - CellSize;
    if (x < WellLeftX) return true;
  } else {
    return false;
  }
  return Board[CellRow(pair.y1)][CellColumn(x)] != EmptyCell;
}

// The fall of this frame: spouts / d + b by mode, capped at 30, or under a
// pinch a tenth of the last speed computed without one (FallSpeed, which
// FallPair keeps while there is no pinch).
float FallStep(void) {
  static const float divisor[3] = {15.0f, 12.5f, 10.0f};
  static const float base[3] = {1.0f, 2.0f, 5.0f};
  if (Pinch != 0) return FallSpeed / 10.0f;
  int32_t mode = CurrentModeIndex();
  float speed = static_cast<float>(SpoutCount) / divisor[mode] + base[mode];
  if (speed > FallSpeedCap) speed = FallSpeedCap;
  return speed;
}

// True when the pair as just turned would lose a piece at the lock. After
// the rest of this frame's movement (the fall that FallPair is about to make,
// each animal clamped at the floor; none once the soft drop has landed the
// pair), animal 2's top edge would lie in an occupied cell (the lock writes
// over that piece), in animal 1's cell (the lock writes both into one), or
// below the well (the lock drops it).
bool TurnLosesPiece(void) {
  const FallingPairRecord& pair = FallingPair;
  float y1 = pair.y1;
  float y2 = pair.y2;
  if (PlayPhase != Landed) DropClamped(&y1, &y2, FallStep());
  if (y2 >= WellBottomY) return true;
  int32_t row = CellRow(y2);
  int32_t column = CellColumn(pair.x2);
  if (Board[row][column] != EmptyCell) return true;
  return row == CellRow(y1) && column == CellColumn(pair.x1);
}

// Z turns animal 2 anticlockwise, X clockwise; both cancel out. A turn to a
// blocked side goes on to the other end of the column (from Below to Above,
// from Above to Below). A turn that would lose a piece is refused: the pair
// keeps its orientation, animal 2 placed for it as in a frame without a key.
void TurnPair(void) {
  const int32_t before = FallingPair.orientation;
  int32_t turned = before;
  if (TakeKeyPress(KeyZ)) turned--;
  if (TakeKeyPress(KeyX)) turned++;
  if (turned < 0) turned = Above;
  if (turned > Above) turned = Right;

  if (SidePlaceBlocked(turned)) {
    if (before == Below) turned = Above;
    if (before == Above) turned = Below;
  }
  PlaceSecond(turned);
  if (turned != before && TurnLosesPiece()) {
    turned = before;
    PlaceSecond(turned);
  }
  FallingPair.orientation = turned;
}

}  // namespace

void ControlPair(void) {
  MoveSideways(KeyLeft, &MoveRepeat.left, -1);
  MoveSideways(KeyRight, &MoveRepeat.right, 1);

  if (KeyboardState.down[KeyDown] == 1) {
    if (DropClamped(&FallingPair.y1, &FallingPair.y2, SoftDropStep)) PlayPhase = Landed;
  }

  TurnPair();
}

bool FallPair(void) {
  float speed = FallStep();
  if (Pinch == 0) FallSpeed = speed;
  return DropClamped(&FallingPair.y1, &FallingPair.y2, speed);
}

bool TestLanding(void) {
  const FallingPairRecord& pair = FallingPair;
  return Board[CellRow(pair.y1) + 1][CellColumn(pair.x1)] >= 1 ||
         Board[CellRow(pair.y2) + 1][CellColumn(pair.x2)] >= 1;
}
