#include "engine3d/ObjectListRead.h"

#include <algorithm>
#include <cstring>
#include <optional>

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

unsigned char FoldAscii(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + 32) : u;
}

}  // namespace

bool ObjectListRead::NameOrder::operator()(uint32_t a, uint32_t b) const {
  const Name &x = read->names_[a], &y = read->names_[b];
  if (x.section != y.section) return x.section < y.section;
  const char *p = read->TextOf(x), *q = read->TextOf(y);
  if (x.section != Section::kTextures) return std::lexicographical_compare(p, p + x.length, q, q + y.length);
  return std::lexicographical_compare(p, p + x.length, q, q + y.length,
                                      [](char c, char d) { return FoldAscii(c) < FoldAscii(d); });
}

ObjectListRead::ObjectListRead(const IniFile& ini, const std::string& folder, ObjectSlot& slot, uint32_t colour,
                               ReadBudget& budget)
    : ini_(ini), folder_(folder), slot_(slot), colour_(colour), budget_(budget) {}

void ObjectListRead::Read() {
  SizeLists();
  GatherNames();
  // The archive's directory is walked once for the whole read, keeping the
  // entries of the list's names only, in memory charged before it is taken.
  // The list of names is needed only while the run begins.
  const uint64_t beforeNames = budget_.Taken();
  uint64_t runBytes = 0;
  std::optional<ResourceLookupRun> lookups;
  {
    const std::vector<const char*> lookedUp = LookedUpNames();
    runBytes = ResourceLookupRun::HeapBytes(lookedUp);
    budget_.Take(runBytes);
    lookups.emplace(lookedUp);
  }
  budget_.Settle(beforeNames, runBytes);
  // Textures are decoded and dropped: this console keeps no texture store.
  for (uint32_t n = 0; n < textureNames_; ++n) ReadTexture(names_[n]);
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

// The number of the name of texture or member i (from 1), taken into the
// names the first time it is given.
uint32_t ObjectListRead::Given(Section section, int32_t i, std::set<uint32_t, NameOrder>& distinct) {
  const char* sectionName = section == Section::kTextures ? "textures" : "objects";
  const RuntimeString value = ini_.Get(RuntimeString(sectionName), RuntimeString(std::to_string(i).c_str()));
  const char* text = value.CStr();
  const size_t length = strlen(text);
  // The text goes at the end, and goes again if the name was given before.
  const size_t at = text_.size();
  if (at + length + 1 > text_.capacity()) {
    const size_t room = std::max(2 * text_.capacity(), at + length + 1);
    budget_.Take(room);
    text_.reserve(room);
  }
  text_.insert(text_.end(), text, text + length + 1);
  names_.push_back(Name{uint32_t(at), uint32_t(length), -1, section});
  const uint32_t n = uint32_t(names_.size() - 1);
  const auto found = distinct.find(n);
  if (found != distinct.end()) {
    names_.pop_back();
    text_.resize(at);
    return *found;
  }
  budget_.Take(kMapNodeBytes + sizeof(uint32_t));
  distinct.insert(n);
  return n;
}

void ObjectListRead::GatherNames() {
  const int32_t textures = textureCount_, members = slot_.meshes.count;
  budget_.Take(uint64_t(members) * sizeof(uint32_t));
  members_.reserve(size_t(members));
  // The names and their text are what the read keeps; the order that told
  // them apart goes once they are gathered.
  const uint64_t before = budget_.Taken();
  budget_.Take((uint64_t(textures) + uint64_t(members)) * sizeof(Name));
  names_.reserve(size_t(textures) + size_t(members));
  {
    std::set<uint32_t, NameOrder> distinct(NameOrder{this});
    for (int32_t i = 1; i <= textures; ++i) Given(Section::kTextures, i, distinct);
    textureNames_ = uint32_t(names_.size());
    for (int32_t k = 0; k < members; ++k) {
      const uint32_t n = Given(Section::kObjects, k + 1, distinct);
      if (names_[n].firstMember < 0) names_[n].firstMember = k;
      members_.push_back(n);
    }
  }
  budget_.Settle(before, names_.capacity() * sizeof(Name) + text_.capacity());
}

// A path the lookup has no room for finds nothing.
bool ObjectListRead::TooLongToLookUp(const Name& name) const {
  return folder_.size() + name.length >= Crate::kPathSize;
}

// The names the read may look up: each once, none too long for a lookup.
// The folder is left off: the run keeps base names only, and the folder
// ends in a separator.
std::vector<const char*> ObjectListRead::LookedUpNames() {
  budget_.Take(names_.size() * sizeof(const char*));
  std::vector<const char*> lookedUp;
  lookedUp.reserve(names_.size());
  for (const Name& name : names_)
    if (!TooLongToLookUp(name)) lookedUp.push_back(TextOf(name));
  return lookedUp;
}

// The name's path resolved through the archive, with what it resolved to:
// an archive entry read before for this section is neither extracted nor
// decoded again.
ObjectListRead::Lookup ObjectListRead::Resolve(const Name& name, Section section) {
  Lookup found;
  if (TooLongToLookUp(name)) return found;
  const std::string path = PathOf(name);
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
  const Lookup found = Resolve(name, Section::kTextures);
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
  for (uint32_t n = textureNames_; n < names_.size(); ++n) {
    const Name& name = names_[n];
    if (TooLongToLookUp(name) || !PeekResourceEntry(PathOf(name).c_str(), &entry)) continue;
    Seen& seen = SeenFor(entry);
    if (seen.entryOf < 0 || name.firstMember < seen.entryOf) seen.entryOf = name.firstMember;
  }
}

// Member k (from 0): read at its name's first mention, copied at a later
// one, then numbered and built.
void ObjectListRead::ReadMember(int32_t k) {
  const uint32_t n = members_[size_t(k)];
  const Name& name = names_[n];
  if (!name.looked) {
    LookUpMember(k, n);
  } else if (name.found != Lookup::kMissing) {
    const auto untold = untold_.find(n);
    const MemberRead& first = name.seen && name.seen->memberRead ? name.seen->member
                              : untold != untold_.end()          ? untold->second
                                                                 : MemberRead();
    CopyMember(k, first, PathOf(name), name.keyKind);
  }
  FinishMember(k);
}

// A name is looked up once in a read, found or not: a name found nowhere is
// neither searched for nor told of again. A file or archive entry read
// before, under this name or another, is copied.
void ObjectListRead::LookUpMember(int32_t k, uint32_t n) {
  Name& name = names_[n];
  name.looked = true;
  const Lookup found = Resolve(name, Section::kObjects);
  name.found = found.kind;
  name.keyKind = found.key.kind;
  if (found.kind == Lookup::kMissing) return;
  if (found.key.kind != ResourceKey::kNone) name.seen = &SeenFor(found.key);
  if (name.seen && name.seen->memberRead) {
    // Member k itself when read from a texture's extraction.
    if (name.seen->member.mesh != k) CopyMember(k, name.seen->member, PathOf(name), found.key.kind);
  } else if (found.kind == Lookup::kOpenable) {
    LoadMember(k, found, &n);
  }
}

// Reads member k from the path found. Its record is kept under the key, or
// for a key that cannot be told, by the name (n). Only an archive entry's
// failure keeps the path it named: it is told of the entry's extraction,
// which a later mention does not repeat.
void ObjectListRead::LoadMember(int32_t k, const Lookup& found, const uint32_t* n) {
  const uint64_t files = budget_.FileBytes();
  MeshObject::LoadEnd end;
  slot_.meshes.data[k].Load(found.path.c_str(), false, &budget_, &end);
  const MemberRead read{k, end, budget_.FileBytes() - files};
  if (end != MeshObject::LoadEnd::kLoaded && found.key.kind == ResourceKey::kArchiveEntry) {
    budget_.Take(kMapNodeBytes + sizeof(std::pair<const int32_t, std::string>) + TextBytes(found.path));
    failedPaths_[k] = found.path;
  }
  if (found.key.kind != ResourceKey::kNone) {
    Seen& seen = SeenFor(found.key);
    seen.memberRead = true;
    seen.member = read;
  } else if (n) {
    budget_.Take(kMapNodeBytes + sizeof(std::pair<const uint32_t, MemberRead>));
    untold_[*n] = read;
  }
}

// Member k as a copy of what an earlier mention read, or its failure told
// again; named is the path this mention names.
void ObjectListRead::CopyMember(int32_t k, const MemberRead& first, const std::string& named,
                                ResourceKey::Kind kind) {
  // Counted as read, as it was when every mention read its file.
  budget_.AddFile(first.fileBytes);
  if (first.end != MeshObject::LoadEnd::kLoaded) {
    const auto failed = failedPaths_.find(first.mesh);
    MeshObject::PrintLoadFailure(first.end, kind == ResourceKey::kArchiveEntry && failed != failedPaths_.end()
                                                ? failed->second.c_str()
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
