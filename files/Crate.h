// The crate resource archive: named, LZO1X-compressed entries behind a
// directory and a 7-byte footer ("sbX" + directory offset). A lookup prefers a
// plain file on disk and otherwise decodes the entry to a temporary file on
// the SD card.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "files/CrateCodec.h"

// One directory record as stored: name without folder, data offset and size.
struct CrateEntry {
  uint8_t nameLength = 0;
  char name[256] = {};
  int32_t dataOffset = 0;
  int32_t dataSize = 0;
};

// Walks the directory of one open archive stream, checking every record and
// entry against the file's bounds. The stream is the walk's own: nothing
// but Open, Next and Decode moves it while the walk lasts.
class CrateDirectory {
 public:
  enum class OpenResult { kOk, kNoMagic, kUnreadable };
  static constexpr int kFooterSize = 7;

  // Reads the footer and places the walk at the first record.
  OpenResult Open(FILE* archive);
  // The next record in directory order; false at the end marker or at a
  // record that is cut short or leaves the directory's room.
  bool Next(CrateEntry& entry);
  // Reads and decodes the entry into codec.output; false when the entry's
  // place, sizes or stream are not sound.
  bool Decode(const CrateEntry& entry, CrateCodec& codec);
  // Where the entry's data starts in the file, by the sign rule.
  int64_t DataPosition(const CrateEntry& entry) const {
    return fromEnd_ ? fileSize_ + entry.dataOffset : entry.dataOffset;
  }
  bool FromEnd() const { return fromEnd_; }

 private:
  FILE* file_ = nullptr;
  int64_t fileSize_ = 0;
  int64_t next_ = 0;  // file position of the next record
  bool atNext_ = false;  // the stream stands at next_
  bool fromEnd_ = false;
};

// What a resolved name stands for: a file on disk (its device and inode) or
// an archive entry (the place and size of its data). Names of one key read
// the same bytes, however they are spelt; a name whose file cannot be told
// has no key (kNone), and matches none.
struct ResourceKey {
  enum Kind : uint8_t { kNone, kFile, kArchiveEntry } kind = kNone;
  uint64_t first = 0, second = 0;  // device and inode, or place and size
  bool operator<(const ResourceKey& other) const {
    if (kind != other.kind) return kind < other.kind;
    return first != other.first ? first < other.first : second < other.second;
  }
};
// True for a key whose bytes the caller has already read.
using KnownResource = std::function<bool(const ResourceKey&)>;

// The base name of a stored entry, safe to join to a folder: the text after
// any '/' or '\\'; null when nothing usable is left ("", "." or "..").
const char* CrateSafeName(const char* storedName);

// One archive slot.
class Crate {
  struct Index;
  struct IndexRecord;

 public:
  // Size of archivePath, lastTempFile and of every buffer handed to FindFile:
  // room for the longest temporary path a lookup makes.
  static constexpr size_t kPathSize = 1024;

  Crate();
  ~Crate();
  Crate(const Crate&) = delete;
  Crate& operator=(const Crate&) = delete;

  // While one lives, lookups of the names it was given share one open of
  // the archive and one walk of its directory, made at the first lookup that
  // reaches it, which keeps the entries of those names only: a run of many
  // lookups (one object list's read) costs one walk, and memory in
  // proportion to its names, not to the directory. A name no entry can
  // bear (no base name, or one longer than any stored name) is answered by
  // the run too, given or not. Other names, and lookups outside a run, open
  // and walk the archive afresh. What the walk found ends with the run, and
  // with the slot's next assignment. A run begun inside another on the same
  // slot adds nothing: the outer run's names serve.
  class Run {
   public:
    // names: as they will be looked up, letter case as given (only the base
    // names are kept, so the folders may be left off); needed only while
    // the run begins.
    Run(Crate* crate, const std::vector<const char*>& names);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    // The most heap a run of these names takes, its stream's buffer
    // included: what a caller with a budget charges before it begins.
    static size_t HeapBytes(const std::vector<const char*>& names);

   private:
    Crate* crate_;
    std::unique_ptr<Index> index_;
  };

  // Enables the slot, removes the last temporary file, empties both paths;
  // a run's walk is made again at its next use.
  void Reset();
  // Reset, then names the archive (a path that does not fit stays empty).
  void Assign(const char* archive);
  // Resolves name to a path to open, into out (may be the name's own buffer,
  // of outSize bytes). 1 when out holds an openable path, else 0. The
  // temporary file lives until the next FindFile on this slot.
  int FindFile(const char* name, char* out, size_t outSize = kPathSize);
  // FindFile that also tells what the name resolved to (*key, when the
  // result is not 0). An archive entry known already is neither decoded nor
  // written again: the result is then 2 and out is empty.
  int FindFile(const char* name, char* out, size_t outSize, const KnownResource& known, ResourceKey* key);
  // The archive entry FindFile would extract for name, told quietly, with
  // nothing decoded, written or removed: false when a file on disk comes
  // first, or the slot is off or holds no such entry.
  bool PeekEntry(const char* name, ResourceKey* key);

  uint8_t enabled = 1;
  char archivePath[kPathSize] = {};
  char lastTempFile[kPathSize] = {};

 private:
  // The steps of FindFile.
  enum class Lookup { kFound, kKnown, kMissing, kSlotOff };
  void DropTempFile(const char* name);
  // Finds name's entry in the archive and, unless known, decodes it into
  // codec; kSlotOff when the slot is or becomes disabled (out stays
  // untouched).
  Lookup ReadEntry(const char* name, CrateEntry& entry, CrateCodec& codec, const KnownResource& known,
                   ResourceKey* key);
  int WriteTempFile(const char* name, const CrateEntry& entry, const CrateCodec& codec, char* out,
                    size_t outSize);
  int FailSearch(const char* name, char* out, size_t outSize);

  // The run's index: the names it was given, and what the walk of the
  // archive found for them.
  Index* index_ = nullptr;
  // The run's record of name's base name, the archive walked for it at the
  // first use; null outside a run or for a name the run was not given.
  const IndexRecord* RunRecordFor(const char* name);
  // Finds name's entry from the run's record of it.
  Lookup FindInRun(const IndexRecord& record, const char* name, CrateEntry& entry, ResourceKey* key);
};

// The program end's release of a slot: the pointer cleared first, then the
// slot reset (its last temporary file removed) and freed. Null: nothing.
void ReleaseCrate(Crate*& slot);
