// Object list files (";VMW"): one 3D object of several meshes, each from its
// own object file, with a list of texture images.

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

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
#include "render/DisplayList.h"
#include "runtime/Convert.h"

namespace {

constexpr uint64_t kListFixedBytes = 64 << 10;
// A texture's decode at its most: rows of up to 4 bytes a pixel read from
// the file (3 bytes of padding and a row pointer each), the RGBA pixels and
// the 16-bit surface with its row flags.
constexpr uint64_t kTextureBytesPerPixel = 4 + 4 + 2;
constexpr uint64_t kTextureBytesPerRow = 3 + sizeof(void*) + 1;
// A name or key kept to tell it again: its node in the set, beside the
// name's bytes; a member's record in the map, beside the path it keeps.
constexpr uint64_t kSeenNameBytes = 64;
constexpr uint64_t kReadMemberBytes = 128;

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

// A texture decoded and dropped, when its decode fits the budget: the file's
// rows, the RGBA pixels and the surface made of them, taken only while it
// runs. One past the budget, like one that cannot be decoded, is skipped.
void DecodeTexture(const char* resolved, uint32_t colour, ReadBudget& budget) {
  int32_t width, height;
  if (!ReadImageSize(resolved, &width, &height)) return;
  const uint64_t mark = budget.Taken();
  try {
    budget.Take(uint64_t(height) * (kTextureBytesPerPixel * uint64_t(width) + kTextureBytesPerRow));
  } catch (const ReadBudget::Exceeded&) {
    return;
  }
  RgbaImage image;
  if (image.LoadBmp(resolved, colour) || image.LoadPng(resolved, colour)) {
    Surface surface;
    surface.SetFromImage(image, 0, nullptr);
    surface.Release();
  }
  image.Free();
  budget.Settle(mark, 0);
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

// The listed name joined to the list's folder.
std::string ListedPath(const IniFile& ini, const char* section, int32_t i, const std::string& folder) {
  return folder + ini.Get(RuntimeString(section), RuntimeString(std::to_string(i).c_str())).CStr();
}

// Names spelt alike but for letter case may find one file (fopen_case, the
// archive) or two: for textures, of which nothing is kept, either is fine.
std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

// The path resolved through the archive, with what it resolved to; an
// archive entry known already is not decoded again (2, resolved empty).
// 0 when the path is too long for the lookup or nothing is found.
int ResolveOnce(const std::string& path, char* resolved, const KnownResource& known, ResourceKey* key) {
  *key = ResourceKey{};
  if (path.size() >= Crate::kPathSize) return 0;
  return ResolveResourceName(path.c_str(), resolved, Crate::kPathSize, known, key);
}

// A member as its first mention read it: later mentions of the same file or
// archive entry copy it, or tell its failure again, without reading.
struct ReadMember {
  int32_t mesh;
  MeshObject::LoadEnd end;
  uint64_t fileBytes;   // what its read added to the budget's files
  std::string printed;  // the path its failure named
};

}  // namespace

int32_t LoadObjectList(const char* fileName, ObjectSlot& slot, uint32_t colour, ReadBudget& budget) {
  slot.multiMesh = 1;
  slot.valid = 1;
  const uint64_t mark = budget.Taken();
  IniFile ini;
  {
    uint64_t bytes;
    const OpenFile measured = TakeListShare(fileName, budget, &bytes);
    if (measured) ini.LoadOpen(measured.get(), bytes, fileName);
  }
  budget.Settle(mark, StoreBytes(ini) + kListFixedBytes);

  const std::string name(fileName);
  const std::string folder = platform::FolderPrefixOf(name);
  char resolved[Crate::kPathSize];

  const int32_t meshes = ReadCount(ini, "objects");
  if (meshes > 0) budget.Take(MeshArrayBytes(meshes));
  if (meshes > 0 && ReserveMeshArray(slot.meshes, meshes)) slot.meshes.count = meshes;
  // The archive's directory is read once for the whole read, into an index
  // the budget is charged for as it appears.
  const ResourceLookupRun lookups;
  uint64_t indexCharged = 0;
  auto chargeIndex = [&] {
    const uint64_t bytes = lookups.IndexBytes();
    if (bytes > indexCharged) budget.Take(bytes - indexCharged);
    if (bytes > indexCharged) indexCharged = bytes;
  };
  // A member is read once per file or archive entry, however its name is
  // spelt: a member named again is copied from its first mention.
  std::map<ResourceKey, ReadMember> members;
  const KnownResource readBefore = [&](const ResourceKey& key) { return members.count(key) > 0; };
  // Reads member k (from 1) from the path resolved; its record is filed
  // under key, or returned for a key that cannot be told.
  auto readMember = [&](int32_t k, const ResourceKey& key) {
    const uint64_t files = budget.FileBytes();
    MeshObject::LoadEnd end;
    slot.meshes.data[k - 1].Load(resolved, false, &budget, &end);
    budget.Take(strlen(resolved) + kReadMemberBytes);
    const ReadMember read{k - 1, end, budget.FileBytes() - files, resolved};
    if (key.kind != ResourceKey::kNone) members.emplace(key, read);
    return read;
  };
  // Member k as a copy of what an earlier mention read, or its failure told
  // again; named is the path this mention names.
  auto copyMember = [&](int32_t k, const ReadMember& first, const std::string& named,
                        ResourceKey::Kind kind) {
    // Counted as read, as it was when every mention read its file.
    budget.AddFile(first.fileBytes);
    if (first.end == MeshObject::LoadEnd::kLoaded) {
      MeshObjectX& mesh = slot.meshes.data[k - 1];
      const uint64_t mark = budget.Taken();
      const MeshObjectX& source = slot.meshes.data[first.mesh];
      budget.Take(source.LoadedBytes());
      mesh.AssignLoaded(source);
      budget.Settle(mark, mesh.HeldBytes());
    } else {
      MeshObject::PrintLoadFailure(
          first.end, kind == ResourceKey::kArchiveEntry ? first.printed.c_str() : named.c_str());
    }
  };
  // What each distinct member name came to: a name is looked up once in a
  // read, found or not; a later mention takes its first's outcome (a name
  // found nowhere is not searched, nor told of, again).
  struct NameOutcome {
    int found;
    ResourceKey key;
    ReadMember read;  // the first mention's, for a key that cannot be told
  };
  std::unordered_map<std::string, NameOutcome> memberNames;
  // The archive entries the members would extract, told once the first
  // texture comes from the archive, each name once: an entry that is a
  // member too is read as one from the texture's extraction, not extracted
  // again.
  std::map<ResourceKey, int32_t> memberEntries;
  bool entriesTold = false;
  auto memberOfEntry = [&](const ResourceKey& key) {
    if (!entriesTold) {
      entriesTold = true;
      std::unordered_set<std::string> peeked;
      ResourceKey entry;
      for (int32_t k = 1; k <= slot.meshes.count; ++k) {
        std::string path = ListedPath(ini, "objects", k, folder);
        if (path.size() >= Crate::kPathSize || peeked.count(path) > 0) continue;
        budget.Take(path.size() + kSeenNameBytes);
        const bool found = PeekResourceEntry(path.c_str(), &entry);
        chargeIndex();
        peeked.insert(std::move(path));
        if (found) memberEntries.emplace(entry, k);
      }
    }
    const auto found = memberEntries.find(key);
    return found == memberEntries.end() ? 0 : found->second;
  };

  // Textures are decoded and dropped: this console keeps no texture store.
  const int32_t textures = ReadCount(ini, "textures");
  if (textures > 0) {
    budget.Take((uint64_t(textures) + 640) * sizeof(int32_t));
    slot.textureIds.Reserve(textures);
    slot.textureIds.count = textures;
    for (int32_t i = 0; i < textures; ++i) slot.textureIds.data[i] = -1;
  }
  // Nothing of a texture is kept, so a name seen before in this read is not
  // looked up again, and a file or archive entry read before, however its
  // name is spelt, is neither extracted nor decoded again.
  std::set<std::string> names;
  std::set<ResourceKey> decoded;
  const KnownResource decodedBefore = [&](const ResourceKey& key) { return decoded.count(key) > 0; };
  ResourceKey key;
  for (int32_t i = 1; i <= textures; ++i) {
    const std::string path = ListedPath(ini, "textures", i, folder);
    budget.Take(path.size() + kSeenNameBytes);
    if (!names.insert(LowerAscii(path)).second) continue;
    const int found = ResolveOnce(path, resolved, decodedBefore, &key);
    chargeIndex();
    if (found != 1) continue;
    if (key.kind != ResourceKey::kNone) {
      budget.Take(kSeenNameBytes);
      if (!decoded.insert(key).second) continue;
    }
    DecodeTexture(resolved, colour, budget);
    if (key.kind == ResourceKey::kArchiveEntry)
      if (const int32_t k = memberOfEntry(key)) readMember(k, key);
  }

  for (int32_t k = 1; k <= slot.meshes.count; ++k) {
    MeshObjectX& mesh = slot.meshes.data[k - 1];
    const std::string path = ListedPath(ini, "objects", k, folder);
    const auto named = memberNames.find(path);
    if (named == memberNames.end()) {
      budget.Take(path.size() + kReadMemberBytes);
      const int found = ResolveOnce(path, resolved, readBefore, &key);
      chargeIndex();
      NameOutcome outcome{found, key, ReadMember{k - 1, MeshObject::LoadEnd::kNotOpened, 0, std::string()}};
      const auto before = found != 0 ? members.find(key) : members.end();
      if (before != members.end() && before->second.mesh == k - 1) {
        // Read already, from a texture's extraction.
      } else if (before != members.end()) {
        copyMember(k, before->second, path, key.kind);
      } else if (found != 0) {
        outcome.read = readMember(k, key);
      }
      memberNames.emplace(path, std::move(outcome));
    } else if (named->second.found != 0) {
      const NameOutcome& first = named->second;
      const auto before = members.find(first.key);
      copyMember(k, before != members.end() ? before->second : first.read, path, first.key.kind);
    }
    mesh.textureA = ReadInteger(ini, "objects", std::to_string(k) + "ta");
    mesh.textureB = ReadInteger(ini, "objects", std::to_string(k) + "tb");
    if (mesh.textureA >= 1) --mesh.textureA;
    if (mesh.textureB >= 1) --mesh.textureB;
    // The build's scratch goes back once it is done: the member keeps what
    // the mesh and the renderer hold of it (its scratch too, once grown).
    const uint64_t beforeBuild = budget.Taken(), heldBeforeBuild = mesh.HeldBytes(),
                   scratchBeforeBuild = SubmitScratchBytes();
    budget.Take(mesh.BuildBytes());
    mesh.Build();
    mesh.UpdateBounds();
    budget.Settle(beforeBuild, mesh.HeldBytes() - heldBeforeBuild + mesh.RecordedBytes() +
                                   SubmitScratchBytes() - scratchBeforeBuild);
  }
  return 1;
}
