// The game's globals: one of each for the whole program.
#pragma once
#include "game/GameTypes.h"
#include "game/Controls.h"
#include "game/Language.h"
#include "runtime/DataLists.h"

struct DrawSettingsRecord {
  double scale = 1;
  double angle = 0;
  double tint = 16777215;
  double centreHotspots = 1;
  double exactTrig = 1;
};

extern RuntimeString PlatformName;
extern RuntimeString DeviceName;
extern double DesktopMode;
extern double SmoothingFlag;
extern double FullScreenFlag;
extern double Running;
extern double MenuChoice;
extern double SpeedFactor;
extern double PadCount;
extern double MusicNumber;
extern double LevelTuneToggle;
extern double AnimClock;
extern double CurrentPlayer;
extern double LastPlayerIndex;
extern DimArray<PlayerRecord> Players;  // 2
extern ControlsState Controls;
extern DimArray<FloatingText> FloatingTexts;  // 20
extern double FloatingTextNext;
extern double SoundVolume;
extern DrawSettingsRecord DrawSettings;
extern NumberArray GermPhases;
extern NumberArray FoodPoints;

extern DataBlock FoodPointsData;
extern DataBlock TileKindData;

// Appends the numbers of FoodPointsData to FoodPoints.
double ReadFoodPoints();
// Both players to score 0 and 3 lives; player 0's turn.
double ResetPlayers();
