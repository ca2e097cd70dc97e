/*
 * Fills the shared language table from a comma-separated file, and looks texts up by entry number
 * in the current language.
 */
#include "game/Language.h"

#include "files/FileChannels.h"
#include "runtime/TextCommands.h"

bool ReadLanguageFile() {
  LanguageEntry entry;
  DimArray<RuntimeString> pieces;
  const bool opened = OPENCHANNEL(1, "lang.dat", 1) != 0;
  while (CHANNELATEND(1) == 0) {
    RuntimeString line;
    FETCHLINE(1, line);
    if (SPLITTEXT(line, pieces, ",") != 7) continue;
    // Piece 0 is skipped; pieces 1 to 6 overwrite all six slots of the reused entry.
    for (int k = 0; k < kLanguageCount; ++k) entry.text[k] = pieces.At(k + 1);
    LanguageTable.Append(entry);
  }
  CLOSECHANNEL(1);
  return opened;
}

const RuntimeString& GameText(int k) { return LanguageTable.At(k).text[static_cast<int>(CurrentLanguage)]; }
