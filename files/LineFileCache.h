// The line-file commands: one text file at a time held in 256 line slots,
// read by line number and written back whole when another file is selected
// or the program ends.
#pragma once
#include <cstdint>

#include "runtime/RuntimeString.h"

struct LineFileCache {
  static constexpr int kLines = 256;
  static constexpr int kLineSize = 1024;  // a line keeps at most 1023 bytes

  // Makes name current: writes the current file back first when changed.
  // 0 when name is current afterwards (also for null), 3 when it cannot be
  // found or opened (error number 3 recorded; the file counts as current and
  // empty, and a store creates it).
  double Select(const char* name);

  char path[kLineSize];
  char lines[kLines][kLineSize];
  int32_t highestLine;
  uint8_t dirty;
  // Set when the file did not fit the slots (more than 256 lines, a line of
  // 1024 bytes or more, or a 0 byte in a line): stores into it are refused, so
  // a write-back can never cut the file on disk.
  uint8_t cut;
};

// The one global cache (static storage, zero at start, never destroyed).
LineFileCache& TheLineFileCache();

void SETFILELINE(const RuntimeString& file, double line, const RuntimeString& text);
void SetFileLine(const char* file, int line, const RuntimeString& text);
void SETFILENUMBER(const RuntimeString& file, double line, double number);
void PickFileLine(const char* file, unsigned line, RuntimeString& out);
RuntimeString PICKFILELINE(const RuntimeString& file, double line);
double PICKFILENUMBER(const RuntimeString& file, double line);
