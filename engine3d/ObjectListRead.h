// The read of an object list's textures and members, once the list file is
// in its store: each distinct name is looked up once, and each file or
// archive entry is read (extracted, decoded) once, however its name is spelt.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine3d/MeshObject.h"
#include "files/Crate.h"

class IniFile;
class ReadBudget;
struct ObjectSlot;

class ObjectListRead {
 public:
  ObjectListRead(const IniFile& ini, const std::string& folder, ObjectSlot& slot, uint32_t colour,
                 ReadBudget& budget);
  ObjectListRead(const ObjectListRead&) = delete;
  ObjectListRead& operator=(const ObjectListRead&) = delete;

  // Sizes the slot's lists, then reads every texture and then every member.
  void Read();

 private:
  // What a lookup found: nothing, a path to open, or an archive entry read
  // before (neither extracted nor decoded again), with what it resolved to.
  struct Lookup {
    enum Kind { kMissing, kOpenable, kKnown } kind = kMissing;
    ResourceKey key;
    std::string path;  // kOpenable: the path to open
  };
  // How a member's first read ended: later mentions of its file or archive
  // entry copy it, or tell its failure again, without reading.
  struct MemberRead {
    int32_t mesh = -1;
    MeshObject::LoadEnd end = MeshObject::LoadEnd::kNotOpened;
    uint64_t fileBytes = 0;  // what its read added to the budget's files
    std::string printed;     // the path its failure named
  };
  // A name the list gives, however often.
  struct Name {
    std::string path;          // as first given: what is looked up
    int32_t firstMember = -1;  // a member's: the first member given it
    bool looked = false;       // a member's: looked up already, with
    Lookup::Kind found = Lookup::kMissing;  // what the lookup found
    ResourceKey key;
    MemberRead read;  // the first mention's read, for a key that cannot be told
  };
  enum class Section { kTextures, kObjects };
  // A member's name as given; a texture's in lower case: nothing of a
  // texture is kept, so whichever file a spelling finds will do.
  using NameKey = std::pair<Section, std::string>;
  // What the read has seen of one file or archive entry.
  struct Seen {
    bool decoded = false;      // decoded as a texture
    int32_t entryOf = -1;      // an archive entry: the first member whose name extracts it
    bool memberRead = false;   // read as a member, as member tells
    MemberRead member;
  };

  void SizeLists();
  Name& Given(Section section, int32_t i);
  void GatherNames();
  std::vector<const char*> LookedUpNames();
  Lookup Resolve(const std::string& path, Section section);
  Seen& SeenFor(const ResourceKey& key);
  void ReadTexture(const Name& name);
  void TellMemberEntries();
  void ReadMember(int32_t k);
  void LookUpMember(int32_t k, Name& name);
  void LoadMember(int32_t k, const Lookup& found, Name* name);
  void CopyMember(int32_t k, const MemberRead& first, const std::string& named, ResourceKey::Kind kind);
  void FinishMember(int32_t k);

  const IniFile& ini_;
  const std::string folder_;
  ObjectSlot& slot_;
  const uint32_t colour_;
  ReadBudget& budget_;
  int32_t textureCount_ = 0;
  std::map<NameKey, Name> names_;
  std::vector<const Name*> textures_;  // each texture name once, in the order first given
  std::vector<Name*> members_;         // member k's name at k
  // What the read has seen, by what names resolved to.
  std::map<ResourceKey, Seen> seen_;
  bool entriesTold_ = false;  // the members' archive entries are in seen_
};
