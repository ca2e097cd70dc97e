#include "game/Controls.h"

#include "gfx2d/InputDevice.h"

const int kPadButtonsConsole[kGameButtons] = {kPadA, kPadB,     kPadX,      kPadY,       kPadL,
                                              kPadR, kPadStart, kPadSelect, kPadVolDown, kPadVolUp};
const int kPadButtonsOther[kGameButtons] = {1, 2, 0, 3, 4, 6, 11, 10, 9, 8};

namespace {

// Desktop keys of buttons 1..10 (button 7 has two).
const int kButtonKeys[kGameButtons][2] = {
    {kKeyZ, 0},
    {kKeyC, 0},
    {kKeyX, 0},
    {kKeyS, 0},
    {kKeyA, 0},
    {kKeyD, 0},
    {kKeyEnter, kKeySpace},
    {kKeyTab, 0},
    {kKeyPadPlus, 0},
    {kKeyPadMinus, 0},
};

double ArrowAxis(const ControlReadings& in, int plus, int minus) {
  if (in.key[plus]) return 1;
  return in.key[minus] ? -1 : 0;
}

}  // namespace

void ApplyControls(ControlsState& s, const ControlReadings& in, bool gp2x, bool desktop, bool pocket) {
  double stickX = 0, stickY = 0;
  if (!pocket) {
    if (in.padCount <= 0) {
      for (double& b : s.button) b = 0;
    } else {
      stickX = in.stickX;
      stickY = in.stickY;
      const int* map = gp2x ? kPadButtonsConsole : kPadButtonsOther;
      for (int b = 0; b < kGameButtons; ++b) s.button[b] = in.padButton[map[b]];
    }
    if (desktop) {
      for (int b = 0; b < kGameButtons; ++b) {
        if (in.key[kButtonKeys[b][0]] || (kButtonKeys[b][1] != 0 && in.key[kButtonKeys[b][1]]))
          s.button[b] = 1;
      }
    }
    if (InDeadZone(stickX)) stickX = ArrowAxis(in, kKeyRight, kKeyLeft);
  } else {
    s.button[kButtonA] = in.key[kKeyEnter] ? 1 : 0;
    stickY = 0;
    stickX = ArrowAxis(in, kKeyRight, kKeyLeft);
  }
  if (InDeadZone(stickY)) stickY = ArrowAxis(in, kKeyDown, kKeyUp);
  s.moveX = stickX;
  s.moveY = stickY;
  s.holdX = NextHold(s.holdX, s.moveX);
  s.holdY = NextHold(s.holdY, s.moveY);
  for (int b = 0; b < kGameButtons; ++b) s.hold[b] = NextHold(s.hold[b], s.button[b]);
  s.pointerX = in.pointerX;
  s.pointerY = in.pointerY;
  s.pointerButton1 = in.pointerButton1;
  s.pointerButton2 = in.pointerButton2;
  s.pointerHold1 = NextHold(s.pointerHold1, s.pointerButton1);
  s.pointerHold2 = NextHold(s.pointerHold2, s.pointerButton2);
  if (desktop) {
    s.pointerX *= 0.5;
    s.pointerY *= 0.5;
  }
}
