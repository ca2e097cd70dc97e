// libFuzzer target: arbitrary bytes as "level.dat", read into bank 0, every
// level unpacked for play and for the editor, packed back, the bank saved and
// read again. Each step is checked against the record layout worked out here
// from the bytes, not through the code under test.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/GameFrame.h"
#include "game/LevelBank.h"
#include "gfx2d/DrawCommands.h"
#include "runtime/FrameCommands.h"
#include "tests/WholeFile.h"
#include "tools/fuzz/FuzzWork.h"

// What the bank's unpacking needs of the game and the engine, without them.
LevelState::LevelState() {
  tiles.Dim(kCellCount);
  food.Dim(kCellCount);
  order.Dim(kCellCount);
  entities.Dim(kEntityCount);
}
void PRINTTEXT(const RuntimeString&, double, double) {}
double EndFrame() { return 0; }
void PRESENTFRAME() {}
void WAITMILLIS(double) {}

namespace {

void Check(bool ok, int line = __builtin_LINE()) {
  if (ok) return;
  fprintf(stderr, "level_bank_fuzz: the check on line %d failed\n", line);
  abort();
}

double Time(uint8_t b) { return b * 10 < 50 ? 800 : b * 10; }
double Cell(uint8_t b, int last) { return std::min<int>(b, last); }

// A level as play unpacks it from the record's bytes r.
void CheckPlay(const LevelState& s, const uint8_t* r) {
  for (int i = 0; i < kCellCount; ++i) {
    Check(s.tiles.At(i) == r[i] && s.food.At(i) == r[187 + 2 * i] && s.order.At(i) == r[188 + 2 * i]);
  }
  for (int k = 0; k < kEntityCount; ++k) {
    const Entity& e = s.entities.At(k);
    const uint8_t* b = r + 561 + 4 * k;
    Check(e.look == b[0] && e.x == Cell(b[1], 16) && e.y == Cell(b[2], 10) && e.kind == b[3]);
  }
  Check(s.timeLeft == Time(r[641]));
}

// The same level as the editor unpacks it.
void CheckEditor(const LevelState& s, const uint8_t* r) {
  int kinds = 0;
  for (int k = 0; k < kEntityCount; ++k) kinds += r[564 + 4 * k];
  for (int k = 0; k < kEntityCount; ++k) {
    const Entity& e = s.entities.At(k);
    const uint8_t* b = r + 561 + 4 * k;
    const bool unplaced = k == 0 && b[1] == 0 && b[2] == 0 && kinds == 0;
    Check(e.look == (k == 0 ? 0 : std::max<int>(b[0], 1)));
    Check(e.kind == (k == 0 ? 0 : b[3]));
    Check(e.x == (unplaced ? 8 : Cell(b[1], 16)) && e.y == (unplaced ? 5 : Cell(b[2], 10)));
  }
  Check(s.timeLeft == Time(r[641]));
}

std::vector<uint8_t> Bank(int n) {
  std::vector<uint8_t> bytes(kLevelBankBytes);
  for (int i = 0; i < kLevelBankBytes; ++i) bytes[i] = static_cast<uint8_t>(PeekBank(n, i));
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    if (chdir(FuzzWorkFolder("LEVEL_FUZZ_DIR").c_str()) != 0) abort();
    AllocBank(0, kLevelBankBytes);
    AllocBank(1, kLevelBankBytes);
    return true;
  }();
  (void)ready;
  ClearBank(0, kLevelBankBytes);
  WriteFuzzInput("level.dat", data, size);
  Check(ReadLevelBankFile(0));
  std::vector<uint8_t> want(kLevelBankBytes, 0);
  std::copy(data, data + std::min<size_t>(size, kLevelBankBytes), want.begin());
  Check(Bank(0) == want);

  LevelState s;
  // A level number the input picks, in range or not.
  const double wild = size >= 2 ? double(int16_t(data[0] | data[1] << 8)) : -1;
  Check(LoadPlayLevel(s, wild, 0) == (wild >= 0 && wild < kLevelCount));
  // The levels the input reaches, the one after them (all zero) and the last.
  const int reached = std::min<int>(kLevelCount, int(size / kLevelRecordBytes) + 1);
  for (int n = 0; n < kLevelCount; n = n + 1 < reached ? n + 1 : std::max(n + 1, kLevelCount - 1)) {
    const uint8_t* r = want.data() + n * kLevelRecordBytes;
    Check(LoadPlayLevel(s, n, 0));
    CheckPlay(s, r);
    LevelState e;
    FetchLevel(e, n);
    CheckEditor(e, r);
    // Packing stores the editor's fields as they are, and unpacking that
    // record follows the editor's rules again. (Not always the same level: a
    // hostile start with a kind of its own at cell 0,0 keeps its place once,
    // then moves to the middle once its kind is packed as 0.)
    StoreLevel(e, n);
    std::vector<uint8_t> stored(kLevelRecordBytes);
    for (int i = 0; i < kLevelRecordBytes; ++i)
      stored[i] = static_cast<uint8_t>(PeekBank(0, n * kLevelRecordBytes + i));
    for (int k = 0; k < kEntityCount; ++k) {
      const Entity& b = e.entities.At(k);
      const uint8_t* p = stored.data() + 561 + 4 * k;
      Check(p[0] == b.look && p[1] == b.x && p[2] == b.y && p[3] == b.kind);
    }
    LevelState again;
    FetchLevel(again, n);
    for (int i = 0; i < kCellCount; ++i) {
      Check(again.tiles.At(i) == e.tiles.At(i) && again.food.At(i) == e.food.At(i) &&
            again.order.At(i) == e.order.At(i));
    }
    CheckEditor(again, stored.data());
    Check(again.timeLeft == e.timeLeft);
  }

  // The saved file is the bank, and reads back as it.
  const std::vector<uint8_t> packed = Bank(0);
  Check(WriteLevelBankFile(0));
  std::string file;
  Check(ReadWholeFile("level.dat", &file));
  Check(file == std::string(packed.begin(), packed.end()));
  ClearBank(0, kLevelBankBytes);
  Check(ReadLevelBankFile(0) && Bank(0) == packed);
  return 0;
}
