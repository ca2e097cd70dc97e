// The console's buttons and touchscreen, read as a pad, emulated keys and a
// pointer. One instance lives in the runtime's `inputDevice`.
#pragma once
#include <cstdint>

// The joystick record built from the button mask.
struct PadState {
  int32_t x, y, z;  // -32767 full left/up .. 32767 full right/down
  int32_t rx, ry, rz;
  int32_t slider[2];
  int32_t hat[4];      // hundredths of a degree clockwise from up; kHatCentred: none
  uint8_t button[32];  // 1 while held
};
constexpr int32_t kHatCentred = -1;

// The numbers of PadState::button, by the console button each reads; the
// rest read 0.
enum PadButton : int {
  kPadA,
  kPadB,
  kPadX,
  kPadY,
  kPadClick,
  kPadStart,
  kPadSelect,
  kPadVolDown,
  kPadVolUp,
  kPadL,
  kPadR,
  kPadButtons,
};

// The exit combination: both volume buttons held.
inline bool ExitComboHeld(const PadState& p) { return p.button[kPadVolDown] && p.button[kPadVolUp]; }

// One touchscreen reading.
struct PointerState {
  int16_t button[3];   // non-zero while pressed
  int16_t dx, dy, dz;  // movement since the previous accepted reading
};

// X = (c + a * rawX) / s, Y = (f + e * rawY) / s; b and d are read but unused.
struct TouchCalibration {
  int32_t a, b, c, d, e, f, s;
};
constexpr TouchCalibration kBuiltInCalibration = {6203, 0, -1501397, 0, -4200, 16132680, 65536};
extern TouchCalibration touchCalibration;

// The character ReadKeyChar reported last (process-wide).
extern uint8_t lastKeyChar;

// The character of a PC keyboard scan code (extended keys + 128); 0 for none.
int key_code_to_char(int code);

// The character c as the pad types it: a lower-case letter in upper case
// while either shoulder button is held. The emulated keys of today's table
// type no letter; the rule holds for any the table may gain.
int PadKeyCase(int c, const PadState& pad);

class InputDevice {
 public:
  InputDevice();
  ~InputDevice();

  // Opens the button device and the touchscreen, reads the touch calibration
  // and sets one pad. The arguments have no effect on this console.
  void Open(int mode = 0, void* host = nullptr, int flag = 0);
  // Closes both device files (descriptors that are not 0) and marks them closed.
  void Close();

  // Reads the 4-byte button mask; "GPIO READ ERROR" when it does not come whole.
  void ReadButtons();
  // The pad record of the last mask read; every pad number reads the same. 1.
  int GetPadState(PadState* out, int pad) const;
  // "GP2X" for an opened pad, else the empty text (needs 5 bytes).
  void GetPadName(char* out, int pad) const;
  int GetPadCount() const { return padCount; }
  void SetPadOutput(int pad, int used, float a, float b, float c);
  // Completes the interface beside SetPadOutput; nothing calls it and the
  // console's pad has nothing for it to drive.
  void ReservedPadOutput(int pad, int used, float a, float b, float c) {
    (void)pad, (void)used, (void)a, (void)b, (void)c;
  }

  // One touch reading (up to nine samples averaged); 0 when the touchscreen
  // is absent or cannot be read. An accepted touch moves the pointer.
  int ReadTouch(PointerState* out);
  bool IsTouchPressed();

  // Whether the pad control the scan code stands for is active in the last
  // mask read (codes outside the emulated-key table: never).
  bool IsKeyActive(int code) const;
  // Reads the buttons; the first emulated key's character, reported once
  // while it is held (0: nothing new).
  int ReadKeyChar();
  bool AnyKeyPressed() { return ReadKeyChar() != 0; }

  int32_t pointerX = 100;
  int32_t pointerY = 100;
  uint32_t buttonMask = 0;
  int32_t gpioFd = 0;   // 0 until opened; negative when the device is missing
  int32_t touchFd = 0;  // 0 until opened; negative without a touchscreen
  uint8_t optionFlag = 0;
  int32_t padCount = 0;
  int16_t lastTouchX = 0;
  int16_t lastTouchY = 0;
  uint8_t touchPollFlag = 0;  // set by the frame call; nothing reads it here
};

// The program end's release: the pointer cleared first, then the devices
// closed and the object freed. Null: nothing.
void ReleaseInputDevice(InputDevice*& device);
