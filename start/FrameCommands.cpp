/*
 * Starts the runtime and drives its frame clock. InitRuntime reads the screen size, rate and
 * options from the globals that StoreConsoleConfiguration sets. It then creates the graphics,
 * input, sound, network, 3D and crate objects, shows a loading frame and stamps the frame times.
 * PRESENTFRAME is the step taken each frame: it moves thisFrameTime into previousFrameTime and
 * reads input. It ends the program on the exit combination or on a failed ShowFrame, then resets
 * drawing state. All the timing commands read EngineClockNow.
 */
#include "runtime/FrameCommands.h"

#include <cstdio>
#include <ctime>

#include "engine3d/Commands3D.h"
#include "engine3d/Rainbows3D.h"
#include "files/Crate.h"
#include "files/CrateCommands.h"
#include "gfx2d/DrawCommands.h"
#include "gfx2d/InputDevice.h"
#include "gfx2d/OpenGLRainbows.h"
#include "gfx2d/ScreenDevice.h"
#include "gfx2d/Sound.h"
#include "net/NetSession.h"
#include "platform/Clock.h"
#include "runtime/Convert.h"
#include "runtime/MathCommands.h"
#include "runtime/RuntimeGlobals.h"
#include "runtime/TextCommands.h"

namespace {

// All three times get one reading, so the next GETFRAMETIME sees no difference (and gives 1) and
// GETELAPSEDMS counts from here.
void StampFrameTimes() {
  thisFrameTime = EngineClockNow();
  timerOrigin = thisFrameTime;
  previousFrameTime = thisFrameTime;
}

// The end taken by the exit combination and by a failed presentation.
[[noreturn]] void EndFromFrame() {
  // Leaves with no error number but with the line that was running.
  errorNumber = NoError;
  errorLine = currentLine;
  ExitToMenu();
}

}  // namespace

double EngineClockNow() {
  // Before graphics exists, or after it is cleared at shutdown, time comes from the platform
  // clock.
  if (graphics) return graphics->EngineClock();
  return platform::ClockMillis();
}

void StoreConsoleConfiguration() {
  screenWidth = 320;
  screenHeight = 240;
  framesPerSecond = 60;
  fullScreen = 1;
  screenOption = 2;
  inputOption = 1;
  debugMode = 0;
}

int InitRuntime(void* host, int32_t, const char*, int32_t, const char* title) {
  RegisterExitToMenu();
  graphics = new OpenGLRainbows();
  // host is passed both to InitGraphics and to the input device's Open.
  if (!graphics->InitGraphics(static_cast<const char*>(host), screenWidth, screenHeight, 0, framesPerSecond,
                              screenOption, fullScreen != 0 ? 1 : 0)) {
    // Going on with half the engine missing would fail later in worse ways.
    ExitToMenu();
  }
  windowTitle = title ? title : "";
  inputDevice = new InputDevice();
  soundSystem = new SoundSystem();
  soundSlots = new SoundSample[kSoundSlotCount];
  netSession = new NetSession();
  engine3D = new Rainbows3D(graphics);
  // The clock counts from the epoch, so the seed saturates: the same random
  // sequence on every run.
  IsaacSeed(SaturateToInt(EngineClockNow()));
  if (fullScreen) {
    graphics->SetScreenFlag();
  } else {
    graphics->ClearScreenFlag();
  }
  inputDevice->Open(inputMode, host, inputOption != 0 ? 1 : 0);
  currentFont = 0;
  RuntimeString folder = ResolveExecutableFolder();
  secondCrate = new Crate();
  firstCrate = new Crate();
  // Both crates point at the executable's folder until the game assigns its own.
  ASSIGNCRATES(folder, folder);
  WIPESCREEN();
  StampFrameTimes();
  graphics->ShowFrame();
  graphics->SetViewport(0, 0, 0, 0);

  double w, h, fw, fh;
  QUERYSCREENSIZE(w, h);
  RuntimeString fontName;
  LOADFONTIMAGE(fontName, 0);
  fontName = "smalfont.bmp";
  LOADFONTIMAGE(fontName, 0);
  QUERYFONTSIZE(fw, fh);
  const RuntimeString loading("Loading...");
  // Centres the text: on 320 x 240 with a font 8 wide, the 10 characters start at (320 - 80) / 2 =
  // 120.
  PRINTTEXT(loading, (w - GETTEXTLENGTH(loading) * fw) * 0.5, (h - fh) * 0.5);
  PRESENTFRAME();

  inputDevice->optionFlag = inputOption == 0 ? 1 : 0;
  runtimeFlag = 1;
  // Stamped again so the time spent loading is not counted as the first frame's length.
  StampFrameTimes();
  puts("Init OK");
  return 0;
}

void PRESENTFRAME() {
  previousFrameTime = thisFrameTime;
  thisFrameTime = EngineClockNow();
  if (inputDevice) {
    inputDevice->ReadButtons();
    inputDevice->touchPollFlag = 1;
    if (exitComboEnabled) {
      PadState pad;
      inputDevice->GetPadState(&pad, 0);
      if (ExitComboHeld(pad)) EndFromFrame();
    }
  }
  if (engine3D) engine3D->SetFrameFlag(0);
  if (!graphics) return;  // nothing to present before start-up
  // A ShowFrame result of 0 ends the program the same way as the exit combination.
  if (graphics->ShowFrame() == 0) EndFromFrame();
  // Alpha, background, viewport and texture mode go back to their defaults for the next frame's
  // drawing.
  GetScreenDevice().SetAlpha(0);
  graphics->alphaFraction = 1.0f;
  graphics->DrawBackground(0);
  graphics->SetViewport(0, 0, 0, 0);
  SETTEXTUREMODE(0);
}

void SETDISPLAYMODE(double width, double height, double full) {
  screenWidth = SaturateToInt(width);
  screenHeight = SaturateToInt(height);
  fullScreen = SaturateToInt(full);
  if (graphics) graphics->SetScreenMode(screenWidth, screenHeight, fullScreen);
  // Each of the five frames goes through the input reading and the exit check.
  for (int i = 0; i < 5; ++i) PRESENTFRAME();
}

void SETEXITCOMBO(double value) { exitComboEnabled = value != 0.0 ? 1 : 0; }

double GETFRAMETIME() {
  const double d = thisFrameTime - previousFrameTime;
  // Two frames on the same clock reading give 1 ms, so the frame time is never zero or negative.
  return d > 0 ? d : 1.0;
}

double GETELAPSEDMS() { return EngineClockNow() - timerOrigin; }

void WAITMILLIS(double milliseconds) {
  // Waits without sleeping, measured from timerOrigin: with 30 ms elapsed and 100 asked, it spins
  // until 130.
  const double target = (EngineClockNow() - timerOrigin) + milliseconds;
  while (EngineClockNow() - timerOrigin < target) {
  }
}

void SLEEPMILLIS(uint32_t milliseconds) {
  timespec t;
  // 2500 ms splits into 2 s and 500,000,000 ns. With no remainder pointer, a sleep cut short by a
  // signal is not resumed.
  t.tv_sec = milliseconds / 1000;
  t.tv_nsec = long(milliseconds % 1000) * 1000000L;
  nanosleep(&t, nullptr);
}
