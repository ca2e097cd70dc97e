#include "files/Crate.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "files/FileAccess.h"
#include "platform/SystemPaths.h"

namespace {

constexpr char kMagic[3] = {'s', 'b', 'X'};
// A stored entry: its 4-byte length and an LZO1X stream of at most LZO's
// worst case for the longest decoded file.
constexpr int64_t kMaxStoredSize =
    4 + static_cast<int64_t>(CrateCodec::kMaxLength) + CrateCodec::kMaxLength / 16 + 67;

bool ReadInt32(FILE* f, int32_t& value) {
  uint8_t b[4];
  if (fread(b, 1, 4, f) != 4) return false;
  value = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                               static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
  return true;
}

// The first entry for name, with its key. Entries are looked up by base
// name, and only a name safe to join to the temporary folder is looked up at
// all.
bool FindEntry(CrateDirectory& directory, const char* name, CrateEntry& entry, ResourceKey* key) {
  const char* base = CrateSafeName(name);
  if (!base) return false;
  while (directory.Next(entry)) {
    if (strcasecmp(entry.name, base) != 0) continue;
    *key = ResourceKey{ResourceKey::kArchiveEntry, uint64_t(directory.DataPosition(entry)),
                       uint64_t(uint32_t(entry.dataSize))};
    return true;
  }
  return false;
}

unsigned char FoldAscii(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + 32) : u;
}

// strcasecmp's order for texts of known length.
int CompareFolded(const char* a, size_t aLength, const char* b, size_t bLength) {
  const size_t n = aLength < bLength ? aLength : bLength;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = FoldAscii(a[i]), y = FoldAscii(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return aLength == bLength ? 0 : aLength < bLength ? -1 : 1;
}

char TempLetter(int32_t v) { return static_cast<char>('A' + (static_cast<uint32_t>(v) & 0xFF) % 26); }

}  // namespace

// A name a run looks up: its base name, as given until the walk finds its
// entry, then as the entry stores it (the same letters but for case). Names
// are compared as the walk compares them: whole, up to a NUL stored inside,
// ignoring letter case.
struct Crate::IndexRecord {
  uint32_t nameAt;
  uint8_t nameLength;
  bool found;
  int32_t dataOffset, dataSize;
};

struct Crate::Index {
  using Record = IndexRecord;

  // Takes exactly Run::HeapBytes's share for the records and names.
  explicit Index(const std::vector<const char*>& wanted) {
    size_t nameBytes = 0;
    for (const char* name : wanted) nameBytes += BaseLength(name);
    records.reset(new Record[wanted.size()]);
    names.reset(new char[nameBytes]);
    uint32_t at = 0;
    for (const char* name : wanted) {
      const size_t length = BaseLength(name);
      if (length == 0) continue;
      memcpy(&names[at], CrateSafeName(name), length);
      records[count++] = Record{at, uint8_t(length), false, 0, 0};
      at += uint32_t(length);
    }
    // Names of one spelling but for case are one name: the first entry of
    // it serves them all.
    Record* const end = records.get() + count;
    std::sort(records.get(), end, [this](const Record& a, const Record& b) { return Compare(a, b) < 0; });
    count = size_t(std::unique(records.get(), end, [this](const Record& a, const Record& b) {
                     return Compare(a, b) == 0;
                   }) - records.get());
  }

  // Bytes of a name's base name that a record keeps: 0 for a name no
  // entry can bear (NoEntryCanBear).
  static size_t BaseLength(const char* name) {
    const char* base = CrateSafeName(name);
    const size_t length = base ? strlen(base) : 0;
    return NoEntryCanBear(length) ? 0 : length;
  }
  // No base name to seek, or one longer than any stored name.
  static bool NoEntryCanBear(size_t baseLength) { return baseLength == 0 || baseLength > kLongestName; }
  static constexpr size_t kLongestName = 255;  // a record's length byte

  const char* NameOf(const Record& record) const { return &names[record.nameAt]; }
  int Compare(const Record& a, const Record& b) const {
    return CompareFolded(NameOf(a), a.nameLength, NameOf(b), b.nameLength);
  }

  // The record of the base name, or null when the run was not given it.
  Record* Wanted(const char* base, size_t length) const {
    Record* const end = records.get() + count;
    Record* const first = std::lower_bound(records.get(), end, base, [&](const Record& r, const char* b) {
      return CompareFolded(NameOf(r), r.nameLength, b, length) < 0;
    });
    return first != end && CompareFolded(NameOf(*first), first->nameLength, base, length) == 0 ? first : nullptr;
  }

  // Opens the archive and walks its directory once, keeping the first entry
  // of each name wanted.
  void Walk(const char* archivePath) {
    walked = true;
    struct stat info;
    ownName = stat(archivePath, &info) == 0 && S_ISREG(info.st_mode);
    file.reset(fopen_case(archivePath, "rb", &openerLines));
    if (!file) return;
    footer = directory.Open(file.get());
    if (footer != CrateDirectory::OpenResult::kOk) return;
    CrateEntry entry;
    while (directory.Next(entry)) {
      const size_t length = strlen(entry.name);
      Record* const record = Wanted(entry.name, length);
      if (!record || record->found) continue;
      memcpy(&names[record->nameAt], entry.name, length);
      record->found = true;
      record->dataOffset = entry.dataOffset;
      record->dataSize = entry.dataSize;
    }
  }

  // Drops what the walk found: the next use walks the slot's archive again.
  void Forget() {
    walked = false;
    file.reset();
    openerLines.clear();
    openerLines.shrink_to_fit();
    footer = CrateDirectory::OpenResult::kUnreadable;
    directory = CrateDirectory();
    for (size_t i = 0; i < count; ++i) records[i].found = false;
  }

  // The entry FindEntry would find for a wanted record.
  bool Found(const Record& record, CrateEntry& entry, ResourceKey* key) const {
    if (!record.found) return false;
    entry.nameLength = record.nameLength;
    memcpy(entry.name, NameOf(record), record.nameLength);
    entry.name[record.nameLength] = '\0';
    entry.dataOffset = record.dataOffset;
    entry.dataSize = record.dataSize;
    *key = ResourceKey{ResourceKey::kArchiveEntry, uint64_t(directory.DataPosition(entry)),
                       uint64_t(uint32_t(entry.dataSize))};
    return true;
  }

  std::unique_ptr<Record[]> records;  // by name
  size_t count = 0;
  std::unique_ptr<char[]> names;
  bool walked = false;
  std::string openerLines;  // what its open printed, printed again at each later use
  std::unique_ptr<FILE, int (*)(FILE*)> file{nullptr, fclose};
  bool ownName = false;  // the archive bears its own name, not another letter case
  CrateDirectory::OpenResult footer = CrateDirectory::OpenResult::kUnreadable;
  CrateDirectory directory;
};

// What fopen_case may print while opening the archive, kept to tell again.
constexpr size_t kOpenerLinesBytes = 4 * Crate::kPathSize + 512;

size_t Crate::Run::HeapBytes(const std::vector<const char*>& names) {
  size_t bytes = sizeof(Index) + BUFSIZ + kOpenerLinesBytes + names.size() * sizeof(Index::Record);
  for (const char* name : names) bytes += Index::BaseLength(name);
  return bytes;
}

Crate::Run::Run(Crate* crate, const std::vector<const char*>& names) : crate_(crate) {
  if (!crate_ || crate_->index_) return;
  index_.reset(new Index(names));
  crate_->index_ = index_.get();
}

Crate::Run::~Run() {
  if (index_) crate_->index_ = nullptr;
}

Crate::Crate() = default;
Crate::~Crate() = default;

const Crate::IndexRecord* Crate::RunRecordFor(const char* name) {
  if (!index_) return nullptr;
  // A name no entry can bear finds nothing whatever the directory holds:
  // only the archive's open has something to tell, and the run's serves.
  static const IndexRecord kNoEntry{0, 0, false, 0, 0};
  const char* base = CrateSafeName(name);
  const size_t length = base ? strlen(base) : 0;
  const IndexRecord* record = Index::NoEntryCanBear(length) ? &kNoEntry : index_->Wanted(base, length);
  if (!record) return nullptr;
  // Each use but the first tells what an open of its own would have told.
  if (index_->walked)
    fputs(index_->openerLines.c_str(), stdout);
  else
    index_->Walk(archivePath);
  return record;
}

Crate::Lookup Crate::FindInRun(const IndexRecord& record, const char* name, CrateEntry& entry,
                               ResourceKey* key) {
  // What a fresh open would meet, met once.
  if (!index_->file) {
    enabled = 0;
    printf("can't open(1): %s\n", name);
    return Lookup::kSlotOff;
  }
  if (index_->footer == CrateDirectory::OpenResult::kNoMagic) {
    enabled = 0;
    return Lookup::kSlotOff;
  }
  if (index_->footer != CrateDirectory::OpenResult::kOk || !index_->Found(record, entry, key))
    return Lookup::kMissing;
  return Lookup::kFound;
}

CrateDirectory::OpenResult CrateDirectory::Open(FILE* archive) {
  file_ = archive;
  atNext_ = false;
  if (!archive || fseek(archive, 0, SEEK_END) != 0) return OpenResult::kUnreadable;
  fileSize_ = ftell(archive);
  if (fileSize_ < kFooterSize || fseek(archive, fileSize_ - kFooterSize, SEEK_SET) != 0)
    return OpenResult::kUnreadable;
  char magic[3];
  if (fread(magic, 1, 3, archive) != 3) return OpenResult::kUnreadable;
  if (memcmp(magic, kMagic, 3) != 0) return OpenResult::kNoMagic;
  int32_t directoryOffset;
  if (!ReadInt32(archive, directoryOffset)) return OpenResult::kUnreadable;
  fromEnd_ = directoryOffset < 0;
  next_ = fromEnd_ ? fileSize_ + directoryOffset : directoryOffset;
  if (next_ < 0 || next_ > fileSize_ - kFooterSize) return OpenResult::kUnreadable;
  return OpenResult::kOk;
}

bool CrateDirectory::Next(CrateEntry& entry) {
  const int64_t end = fileSize_ - kFooterSize;
  // Records follow one another: the stream is moved only when something
  // else has moved it since the last record, so a walk reads the directory
  // straight through its buffer.
  if (!file_ || next_ >= end) return false;
  if (!atNext_ && fseek(file_, next_, SEEK_SET) != 0) return false;
  atNext_ = false;
  int length = fgetc(file_);
  if (length <= 0) return false;
  if (next_ + 1 + length + 8 > end) return false;
  entry.nameLength = static_cast<uint8_t>(length);
  if (fread(entry.name, 1, static_cast<size_t>(length), file_) != static_cast<size_t>(length)) return false;
  entry.name[length] = '\0';
  if (!ReadInt32(file_, entry.dataOffset) || !ReadInt32(file_, entry.dataSize)) return false;
  next_ += 1 + length + 8;
  atNext_ = true;
  return true;
}

bool CrateDirectory::Decode(const CrateEntry& entry, CrateCodec& codec) {
  codec.FreeOutput();
  atNext_ = false;
  if (!file_) return false;
  const int64_t position = DataPosition(entry);
  int64_t size = entry.dataSize;
  if (size < 4 || size > kMaxStoredSize || position < 0 || position + size > fileSize_) return false;
  std::unique_ptr<uint8_t[]> stored(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
  if (!stored || fseek(file_, position, SEEK_SET) != 0 ||
      fread(stored.get(), 1, static_cast<size_t>(size), file_) != static_cast<size_t>(size))
    return false;
  uint32_t decodedLength = static_cast<uint32_t>(stored[0]) | static_cast<uint32_t>(stored[1]) << 8 |
                           static_cast<uint32_t>(stored[2]) << 16 | static_cast<uint32_t>(stored[3]) << 24;
  if (decodedLength > CrateCodec::kMaxLength) return false;
  codec.mode = CrateCodec::kModeLzo;
  codec.Decompress(stored.get(), static_cast<int32_t>(size));
  if (codec.Failed() || static_cast<uint32_t>(codec.outputLength) != decodedLength) {
    codec.FreeOutput();
    return false;
  }
  return true;
}

const char* CrateSafeName(const char* storedName) {
  if (!storedName) return nullptr;
  const char* base = storedName;
  for (const char* p = storedName; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  if (!*base || strcmp(base, ".") == 0 || strcmp(base, "..") == 0) return nullptr;
  return base;
}

void Crate::Reset() {
  if (index_) index_->Forget();
  enabled = 1;
  if (lastTempFile[0]) remove(lastTempFile);
  lastTempFile[0] = '\0';
  archivePath[0] = '\0';
}

void ReleaseCrate(Crate*& slot) {
  if (!slot) return;
  Crate* crate = slot;
  slot = nullptr;
  crate->Reset();
  delete crate;
}

void Crate::Assign(const char* archive) {
  Reset();
  if (archive && strlen(archive) < kPathSize) strcpy(archivePath, archive);
}

int Crate::FailSearch(const char* name, char* out, size_t outSize) {
  printf("can't open(3): %s\n", name);
  if (out && outSize) out[0] = '\0';
  return 0;
}

void Crate::DropTempFile(const char* name) {
  // Resolving the previous result again (a loader handing its resolved path
  // to another loader) keeps that file; any other lookup removes it.
  const bool sameAsLast = lastTempFile[0] && name && strcmp(name, lastTempFile) == 0;
  if (lastTempFile[0] && !sameAsLast) {
    remove(lastTempFile);
    lastTempFile[0] = '\0';
  }
}

Crate::Lookup Crate::ReadEntry(const char* name, CrateEntry& entry, CrateCodec& codec,
                               const KnownResource& known, ResourceKey* key) {
  if (!enabled) {
    printf("can't open(0): %s\n", name);
    return Lookup::kSlotOff;
  }
  if (!archivePath[0]) {
    enabled = 0;
    printf("can't open(2): %s\n", name);
    return Lookup::kSlotOff;
  }
  if (const IndexRecord* record = RunRecordFor(name)) {
    const Lookup found = FindInRun(*record, name, entry, key);
    if (found != Lookup::kFound) return found;
    if (known && known(*key)) return Lookup::kKnown;
    return index_->directory.Decode(entry, codec) ? Lookup::kFound : Lookup::kMissing;
  }
  std::unique_ptr<FILE, int (*)(FILE*)> archive(fopen_case(archivePath, "rb"), fclose);
  if (!archive) {
    enabled = 0;
    printf("can't open(1): %s\n", name);
    return Lookup::kSlotOff;
  }
  CrateDirectory directory;
  const CrateDirectory::OpenResult opened = directory.Open(archive.get());
  if (opened == CrateDirectory::OpenResult::kNoMagic) {
    enabled = 0;
    return Lookup::kSlotOff;
  }
  if (opened != CrateDirectory::OpenResult::kOk || !FindEntry(directory, name, entry, key)) return Lookup::kMissing;
  if (known && known(*key)) return Lookup::kKnown;
  return directory.Decode(entry, codec) ? Lookup::kFound : Lookup::kMissing;
}

bool Crate::PeekEntry(const char* name, ResourceKey* key) {
  *key = ResourceKey{};
  struct stat info;
  if (!enabled || !archivePath[0] || !name || !name[0] || (StatCase(name, &info) && S_ISREG(info.st_mode)))
    return false;
  // Only an archive found under its own name: the opener would tell of
  // another letter case.
  if (stat(archivePath, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  CrateEntry entry;
  if (const IndexRecord* record = RunRecordFor(name))
    return index_->ownName && index_->file && index_->footer == CrateDirectory::OpenResult::kOk &&
           index_->Found(*record, entry, key);
  std::unique_ptr<FILE, int (*)(FILE*)> archive(fopen_case(archivePath, "rb"), fclose);
  CrateDirectory directory;
  return archive && directory.Open(archive.get()) == CrateDirectory::OpenResult::kOk &&
         FindEntry(directory, name, entry, key);
}

int Crate::WriteTempFile(const char* name, const CrateEntry& entry, const CrateCodec& codec, char* out,
                         size_t outSize) {
  // The entry's name matched a safe base name, so it is one too.
  std::string consolePath = "/mnt/sd/sbx";
  consolePath += TempLetter(entry.dataOffset);
  consolePath += TempLetter(entry.dataSize);
  consolePath += entry.name;
  const std::string tempPath = platform::HostPath(consolePath.c_str());
  if (tempPath.size() >= outSize || tempPath.size() >= kPathSize) return FailSearch(name, out, outSize);

  FILE* temp = CreateFileForWriting(tempPath.c_str());
  if (!temp) {
    out[0] = '\0';
    return 0;
  }
  const size_t length = static_cast<size_t>(codec.outputLength);
  bool written = length == 0 || fwrite(codec.output, 1, length, temp) == length;
  if (fclose(temp) != 0) written = false;
  if (!written) {
    remove(tempPath.c_str());
    printf("can't write to file: %s\n", tempPath.c_str());
    out[0] = '\0';
    return 0;
  }
  memcpy(lastTempFile, tempPath.c_str(), tempPath.size() + 1);
  memcpy(out, tempPath.c_str(), tempPath.size() + 1);
  return 1;
}

int Crate::FindFile(const char* name, char* out, size_t outSize) {
  ResourceKey key;
  return FindFile(name, out, outSize, nullptr, &key);
}

int Crate::FindFile(const char* name, char* out, size_t outSize, const KnownResource& known,
                    ResourceKey* key) {
  *key = ResourceKey{};
  DropTempFile(name);
  if (!out || outSize == 0) return 0;
  if (!name || !name[0]) {
    out[0] = '\0';
    return 0;
  }
  // A file on disk wins over the archive.
  if (FILE* onDisk = fopen_case(name, "rb")) {
    struct stat info;
    *key = fstat(fileno(onDisk), &info) == 0
               ? ResourceKey{ResourceKey::kFile, uint64_t(info.st_dev), uint64_t(info.st_ino)}
               : ResourceKey{};
    fclose(onDisk);
    if (out == name) return 1;
    const size_t length = strlen(name);
    if (length >= outSize) {
      out[0] = '\0';
      return 0;
    }
    memmove(out, name, length + 1);
    return 1;
  }
  CrateEntry entry;
  CrateCodec codec;
  switch (ReadEntry(name, entry, codec, known, key)) {
    case Lookup::kSlotOff:
      return 0;
    case Lookup::kMissing:
      return FailSearch(name, out, outSize);
    case Lookup::kKnown:
      out[0] = '\0';
      return 2;
    case Lookup::kFound:
      break;
  }
  return WriteTempFile(name, entry, codec, out, outSize);
}
