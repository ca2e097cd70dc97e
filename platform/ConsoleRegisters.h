// The console's words as the runtime uses them: byte offsets of the 16-bit
// I/O registers (block at physical 0xC0000000) and of the blitter's 32-bit
// words (block at physical 0xE0020000), the values the blitter's coded words
// take, and the bits of the button mask. Shared by the devices of gfx2d that
// write them and the stand-ins of platform that answer them. Each coded word
// has a type of its own, so a value meant for another word, or a bare number,
// does not compile.
#pragma once
#include <cstddef>
#include <cstdint>

namespace console {

enum IoRegister : uint32_t {
  kControlA = 0x0904,   // saved, bit 0x400 set, restored at exit
  kControlB = 0x090A,   // saved, 0xFFFF, restored at exit
  kCpuClock = 0x0910,   // PLL value
  kStatus = 0x1182,     // bit 4: vertical sync
  kStart1Low = 0x290E,  // display start, first pair
  kStart1High = 0x2910,
  kStart2Low = 0x2912,  // display start, second pair (selects the shown frame)
  kStart2High = 0x2914,
  kI2cControl = 0x0D00,  // bit 4: transfer pending
  kI2cStatus = 0x0D02,
  kI2cOwnAddress = 0x0D04,
  kI2cData = 0x0D06,
};
constexpr uint16_t kVsyncBit = 0x10;

// A display start pair holds a frame's physical address in two halves.
constexpr uint16_t StartLowOf(uint32_t physical) { return uint16_t(physical & 0xFFFF); }
constexpr uint16_t StartHighOf(uint32_t physical) { return uint16_t(physical >> 16); }
constexpr uint32_t StartOf(uint16_t low, uint16_t high) { return uint32_t(high) << 16 | low; }

enum BlitterWord : uint32_t {
  kDstControl = 0x00,
  kDstAddress = 0x04,
  kDstStride = 0x08,
  kSrcControl = 0x0C,
  kSrcAddress = 0x10,
  kSrcStride = 0x14,
  kPatControl = 0x20,
  kPatColour0 = 0x24,
  kPatColour1 = 0x28,
  kSize = 0x2C,
  kOperation = 0x30,
  kRun = 0x34,
};

// Destination (0x00) and source (0x0C) control words.
enum class Control : uint32_t {
  kNone = 0,                 // the source of a fill
  kDestination = 0x20,       // destination of the clear, the fill and the copies
  kCopySource = 0x1A0,       // source of the copies
  kFlushDestination = 0x60,  // the flush and start-up operations
  kFlushSource = 0x120,
  kStartUpSource = 0x100,
};
// Bit 4 of a control word: the operation starts at the second 16-bit pixel
// of the addressed 32-bit word.
constexpr uint32_t kSecondPixel = 0x10;

// Pattern control word (0x20).
enum class PatternControl : uint32_t { kOff = 0, kOn = 0x30 };

// The raster operation: the low byte of the operation word.
enum class RasterOp : uint8_t {
  kKeep = 0xAA,     // destination unchanged
  kPattern = 0xF0,  // fill with the pattern colour
  kSource = 0xCC,   // copy from the source
};
// Operation word bit: source pixels equal to the key in bits 16-31 are skipped.
constexpr uint32_t kKeyed = 0x800;

// The operation words the runtime writes (0x30); the keyed copy is built by
// OperationWord::KeyedCopy.
enum class Operation : uint32_t {
  kClear = 0x3F0,
  kFill = 0x7F0,
  kCopy = 0x7CC,
  kFlush = 0x7AA,
  kStartUp = 0x3AA,
};

// A whole operation word, named or keyed; passed on as cheaply as a number.
class OperationWord {
 public:
  constexpr OperationWord(Operation op) : value_(uint32_t(op)) {}  // NOLINT: every operation is one
  static constexpr OperationWord KeyedCopy(uint16_t key) {
    return OperationWord(uint32_t(Operation::kCopy) | kKeyed | uint32_t(key) << 16);
  }
  constexpr uint32_t value() const { return value_; }

 private:
  constexpr explicit OperationWord(uint32_t value) : value_(value) {}
  uint32_t value_;
};

constexpr RasterOp RasterOpOf(uint32_t operation) { return RasterOp(operation & 0xFF); }
constexpr uint16_t KeyOf(uint32_t operation) { return uint16_t(operation >> 16); }
// The size word (0x2C): width in bits 0-15, height in bits 16-31.
constexpr uint32_t SizeWord(uint32_t w, uint32_t h) { return w | h << 16; }
constexpr uint32_t WidthOf(uint32_t size) { return size & 0xFFFF; }
constexpr uint32_t HeightOf(uint32_t size) { return size >> 16; }
// The value written to the run word (0x34) to start, and its status bit.
constexpr uint32_t kRunStart = 1;
constexpr uint32_t kBusy = 1;

// One write of a blitter word: made only by the builders below, each taking
// the kind of value its word holds.
class BlitterWrite {
 public:
  // A control word; address (physical) sets the second-pixel bit.
  static constexpr BlitterWrite DstControl(Control c, uint32_t address = 0) {
    return {kDstControl, uint32_t(c) | StartBit(address)};
  }
  static constexpr BlitterWrite SrcControl(Control c, uint32_t address = 0) {
    return {kSrcControl, uint32_t(c) | StartBit(address)};
  }
  // Physical addresses: the word's first pixel, the two low bits cleared.
  static constexpr BlitterWrite DstAddress(uint32_t address) { return {kDstAddress, address & ~3u}; }
  static constexpr BlitterWrite SrcAddress(uint32_t address) { return {kSrcAddress, address & ~3u}; }
  static constexpr BlitterWrite DstStride(uint32_t bytes) { return {kDstStride, bytes}; }
  static constexpr BlitterWrite SrcStride(uint32_t bytes) { return {kSrcStride, bytes}; }
  static constexpr BlitterWrite Pattern(PatternControl p) { return {kPatControl, uint32_t(p)}; }
  static constexpr BlitterWrite PatColour0(uint32_t colour) { return {kPatColour0, colour}; }
  static constexpr BlitterWrite PatColour1(uint32_t colour) { return {kPatColour1, colour}; }
  static constexpr BlitterWrite Size(uint32_t w, uint32_t h) { return {kSize, SizeWord(w, h)}; }
  static constexpr BlitterWrite Op(OperationWord op) { return {kOperation, op.value()}; }
  static constexpr BlitterWrite Run() { return {kRun, kRunStart}; }

  constexpr BlitterWord word() const { return word_; }
  constexpr uint32_t value() const { return value_; }

 private:
  constexpr BlitterWrite(BlitterWord word, uint32_t value) : word_(word), value_(value) {}
  static constexpr uint32_t StartBit(uint32_t address) { return (address & 2) << 3; }
  BlitterWord word_;
  uint32_t value_;
};

// The bits of the button mask the GPIO device delivers (bit n = 1 << n): the
// eight stick directions anticlockwise from up, then the buttons.
enum class Button : uint8_t {
  kUp,
  kUpLeft,
  kLeft,
  kDownLeft,
  kDown,
  kDownRight,
  kRight,
  kUpRight,
  kStart,
  kSelect,
  kL,
  kR,
  kA,
  kB,
  kX,
  kY,
  kVolUp,
  kVolDown,
  kClick,
};
constexpr int kButtonCount = int(Button::kClick) + 1;
constexpr uint32_t MaskOf(Button b) { return 1u << unsigned(b); }
constexpr bool Held(uint32_t mask, Button b) { return (mask & MaskOf(b)) != 0; }

// True when key(entry) names each of 0 .. count-1 exactly once over the
// table: a table keyed by enumerator then misses and repeats none, whatever
// order the enumerators come in.
template <class Entry, size_t N, class Key>
constexpr bool KeysEachOnce(const Entry (&table)[N], int count, Key key) {
  if (int(N) != count) return false;
  for (size_t i = 0; i < N; ++i) {
    if (int(key(table[i])) < 0 || int(key(table[i])) >= count) return false;
    for (size_t j = i + 1; j < N; ++j)
      if (key(table[i]) == key(table[j])) return false;
  }
  return true;
}

}  // namespace console
