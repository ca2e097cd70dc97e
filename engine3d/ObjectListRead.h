// The read of an object list's textures and members, once the list file is
// in its store: each distinct name is looked up once, and each file or
// archive entry is read (extracted, decoded) once, however its name is spelt.
#pragma once
#include <cstdint>
#include <map>
#include <set>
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
  // folder: put before every name the list gives; empty or ending in '/'
  // or '\\'.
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
    enum Kind : uint8_t { kMissing, kOpenable, kKnown } kind = kMissing;
    ResourceKey key;
    std::string path;  // kOpenable: the path to open
  };
  // How a member's first read ended: later mentions of its file or archive
  // entry copy it, or tell its failure again, without reading.
  struct MemberRead {
    int32_t mesh = -1;
    MeshObject::LoadEnd end = MeshObject::LoadEnd::kNotOpened;
    uint64_t fileBytes = 0;  // what its read added to the budget's files
  };
  // What the read has seen of one file or archive entry.
  struct Seen {
    bool decoded = false;     // decoded as a texture
    bool memberRead = false;  // read as a member, as member tells
    int32_t entryOf = -1;     // an archive entry: the first member whose name extracts it
    MemberRead member;
  };
  enum class Section : uint8_t { kTextures, kObjects };
  // A name the list gives, however often: its text as first given, without
  // the folder, kept once in text_, so the read's memory follows the list
  // file's. Texture names that differ only in letter case are one: nothing
  // of a texture is kept, so whichever file a spelling finds will do.
  struct Name {
    uint32_t at = 0, length = 0;  // its text in text_ (a NUL follows)
    int32_t firstMember = -1;     // a member's: the first member given it
    Section section = Section::kObjects;
    bool looked = false;                    // a member's: looked up already, with
    Lookup::Kind found = Lookup::kMissing;  // what the lookup found
    ResourceKey::Kind keyKind = ResourceKey::kNone;
    Seen* seen = nullptr;  // the key's record, when the key can be told
  };
  // Orders name numbers by their names, as the read tells them apart.
  struct NameOrder {
    const ObjectListRead* read;
    bool operator()(uint32_t a, uint32_t b) const;
  };

  void SizeLists();
  uint32_t Given(Section section, int32_t i, std::set<uint32_t, NameOrder>& distinct);
  const char* TextOf(const Name& name) const { return text_.data() + name.at; }
  // The path a name is looked up by: the folder and the name.
  std::string PathOf(const Name& name) const { return folder_ + TextOf(name); }
  bool TooLongToLookUp(const Name& name) const;
  void GatherNames();
  std::vector<const char*> LookedUpNames();
  Lookup Resolve(const Name& name, Section section);
  Seen& SeenFor(const ResourceKey& key);
  void ReadTexture(const Name& name);
  void TellMemberEntries();
  void ReadMember(int32_t k);
  void LookUpMember(int32_t k, uint32_t n);
  void LoadMember(int32_t k, const Lookup& found, const uint32_t* n);
  void CopyMember(int32_t k, const MemberRead& first, const std::string& named, ResourceKey::Kind kind);
  void FinishMember(int32_t k);

  const IniFile& ini_;
  const std::string folder_;
  ObjectSlot& slot_;
  const uint32_t colour_;
  ReadBudget& budget_;
  int32_t textureCount_ = 0;
  std::vector<char> text_;         // every distinct name's text, each with its NUL
  std::vector<Name> names_;        // each distinct name once, textures first, in the order first given
  uint32_t textureNames_ = 0;      // names_ before it are the textures'
  std::vector<uint32_t> members_;  // member k's name at k
  // What the read has seen, by what names resolved to.
  std::map<ResourceKey, Seen> seen_;
  // The first read of a member whose key cannot be told, by its name.
  std::map<uint32_t, MemberRead> untold_;
  // The path an archive entry's failed read named, by the member first read
  // from it: told again at each later mention.
  std::map<int32_t, std::string> failedPaths_;
  bool entriesTold_ = false;  // the members' archive entries are in seen_
};
