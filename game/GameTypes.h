// The game's records: levels in memory, players, score texts, controls.
#pragma once
#include "runtime/DimArray.h"
#include "runtime/NumberArray.h"
#include "runtime/RuntimeString.h"

constexpr int kFieldColumns = 17;
constexpr int kFieldRows = 11;
constexpr int kCellCount = kFieldColumns * kFieldRows;  // 187
constexpr int kCellPixels = 16;
constexpr int kFieldWidth = kFieldColumns * kCellPixels;  // 272
constexpr int kFieldHeight = kFieldRows * kCellPixels;    // 176
constexpr int kEntityCount = 20;
constexpr int kLevelCount = 100;
constexpr int kLevelRecordBytes = 642;
constexpr int kLevelBankBytes = kLevelCount * kLevelRecordBytes;  // 64,200
// The special tiles, the tile kinds of the editor in order.
constexpr int kUpTile = 56;
constexpr int kDownTile = 57;
constexpr int kLeftTile = 58;
constexpr int kRightTile = 59;
constexpr int kStickyTile = 60;
constexpr int kSlippyTile = 61;
constexpr int kSolidTile = 62;
constexpr int kFirstTileKind = kUpTile;

// The germ kinds (Entity::kind, 0: none); kinds above 22 stand still too.
enum GermKind : int {
  kPatrolRight = 1,
  kPatrolLeft,
  kPatrolUp,
  kPatrolDown,
  kPatrolUpLeft,
  kPatrolDownRight,
  kPatrolUpRight,
  kPatrolDownLeft,
  kBounceUpLeft,
  kBounceDownLeft,
  kBounceDownRight,
  kBounceUpRight,
  kWanderer,
  kChaser,
  kFourWayChaser,
  kNearChaser,  // chases while the mouth is near
  kStill,
  kSweepRowsRight,
  kSweepRowsLeft,
  kSweepColumnsRight,
  kSweepColumnsLeft,
  kStillToo,
};

struct Entity {
  double look = 0, x = 0, y = 0, kind = 0, heading = 0, counter = 0;
};

struct LevelState {
  NumberArray tiles, food, order;  // kCellCount each
  DimArray<Entity> entities;       // kEntityCount; 0 is the mouth's start
  double nextOrder = 0;
  double timeLeft = 0;
  LevelState();
};

struct PlayerRecord {
  double x = 0, y = 0;
  double speedX = 0, speedY = 0;
  double bigMouth = 0;
  double score = 0, shownScore = 0;
  double lives = 0;
  double level = 0;
  LevelState state;
};

struct FloatingText {
  double x = 0, y = 0, life = 0;
  RuntimeString text;
};
