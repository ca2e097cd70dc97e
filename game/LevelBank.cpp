/*
 * Keeps a growable list of heap byte banks, read and written one byte at a time by bank number,
 * and packs levels into bank 0 as fixed records. Each record holds tile bytes from its start, food
 * and order bytes interleaved from byte 187, four bytes per entity from byte 561, and the time
 * divided by 10 at byte 641. Bank 0 must be allocated before a level is read, stored or loaded
 * from file.
 */
#include "game/LevelBank.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "files/FileAccess.h"
#include "files/FileChannels.h"
#include "game/GameFrame.h"
#include "gfx2d/DrawCommands.h"
#include "runtime/FrameCommands.h"
#include "runtime/ArrayShape.h"

namespace {

// Owns every bank: its destructor frees each entry, and Banks hands out one function-local
// instance.
struct BankList {
  DimArray<uint8_t*> banks;
  ~BankList() {
    for (int32_t i = 0; banks.data != nullptr && i < banks.dim0; ++i) delete[] banks.data[i];
  }
};

BankList& Banks() {
  static BankList list;
  return list;
}

uint8_t*& BankEntry(double n) {
  const DimArray<uint8_t*>& banks = Banks().banks;
  // The number is truncated toward zero before the range check, so 2.9 selects bank 2 and -0.5
  // selects bank 0.
  const double i = static_cast<double>(static_cast<long long>(n));
  if (banks.data == nullptr || i < 0 || i >= banks.dim0) ArrayFatal(9);
  return Banks().banks.data[static_cast<int32_t>(i)];
}

uint8_t ToByte(double value) {
  // Truncated toward zero, low 8 bits.
  return static_cast<uint8_t>(static_cast<int64_t>(value) & 0xFF);
}

int32_t Offset(double offset) { return static_cast<int32_t>(offset); }

double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

double LevelTime(uint8_t stored) {
  const double t = stored * 10.0;
  // Stored bytes hold tenths: 12 gives 120, while 0 to 4 give 800.
  return t < 50 ? 800 : t;
}

void UnpackLayers(LevelState& s, int32_t base) {
  for (int i = 0; i < kCellCount; ++i) {
    s.tiles.At(i) = PeekBank(0, base + i);
    s.food.At(i) = PeekBank(0, base + 187 + 2 * i);
    s.order.At(i) = PeekBank(0, base + 188 + 2 * i);
  }
}

// Look, cell and kind of entity k; cells outside the field are clamped.
void UnpackEntity(Entity& e, int32_t base, int k) {
  const int32_t at = base + 561 + 4 * k;
  e.look = PeekBank(0, at);
  e.x = Clamp(PeekBank(0, at + 1), 0, kFieldColumns - 1);
  e.y = Clamp(PeekBank(0, at + 2), 0, kFieldRows - 1);
  e.kind = PeekBank(0, at + 3);
}

// Byte offset of a level's record, or -1 for a number outside the bank.
int32_t RecordBase(double level) {
  if (!(level >= 0 && level < kLevelCount)) return -1;
  return static_cast<int32_t>(level) * kLevelRecordBytes;
}

}  // namespace

int BankCount() { return Banks().banks.data == nullptr ? 0 : Banks().banks.dim0; }

double AllocBank(double n, double size) {
  const int32_t index = static_cast<int32_t>(n);
  if (index < 0) ArrayFatal(9);
  if (index >= BankCount()) Banks().banks.Redim(index + 1);  // new entries null
  uint8_t*& bank = BankEntry(n);
  // Any earlier bank at this number is freed first, so reallocating discards its contents; a size
  // of zero or below gives an empty allocation.
  delete[] bank;
  bank = new (std::nothrow) uint8_t[static_cast<size_t>(size > 0 ? size : 0)];
  if (bank == nullptr) ArrayFatal(7);
  return 0;
}

double ClearBank(double n, double size) {
  uint8_t* bank = BankEntry(n);
  // Zeroes the first size bytes, truncated; a size of zero or below clears nothing.
  for (int32_t i = 0; i < Offset(size); ++i) bank[i] = 0;
  return 0;
}

double PokeBank(double n, double offset, double value) {
  // The value keeps only its low 8 bits after truncation, so 300 stores 44 and -1 stores 255.
  BankEntry(n)[Offset(offset)] = ToByte(value);
  return 0;
}

double PeekBank(double n, double offset) { return BankEntry(n)[Offset(offset)]; }

double FreeBank(double n) {
  uint8_t*& bank = BankEntry(n);
  delete[] bank;
  bank = nullptr;
  return 0;
}

const char* LevelBankFileName(double n) { return n == 0 ? "level.dat" : "custom.dat"; }

bool ReadLevelBankFile(double n) {
  const bool opened = OPENCHANNEL(0, LevelBankFileName(n), 1) != 0;
  if (opened) {
    // Bank n must already hold at least kLevelBankBytes bytes; offsets past the end of the file
    // are skipped, leaving those bank bytes unchanged.
    for (int32_t offset = 0; offset < kLevelBankBytes; ++offset) {
      if (CHANNELATEND(0) == 0) PokeBank(n, offset, FETCHBYTE(0));
    }
  }
  CLOSECHANNEL(0);
  return opened;
}

bool WriteLevelBankFile(double n) {
  const uint8_t* bank = BankEntry(n);
  ReplacingFile out(LevelBankFileName(n));
  // Commit runs only after every byte was written.
  return out.Write(bank, kLevelBankBytes) && out.Commit();
}

void StoreLevel(const LevelState& s, double level) {
  const int32_t base = RecordBase(level);
  if (base < 0) return;
  for (int i = 0; i < kCellCount; ++i) {
    PokeBank(0, base + i, s.tiles.At(i));
    PokeBank(0, base + 187 + 2 * i, s.food.At(i));
    PokeBank(0, base + 188 + 2 * i, s.order.At(i));
  }
  for (int k = 0; k < kEntityCount; ++k) {
    const Entity& e = s.entities.At(k);
    const int32_t at = base + 561 + 4 * k;
    PokeBank(0, at, e.look);
    PokeBank(0, at + 1, e.x);
    PokeBank(0, at + 2, e.y);
    PokeBank(0, at + 3, e.kind);
  }
  // Truncation in PokeBank drops the units digit: a time of 805 is stored as 80 and fetched back
  // as 800.
  PokeBank(0, base + 641, s.timeLeft / 10);
}

void FetchLevel(LevelState& s, double level) {
  const int32_t base = RecordBase(level);
  if (base < 0) return;
  UnpackLayers(s, base);
  // Sums all entity kinds; with a sum of 0 and the start at (0, 0), the start moves to cell (8,
  // 5), the middle of the 17 x 11 field.
  double kinds = 0;
  for (int k = 0; k < kEntityCount; ++k) {
    Entity& e = s.entities.At(k);
    UnpackEntity(e, base, k);
    if (k != 0 && e.look == 0) e.look = 1;
    kinds += e.kind;
  }
  Entity& start = s.entities.At(0);
  // Look and kind of entity 0 are cleared after the sum, so its stored kind still counts toward
  // it.
  start.look = 0;
  start.kind = 0;
  if (start.x == 0 && start.y == 0 && kinds == 0) {
    start.x = 8;
    start.y = 5;
  }
  s.timeLeft = LevelTime(static_cast<uint8_t>(PeekBank(0, base + 641)));
}

bool LoadPlayLevel(LevelState& s, double n, double entitiesOnly) {
  const int32_t base = RecordBase(n);
  if (base < 0) return false;
  if (entitiesOnly == 0) UnpackLayers(s, base);
  for (int k = 0; k < kEntityCount; ++k) {
    Entity& e = s.entities.At(k);
    UnpackEntity(e, base, k);
    if (entitiesOnly == 0) {
      // A new level starts every germ afresh.
      e.heading = StartHeading(e.kind);
      e.counter = 0;
    }
  }
  s.timeLeft = LevelTime(static_cast<uint8_t>(PeekBank(0, base + 641)));
  return true;
}

double StartHeading(double kind) {
  switch (static_cast<int>(kind)) {
    case kPatrolLeft:
    case kPatrolDown:
    case kPatrolDownRight:
    case kPatrolDownLeft:
    case kBounceDownLeft:
      return 1;
    case kBounceDownRight:
    case kSweepRowsLeft:
      return 2;
    case kBounceUpRight:
      return 3;
    case kSweepColumnsLeft:
      return 7;
    default:
      return 0;
  }
}

double SaveLevelBank(double n) {
  PRINTTEXT(RuntimeString("SAVING, PLEASE WAIT..."), 48, 2);
  // The message frame is ended and presented before the write, so it is on screen while the file
  // is written.
  EndFrame();
  PRESENTFRAME();
  // errno is cleared so a failure that sets none prints the generic text instead of an older
  // error.
  errno = 0;
  if (!WriteLevelBankFile(n)) {
    const int error = errno;
    printf("SaveLevelBank: could not write %s: %s\n", LevelBankFileName(n),
           error ? strerror(error) : "write failed");
    return 1;
  }
  return 0;
}

void ShowSaveFailed() {
  PRINTTEXT(RuntimeString("SAVE FAILED"), 48, 2);
  EndFrame();
  PRESENTFRAME();
  // Held on screen for a moment: no frame is presented while waiting.
  WAITMILLIS(1500);
}

double LoadLevelBank(double n) {
  ReadLevelBankFile(n);
  return 0;
}
