/*
 * Gathers this frame's raw readings into a ControlReadings: pad 0's stick and twelve buttons, the
 * desktop keys, the arrow keys and the pointer. It then hands them with the device flags to
 * ApplyControls, which fills the ControlsState. LoadLanguageTable reports a missing language file
 * on screen and clears Running. AnyScreenPress tests the inputs that end waiting screens.
 */
#include "game/ReadControls.h"

#include "game/GameFrame.h"
#include "game/GameGlobals.h"
#include "game/Language.h"
#include "gfx2d/DrawCommands.h"
#include "gfx2d/InputCommands.h"
#include "runtime/FrameCommands.h"

namespace {

void ReadKey(ControlReadings& in, int code) { in.key[code] = TESTKEY(code) != 0; }

// Desktop keys of the ten buttons.
const int kDesktopKeys[] = {kKeyZ,     kKeyC,     kKeyX,   kKeyS,       kKeyA,       kKeyD,
                            kKeyEnter, kKeySpace, kKeyTab, kKeyPadPlus, kKeyPadMinus};

}  // namespace

double ReadControls(ControlsState& s) {
  const bool pocket = (DeviceName == "POCKETPC") != 0;
  const bool desktop = (DeviceName == "DESKTOP") != 0;
  ControlReadings in;
  in.padCount = PadCount;
  // Keys are read only where the mapping looks at them: each read asks the
  // buttons afresh.
  if (!pocket) {
    if (PadCount > 0) {
      in.stickX = READPADX(0);
      in.stickY = READPADY(0);
      for (int b = 0; b < 12; ++b) in.padButton[b] = READPADBUTTON(0, b);
    }
    if (desktop) {
      for (int code : kDesktopKeys) ReadKey(in, code);
    }
  } else {
    ReadKey(in, kKeyEnter);
  }
  // Arrow keys are read only while the stick is centred on that axis, or on the pocket device
  // where no pad is read, so a deflected stick wins over the keys.
  if (pocket || InDeadZone(in.stickX)) {
    ReadKey(in, kKeyRight);
    ReadKey(in, kKeyLeft);
  }
  if (pocket || InDeadZone(in.stickY)) {
    ReadKey(in, kKeyDown);
    ReadKey(in, kKeyUp);
  }
  GETPOINTERSTATE(in.pointerX, in.pointerY, in.pointerButton1, in.pointerButton2);
  ApplyControls(s, in, (PlatformName == "GP2X") != 0, desktop, pocket);
  return 0;
}

double LoadLanguageTable() {
  if (!ReadLanguageFile()) {
    PRINTTEXT(RuntimeString("LANG.DAT NOT FOUND ERROR"), 0, 0);
    PRESENTFRAME();
    WAITKEYPRESS();
    Running = 0;
  }
  return 0;
}

bool AnyScreenPress(const ControlsState& s) {
  return s.button[kButtonA] != 0 || s.button[kButtonX] != 0 || s.pointerButton1 != 0 ||
         s.button[kButtonStart] != 0;
}
