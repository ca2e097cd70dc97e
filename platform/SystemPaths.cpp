// Stands in for the console's fixed folders and device nodes. On a PC these
// live under one host root so that tests never touch the real /mnt, /etc or
// /dev. The root is made lazily; a private one (no KORVEX_ROOT; in $TMPDIR,
// else /tmp) is removed when the process that made it ends through exit
// (Ctrl-C and SIGTERM take that road, platform/Signals.h). A process ended
// otherwise (a second stop signal before the removal, a kill, _exit) leaves
// it behind until the next start that makes a private root in the same
// folder: each process holds a lock on its root while it lives, so a marked
// root whose lock is free has lost its process. A root named through
// KORVEX_ROOT loses its mark and is never removed; the check at start
// refuses one inside a marked root of the private name, which goes with that
// root (a marked copy of another name goes with nothing). Limits: a root left
// by a build without that lock is kept.
#include "platform/SystemPaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Settings.h"
#include "platform/Signals.h"

namespace platform {

namespace {

void MakeFolders(const std::string& path) {
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i] == '/') {
      std::string part = path.substr(0, i);
      mkdir(part.c_str(), 0755);
    }
  }
}

[[maybe_unused]] const bool startFolderTaken = (StartFolder(), true);

// The private root and the process that made it (a forked child shares the
// text but must leave its parent's folder alone).
const std::string* privateRoot = nullptr;
pid_t privateRootOwner = 0;

constexpr char kPrivatePrefix[] = "korvex-root-";
constexpr size_t kPrivateNameSize = sizeof kPrivatePrefix - 1 + 6;  // mkdtemp's XXXXXX
// Made in a private root once its process holds the lock: a root without it
// may be one that a starting process has not locked yet.
constexpr char kOwnerMark[] = ".korvex-owner";

// Everything below the root but the root and its owner mark.
int RemoveEntryButMark(const char* path, const struct stat*, int, FTW* at) {
  if (at->level == 0 || (at->level == 1 && strcmp(path + at->base, kOwnerMark) == 0)) return 0;
  return remove(path);
}

// The owner mark goes last, so a removal cut short (a kill) leaves a root the
// next start still knows for a private one.
void RemoveRoot(const std::string& root) {
  // A root that cannot be emptied keeps its mark for a later start to try.
  if (nftw(root.c_str(), RemoveEntryButMark, 16, FTW_DEPTH | FTW_PHYS) == 0 &&
      unlink((root + "/" + kOwnerMark).c_str()) == 0)
    rmdir(root.c_str());
}

void RemovePrivateRoot() {
  if (!privateRoot || getpid() != privateRootOwner) return;
  // The process is at its end: a second stop signal has nothing more to end,
  // and would only cut the removal short (in whichever thread it lands).
  IgnoreEndSignals();
  RemoveRoot(*privateRoot);
}

// A shared lock on the root for as long as this process, or a program it
// becomes, lives. The descriptor is inherited on purpose: the menu program
// the runtime becomes at its end runs in the root.
bool HoldRoot(const std::string& root, int noFollow) {
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | noFollow);
  if (fd < 0) return false;
  if (fd <= STDERR_FILENO) {  // stdio may be closed: keep clear of 0 to 2
    int high = fcntl(fd, F_DUPFD, STDERR_FILENO + 1);
    close(fd);
    fd = high;
  }
  return fd >= 0 && flock(fd, LOCK_SH) == 0;
}

// A name mkdtemp may have given a private root: the only names a start
// looks at, or removes, beside it.
bool PrivateRootName(const char* name) {
  return strlen(name) == kPrivateNameSize && strncmp(name, kPrivatePrefix, sizeof kPrivatePrefix - 1) == 0;
}

// Private roots in folder whose process has ended: only this user's real
// folders of the private name, marked by their owner, whose lock is free.
// Links are never followed.
void RemoveEndedRoots(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = readdir(dir)) {
    if (!PrivateRootName(entry->d_name)) continue;
    const std::string path = folder + "/" + entry->d_name;
    struct stat seen, opened;
    if (lstat(path.c_str(), &seen) != 0 || !S_ISDIR(seen.st_mode) || seen.st_uid != getuid()) continue;
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat mark;
    if (fstat(fd, &opened) == 0 && opened.st_dev == seen.st_dev && opened.st_ino == seen.st_ino &&
        fstatat(fd, kOwnerMark, &mark, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(mark.st_mode) &&
        flock(fd, LOCK_EX | LOCK_NB) == 0)
      RemoveRoot(path);
    close(fd);  // releases the lock
  }
  closedir(dir);
}

// Registered before every unit of runtime/InitOrder.h starts, so that the
// removal runs after all their exit handlers, which may still use the root.
__attribute__((constructor(1000))) void RegisterRootRemoval() { atexit(RemovePrivateRoot); }

}  // namespace

PrivateRootKind PrivateRootOf(const std::string& path, int* owner) {
  *owner = 0;
  // Taken by its real path, as the start beside it finds it: a folder of
  // another name (a copy kept, a root renamed) is no start's to remove, nor
  // the root any program empties at its end.
  char real[PATH_MAX];
  if (!realpath(path.c_str(), real)) return PrivateRootKind::kNone;
  const char* name = strrchr(real, '/');
  if (!name || !PrivateRootName(name + 1)) return PrivateRootKind::kNone;
  const int fd = open(real, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return PrivateRootKind::kNone;
  const int mark = openat(fd, kOwnerMark, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  PrivateRootKind kind = PrivateRootKind::kNone;
  if (mark >= 0 && fstat(mark, &st) == 0 && S_ISREG(st.st_mode)) {
    // The owner holds a shared lock while it lives, so an exclusive one
    // fails and a shared one is granted; a start removing the root holds
    // the exclusive one. Where no lock can be taken, no start removes the
    // root either.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      kind = PrivateRootKind::kLeft;
    } else if (errno == EWOULDBLOCK) {
      kind = flock(fd, LOCK_SH | LOCK_NB) == 0 ? PrivateRootKind::kLive : PrivateRootKind::kLeft;
    }
    char text[16] = {};
    if (kind != PrivateRootKind::kNone && read(mark, text, sizeof text - 1) > 0) *owner = atoi(text);
  }
  if (mark >= 0) close(mark);
  close(fd);  // releases a lock taken
  return kind;
}

// Taken before main: the runtime changes into the executable's folder at
// start-up, and relative setting paths are meant from where it was started.
const std::string& StartFolder() {
  static const std::string* folder = [] {
    char cwd[4096];
    return new std::string(getcwd(cwd, sizeof cwd) ? cwd : ".");
  }();
  return *folder;
}

std::string PrivateRootFolder() {
  const char* tmp = getenv("TMPDIR");
  return tmp && *tmp ? SettingPath(tmp) : "/tmp";
}

const std::string& HostRoot() {
  // Immortal: the exit-time clean-ups run late and still need it.
  static const std::string* root = [] {
    const char* env = SettingText(Setting::kRoot);
    std::string r;
    if (env) {
      r = env[0] == '/' ? std::string(env) : StartFolder() + "/" + env;
      while (r.size() > 1 && r.back() == '/') r.pop_back();
      MakeFolders(r + "/");
      // The check at start refuses a root that cannot be made; one that
      // went bad since leaves nothing to run in.
      struct stat made;
      const char* why = stat(r.c_str(), &made) != 0 ? strerror(errno)
                        : S_ISDIR(made.st_mode)     ? nullptr
                                                    : "not a folder";
      if (why) {
        fprintf(stderr, "korvex: cannot make host root %s: %s\n", r.c_str(), why);
        fflush(stdout);
        _exit(2);
      }
      // Named by the user, it may be a former private root: the lock keeps a
      // starting process from taking it for one left behind while this runs,
      // and without its owner mark no later start takes it for one. The mark
      // of a program still running stays with it (the check at start refuses
      // such a root).
      int owner;
      const bool live = PrivateRootOf(r, &owner) == PrivateRootKind::kLive;
      HoldRoot(r, 0);
      if (!live) unlink((r + "/" + kOwnerMark).c_str());
    } else {
      const std::string folder = PrivateRootFolder();
      RemoveEndedRoots(folder);
      std::string templ = folder + "/" + kPrivatePrefix + "XXXXXX";
      if (!mkdtemp(templ.data())) {
        fprintf(stderr, "korvex: cannot make host root %s: %s\n", templ.c_str(), strerror(errno));
        abort();
      }
      r = templ;
      privateRoot = new std::string(r);
      privateRootOwner = getpid();
      int mark = -1;
      if (HoldRoot(r, O_NOFOLLOW))
        mark = open((r + "/" + kOwnerMark).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (mark >= 0) {
        dprintf(mark, "%d\n", static_cast<int>(privateRootOwner));
        close(mark);
      }
    }
    return new std::string(r);
  }();
  return *root;
}

std::string HostPath(const char* consolePath) {
  if (!consolePath || consolePath[0] != '/') return consolePath ? consolePath : "";
  std::string p = HostRoot() + consolePath;
  MakeFolders(p);
  return p;
}

bool DeviceFails(const char* consolePath) {
  const char* env = SettingText(Setting::kFailDevice);
  if (!env || !consolePath) return false;
  // A list the check at start refuses names no device either.
  std::vector<std::string> devices;
  ReadDeviceList(env, &devices);
  for (const std::string& device : devices) {
    if (device == consolePath) return true;
  }
  return false;
}

}  // namespace platform
