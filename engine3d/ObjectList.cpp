// Object list files (";VMW"): one 3D object of several meshes, each from its
// own object file, with a list of texture images.
#include <cstdio>
#include <memory>
#include <string>

#include "engine3d/Rainbows3D.h"
#include "engine3d/ReadBudget.h"
#include "engine3d/TextObjectFile.h"
#include "files/Crate.h"
#include "files/CrateCommands.h"
#include "files/FileAccess.h"
#include "files/IniStore.h"
#include "gfx2d/RgbaImage.h"
#include "gfx2d/Surface.h"
#include "platform/PathFolder.h"
#include "runtime/Convert.h"

namespace {

// What the INI store takes while it reads a list file: every line (or
// 1024-byte piece of one) may become an entry of two strings of 512 bytes or
// more, which the store holds up to three times over while it parses (an
// array growth, the section's copy), rounded up.
constexpr uint64_t kListLineBytes = 5 << 10;
constexpr uint64_t kListFixedBytes = 64 << 10;

// Bytes and lines of the list file.
void MeasureListFile(const char* fileName, uint64_t* bytes, uint64_t* lines) {
  *bytes = *lines = 0;
  std::unique_ptr<FILE, int (*)(FILE*)> file(fopen_case(fileName, "rb"), fclose);
  if (!file) return;
  char block[4096];
  size_t n;
  while ((n = fread(block, 1, sizeof block, file.get())) > 0) {
    *bytes += n;
    for (size_t i = 0; i < n; ++i) *lines += block[i] == '\n';
  }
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

// A count or texture number: the value read as a number, truncated; missing
// or not a number reads as 0.
int32_t ReadInteger(const IniFile& ini, const char* section, const std::string& key) {
  return SaturateToInt(ini.Get(RuntimeString(section), RuntimeString(key.c_str())).ToNumber());
}

// Counts beyond the slot store's size are cut to it.
int32_t ReadCount(const IniFile& ini, const char* section) {
  const int32_t n = ReadInteger(ini, section, "count");
  return n < 0 ? 0 : n > kObjectCount ? kObjectCount : n;
}

// The listed name joined to the list's folder and resolved through the
// archive; false when the joined path is too long for the lookup or nothing
// is found.
bool ResolveListed(const IniFile& ini, const char* section, int32_t i, const std::string& folder,
                   char* resolved) {
  const RuntimeString name = ini.Get(RuntimeString(section), RuntimeString(std::to_string(i).c_str()));
  const std::string path = folder + name.CStr();
  if (path.size() >= Crate::kPathSize) return false;
  return ResolveResourceName(path.c_str(), resolved, Crate::kPathSize) != 0;
}

}  // namespace

int32_t LoadObjectList(const char* fileName, ObjectSlot& slot, uint32_t colour, ReadBudget& budget) {
  slot.multiMesh = 1;
  slot.valid = 1;
  uint64_t listBytes, lines;
  MeasureListFile(fileName, &listBytes, &lines);
  budget.AddFile(listBytes);
  const uint64_t mark = budget.Taken();
  budget.Take((lines + listBytes / 1024 + 1) * kListLineBytes + kListFixedBytes);
  IniFile ini;
  ini.LoadPath(fileName);
  budget.Settle(mark, StoreBytes(ini) + kListFixedBytes);

  const std::string name(fileName);
  const std::string folder = platform::FolderPrefixOf(name);
  char resolved[Crate::kPathSize];

  // Textures are decoded and dropped: this console keeps no texture store.
  const int32_t textures = ReadCount(ini, "textures");
  if (textures > 0) {
    budget.Take((uint64_t(textures) + 640) * sizeof(int32_t));
    slot.textureIds.Reserve(textures);
    slot.textureIds.count = textures;
    for (int32_t i = 0; i < textures; ++i) slot.textureIds.data[i] = -1;
  }
  for (int32_t i = 1; i <= textures; ++i) {
    if (!ResolveListed(ini, "textures", i, folder, resolved)) continue;
    RgbaImage image;
    if (image.LoadBmp(resolved, colour) || image.LoadPng(resolved, colour)) {
      Surface surface;
      surface.SetFromImage(image, 0, nullptr);
      surface.Release();
    }
    image.Free();
  }

  const int32_t meshes = ReadCount(ini, "objects");
  if (meshes > 0) budget.Take(MeshArrayBytes(meshes));
  if (meshes > 0 && ReserveMeshArray(slot.meshes, meshes)) slot.meshes.count = meshes;
  for (int32_t k = 1; k <= slot.meshes.count; ++k) {
    MeshObjectX& mesh = slot.meshes.data[k - 1];
    if (ResolveListed(ini, "objects", k, folder, resolved)) mesh.Load(resolved, false, &budget);
    mesh.textureA = ReadInteger(ini, "objects", std::to_string(k) + "ta");
    mesh.textureB = ReadInteger(ini, "objects", std::to_string(k) + "tb");
    if (mesh.textureA >= 1) --mesh.textureA;
    if (mesh.textureB >= 1) --mesh.textureB;
    budget.Take(mesh.BuildBytes());
    mesh.Build();
    mesh.UpdateBounds();
  }
  return 1;
}
