/*
 * Runs the game. StartUp picks the display from the device kind and allocates and clears banks 0
 * and 1. It assigns the game's crates and loads fonts, language, levels and music, then shows the
 * splash, loads sprites and sounds and shows the intro. GameMain then repeats title and main menu:
 * choices 1 and 2 run a play session, 3 runs the level editor and 0 ends the loop.
 */
#include "start/GameMain.h"

#include "editor/LevelEditor.h"
#include "files/CrateCommands.h"
#include "game/GameFrame.h"
#include "game/GameGlobals.h"
#include "game/LevelBank.h"
#include "game/MainMenu.h"
#include "game/Music.h"
#include "game/Play.h"
#include "game/ReadControls.h"
#include "game/Screens.h"
#include "game/Sprites.h"
#include "gfx2d/DrawCommands.h"
#include "gfx2d/InputCommands.h"
#include "gfx2d/SoundCommands.h"
#include "runtime/FrameCommands.h"
#include "gfx2d/PlatformCommands.h"
#include "runtime/RuntimeGlobals.h"

namespace {

const char* const kFontFiles[] = {
    "tarno/fnt/00large.png",  "tarno/fnt/01white.png", "tarno/fnt/02dkgrey.png",
    "tarno/fnt/03Scores.png", "tarno/fnt/04Ed.png",
};

// Each entry goes to LOADSAMPLE as file, slot and count.
struct SoundLoad {
  const char* file;
  double slot, count;
};
const SoundLoad kSoundLoads[] = {
    {"tarno/snd/menubeep.wav", 0, 1},
    {"tarno/snd/levstart.wav", 2, 1},
    {"tarno/snd/collectfood.wav", 3, 2},
    {"tarno/snd/levselect.wav", 5, 1},
};

void LoadGameSounds() {
  for (const SoundLoad& s : kSoundLoads) {
    RuntimeString file(s.file);
    LOADSAMPLE(file, s.slot, s.count);
  }
}

void StartUp() {
  SETINPUTOPTION(1);
  ReadFoodPoints();
  const double phases[] = {0, 1, 2, 1};
  // GermPhases gets the four-step cycle 0, 1, 2, 1.
  GermPhases.InitFromList(4, phases);

  RuntimeString query;
  PlatformName = QUERYPLATFORM(query);
  query = "DEVICE";
  DeviceName = QUERYPLATFORM(query);
  FullScreenFlag = 0;
  SmoothingFlag = 0;
  SoundVolume = 1.0;
  DesktopMode = DeviceName == "DESKTOP";
  Running = 1;
  PadCount = QUERYPADCOUNT();

  // A desktop runs at 640 x 480, windowed since FullScreenFlag was just set to 0; other devices
  // run at 320 x 240.
  if (DesktopMode != 0) {
    SETDISPLAYMODE(640, 480, FullScreenFlag);
  } else {
    SETDISPLAYMODE(320, 240, 0);
  }
  CAPFRAMERATE(60);
  SETINPUTOPTION(0);
  SETRENDERFLAG(0);
  SETEXITCOMBO(0);
  WIPESCREEN();
  PRINTTEXT(RuntimeString("Loading..."), 120, 115);
  EndFrame();
  PRESENTFRAME();

  // Each bank is cleared right after it is allocated, before any level data is loaded.
  AllocBank(0, 64200);
  ClearBank(0, 64200);
  AllocBank(1, 64200);
  ClearBank(1, 64200);
  ASSIGNCRATES(RuntimeString("tarno.ram"), RuntimeString("vandro.ram"));
  LoadGameFonts();

  STOPALLSOUNDS();
  LoadLanguageTable();
  LoadLevelBank(0);
  PlayGameMusic(1);
  WAITMILLIS(100);

  ShowSplash();
  // The splash can clear Running, and then the program ends before the menus are built.
  if (Running == 0) ENDPROGRAM();

  BuildMenuItems();
  ResetDrawSettings();
  SetExactTrig(0);
  SetCentreHotspots(1);
  LoadGameSprites();
  LoadGameSounds();

  WIPESCREEN();
  PRESENTFRAME();
  ShowIntro();
}

}  // namespace

void LoadGameFonts() {
  // The colour key is off while the five fonts load, then set to 8388863 for what loads after.
  SETCOLOURKEY(0);
  for (int n = 0; n < 5; ++n) {
    RuntimeString file(kFontFiles[n]);
    LOADFONTIMAGE(file, n);
  }
  SETCOLOURKEY(8388863);
  SELECTFONT(1);
}

void GameMain() {
  StartUp();
  while (Running != 0) {
    ShowTitle();
    MenuChoice = RunMainMenu();
    ResetPlayers();
    // Choice 0 ends the loop after this pass; a choice outside 0 to 3 shows the title and menu
    // again.
    if (MenuChoice == 0) Running = 0;
    if (MenuChoice >= 1 && MenuChoice <= 2) RunSession(MenuChoice);
    if (MenuChoice == 3) RunLevelEditor();
  }
  ShowEndScreen();
  ENDPROGRAM();
}
