// Crafted level banks: the bytes of "level.dat" (100 records of 642 bytes)
// built level by level, everything not set left 0.
#pragma once
#include <cstdint>
#include <vector>

class LevelBankImage {
 public:
  static constexpr int kRecordBytes = 642;
  static constexpr int kColumns = 17;

  LevelBankImage() : bytes_(100 * kRecordBytes, 0) {}

  // The mouth's start cell (entity 0).
  LevelBankImage& Start(int level, int column, int row) { return Entity(level, 0, 0, column, row, 0); }
  // Food of a kind, with its order number (0: none), on a cell.
  LevelBankImage& Food(int level, int column, int row, int kind, int order = 0) {
    const int cell = row * kColumns + column;
    Put(level, 187 + 2 * cell, kind);
    return Put(level, 188 + 2 * cell, order);
  }
  // Germ in entity slot 1..19.
  LevelBankImage& Germ(int level, int slot, int column, int row, int kind, int look = 1) {
    return Entity(level, slot, look, column, row, kind);
  }
  // Level time (stored as time / 10).
  LevelBankImage& Time(int level, int time) { return Put(level, 641, time / 10); }

  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  LevelBankImage& Entity(int level, int slot, int look, int column, int row, int kind) {
    Put(level, 561 + 4 * slot, look);
    Put(level, 562 + 4 * slot, column);
    Put(level, 563 + 4 * slot, row);
    return Put(level, 564 + 4 * slot, kind);
  }
  LevelBankImage& Put(int level, int offset, int value) {
    bytes_.at(size_t(level) * kRecordBytes + offset) = uint8_t(value);
    return *this;
  }

  std::vector<uint8_t> bytes_;
};
