/*
 * Reads data items in order from the block held in the global currentData. RESTOREDATA selects a
 * block and rewinds it. Each read fetches the item at readIndex through NextItem, converts it,
 * then advances the index.
 */
#include "runtime/DataLists.h"

#include <cstdlib>

#include "runtime/RuntimeGlobals.h"

namespace {

const DataItem& NextItem() {
  // A missing block, an index past the end and a negative index all raise OutOfData.
  if (!currentData || !(currentData->readIndex < currentData->count) || currentData->readIndex < 0) {
    SetErrorNumber(OutOfData);
    ExitToMenu();
  }
  return currentData->items[currentData->readIndex];
}

}  // namespace

DataBlock* RESTOREDATA(DataBlock* block) {
  block->readIndex = 0;
  currentData = block;
  return block;
}

void READDATANUMBER(double* out) {
  const DataItem& item = NextItem();
  *out = item.text ? strtod(item.text, nullptr) : item.value;
  currentData->readIndex += 1;
}

void READDATATEXT(RuntimeString* out) {
  const DataItem& item = NextItem();
  if (item.text) {
    *out = item.text;
  } else {
    *out = item.value;
  }
  currentData->readIndex += 1;
}
