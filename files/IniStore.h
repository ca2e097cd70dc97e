// INI files: named sections of key/value entries kept in memory, looked up
// without regard to letter case and written back whole.
#pragma once
#include <cstdint>
#include <cstdio>

#include "runtime/GrowArray.h"
#include "runtime/RuntimeString.h"

// Entries and sections move by trading buffers, so that a growing array
// moves its elements instead of copying every text.
struct IniEntry {
  RuntimeString key;
  RuntimeString value;

  IniEntry() = default;
  IniEntry(const IniEntry&) = default;
  IniEntry& operator=(const IniEntry&) = default;
  IniEntry& operator=(IniEntry&& other) noexcept {
    key.Swap(other.key);
    value.Swap(other.value);
    return *this;
  }
};

struct IniSection {
  // A file may hold a section for every few bytes: each starts with room for
  // one entry, not the array's usual 512, so many short sections cost in
  // proportion to what they hold.
  static constexpr int32_t kFirstEntryRoom = 1;

  RuntimeString name;
  GrowArray<IniEntry> entries;  // grows by half its capacity once past kFirstEntryRoom

  IniSection() { entries.minCapacity = kFirstEntryRoom; }
  IniSection(const IniSection& other) : IniSection() { *this = other; }
  IniSection& operator=(const IniSection&) = default;
  IniSection& operator=(IniSection&& other) noexcept {
    name.Swap(other.name);
    entries.Swap(other.entries);
    return *this;
  }
};

class IniFile {
 public:
  IniFile() = default;
  // Saves a dirty, named store, then releases everything.
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  // Replaces the contents with the file's. The name is resolved through the
  // archive for reading; the store keeps the requested name for saving. A
  // file the memory cannot hold, or whose read would hold more than 32 bytes
  // of heap a byte of file and 64 KiB, prints "# malloc error" and its path
  // and leaves the store empty and unnamed, so its edits never overwrite it.
  void Load(RuntimeString name);
  // Replaces the contents with the file at path as it is, without the
  // archive lookup (for a path the lookup has already resolved); the store
  // stays unnamed, so it is never saved.
  void LoadPath(const char* path);
  // Replaces the contents with at most maxBytes bytes of stream, read from
  // where it stands (a file already open and measured); shownName names it in
  // a refusal. The store stays unnamed, so it is never saved.
  void LoadOpen(FILE* stream, uint64_t maxBytes, const char* shownName);
  // The most heap a read of a file of fileBytes bytes holds.
  static uint64_t ReadShare(uint64_t fileBytes);
  // Writes the store to fileName when dirty and named.
  void Save();
  RuntimeString Get(const RuntimeString& section, const RuntimeString& key) const;
  // Inserts, replaces or deletes as WRITEINI does.
  void Write(const RuntimeString& section, const RuntimeString& key, const RuntimeString& value);
  // Empties the store: no sections, no name, clean.
  void Clear();
  // Room for n entries; past the minimum capacity the array grows by half,
  // moving its entries, so a file's entries cost in proportion to their count.
  // Every entry added, read or written, goes through it.
  static void ReserveEntries(GrowArray<IniEntry>& entries, int32_t n);

  GrowArray<IniSection> sections;
  RuntimeString fileName;
  uint8_t dirty = 0;

 private:
  int32_t FindSection(const char* name) const;
  void Parse(const char* readPath);
  void ParseStream(FILE* stream, uint64_t maxBytes, const char* shownName);
};

// The one global store of the INI commands (never destroyed; FlushIniTable
// saves and empties it).
IniFile& TheIniTable();

void SELECTINI(const RuntimeString& name);
RuntimeString READINI(const RuntimeString& section, const RuntimeString& key);
void WRITEINI(const RuntimeString& section, const RuntimeString& key, const RuntimeString& value);
