/*
 * Turns the input device's pad record, emulated keys and touchscreen readings into the language's
 * numeric commands. Pad commands convert whatever mask `InputDevice::ReadButtons` stored last
 * through `GetPadState`. `TESTKEY`, the key-character commands and the wait loops call
 * `ReadButtons` themselves. Pointer commands call `ReadTouch`, which also moves the stored
 * pointer. `WaitForInput` is the shared short poll behind every wait: it returns on any key,
 * pointer change or pad activity, and leaves through `ExitToMenu` on the exit combination.
 */
#include "gfx2d/InputCommands.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "gfx2d/InputDevice.h"
#include "gfx2d/OpenGLRainbows.h"
#include "runtime/Convert.h"
#include "runtime/RuntimeGlobals.h"

namespace {

// The pad number is saturated to int, but `GetPadState` ignores it, so every pad number reads the
// same record.
PadState Pad(double pad) {
  PadState p;
  inputDevice->GetPadState(&p, SaturateToInt(pad));
  return p;
}

// Divides by 32767 and clamps. `Axis` yields only -32767, 0 or 32767, so the results are -1, 0 and
// 1.
double Scaled(int32_t axis) {
  double v = axis / 32767.0;
  return v < -1 ? -1 : v > 1 ? 1 : v;
}

// Reads the mask from the last `ReadButtons`; `WaitForInput` refreshes it just before calling
// this.
bool ExitComboHeldNow() {
  PadState p;
  inputDevice->GetPadState(&p, 0);
  return ExitComboHeld(p);
}

// A snapshot for change detection: any move or button change differs from the start snapshot and
// ends a wait.
struct Pointer {
  double x, y, button1, button2;
  bool operator!=(const Pointer& o) const {
    return x != o.x || y != o.y || button1 != o.button1 || button2 != o.button2;
  }
};

Pointer ReadPointerState() {
  Pointer p;
  GETPOINTERSTATE(p.x, p.y, p.button1, p.button2);
  return p;
}

// Active means any of 32 buttons held, x, y or z beyond 0.1 after scaling, or the hat off centre.
// A centred hat (-1) reads 0 in both hat commands.
bool PadActive(int pad) {
  for (int b = 0; b < 32; ++b) {
    if (READPADBUTTON(pad, b) != 0) return true;
  }
  if (std::fabs(READPADX(pad)) > 0.1 || std::fabs(READPADY(pad)) > 0.1 || std::fabs(READPADZ(pad)) > 0.1) {
    return true;
  }
  return READPADHATX(pad) != 0 || READPADHATY(pad) != 0;
}

}  // namespace

double READPADX(double pad) { return Scaled(Pad(pad).x); }
double READPADY(double pad) { return Scaled(Pad(pad).y); }
double READPADZ(double pad) { return Scaled(Pad(pad).z); }
double READPADRX(double pad) { return Scaled(Pad(pad).rx); }
double READPADRY(double pad) { return Scaled(Pad(pad).ry); }
double READPADRZ(double pad) { return Scaled(Pad(pad).rz); }

double READPADBUTTON(double pad, double button) {
  // The negated test also turns away NaN.
  if (!(button >= 0 && button < 32)) return 0;
  return Pad(pad).button[int(button)];
}

// The hat is in hundredths of a degree: 9000 (right) gives 1 and 27000 gives -1. Diagonals and
// centred give 0.
double READPADHATX(double pad) {
  int32_t h = Pad(pad).hat[0];
  return h == 9000 ? 1 : h == 27000 ? -1 : 0;
}

// 0 (up) gives -1 and 18000 gives 1, matching y growing downward.
double READPADHATY(double pad) {
  int32_t h = Pad(pad).hat[0];
  return h == 0 ? -1 : h == 18000 ? 1 : 0;
}

void GETPADSTATE(double& x, double& y, double& button1, double& button2) {
  PadState p = Pad(0);
  // Integer division truncates: 32767 / 30000 is 1 and -32767 / 30000 is -1.
  x = p.x / 30000;
  y = p.y / 30000;
  button1 = p.button[0];
  button2 = p.button[1];
}

RuntimeString GETPADNAME(double pad) {
  // Zeroed so the text is terminated whether `GetPadName` writes five bytes or only one.
  char name[257] = {};
  inputDevice->GetPadName(name, SaturateToInt(pad));
  RuntimeString s;
  s = name;
  return s;
}

double QUERYPADCOUNT() { return inputDevice->GetPadCount(); }

void SETPADOUTPUT(double pad, double a, double b, double c) {
  inputDevice->SetPadOutput(SaturateToInt(pad), 1, float(a), float(b), float(c));
}

double TESTKEY(double code) {
  inputDevice->ReadButtons();
  // A code above 255 wraps; 257 becomes 1, the exit-combination key.
  return inputDevice->IsKeyActive(int(SaturateToUInt32(code) % 256)) ? 1 : 0;
}

RuntimeString READKEYCHAR() {
  // `ReadKeyChar` gives 0 when nothing is new, which makes this the empty text.
  char text[2] = {char(inputDevice->ReadKeyChar()), 0};
  RuntimeString s;
  s = text;
  return s;
}

void WAITKEYPRESS() {
  while (!inputDevice->AnyKeyPressed()) {
    if (!graphics->IsWindowOpen()) ExitToMenu();
    WaitForInput();
  }
  // A held key's character comes once, so this ends at once while it is held.
  while (inputDevice->AnyKeyPressed()) {
  }
}

// Example: on a 320-wide screen a stored x of 400 becomes 319 and is written back to `pointerX`.
void GETPOINTERSTATE(double& x, double& y, double& button1, double& button2) {
  PointerState r;
  inputDevice->ReadTouch(&r);
  InputDevice& in = *inputDevice;
  if (in.pointerX >= graphics->screenWidth) in.pointerX = graphics->screenWidth - 1;
  if (in.pointerY >= graphics->screenHeight) in.pointerY = graphics->screenHeight - 1;
  if (in.pointerX < 0) in.pointerX = 0;
  if (in.pointerY < 0) in.pointerY = 0;
  x = in.pointerX;
  y = in.pointerY;
  button1 = r.button[0] ? 1 : 0;
  button2 = r.button[1] ? 1 : 0;
}

double READPOINTER(double n) {
  PointerState r;
  if (!inputDevice->ReadTouch(&r)) return 0;
  // Checked after the reading, so an out-of-range n still moves the pointer. Codes 3..5 select
  // button[0..2].
  if (!(n >= 0 && n < 6)) return 0;
  switch (int(n)) {
    case 0:
      return r.dx;
    case 1:
      return r.dy;
    case 2:
      return r.dz;
    default:
      return r.button[int(n) - 3] ? 1 : 0;
  }
}

void SETPOINTERPOSITION(double x, double y) {
  inputDevice->pointerX = SaturateToInt(x);
  inputDevice->pointerY = SaturateToInt(y);
}

// First waits for the pen to lift, then polls through `WaitForInput` until it is put down.
double WAITPOINTERPRESS() {
  while (inputDevice->IsTouchPressed()) {
  }
  while (!inputDevice->IsTouchPressed()) WaitForInput();
  return 1;
}

void SETINPUTOPTION(double value) { inputDevice->optionFlag = value != 0; }

void SETRUNTIMEFLAG(double value) { runtimeFlag = value != 0; }

int GetInputHandle() { return inputHandle; }

void ReservedInputEntry(double) {}

// Each pass re-reads the buttons. `TESTKEY` reads them again for each of codes 0..254, then the
// pointer is compared with the snapshot taken on entry. After 15 idle passes the wait returns
// anyway.
void WaitForInput() {
  const Pointer start = ReadPointerState();
  for (int pass = 0; pass < 15; ++pass) {
    if (!graphics->IsWindowOpen()) ExitToMenu();
    inputDevice->ReadButtons();
    if (exitComboEnabled && ExitComboHeldNow()) ExitToMenu();
    for (int code = 0; code < 255; ++code) {
      if (TESTKEY(code) != 0) return;
    }
    if (ReadPointerState() != start) return;
    for (int pad = inputDevice->GetPadCount() - 1; pad >= 0; --pad) {
      if (PadActive(pad)) return;
    }
    // 5000 ns, that is 5 microseconds per idle pass.
    timespec pause{0, 5000};
    nanosleep(&pause, nullptr);
  }
}
