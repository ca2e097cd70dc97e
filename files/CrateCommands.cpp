/*
 * Resolves resource names through the first archive slot when one exists. Otherwise a name is its
 * own path, keyed by the device and inode of the regular file found under it in any letter case.
 * ASSIGNCRATES names the archives of both slots, skipping a slot that does not exist.
 */
#include "files/CrateCommands.h"

#include <sys/stat.h>

#include <cstring>

#include "files/Crate.h"
#include "files/FileAccess.h"
#include "runtime/RuntimeGlobals.h"

void ASSIGNCRATES(const RuntimeString& first, const RuntimeString& second) {
  if (firstCrate) firstCrate->Assign(first.CStr());
  if (secondCrate) secondCrate->Assign(second.CStr());
}

int ResolveResourceName(const char* name, char* out, size_t outSize) {
  ResourceKey key;
  // A key is filled and then dropped, so this form gives only the path.
  return ResolveResourceName(name, out, outSize, nullptr, &key);
}

int ResolveResourceName(const char* name, char* out, size_t outSize, const KnownResource& known,
                        ResourceKey* key) {
  if (firstCrate) return firstCrate->FindFile(name, out, outSize, known, key);
  *key = ResourceKey{};
  if (!name || !name[0] || strlen(name) >= outSize) {
    if (outSize) out[0] = '\0';
    return 0;
  }
  // The file the opener will find, whatever letter case the name is spelt
  // in, told quietly.
  struct stat info;
  if (StatCase(name, &info) && S_ISREG(info.st_mode))
    *key = ResourceKey{ResourceKey::kFile, uint64_t(info.st_dev), uint64_t(info.st_ino)};
  // memmove is used because ResolveResourceText passes one buffer as both name and out. A name
  // with no regular file behind it still resolves, with an empty key.
  memmove(out, name, strlen(name) + 1);
  return 1;
}

ResourceLookupRun::ResourceLookupRun(const std::vector<const char*>& names) : run_(firstCrate, names) {}

size_t ResourceLookupRun::HeapBytes(const std::vector<const char*>& names) {
  return firstCrate ? Crate::Run::HeapBytes(names) : 0;
}

bool PeekResourceEntry(const char* name, ResourceKey* key) {
  *key = ResourceKey{};
  // The key is cleared first, so it is empty whenever the result is false.
  return firstCrate && firstCrate->PeekEntry(name, key);
}

int ResolveResourceText(RuntimeString& name) {
  char* buffer = name.GetBuffer(Crate::kPathSize);
  int result = ResolveResourceName(buffer, buffer, name.capacity);
  name.UpdateLength();
  return result;
}
