// The few runtime globals the file layer calls, for fuzz targets linked
// without the engine. A fatal end aborts, so the fuzzer reports it with the
// error number: the targets steer clear of the fatal paths they know.
#include <cstdio>
#include <cstdlib>

#include "runtime/RuntimeGlobals.h"

double errorNumber = 0;
Crate* firstCrate = nullptr;
Crate* secondCrate = nullptr;

void SetErrorNumber(double number) { errorNumber = number; }

void ExitToMenu() {
  fprintf(stderr, "ExitToMenu with error %g\n", errorNumber);
  abort();
}
