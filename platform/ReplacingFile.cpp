#include "platform/ReplacingFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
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

// The process that wrote name, when name is a temporary of this road
// (".sv<pid>-<hex>.part", as the constructor below makes them), else 0.
pid_t TemporaryOwner(const char* name) {
  if (strncmp(name, ".sv", 3) != 0) return 0;
  const char* p = name + 3;
  if (*p < '1' || *p > '9') return 0;
  long long pid = 0;
  while (*p >= '0' && *p <= '9') {
    pid = pid * 10 + (*p++ - '0');
    if (pid > INT_MAX) return 0;
  }
  if (*p++ != '-') return 0;
  const char* serial = p;
  while ((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f')) ++p;
  if (p == serial || p - serial > 8 || strcmp(p, ".part") != 0) return 0;
  return static_cast<pid_t>(pid);
}

// A folder's identity for the sweep below: its device and node, and its
// path (a folder removed and made again may get the same node).
using FolderKey = std::tuple<dev_t, ino_t, std::string>;

// Removes the temporaries of ended processes from the folder, once per
// folder in a process (a folder of many captures is not read again at each
// one): a write killed half-way cannot remove its own. Only regular files of
// exactly that name whose process is gone (a live one, or one this user may
// not signal, keeps its file).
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
    const pid_t owner = TemporaryOwner(entry->d_name);
    if (owner == 0 || owner == getpid() || kill(owner, 0) == 0 || errno != ESRCH) continue;
    struct stat left;
    if (fstatat(folder, entry->d_name, &left, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(left.st_mode))
      unlinkat(folder, entry->d_name, 0);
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
