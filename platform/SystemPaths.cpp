// Stands in for the console's fixed folders and device nodes. On a PC these
// live under one host root so that tests never touch the real /mnt, /etc or
// /dev. Limits: the root is made lazily and never removed (it is private and
// temporary by default).
#include "platform/SystemPaths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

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

// The folder the program starts in, taken before main: the runtime changes
// into the executable's folder at start-up, and a relative root is meant
// from where the program was started.
const std::string& StartFolder() {
  static const std::string* folder = [] {
    char cwd[4096];
    return new std::string(getcwd(cwd, sizeof cwd) ? cwd : ".");
  }();
  return *folder;
}
[[maybe_unused]] const bool startFolderTaken = (StartFolder(), true);

}  // namespace

const std::string& HostRoot() {
  // Immortal: the exit-time clean-ups run late and still need it.
  static const std::string* root = [] {
    const char* env = getenv("KORVEX_ROOT");
    std::string r;
    if (env && *env) {
      r = env[0] == '/' ? std::string(env) : StartFolder() + "/" + env;
      while (r.size() > 1 && r.back() == '/') r.pop_back();
      MakeFolders(r + "/");
    } else {
      char templ[] = "/tmp/korvex-root-XXXXXX";
      if (!mkdtemp(templ)) {
        fprintf(stderr, "korvex: cannot make host root: %s\n", strerror(errno));
        abort();
      }
      r = templ;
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
  const char* env = getenv("KORVEX_FAIL_DEVICE");
  if (!env || !consolePath) return false;
  size_t n = strlen(consolePath);
  for (const char* p = env; *p;) {
    const char* end = strchr(p, ',');
    size_t len = end ? static_cast<size_t>(end - p) : strlen(p);
    if (len == n && strncmp(p, consolePath, n) == 0) return true;
    if (!end) break;
    p = end + 1;
  }
  return false;
}

}  // namespace platform
