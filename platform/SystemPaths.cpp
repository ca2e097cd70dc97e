// Stands in for the console's fixed folders and device nodes. On a PC these
// live under one host root so that tests never touch the real /mnt, /etc or
// /dev. The root is made lazily; a private one (no KORVEX_ROOT; in $TMPDIR,
// else /tmp) is removed when the process that made it ends through exit
// (Ctrl-C and SIGTERM take that road, platform/Signals.h). Limits: an end by
// another signal, by _exit or by becoming another program leaves it behind.
#include "platform/SystemPaths.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Settings.h"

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

int RemoveEntry(const char* path, const struct stat*, int, FTW*) { return remove(path); }

void RemovePrivateRoot() {
  if (!privateRoot || getpid() != privateRootOwner) return;
  nftw(privateRoot->c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Registered before every unit of runtime/InitOrder.h starts, so that the
// removal runs after all their exit handlers, which may still use the root.
__attribute__((constructor(1000))) void RegisterRootRemoval() { atexit(RemovePrivateRoot); }

}  // namespace

// Taken before main: the runtime changes into the executable's folder at
// start-up, and relative setting paths are meant from where it was started.
const std::string& StartFolder() {
  static const std::string* folder = [] {
    char cwd[4096];
    return new std::string(getcwd(cwd, sizeof cwd) ? cwd : ".");
  }();
  return *folder;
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
    } else {
      const char* tmp = getenv("TMPDIR");
      std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvex-root-XXXXXX";
      if (!mkdtemp(templ.data())) {
        fprintf(stderr, "korvex: cannot make host root %s: %s\n", templ.c_str(), strerror(errno));
        abort();
      }
      r = templ;
      privateRoot = new std::string(r);
      privateRootOwner = getpid();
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
