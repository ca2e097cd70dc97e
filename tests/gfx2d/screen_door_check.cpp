// Compiled, not run: outside the screen device no code reaches the
// blitter's words, so a bare store to them cannot be written; the screen's
// own commands still compile.
#include "gfx2d/ScreenDevice.h"

void FillFine(ScreenDevice& screen) { screen.FillRect(0, 0, 8, 8, 0xF800); }

#ifdef WRONG_BARE_BLITTER_STORE
void StoreWrong() { blitterRegisters[0x30 / 4] = 0x7CC; }
#endif
