#include "platform/ReplacingFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <tuple>

#include "platform/PathFolder.h"

namespace platform {

namespace {

// True when name is a temporary of this road (".sv<pid>-<hex>.part", as the
// constructor below makes them). The pid keeps the names of processes apart;
// it tells nothing of whether the writer lives.
bool IsTemporaryName(const char* name) {
  if (strncmp(name, ".sv", 3) != 0) return false;
  const char* p = name + 3;
  if (*p < '1' || *p > '9') return false;
  long long pid = 0;
  while (*p >= '0' && *p <= '9') {
    pid = pid * 10 + (*p++ - '0');
    if (pid > INT_MAX) return false;
  }
  if (*p++ != '-') return false;
  const char* serial = p;
  while ((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f')) ++p;
  return p != serial && p - serial <= 8 && strcmp(p, ".part") == 0;
}

// A folder's identity for the sweep below: its device and node, and its
// path (a folder removed and made again may get the same node).
using FolderKey = std::tuple<dev_t, ino_t, std::string>;

// True when the temporary named in folder is held by no writer: it is a
// regular file, the name still leads to the file opened, and its lock could
// be taken (a writer holds it from the temporary's making to its rename, and
// the system frees it when the writer ends, however it ends). A lock is seen
// from every process that shares the folder, in whatever pid space; a pid is
// not. On true the lock is held through *fd, to be closed once the name is
// removed.
bool Unheld(int folder, const char* name, int* fd) {
  struct stat seen, opened;
  if (fstatat(folder, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode)) return false;
  // Never blocks on a FIFO put there after the look; a file that cannot be
  // opened cannot be shown unheld, and stays.
  *fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (*fd < 0) return false;
  if (fstat(*fd, &opened) == 0 && opened.st_dev == seen.st_dev && opened.st_ino == seen.st_ino &&
      flock(*fd, LOCK_EX | LOCK_NB) == 0 && fstatat(folder, name, &seen, AT_SYMLINK_NOFOLLOW) == 0 &&
      seen.st_dev == opened.st_dev && seen.st_ino == opened.st_ino)
    return true;
  close(*fd);
  return false;
}

// Removes the temporaries that no writer holds from the folder, once per
// folder in a process (a folder of many captures is not read again at each
// one): a write killed half-way cannot remove its own. Only regular files of
// exactly that name.
void RemoveLeftTemporaries(int folder) {
  static std::mutex lock;
  static std::set<FolderKey>* swept = new std::set<FolderKey>;  // immortal
  struct stat st;
  if (fstat(folder, &st) != 0) return;
  char path[PATH_MAX];
  const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(folder)).c_str(), path, sizeof path);
  {
    std::lock_guard<std::mutex> hold(lock);
    if (length > 0 && !swept->insert({st.st_dev, st.st_ino, std::string(path, size_t(length))}).second)
      return;
  }
  const int listed = dup(folder);
  DIR* dir = listed >= 0 ? fdopendir(listed) : nullptr;
  if (!dir) {
    if (listed >= 0) close(listed);
    return;
  }
  while (const dirent* entry = readdir(dir)) {
    int held;
    if (!IsTemporaryName(entry->d_name) || !Unheld(folder, entry->d_name, &held)) continue;
    unlinkat(folder, entry->d_name, 0);
    close(held);
  }
  closedir(dir);
}

}  // namespace

ReplacingFile::ReplacingFile(const char* path, Durability durability) : durability_(durability) {
  const char* slash = path ? strrchr(path, '/') : nullptr;
  const char* name = slash ? slash + 1 : path;
  if (!name || !*name || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return;
  const std::string folder = FolderOf(path, "");
  target_ = name;
  // Names are taken in the folder itself, so the temporary's length never
  // depends on the target's.
  folder_ = open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) return;
  RemoveLeftTemporaries(folder_);
  static std::atomic<unsigned> serial{static_cast<unsigned>(time(nullptr))};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char temporary[40];
    snprintf(temporary, sizeof temporary, ".sv%d-%x.part", static_cast<int>(getpid()), serial++);
    // Exclusive: a name that exists, a link included, is never opened.
    const int fd = openat(folder_, temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) break;
    // Held until the rename, through a second descriptor of the same open
    // file, so the stream's close does not free it. A sweep may have taken
    // the fresh file before the lock: then it removes it, and another name
    // is taken. Where the system keeps no locks, sweeps take none either,
    // and spare every temporary.
    held_ = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (held_ < 0) {
      close(fd);
      unlinkat(folder_, temporary, 0);
      break;
    }
    const bool swept = flock(held_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    struct stat made, named;
    if (swept || fstat(fd, &made) != 0 || fstatat(folder_, temporary, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        named.st_dev != made.st_dev || named.st_ino != made.st_ino) {
      close(fd);
      close(held_);
      held_ = -1;
      continue;
    }
    stream_ = fdopen(fd, "wb");
    if (!stream_) {
      close(fd);
      unlinkat(folder_, temporary, 0);
      break;
    }
    temporary_ = temporary;
    return;
  }
  Drop();
}

ReplacingFile::~ReplacingFile() { Drop(); }

void ReplacingFile::Drop() {
  if (stream_) {
    fclose(stream_);
    stream_ = nullptr;
    unlinkat(folder_, temporary_.c_str(), 0);
  }
  if (held_ >= 0) close(held_);  // after the rename or the removal
  held_ = -1;
  if (folder_ >= 0) close(folder_);
  folder_ = -1;
}

bool ReplacingFile::Write(const void* bytes, size_t size) {
  return stream_ && (size == 0 || fwrite(bytes, 1, size, stream_) == size);
}

bool ReplacingFile::Commit() {
  if (!stream_) return false;
  FILE* f = stream_;
  stream_ = nullptr;
  bool ok = fflush(f) == 0 && !ferror(f);
  ok = (durability_ == kUnsynced || fsync(fileno(f)) == 0) && ok;
  ok = fclose(f) == 0 && ok;
  ok = ok && renameat(folder_, temporary_.c_str(), folder_, target_.c_str()) == 0;
  const int reason = errno;  // the clean-up below must not hide why it failed
  if (!ok) unlinkat(folder_, temporary_.c_str(), 0);
  Drop();
  errno = reason;
  return ok;
}

}  // namespace platform
