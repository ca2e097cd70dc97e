#include "engine3d/ObjectListRead.h"

#include "engine3d/Rainbows3D.h"
#include "engine3d/ReadBudget.h"
#include "files/CrateCommands.h"
#include "files/IniStore.h"
#include "gfx2d/RgbaImage.h"
#include "gfx2d/Surface.h"
#include "render/DisplayList.h"
#include "runtime/Convert.h"

namespace {

// A texture's decode at its most: rows of up to 4 bytes a pixel read from
// the file (3 bytes of padding and a row pointer each), the RGBA pixels and
// the 16-bit surface with its row flags.
constexpr uint64_t kTextureBytesPerPixel = 4 + 4 + 2;
constexpr uint64_t kTextureBytesPerRow = 3 + sizeof(void*) + 1;
// A node of a std::map beside its value: colour and three links.
constexpr uint64_t kMapNodeBytes = 4 * sizeof(void*);

// The heap a text copied whole takes (none while it fits in the string).
uint64_t TextBytes(const std::string& text) { return text.size() + 1; }

// A texture decoded and dropped, when its decode fits the budget: the file's
// rows, the RGBA pixels and the surface made of them, taken only while it
// runs. One past the budget, like one that cannot be decoded, is skipped.
void DecodeTexture(const char* path, uint32_t colour, ReadBudget& budget) {
  int32_t width, height;
  if (!ReadImageSize(path, &width, &height)) return;
  const uint64_t before = budget.Taken();
  try {
    budget.Take(uint64_t(height) * (kTextureBytesPerPixel * uint64_t(width) + kTextureBytesPerRow));
  } catch (const ReadBudget::Exceeded&) {
    return;
  }
  RgbaImage image;
  if (image.LoadBmp(path, colour) || image.LoadPng(path, colour)) {
    Surface surface;
    surface.SetFromImage(image, 0, nullptr);
    surface.Release();
  }
  image.Free();
  budget.Settle(before, 0);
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

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

}  // namespace

ObjectListRead::ObjectListRead(const IniFile& ini, const std::string& folder, ObjectSlot& slot, uint32_t colour,
                               ReadBudget& budget)
    : ini_(ini), folder_(folder), slot_(slot), colour_(colour), budget_(budget) {}

void ObjectListRead::Read() {
  SizeLists();
  GatherNames();
  // The archive's directory is walked once for the whole read, keeping the
  // entries of the list's names only, in memory charged before it is taken.
  const std::vector<const char*> lookedUp = LookedUpNames();
  budget_.Take(ResourceLookupRun::HeapBytes(lookedUp));
  const ResourceLookupRun lookups(lookedUp);
  // Textures are decoded and dropped: this console keeps no texture store.
  for (const Name* texture : textures_) ReadTexture(*texture);
  for (int32_t k = 0; k < slot_.meshes.count; ++k) ReadMember(k);
}

void ObjectListRead::SizeLists() {
  const int32_t meshes = ReadCount(ini_, "objects");
  if (meshes > 0) budget_.Take(MeshArrayBytes(meshes));
  if (meshes > 0 && ReserveMeshArray(slot_.meshes, meshes)) slot_.meshes.count = meshes;
  const int32_t textures = textureCount_ = ReadCount(ini_, "textures");
  if (textures > 0) {
    budget_.Take((uint64_t(textures) + 640) * sizeof(int32_t));
    slot_.textureIds.Reserve(textures);
    slot_.textureIds.count = textures;
    for (int32_t i = 0; i < textures; ++i) slot_.textureIds.data[i] = -1;
  }
}

// The name of texture or member i (from 1), joined to the list's folder,
// taken into the names the first time it is given.
ObjectListRead::Name& ObjectListRead::Given(Section section, int32_t i) {
  const char* sectionName = section == Section::kTextures ? "textures" : "objects";
  const std::string path =
      folder_ + ini_.Get(RuntimeString(sectionName), RuntimeString(std::to_string(i).c_str())).CStr();
  NameKey key(section, section == Section::kTextures ? LowerAscii(path) : path);
  const auto found = names_.find(key);
  if (found != names_.end()) return found->second;
  // The node, its key and the path, each text copied whole.
  budget_.Take(kMapNodeBytes + sizeof(std::pair<const NameKey, Name>) + TextBytes(key.second) + TextBytes(path));
  Name& name = names_.emplace(std::move(key), Name()).first->second;
  name.path = std::string(path);
  return name;
}

void ObjectListRead::GatherNames() {
  const int32_t textures = textureCount_, members = slot_.meshes.count;
  budget_.Take((uint64_t(textures) + uint64_t(members)) * sizeof(void*));
  textures_.reserve(size_t(textures));
  members_.reserve(size_t(members));
  for (int32_t i = 1; i <= textures; ++i) {
    const size_t before = names_.size();
    const Name& name = Given(Section::kTextures, i);
    if (names_.size() > before) textures_.push_back(&name);
  }
  for (int32_t k = 0; k < members; ++k) {
    Name& name = Given(Section::kObjects, k + 1);
    if (name.firstMember < 0) name.firstMember = k;
    members_.push_back(&name);
  }
}

// The names the read may look up: each once, none too long for a lookup.
std::vector<const char*> ObjectListRead::LookedUpNames() {
  budget_.Take(names_.size() * sizeof(const char*));
  std::vector<const char*> lookedUp;
  lookedUp.reserve(names_.size());
  for (const auto& entry : names_)
    if (entry.second.path.size() < Crate::kPathSize) lookedUp.push_back(entry.second.path.c_str());
  return lookedUp;
}

// The path resolved through the archive, with what it resolved to: an
// archive entry read before for this section is neither extracted nor
// decoded again. A path too long for the lookup finds nothing.
ObjectListRead::Lookup ObjectListRead::Resolve(const std::string& path, Section section) {
  Lookup found;
  if (path.size() >= Crate::kPathSize) return found;
  const KnownResource readBefore = [&](const ResourceKey& key) {
    const auto seen = seen_.find(key);
    return seen != seen_.end() && (section == Section::kTextures ? seen->second.decoded : seen->second.memberRead);
  };
  char resolved[Crate::kPathSize];
  switch (ResolveResourceName(path.c_str(), resolved, sizeof resolved, readBefore, &found.key)) {
    case 1:
      found.kind = Lookup::kOpenable;
      found.path = resolved;
      break;
    case 2:
      found.kind = Lookup::kKnown;
      break;
    default:
      found.kind = Lookup::kMissing;
  }
  return found;
}

// What the read has seen of a key that can be told, made when new.
ObjectListRead::Seen& ObjectListRead::SeenFor(const ResourceKey& key) {
  const auto found = seen_.find(key);
  if (found != seen_.end()) return found->second;
  budget_.Take(kMapNodeBytes + sizeof(std::pair<const ResourceKey, Seen>));
  return seen_[key];
}

// Nothing of a texture is kept, so a file or archive entry decoded before,
// however its name is spelt, is neither extracted nor decoded again.
void ObjectListRead::ReadTexture(const Name& name) {
  const Lookup found = Resolve(name.path, Section::kTextures);
  if (found.kind != Lookup::kOpenable) return;
  if (found.key.kind != ResourceKey::kNone) {
    Seen& seen = SeenFor(found.key);
    if (seen.decoded) return;
    seen.decoded = true;
  }
  DecodeTexture(found.path.c_str(), colour_, budget_);
  if (found.key.kind != ResourceKey::kArchiveEntry) return;
  // An entry that is a member too is read as one from this extraction, not
  // extracted again.
  TellMemberEntries();
  const Seen& seen = SeenFor(found.key);
  if (seen.entryOf >= 0 && !seen.memberRead) LoadMember(seen.entryOf, found, nullptr);
}

// The archive entries the members' names would extract, told quietly, each
// name once, at the first texture that comes from the archive.
void ObjectListRead::TellMemberEntries() {
  if (entriesTold_) return;
  entriesTold_ = true;
  ResourceKey entry;
  for (const auto& given : names_) {
    const Name& name = given.second;
    if (given.first.first != Section::kObjects || name.path.size() >= Crate::kPathSize ||
        !PeekResourceEntry(name.path.c_str(), &entry))
      continue;
    Seen& seen = SeenFor(entry);
    if (seen.entryOf < 0 || name.firstMember < seen.entryOf) seen.entryOf = name.firstMember;
  }
}

// Member k (from 0): read at its name's first mention, copied at a later
// one, then numbered and built.
void ObjectListRead::ReadMember(int32_t k) {
  Name& name = *members_[size_t(k)];
  if (!name.looked) {
    LookUpMember(k, name);
  } else if (name.found != Lookup::kMissing) {
    const auto seen = seen_.find(name.key);
    const bool read = seen != seen_.end() && seen->second.memberRead;
    CopyMember(k, read ? seen->second.member : name.read, name.path, name.key.kind);
  }
  FinishMember(k);
}

// A name is looked up once in a read, found or not: a name found nowhere is
// neither searched for nor told of again. A file or archive entry read
// before, under this name or another, is copied.
void ObjectListRead::LookUpMember(int32_t k, Name& name) {
  name.looked = true;
  const Lookup found = Resolve(name.path, Section::kObjects);
  name.found = found.kind;
  name.key = found.key;
  if (found.kind == Lookup::kMissing) return;
  const auto seen = found.key.kind != ResourceKey::kNone ? seen_.find(found.key) : seen_.end();
  if (seen != seen_.end() && seen->second.memberRead) {
    // Member k itself when read from a texture's extraction.
    if (seen->second.member.mesh != k) CopyMember(k, seen->second.member, name.path, found.key.kind);
  } else if (found.kind == Lookup::kOpenable) {
    LoadMember(k, found, &name);
  }
}

// Reads member k from the path found. Its record is kept under the key, or
// for a key that cannot be told, by the name.
void ObjectListRead::LoadMember(int32_t k, const Lookup& found, Name* name) {
  const uint64_t files = budget_.FileBytes();
  MeshObject::LoadEnd end;
  slot_.meshes.data[k].Load(found.path.c_str(), false, &budget_, &end);
  budget_.Take(TextBytes(found.path));
  MemberRead read{k, end, budget_.FileBytes() - files, std::string(found.path)};
  if (found.key.kind != ResourceKey::kNone) {
    Seen& seen = SeenFor(found.key);
    seen.memberRead = true;
    seen.member = std::move(read);
  } else if (name) {
    name->read = std::move(read);
  }
}

// Member k as a copy of what an earlier mention read, or its failure told
// again; named is the path this mention names.
void ObjectListRead::CopyMember(int32_t k, const MemberRead& first, const std::string& named,
                                ResourceKey::Kind kind) {
  // Counted as read, as it was when every mention read its file.
  budget_.AddFile(first.fileBytes);
  if (first.end != MeshObject::LoadEnd::kLoaded) {
    MeshObject::PrintLoadFailure(first.end, kind == ResourceKey::kArchiveEntry ? first.printed.c_str()
                                                                               : named.c_str());
    return;
  }
  MeshObjectX& mesh = slot_.meshes.data[k];
  const uint64_t before = budget_.Taken();
  const MeshObjectX& source = slot_.meshes.data[first.mesh];
  budget_.Take(source.LoadedBytes());
  mesh.AssignLoaded(source);
  budget_.Settle(before, mesh.HeldBytes());
}

void ObjectListRead::FinishMember(int32_t k) {
  MeshObjectX& mesh = slot_.meshes.data[k];
  const std::string number = std::to_string(k + 1);
  mesh.textureA = ReadInteger(ini_, "objects", number + "ta");
  mesh.textureB = ReadInteger(ini_, "objects", number + "tb");
  if (mesh.textureA >= 1) --mesh.textureA;
  if (mesh.textureB >= 1) --mesh.textureB;
  // The build's scratch goes back once it is done: the member keeps what
  // the mesh and the renderer hold of it (its scratch too, once grown).
  const uint64_t beforeBuild = budget_.Taken(), heldBeforeBuild = mesh.HeldBytes(),
                 scratchBeforeBuild = SubmitScratchBytes();
  budget_.Take(mesh.BuildBytes());
  mesh.Build();
  mesh.UpdateBounds();
  budget_.Settle(beforeBuild, mesh.HeldBytes() - heldBeforeBuild + mesh.RecordedBytes() + SubmitScratchBytes() -
                                  scratchBeforeBuild);
}
