/*
 * Defines the game's globals and its two data lists. Class-type globals carry an init priority so
 * they exist before SizeGameArrays, which runs at the next priority and dims Players to 2 and
 * FloatingTexts to 20. The food points are a count item followed by that many values, read back by
 * ReadFoodPoints.
 */
#include "game/GameGlobals.h"

#include "runtime/InitOrder.h"

#define GAME_GLOBAL __attribute__((init_priority(KORVEX_INIT_GAME)))

GAME_GLOBAL RuntimeString PlatformName;
GAME_GLOBAL RuntimeString DeviceName;
double DesktopMode = 0;
double SmoothingFlag = 0;
double FullScreenFlag = 0;
double Running = 0;
double MenuChoice = 0;
double SpeedFactor = 0;
double PadCount = 0;
double MusicNumber = 0;
double LevelTuneToggle = 0;
double AnimClock = 0;
double CurrentPlayer = 0;
double LastPlayerIndex = 0;
GAME_GLOBAL DimArray<PlayerRecord> Players;
ControlsState Controls;
GAME_GLOBAL DimArray<FloatingText> FloatingTexts;
double FloatingTextNext = 0;
double SoundVolume = 0;
DrawSettingsRecord DrawSettings;
GAME_GLOBAL NumberArray GermPhases;
GAME_GLOBAL NumberArray FoodPoints;
GAME_GLOBAL DimArray<LanguageEntry> LanguageTable;
double CurrentLanguage = 0;

namespace {

constexpr int kFoodKinds = 128;

// Built at compile time: item 0 holds the count 128, followed by the values 10, 10, 40, 80 and
// 120, then 10 for every further kind.
struct FoodPointItems {
  DataItem items[kFoodKinds + 1];
  constexpr FoodPointItems() : items() {
    items[0] = {kFoodKinds, nullptr};
    const double first[] = {10, 10, 40, 80, 120};
    for (int k = 0; k < kFoodKinds; ++k) items[k + 1] = {k < 5 ? first[k] : 10, nullptr};
  }
};
constexpr FoodPointItems kFoodPointItems;

// A count of 8 followed by the eight tile kind names, each with the number 0.
const DataItem kTileKindItems[] = {
    {8, nullptr},  {0, "UP"},     {0, "DOWN"},  {0, "LEFT"},  {0, "RIGHT"},
    {0, "STICKY"}, {0, "SLIPPY"}, {0, "SOLID"}, {0, "SPARE"},
};

KORVEX_STATIC_INIT(KORVEX_INIT_GAME + 1, SizeGameArrays) {
  Players.Dim(2);
  FloatingTexts.Dim(20);
}

}  // namespace

DataBlock FoodPointsData = {kFoodPointItems.items, kFoodKinds + 1, 0};
DataBlock TileKindData = {kTileKindItems, 9, 0};

LevelState::LevelState() {
  tiles.Dim(kCellCount);
  food.Dim(kCellCount);
  order.Dim(kCellCount);
  entities.Dim(kEntityCount);
}

double ReadFoodPoints() {
  RESTOREDATA(&FoodPointsData);
  double count = 0;
  READDATANUMBER(&count);
  for (int i = 1; i <= count; ++i) {
    double value = 0;
    READDATANUMBER(&value);
    // An array not yet dimmed counts as size 0. Each value grows the array by one, so a second
    // call appends another 128 values.
    const int32_t n = FoodPoints.data == nullptr ? 0 : FoodPoints.dim0;
    FoodPoints.Redim(n + 1);
    // Truncated toward zero: 10.7 is stored as 10.
    FoodPoints.At(n) = static_cast<double>(static_cast<long long>(value));
  }
  return 0;
}

double ResetPlayers() {
  for (int p = 0; p < 2; ++p) {
    Players.At(p).score = 0;
    Players.At(p).lives = 3;
  }
  CurrentPlayer = 0;
  return 0;
}
