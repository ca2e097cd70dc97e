// What one read of an object file or an object list (with all its members)
// may take of the heap, built: kReadBytesPerFileByte for every byte of every
// file it reads plus kReadFixedBytes, and never more than kReadMostBytes.
// A hostile text file's frames can each repeat a long face list, and a list
// can name one file thousands of times: without the budget a 1 KB list made
// gigabytes of triangles. Steps take their share before they allocate, so a
// read past the budget fails before it has taken the memory.
#pragma once
#include <cstdint>
#include <new>

// A text file converts to at most 2 entries per byte, each about 3 draw
// vertices of ~130 bytes once built: the worst files come close to this;
// real ones take a tenth of it.
constexpr uint64_t kReadBytesPerFileByte = 1024;
// The 4096 entries even a tiny text file may convert to, the slot's mesh
// array and the renderer's scratch.
constexpr uint64_t kReadFixedBytes = uint64_t{8} << 20;
// Half the console's memory, whatever the files' size.
constexpr uint64_t kReadMostBytes = uint64_t{32} << 20;

class ReadBudget {
 public:
  // Thrown when a step would take more than is left; the read then fails as
  // it does when memory runs out.
  struct Exceeded : std::bad_alloc {
    const char* what() const noexcept override { return "object read over its memory budget"; }
  };

  // A file of n bytes is being read: the allowance grows by its share.
  void AddFile(uint64_t n) { fileBytes_ += n; }
  uint64_t Allowance() const {
    const uint64_t perByte =
        fileBytes_ > kReadMostBytes ? kReadMostBytes : kReadBytesPerFileByte * fileBytes_;
    const uint64_t allowed = perByte + kReadFixedBytes;
    return allowed < kReadMostBytes ? allowed : kReadMostBytes;
  }
  uint64_t Taken() const { return taken_; }
  uint64_t FileBytes() const { return fileBytes_; }

  void Take(uint64_t n) {
    if (n > Allowance() || taken_ > Allowance() - n) throw Exceeded();
    taken_ += n;
  }
  // A finished step counts what it keeps (measured) in place of what it
  // took: taken becomes mark plus kept.
  void Settle(uint64_t mark, uint64_t kept) {
    taken_ = mark;
    Take(kept);
  }

 private:
  uint64_t fileBytes_ = 0;
  uint64_t taken_ = 0;
};
