/*
 * Turns one frame of device readings into the shared ControlsState. Pad buttons are read through
 * the per-platform column of kButtonSources, desktop keys are added on top, and arrow keys stand
 * in for a stick at rest; then every hold counter is advanced. kButtonSources is the one table:
 * ApplyControls walks it directly, and the two exported pad arrays are built from it during static
 * initialisation.
 */
#include "game/Controls.h"

#include <array>

#include "gfx2d/InputDevice.h"
#include "platform/ConsoleRegisters.h"

namespace {

// What each button reads: the console's pad button, the pad button number
// on other platforms and the desktop keys (the start button has two).
struct ButtonSource {
  GameButton button;
  int console, other;
  int keys[2];
};
constexpr ButtonSource kButtonSources[] = {
    {kButtonA, kPadA, 1, {kKeyZ, 0}},
    {kButtonB, kPadB, 2, {kKeyC, 0}},
    {kButtonX, kPadX, 0, {kKeyX, 0}},
    {kButtonY, kPadY, 3, {kKeyS, 0}},
    {kButtonL, kPadL, 4, {kKeyA, 0}},
    {kButtonR, kPadR, 6, {kKeyD, 0}},
    {kButtonStart, kPadStart, 11, {kKeyEnter, kKeySpace}},
    {kButtonSelect, kPadSelect, 10, {kKeyTab, 0}},
    {kButtonVolDown, kPadVolDown, 9, {kKeyPadPlus, 0}},
    {kButtonVolUp, kPadVolUp, 8, {kKeyPadMinus, 0}},
};
static_assert(console::KeysEachOnce(kButtonSources, kGameButtons,
                                    [](const ButtonSource& s) { return s.button; }),
              "every button has its sources");

// Picks one column by member pointer and stores it at the button's own index, so table order does
// not matter; for example the start row puts 11 at kPadButtonsOther[kButtonStart].
template <int ButtonSource::*kField>
constexpr std::array<int, kGameButtons> PadButtonsByButton() {
  std::array<int, kGameButtons> pads{};
  for (const ButtonSource& s : kButtonSources) pads[s.button] = s.*kField;
  return pads;
}

double ArrowAxis(const ControlReadings& in, int plus, int minus) {
  // Plus wins when both keys are held: Right and Left together give 1.
  if (in.key[plus]) return 1;
  return in.key[minus] ? -1 : 0;
}

}  // namespace

const std::array<int, kGameButtons> kPadButtonsConsole = PadButtonsByButton<&ButtonSource::console>();
const std::array<int, kGameButtons> kPadButtonsOther = PadButtonsByButton<&ButtonSource::other>();

void ApplyControls(ControlsState& s, const ControlReadings& in, bool gp2x, bool desktop, bool pocket) {
  double stickX = 0, stickY = 0;
  if (!pocket) {
    if (in.padCount <= 0) {
      // With no pad every button is cleared first, so only the desktop keys below can set them,
      // and the stick stays 0.
      for (double& b : s.button) b = 0;
    } else {
      stickX = in.stickX;
      stickY = in.stickY;
      for (const ButtonSource& b : kButtonSources)
        s.button[b.button] = in.padButton[gp2x ? b.console : b.other];
    }
    if (desktop) {
      for (const ButtonSource& b : kButtonSources) {
        // Keys only ever raise a button to 1 and never clear a pad press; a second key of 0 means
        // there is none.
        if (in.key[b.keys[0]] || (b.keys[1] != 0 && in.key[b.keys[1]])) s.button[b.button] = 1;
      }
    }
    // Arrows replace the stick only inside the dead zone: a reading of 0.05 with Right held
    // becomes 1, while 0.5 stays as it is.
    if (InDeadZone(stickX)) stickX = ArrowAxis(in, kKeyRight, kKeyLeft);
  } else {
    // Only button A is written on this path; the other buttons keep what they last held.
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
