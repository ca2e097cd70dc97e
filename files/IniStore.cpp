#include "files/IniStore.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "files/Crate.h"
#include "files/CrateCommands.h"
#include "files/FileAccess.h"
#include "runtime/RuntimeGlobals.h"

namespace {

constexpr int kIniLineMax = 1024;

// A read's share of the heap: the densest honest files (a section or an
// entry every three to five bytes) hold under 29 bytes a byte of file. An
// empty header copies the name before it, up to a line for five bytes of
// file; a read that would pass its share is refused as one the memory cannot
// hold.
constexpr uint64_t kHeapPerFileByte = 32, kHeapFixedBytes = 64 << 10;
// Part of the fixed share goes to what is not charged: the stream's buffer,
// a line's passing copy and the store's name.
constexpr uint64_t kUnchargedBytes = 8 << 10;

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The run from at up to a blank, '=' or the end.
size_t WordEnd(const char* line, size_t at, size_t length) {
  while (at < length && !IsBlank(line[at]) && line[at] != '=') ++at;
  return at;
}

size_t SkipBlanks(const char* line, size_t at, size_t length) {
  while (at < length && IsBlank(line[at])) ++at;
  return at;
}

// Text of exactly its size: a file of short lines costs what its lines hold.
void AssignText(RuntimeString& text, const char* begin, size_t n) {
  text.AssignExact(std::string(begin, n).c_str());
}

// The heap a read holds, charged before each allocation against the bytes
// read so far; a charge past the share throws as running out of memory does.
class ReadShare {
 public:
  void CountByte() { allowed_ += kHeapPerFileByte; }

  // A text of exactly its size; its old block is charged until it is freed.
  void Text(RuntimeString& text, const char* begin, size_t n) {
    Take(uint64_t{n} + 1);
    const uint32_t old = text.capacity;
    AssignText(text, begin, n);
    taken_ -= old;
  }

  // Charges the growth ReserveGeometric(n) is about to make: the new block
  // beside the old, then the new one alone.
  template <typename T>
  void Grow(const GrowArray<T>& array, int32_t n) {
    const int64_t grown = array.GeometricCapacity(n);
    if (grown == array.capacity) return;
    Take(BlockBytes<T>(grown));
    taken_ -= BlockBytes<T>(array.capacity);
  }

 private:
  // An array of T from new[]: the elements and the count kept before them.
  template <typename T>
  static uint64_t BlockBytes(int64_t capacity) {
    return capacity == 0 ? 0 : sizeof(size_t) + uint64_t(capacity) * sizeof(T);
  }

  void Take(uint64_t n) {
    if (n > allowed_ - taken_) throw std::bad_alloc();
    taken_ += n;
  }

  uint64_t allowed_ = kHeapFixedBytes;
  uint64_t taken_ = kUnchargedBytes;
};

// Adds entry at the end, leaving it empty.
void AppendEntry(GrowArray<IniEntry>& entries, IniEntry& entry) {
  IniFile::ReserveEntries(entries, entries.count + 1);
  entries.data[entries.count++] = std::move(entry);
}

class IniParser {
 public:
  explicit IniParser(IniFile& store) : store_(store) {}

  void CountByte() { share_.CountByte(); }

  void Line(const char* line, size_t length) {
    // Texts end at a 0 byte: the line does too, so what is parsed is what a
    // save writes back (a value of "\0x" would otherwise enter as empty).
    length = strnlen(line, length);
    size_t at = SkipBlanks(line, 0, length);
    if (at == length || line[at] == ';') return;
    if (line[at] == '[') {
      at = SkipBlanks(line, at + 1, length);
      size_t end = WordEnd(line, at, length);
      if (end > at && line[end - 1] == ']') --end;
      FinishSection();
      if (end > at) share_.Text(current_.name, line + at, end - at);
      return;
    }
    size_t keyEnd = WordEnd(line, at, length);
    size_t eq = SkipBlanks(line, keyEnd, length);
    if (eq == length || line[eq] != '=') return;
    size_t valueAt = SkipBlanks(line, eq + 1, length);
    size_t valueEnd = length;
    while (valueEnd > valueAt && static_cast<unsigned char>(line[valueEnd - 1]) < 32) --valueEnd;
    if (valueEnd == valueAt) return;
    IniEntry entry;
    share_.Text(entry.key, line + at, keyEnd - at);
    share_.Text(entry.value, line + valueAt, valueEnd - valueAt);
    share_.Grow(current_.entries, current_.entries.count + 1);
    AppendEntry(current_.entries, entry);
  }

  // Only sections that received an entry survive. The entries move over;
  // the name stays, for a header without one, and each section keeps a copy.
  void FinishSection() {
    if (current_.entries.count == 0) return;
    GrowArray<IniSection>& sections = store_.sections;
    share_.Grow(sections, sections.count + 1);
    sections.ReserveGeometric(sections.count + 1);
    IniSection& added = sections.data[sections.count];
    share_.Text(added.name, current_.name.CStr(), current_.name.Length());
    added.entries.Swap(current_.entries);
    ++sections.count;
  }

 private:
  IniFile& store_;
  ReadShare share_;
  IniSection current_;
};

}  // namespace

IniFile::~IniFile() {
  Save();
  Clear();
}

void IniFile::Clear() {
  dirty = 0;
  fileName = "";
  sections.Clear();
}

void IniFile::ReserveEntries(GrowArray<IniEntry>& entries, int32_t n) { entries.ReserveGeometric(n); }

void IniFile::Load(RuntimeString name) {
  Clear();
  char resolved[Crate::kPathSize];
  const char* readPath = ResolveResourceName(name.CStr(), resolved, sizeof resolved) ? resolved : name.CStr();
  fileName = name;
  Parse(readPath);
}

void IniFile::LoadPath(const char* path) {
  Clear();
  Parse(path);
}

void IniFile::LoadOpen(FILE* stream, uint64_t maxBytes, const char* shownName) {
  Clear();
  ParseStream(stream, maxBytes, shownName);
}

uint64_t IniFile::ReadShare(uint64_t fileBytes) { return kHeapFixedBytes + kHeapPerFileByte * fileBytes; }

void IniFile::Parse(const char* readPath) {
  FileRecord record;
  if (record.OpenRead(readPath)) ParseStream(record.stream, UINT64_MAX, readPath);
}

void IniFile::ParseStream(FILE* stream, uint64_t maxBytes, const char* shownName) {
  sections.growStep = 16;
  sections.minCapacity = 8;
  try {
    IniParser parser(*this);
    char line[kIniLineMax];
    size_t length = 0;
    int ch;
    for (uint64_t read = 0; read < maxBytes && (ch = getc(stream)) != EOF; ++read) {
      parser.CountByte();
      if (ch == '\n') {
        parser.Line(line, length);
        length = 0;
        continue;
      }
      line[length++] = static_cast<char>(ch);
      if (length == kIniLineMax) {  // an overlong line is read in pieces
        parser.Line(line, length);
        length = 0;
      }
    }
    if (length > 0) parser.Line(line, length);
    parser.FinishSection();
  } catch (const std::bad_alloc&) {
    // A file larger than memory holds, or than its share of it, is refused
    // whole. The store is left empty and unnamed, so no save can write a
    // part of it over the file.
    printf("# malloc error\n%s\n", shownName);
    sections.Clear();
    RuntimeString unnamed;  // allocates nothing, where assigning "" might
    fileName.Swap(unnamed);
  }
}

void IniFile::Save() {
  if (!dirty || fileName.Length() == 0) return;
  FILE* f = CreateFileForWriting(fileName.CStr());
  if (!f) return;
  std::string line;
  for (int32_t s = 0; s < sections.count; ++s) {
    const IniSection& section = sections.data[s];
    line = "[";
    line += section.name.CStr();
    line += "]";
    fwrite(line.data(), 1, line.size(), f);
    fwrite("\r\n", 1, 2, f);
    for (int32_t e = 0; e < section.entries.count; ++e) {
      line = section.entries.data[e].key.CStr();
      line += "=";
      line += section.entries.data[e].value.CStr();
      fwrite(line.data(), 1, line.size(), f);
      fwrite("\r\n", 1, 2, f);
    }
  }
  fclose(f);
}

int32_t IniFile::FindSection(const char* name) const {
  for (int32_t s = 0; s < sections.count; ++s)
    if (strcasecmp(sections.data[s].name.CStr(), name) == 0) return s;
  return -1;
}

RuntimeString IniFile::Get(const RuntimeString& section, const RuntimeString& key) const {
  int32_t s = FindSection(section.CStr());
  if (s >= 0) {
    const GrowArray<IniEntry>& entries = sections.data[s].entries;
    for (int32_t e = 0; e < entries.count; ++e)
      if (strcasecmp(entries.data[e].key.CStr(), key.CStr()) == 0) return entries.data[e].value;
  }
  return RuntimeString("NO_DATA");
}

void IniFile::Write(const RuntimeString& section, const RuntimeString& key, const RuntimeString& value) {
  int32_t s = FindSection(section.CStr());
  if (key.Length() == 0) {
    if (s < 0) return;
    // The last section moves into the gap, so the order changes.
    if (s != sections.count - 1) sections.data[s] = sections.data[sections.count - 1];
    --sections.count;
    dirty = 1;
    return;
  }
  if (s < 0) {
    IniSection added;
    added.name = section;
    sections.Append(added);
    s = sections.count - 1;
  }
  GrowArray<IniEntry>& entries = sections.data[s].entries;
  dirty = 1;
  for (int32_t e = 0; e < entries.count; ++e) {
    if (strcasecmp(entries.data[e].key.CStr(), key.CStr()) != 0) continue;
    if (value.Length() == 0) {
      if (e != entries.count - 1) entries.data[e] = entries.data[entries.count - 1];
      --entries.count;
    } else {
      entries.data[e].value = value;
    }
    return;
  }
  IniEntry entry;
  entry.key = key;
  entry.value = value;
  AppendEntry(entries, entry);
}

IniFile& TheIniTable() {
  static IniFile* table = new IniFile;  // immortal; FlushIniTable empties it
  return *table;
}

void SELECTINI(const RuntimeString& name) {
  IniFile& table = TheIniTable();
  if (table.dirty) table.Save();
  table.Load(name);
}

RuntimeString READINI(const RuntimeString& section, const RuntimeString& key) {
  return TheIniTable().Get(section, key);
}

void WRITEINI(const RuntimeString& section, const RuntimeString& key, const RuntimeString& value) {
  TheIniTable().Write(section, key, value);
}

void FlushIniTable() {
  IniFile& table = TheIniTable();
  table.Save();
  table.Clear();
}
