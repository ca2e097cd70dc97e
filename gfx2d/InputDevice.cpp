/*
 * Maps the console's GPIO button mask and touchscreen onto a PC-style pad, keyboard and pointer.
 * `ReadButtons` stores the 4-byte mask in `buttonMask`. `GetPadState` derives axes from the
 * direction buttons and the button slots from `kPadButtonSources`. `IsKeyActive` and `ReadKeyChar`
 * look scan codes up in `kEmulatedKeys` to treat pad controls as keys. `ReadTouch` averages
 * calibrated samples using `touchCalibration`, which `Open` may replace from a host file. It
 * updates the pointer fields that the command layer reads and clamps.
 */
#include "gfx2d/InputDevice.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ConsoleRegisters.h"
#include "platform/Input.h"
#include "platform/SystemPaths.h"

// Replaced by `ReadTouchCalibration` only when a whole set from the file passes the overflow
// checks.
TouchCalibration touchCalibration = kBuiltInCalibration;
// Shared so a held key's character is reported once, however many callers poll.
uint8_t lastKeyChar = 0;

namespace {

// Pad controls that emulated keys stand for, besides the pad buttons.
enum Control { kExitCombo = -1, kStickUp = -2, kStickLeft = -3, kStickRight = -4, kStickDown = -5 };

struct EmulatedKey {
  int code;
  int control;  // a pad button, or a Control
};
// In increasing code order: the character scan takes the first that yields one.
constexpr EmulatedKey kEmulatedKeys[] = {
    {1, kExitCombo},  {15, kPadSelect},  {17, kPadY},        {28, kPadStart},   {29, kPadX},
    {30, kPadA},      {31, kPadX},       {32, kPadB},        {42, kPadL},       {44, kPadA},
    {45, kPadB},      {54, kPadR},       {57, kPadClick},    {58, kPadY},       {200, kStickUp},
    {201, kPadVolUp}, {203, kStickLeft}, {205, kStickRight}, {208, kStickDown}, {209, kPadVolDown},
};

// Negative controls are stick directions, taken from the sign of an axis; any other control
// indexes `button[]`.
bool ControlActive(const PadState& p, int control) {
  switch (control) {
    case kExitCombo:
      return ExitComboHeld(p);
    case kStickUp:
      return p.y < 0;
    case kStickLeft:
      return p.x < 0;
    case kStickRight:
      return p.x > 0;
    case kStickDown:
      return p.y > 0;
    default:
      return p.button[control] != 0;
  }
}

// Each pad button and the console button it reads.
struct PadButtonSource {
  PadButton pad;
  console::Button button;
};
constexpr PadButtonSource kPadButtonSources[] = {
    {kPadA, console::Button::kA},           {kPadB, console::Button::kB},
    {kPadX, console::Button::kX},           {kPadY, console::Button::kY},
    {kPadClick, console::Button::kClick},   {kPadStart, console::Button::kStart},
    {kPadSelect, console::Button::kSelect}, {kPadVolDown, console::Button::kVolDown},
    {kPadVolUp, console::Button::kVolUp},   {kPadL, console::Button::kL},
    {kPadR, console::Button::kR},
};
static_assert(console::KeysEachOnce(kPadButtonSources, kPadButtons,
                                    [](const PadButtonSource& s) { return s.pad; }),
              "every pad button reads one console button");

// Both directions held cancel to 0. Example: right alone gives 32767.
int32_t Axis(bool plus, bool minus) { return (plus ? 32767 : 0) - (minus ? 32767 : 0); }

// (k + m * raw) / s stays inside 32 bits for every 16-bit raw value.
bool CalibrationSafe(int32_t k, int32_t m, int32_t s) {
  // A zero divisor would divide by zero in `Calibrate`.
  if (s == 0) return false;
  // `k + m * raw` is linear in raw, so its extremes lie at raw 0 and 65535; checking those two
  // covers every 16-bit input.
  for (int64_t raw : {int64_t(0), int64_t(65535)}) {
    int64_t n = k + int64_t(m) * raw;
    if (n < INT32_MIN || n > INT32_MAX) return false;
    // INT32_MIN / -1 does not fit in 32 bits.
    if (s == -1 && n == INT32_MIN) return false;
  }
  return true;
}

// Example with the built-in X set (k = -1501397, m = 6203, s = 65536) and raw 2000: -1501397 +
// 12406000 = 10904603, and 10904603 >> 16 = 166.
int32_t Calibrate(int32_t k, int32_t m, int32_t s, uint16_t raw) {
  int64_t n = k + int64_t(m) * raw;
  // The console's value: a floor shift for the usual divisor, else truncation.
  return int32_t(s == 65536 ? n >> 16 : n / s);
}

// Reads "/etc/pointercal": seven blank-separated numbers a b c d e f s in its
// first 200 bytes. Numbers missing keep their value; a set that would
// overflow the calibration arithmetic is refused as a whole.
void ReadTouchCalibration() {
  std::string path = platform::HostPath("/etc/pointercal");
  struct stat st;
  // With no file the built-in calibration stays.
  if (stat(path.c_str(), &st) != 0) return;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return;
  char text[201];
  size_t n = fread(text, 1, 200, f);
  fclose(f);
  // n is at most 200, so the terminator fits the 201-byte buffer.
  text[n] = 0;
  TouchCalibration c = touchCalibration;
  int32_t* fields[7] = {&c.a, &c.b, &c.c, &c.d, &c.e, &c.f, &c.s};
  char* save = nullptr;
  // Words are split on spaces only. `strtoll` skips a leading newline, and a word without digits
  // reads as 0.
  char* word = strtok_r(text, " ", &save);
  for (int i = 0; i < 7 && word; ++i, word = strtok_r(nullptr, " ", &save)) {
    errno = 0;
    long long v = strtoll(word, nullptr, 10);
    // Returning here drops the whole set, because only the copy `c` was written.
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return;
    *fields[i] = int32_t(v);
  }
  // X uses (c, a) and Y uses (f, e), both over the shared divisor s.
  if (!CalibrationSafe(c.c, c.a, c.s) || !CalibrationSafe(c.f, c.e, c.s)) return;
  touchCalibration = c;
}

}  // namespace

// 14 gives 8, and 28 and 156 (extended 28) give 10. The listed modifier codes give 0, and any
// other code gives its low byte. Example: code 32 gives 32, but code 17 gives 17, which is below
// 32 and so becomes 0.
int key_code_to_char(int code) {
  int c;
  switch (code) {
    case 14:
      c = 8;
      break;
    case 28:
    case 156:
      c = 10;
      break;
    case 29:
    case 42:
    case 54:
    case 56:
    case 58:
    case 69:
    case 221:
      c = 0;
      break;
    default:
      c = code & 0xFF;
  }
  if (c < 32 && c != 8 && c != 10) c = 0;
  return c;
}

InputDevice::InputDevice() = default;

InputDevice::~InputDevice() { Close(); }

void InputDevice::Open(int mode, void* host, int flag) {
  (void)mode;
  (void)host;
  (void)flag;
  // One pad, whatever the arguments.
  padCount = 1;
  gpioFd = platform::OpenButtonDevice();
  if (gpioFd < 0) puts("GPIO device not present");
  touchFd = platform::OpenTouchDevice();
  if (touchFd < 0) {
    puts("wm97xx device not present\n");
  } else {
    // Calibration is read only when a touchscreen opened.
    ReadTouchCalibration();
  }
  // Cleared so no button reads as held before the first `ReadButtons`.
  buttonMask = 0;
}

void InputDevice::Close() {
  // A negative descriptor is "not present", never a file to close.
  if (gpioFd > 0) platform::CloseInputDevice(gpioFd);
  if (touchFd > 0) platform::CloseInputDevice(touchFd);
  // Descriptors return to 0, which both `Close` and the readers skip, so closing twice closes
  // nothing twice.
  optionFlag = 1;
  gpioFd = 0;
  touchFd = 0;
}

// The caller's pointer is nulled before `Close` and delete, so it never refers to the object
// during teardown.
void ReleaseInputDevice(InputDevice*& device) {
  InputDevice* input = device;
  if (!input) return;
  device = nullptr;
  input->Close();
  delete input;
}

void InputDevice::ReadButtons() {
  // Cleared first so a short or failed read leaves no stale buttons held.
  buttonMask = 0;
  uint8_t bytes[4] = {};
  // Descriptor 0 is standard input, never the button device.
  long n = gpioFd > 0 ? platform::ReadInputDevice(gpioFd, bytes, 4) : -1;
  // Byte i fills bits 8i..8i+7; after a short read the bytes that did arrive still count.
  for (long i = 0; i < n; ++i) buttonMask |= uint32_t(bytes[i]) << (8 * i);
  if (n != 4) puts("GPIO READ ERROR");
}

int InputDevice::GetPadState(PadState* out, int pad) const {
  (void)pad;
  const uint32_t m = buttonMask;
  using B = console::Button;
  auto bit = [m](B b) -> int { return console::Held(m, b); };
  PadState& p = *out;
  p.x = Axis(bit(B::kDownRight) | bit(B::kRight) | bit(B::kUpRight),
             bit(B::kUpLeft) | bit(B::kLeft) | bit(B::kDownLeft));
  p.y = Axis(bit(B::kDownLeft) | bit(B::kDown) | bit(B::kDownRight),
             bit(B::kUp) | bit(B::kUpLeft) | bit(B::kUpRight));
  // Example: `kUp` with `kUpRight` gives x = 32767 and y = -32767; the held `kUp` drops x, leaving
  // straight up.
  if (p.x != 0 && p.y != 0) {
    if (bit(B::kUp) | bit(B::kDown)) p.x = 0;
    if (bit(B::kLeft) | bit(B::kRight)) p.y = 0;
  }
  p.z = 0;
  // Right shoulder is +, left shoulder is −; for rz, volume down is + and volume up is −.
  p.rx = Axis(bit(B::kR), bit(B::kL));
  p.ry = 0;
  p.rz = Axis(bit(B::kVolDown), bit(B::kVolUp));
  p.slider[0] = p.slider[1] = 0;
  for (int32_t& h : p.hat) h = kHatCentred;
  for (uint8_t& b : p.button) b = 0;
  // Only the slots in the table are set; the other 21 stay 0.
  for (const PadButtonSource& s : kPadButtonSources) p.button[s.pad] = uint8_t(bit(s.button));
  return 1;
}

void InputDevice::GetPadName(char* out, int pad) const {
  if (pad >= 0 && pad < padCount) {
    memcpy(out, "GP2X", 5);
  } else {
    out[0] = 0;
  }
}

void InputDevice::SetPadOutput(int pad, int used, float a, float b, float c) {
  // The console's pad has nothing to drive.
  (void)pad, (void)used, (void)a, (void)b, (void)c;
}

// Each 16-byte sample holds little-endian pressure, X and Y in bytes 0-5. Zero pressure on the
// first sample returns 1 with no button: the pen is up. Eight further reads add only pressed
// samples, up to nine.
int InputDevice::ReadTouch(PointerState* out) {
  PointerState& r = *out;
  r = PointerState{};
  if (touchFd < 0) return 0;
  const TouchCalibration& k = touchCalibration;
  uint8_t sample[16];
  // Descriptor 0 is standard input, never the touchscreen.
  auto read = [this, &sample] { return touchFd > 0 && platform::ReadInputDevice(touchFd, sample, 16) == 16; };
  auto pressure = [&sample] { return uint16_t(sample[0] | sample[1] << 8); };
  int64_t sumX = 0, sumY = 0;
  int count = 0;
  auto add = [&] {
    sumX += Calibrate(k.c, k.a, k.s, uint16_t(sample[2] | sample[3] << 8));
    sumY += Calibrate(k.f, k.e, k.s, uint16_t(sample[4] | sample[5] << 8));
    ++count;
  };
  if (!read()) return 0;
  if (pressure() == 0) return 1;
  add();
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (read() && pressure() != 0) add();
  }
  // 64-bit sums: nine samples times 65536 leave 32 bits.
  int64_t x = ((sumX * 65536) / count) >> 16;
  int64_t y = ((sumY * 65536) / count) >> 16;
  // An average off the 320x240 area still counts as a reading, but presses nothing and leaves the
  // pointer.
  if (x < 0 || x >= 320 || y < 0 || y > 239) return 1;
  r.button[0] = 1;
  // Movement is measured from the last accepted touch, not from the pointer that
  // `SETPOINTERPOSITION` may have set.
  r.dx = int16_t(x - lastTouchX);
  r.dy = int16_t(y - lastTouchY);
  pointerX = lastTouchX = int16_t(x);
  pointerY = lastTouchY = int16_t(y);
  return 1;
}

// A full `ReadTouch`, so polling this also moves the pointer.
bool InputDevice::IsTouchPressed() {
  PointerState r;
  ReadTouch(&r);
  return r.button[0] || r.button[1] || r.button[2];
}

// Uses the stored mask and reads no buttons itself.
bool InputDevice::IsKeyActive(int code) const {
  PadState p;
  GetPadState(&p, 0);
  for (const EmulatedKey& k : kEmulatedKeys) {
    if (k.code == code) return ControlActive(p, k.control);
  }
  return false;
}

int PadKeyCase(int c, const PadState& pad) {
  // Subtracting 32 moves an ASCII lower-case letter to upper case.
  return c >= 'a' && c <= 'z' && (pad.button[kPadL] || pad.button[kPadR]) ? c - 32 : c;
}

// Scans the table in code order and keeps the first active control whose code yields a character.
// Example: with Start held, the first call returns 10 and later calls return 0. Releasing stores 0
// in `lastKeyChar`, so the next press reports again.
int InputDevice::ReadKeyChar() {
  ReadButtons();
  PadState p;
  GetPadState(&p, 0);
  int c = 0;
  for (const EmulatedKey& k : kEmulatedKeys) {
    if (ControlActive(p, k.control)) c = key_code_to_char(k.code);
    if (c) break;
  }
  c = PadKeyCase(c, p);
  if (c == lastKeyChar) return 0;
  lastKeyChar = uint8_t(c);
  return c;
}
