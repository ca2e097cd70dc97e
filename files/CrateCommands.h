// The language's archive command and the resource-name lookup the file-side
// stores share.
#pragma once
#include <cstddef>
#include <vector>

#include "files/Crate.h"
#include "runtime/RuntimeString.h"

// Resets both archive slots and names their archives.
void ASSIGNCRATES(const RuntimeString& first, const RuntimeString& second);

// Resolves a resource name through the first archive slot (the plain name
// when no slot exists yet). out needs Crate::kPathSize bytes. 1 when out
// holds a path to open.
int ResolveResourceName(const char* name, char* out, size_t outSize);
// ResolveResourceName that also tells what the name resolved to, and does
// not decode an archive entry known already (Crate::FindFile): 2 then, with
// out empty. Without an archive slot a name is its own path, keyed by the
// file the opener finds for it, in whatever letter case.
int ResolveResourceName(const char* name, char* out, size_t outSize, const KnownResource& known,
                        ResourceKey* key);

// A run of lookups of the names given through the first archive slot
// (Crate::Run): while it lives, the slot's directory is walked once for
// them all.
class ResourceLookupRun {
 public:
  explicit ResourceLookupRun(const std::vector<const char*>& names);
  // The most heap the run of these names takes (0 without an archive slot).
  static size_t HeapBytes(const std::vector<const char*>& names);

 private:
  Crate::Run run_;
};

// The archive entry ResolveResourceName would extract for name, told
// quietly (Crate::PeekEntry); false without an archive slot.
bool PeekResourceEntry(const char* name, ResourceKey* key);

// Resolves the text in place, as the resource loaders do: its buffer is first
// made large enough for any temporary path, and its length follows the new
// text (empty when nothing was found).
int ResolveResourceText(RuntimeString& name);
