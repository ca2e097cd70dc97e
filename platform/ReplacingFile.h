// A file written whole and put in place in one step: the road of every save
// (files/FileAccess.h adds the letter-case rule of the file layer) and of
// the frame captures (platform/Display.h).
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

// A file written whole under a new, exclusively created temporary name in
// the target's folder (".sv<pid>-<n>.part") and renamed over the target only
// once every write, the flush, the sync (unless asked not to) and the close
// succeeded; removed
// otherwise, so a failed write leaves no partial file and keeps what was
// there. The target is the path's last component as given. The temporary's
// name is short whatever the target's, and nothing is ever written through
// a link. The writer holds a lock on its temporary until the rename; the
// first one made in a folder by a process removes the temporaries there
// whose lock is free (left by writers killed in the middle of a write),
// whatever process, seen or not, their names tell.
class ReplacingFile {
 public:
  // kUnsynced: no wait for the disk before the rename, for files that are
  // cheap to make again (a frame capture takes twice as long with the sync).
  enum Durability { kSynced, kUnsynced };

  explicit ReplacingFile(const char* path, Durability durability = kSynced);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Null when no temporary could be made.
  FILE* stream() const { return stream_; }
  bool Write(const void* bytes, size_t size);
  // Flush, sync (kSynced), close, rename; false (the target untouched) when any write
  // or any of these failed.
  bool Commit();

 private:
  void Drop();
  Durability durability_;
  int folder_ = -1;
  std::string target_;  // last path component, in the folder
  std::string temporary_;
  FILE* stream_ = nullptr;
  int held_ = -1;  // holds the temporary's lock until it is renamed or removed
};

}  // namespace platform
