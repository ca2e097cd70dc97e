// The game's records: levels in memory, players, score texts, controls.
#pragma once
#include "runtime/DimArray.h"
#include "runtime/NumberArray.h"
#include "runtime/RuntimeString.h"

constexpr int kFieldColumns = 17;
constexpr int kFieldRows = 11;
constexpr int kCellCount = kFieldColumns * kFieldRows;  // 187
constexpr int kEntityCount = 20;
constexpr int kLevelCount = 100;
constexpr int kLevelRecordBytes = 642;
constexpr int kLevelBankBytes = kLevelCount * kLevelRecordBytes;  // 64,200
constexpr int kSolidTile = 62;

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
