#include "files/CrateCommands.h"

#include <cstring>

#include "files/Crate.h"
#include "runtime/RuntimeGlobals.h"

void ASSIGNCRATES(const RuntimeString& first, const RuntimeString& second) {
  if (firstCrate) firstCrate->Assign(first.CStr());
  if (secondCrate) secondCrate->Assign(second.CStr());
}

int ResolveResourceName(const char* name, char* out, size_t outSize) {
  if (firstCrate) return firstCrate->FindFile(name, out, outSize);
  if (!name || !name[0] || strlen(name) >= outSize) {
    if (outSize) out[0] = '\0';
    return 0;
  }
  memmove(out, name, strlen(name) + 1);
  return 1;
}

int ResolveResourceText(RuntimeString& name) {
  char* buffer = name.GetBuffer(Crate::kPathSize);
  int result = ResolveResourceName(buffer, buffer, name.capacity);
  name.UpdateLength();
  return result;
}
