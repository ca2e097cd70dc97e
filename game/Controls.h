// The controls of every screen: stick, ten buttons and the pointer, each with
// a hold counter (0 released, 1 pressed in this frame, 2 held).
#pragma once
#include <array>

// The game's ten buttons: indices of ControlsState::button and hold, named
// after the console button each reads there (the desktop keys and other pads
// are mapped in Controls.cpp).
enum GameButton : int {
  kButtonA,
  kButtonB,
  kButtonX,
  kButtonY,
  kButtonL,
  kButtonR,
  kButtonStart,
  kButtonSelect,
  kButtonVolDown,
  kButtonVolUp,
  kGameButtons,
};

struct ControlsState {
  double moveX = 0, moveY = 0;
  double holdX = 0, holdY = 0;
  double pointerX = 0, pointerY = 0;
  double pointerButton1 = 0, pointerButton2 = 0;
  double pointerHold1 = 0, pointerHold2 = 0;
  double button[kGameButtons] = {};  // button[0] is button 1
  double hold[kGameButtons] = {};
};

// What the devices said this frame, before the game's mapping.
struct ControlReadings {
  double padCount = 0;
  double stickX = 0, stickY = 0;
  double padButton[12] = {};
  bool key[256] = {};  // PC keyboard scan codes held
  double pointerX = 0, pointerY = 0;
  double pointerButton1 = 0, pointerButton2 = 0;
};

enum ScanCode {
  kKeyEscape = 1,
  kKeyTab = 15,
  kKeyEnter = 28,
  kKeyA = 30,
  kKeyS = 31,
  kKeyD = 32,
  kKeyZ = 44,
  kKeyX = 45,
  kKeyC = 46,
  kKeySpace = 57,
  kKeyPadMinus = 74,
  kKeyPadPlus = 78,
  kKeyUp = 200,
  kKeyLeft = 203,
  kKeyRight = 205,
  kKeyDown = 208,
};

// A stick reading this close to the centre counts as none.
constexpr double kStickDeadZone = 0.1;
inline bool InDeadZone(double v) { return v >= -kStickDeadZone && v <= kStickDeadZone; }

// Next value of a hold counter for a control's value.
inline double NextHold(double counter, double value) {
  if (value == 0) return 0;
  return counter >= 2 ? counter : counter + 1;
}

// Maps one frame's readings into the state and advances its hold counters.
// gp2x: the platform is the console; desktop/pocket: the device names.
void ApplyControls(ControlsState& s, const ControlReadings& in, bool gp2x, bool desktop, bool pocket);

// Pad button numbers of buttons 1..10, on the console and elsewhere.
extern const std::array<int, kGameButtons> kPadButtonsConsole;
extern const std::array<int, kGameButtons> kPadButtonsOther;
