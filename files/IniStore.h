// INI files: named sections of key/value entries kept in memory, looked up
// without regard to letter case and written back whole.
#pragma once
#include <cstdint>

#include "runtime/GrowArray.h"
#include "runtime/RuntimeString.h"

struct IniEntry {
  RuntimeString key;
  RuntimeString value;
};

struct IniSection {
  RuntimeString name;
  GrowArray<IniEntry> entries;  // grow step 128, minimum capacity 512
};

class IniFile {
 public:
  IniFile() = default;
  // Saves a dirty, named store, then releases everything.
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  // Replaces the contents with the file's. The name is resolved through the
  // archive for reading; the store keeps the requested name for saving.
  void Load(RuntimeString name);
  // Replaces the contents with the file at path as it is, without the
  // archive lookup (for a path the lookup has already resolved); the store
  // stays unnamed, so it is never saved.
  void LoadPath(const char* path);
  // Writes the store to fileName when dirty and named.
  void Save();
  RuntimeString Get(const RuntimeString& section, const RuntimeString& key) const;
  // Inserts, replaces or deletes as WRITEINI does.
  void Write(const RuntimeString& section, const RuntimeString& key, const RuntimeString& value);
  // Empties the store: no sections, no name, clean.
  void Clear();
  static void ReserveEntries(GrowArray<IniEntry>& entries, int32_t n);

  GrowArray<IniSection> sections;
  RuntimeString fileName;
  uint8_t dirty = 0;

 private:
  int32_t FindSection(const char* name) const;
  void Parse(const char* readPath);
};

// The one global store of the INI commands (never destroyed; FlushIniTable
// saves and empties it).
IniFile& TheIniTable();

void SELECTINI(const RuntimeString& name);
RuntimeString READINI(const RuntimeString& section, const RuntimeString& key);
void WRITEINI(const RuntimeString& section, const RuntimeString& key, const RuntimeString& value);
