// Compiled data lists: constants the game embeds and reads one by one.
#pragma once
#include <cstdint>

#include "runtime/RuntimeString.h"

struct DataItem {
  double value;      // the number (0 for a text item)
  const char* text;  // null for a number item
};

struct DataBlock {
  const DataItem* items;
  int32_t count;
  int32_t readIndex;
};

DataBlock* RESTOREDATA(DataBlock* block);
// Past the end, or with no list selected: error 20 and program end.
void READDATANUMBER(double* out);
void READDATATEXT(RuntimeString* out);
