// Object list files (";VMW"): one 3D object of several meshes, each from its
// own object file, with a list of texture images.

#include <cstdio>
#include <memory>
#include <string>

#include "engine3d/ObjectListRead.h"
#include "engine3d/Rainbows3D.h"
#include "engine3d/ReadBudget.h"
#include "engine3d/TextObjectFile.h"
#include "files/FileAccess.h"
#include "files/IniStore.h"
#include "platform/PathFolder.h"

namespace {

constexpr uint64_t kListFixedBytes = 64 << 10;

using OpenFile = std::unique_ptr<FILE, int (*)(FILE*)>;

// The list file's bytes join the budget and the store's share for them is
// taken before any is read, so a list too large for the budget is refused at
// once. The file measured stays open for the store to read.
OpenFile TakeListShare(const char* fileName, ReadBudget& budget, uint64_t* bytes) {
  OpenFile file(fopen_case(fileName, "rb"), fclose);
  *bytes = file ? FileBytes(file.get()) : 0;
  budget.AddFile(*bytes);
  budget.Take(IniFile::ReadShare(*bytes) + kListFixedBytes);
  return file;
}

// Bytes of storage the store holds once read.
uint64_t StoreBytes(const IniFile& ini) {
  uint64_t bytes = uint64_t(ini.sections.capacity) * sizeof(IniSection);
  for (int32_t s = 0; s < ini.sections.count; ++s) {
    const IniSection& section = ini.sections.data[s];
    bytes += section.name.capacity + uint64_t(section.entries.capacity) * sizeof(IniEntry);
    for (int32_t e = 0; e < section.entries.count; ++e)
      bytes += section.entries.data[e].key.capacity + section.entries.data[e].value.capacity;
  }
  return bytes;
}

}  // namespace

int32_t LoadObjectList(const char* fileName, ObjectSlot& slot, uint32_t colour, ReadBudget& budget) {
  slot.multiMesh = 1;
  slot.valid = 1;
  const uint64_t before = budget.Taken();
  IniFile ini;
  {
    uint64_t bytes;
    const OpenFile measured = TakeListShare(fileName, budget, &bytes);
    if (measured) ini.LoadOpen(measured.get(), bytes, fileName);
  }
  budget.Settle(before, StoreBytes(ini) + kListFixedBytes);
  ObjectListRead(ini, platform::FolderPrefixOf(fileName), slot, colour, budget).Read();
  return 1;
}
