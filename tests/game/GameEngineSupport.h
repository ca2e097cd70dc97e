// The engine set up as on the console over the game's own files, with the
// fonts, sprites, texts and tables of the game loaded as the start-up loads
// them; once per program.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "files/Crate.h"
#include "game/GameGlobals.h"
#include "start/GameMain.h"
#include "game/ReadControls.h"
#include "game/Sprites.h"
#include "gfx2d/InputDevice.h"
#include "gfx2d/OpenGLRainbows.h"
#include "platform/Input.h"
#include "platform/SystemPaths.h"
#include "runtime/FrameCommands.h"
#include "runtime/RuntimeGlobals.h"

// False when the asset folder or the calibration file cannot be had.
inline bool StartGameEngine(const char* assetFolder) {
  if (chdir(assetFolder) != 0) return false;
  FILE* cal = fopen(platform::HostPath("/etc/pointercal").c_str(), "w");
  if (cal == nullptr) return false;
  fputs(platform::kPixelCalibration, cal);
  fclose(cal);
  testing::internal::CaptureStdout();  // the loaders' reports
  graphics = new OpenGLRainbows;
  graphics->InitGraphics("Zabbermaw", 320, 240, 0, 60, 0, 1);
  inputDevice = new InputDevice;
  inputDevice->Open();
  firstCrate = new Crate;
  firstCrate->Reset();
  LoadGameFonts();
  ResetDrawSettings();
  SetExactTrig(0);
  SetCentreHotspots(1);
  LoadGameSprites();
  Running = 1;
  LoadLanguageTable();
  if (FoodPoints.data == nullptr) ReadFoodPoints();
  GermPhases.Dim(4);
  for (int i = 0; i < 4; ++i) GermPhases.At(i) = i == 3 ? 1 : i;
  fflush(stdout);
  testing::internal::GetCapturedStdout();
  PlatformName = "GP2X";
  DeviceName = "F100";
  PadCount = 1;
  SoundVolume = 1;
  SETEXITCOMBO(0);
  return true;
}
