// Shared libraries bound by name: closed when the program ends.
#include <dlfcn.h>

#include "runtime/RuntimeGlobals.h"

void CloseLibraries() {
  for (int32_t i = 0; i < libraryHandles.count; ++i) {
    if (libraryHandles.data[i]) dlclose(libraryHandles.data[i]);
  }
  libraryHandles.Clear();
  libraryNames.Clear();
}
