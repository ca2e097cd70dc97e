// Writes made to fail on demand, and folder listings, for tests of saving.
#pragma once
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <dirent.h>

// Files of this process may grow to `bytes` at most; a write past that fails
// with an error instead of a signal. For death-test children: it is never
// lifted.
inline void LimitFileSize(rlim_t bytes) {
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}

// While alive, files of this process may grow to `bytes` at most (the soft
// limit only, put back afterwards).
class FileSizeCeiling {
 public:
  explicit FileSizeCeiling(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lower{bytes, old_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FileSizeCeiling() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, handler_);
  }
  FileSizeCeiling(const FileSizeCeiling&) = delete;
  FileSizeCeiling& operator=(const FileSizeCeiling&) = delete;

 private:
  rlimit old_;
  sighandler_t handler_;
};

// The entries of a folder other than "." and "..", sorted.
inline std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Bytes this process has read ("rchar:") or written ("wchar:") through
// read(2), write(2) and their kin so far.
inline uint64_t IoSoFar(const char* which) {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == which) return value;
  return 0;
}
