#include "files/FileAccess.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/PathFolder.h"

namespace {

bool ModeWrites(const char* mode) { return strchr(mode, 'w') != nullptr || strchr(mode, 'a') != nullptr; }

inline unsigned char LowerAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

enum class CaseMatch { kFound, kMissing, kNoFolder };

// The last name found in another letter case, with its folder as it was
// then: the next search for the same name while the folder is unchanged and
// the entry still there (a key told, then the file opened, and opened again)
// takes it without reading the folder again.
struct LastMatch {
  std::string path, matched;
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified = {};
};
thread_local LastMatch lastMatch;

bool SameFolderState(const struct stat& folder, const LastMatch& last) {
  return folder.st_dev == last.device && folder.st_ino == last.inode &&
         folder.st_mtim.tv_sec == last.modified.tv_sec && folder.st_mtim.tv_nsec == last.modified.tv_nsec;
}

// Splits path at its last '/' (folder "." without one) and looks in the folder
// for an entry equal to the last component ignoring ASCII case; matched is
// then the path to open. Only the last component is matched this way.
CaseMatch MatchPathCase(const char* path, std::string& folder, std::string& matched) {
  const char* slash = strrchr(path, '/');
  const char* fileName = slash ? slash + 1 : path;
  folder = platform::FolderOf(path, "");
  // A path directly under the root has an empty folder text; list "/" then.
  const char* listed = folder.empty() ? "/" : folder.c_str();
  struct stat folderInfo, entry;
  const bool folderKnown = stat(listed, &folderInfo) == 0;
  if (folderKnown && !lastMatch.path.empty() && lastMatch.path == path &&
      SameFolderState(folderInfo, lastMatch) && lstat(lastMatch.matched.c_str(), &entry) == 0) {
    matched = lastMatch.matched;
    return CaseMatch::kFound;
  }
  DIR* dir = opendir(listed);
  if (!dir) return CaseMatch::kNoFolder;
  std::string name;
  while (dirent* e = readdir(dir)) {
    if (strcasecmp(e->d_name, fileName) == 0) {
      name = e->d_name;
      break;
    }
  }
  closedir(dir);
  if (name.empty()) return CaseMatch::kMissing;
  matched = slash ? folder + "/" + name : name;
  if (folderKnown) {
    lastMatch.path = path;
    lastMatch.matched = matched;
    lastMatch.device = folderInfo.st_dev;
    lastMatch.inode = folderInfo.st_ino;
    lastMatch.modified = folderInfo.st_mtim;
  }
  return CaseMatch::kFound;
}

// Flags of open(2) for an fopen mode; -1 for a mode fopen would refuse.
int OpenFlags(const char* mode) {
  const int both = strchr(mode, '+') ? O_RDWR : O_WRONLY;
  switch (mode[0]) {
    case 'r':
      return both == O_RDWR ? O_RDWR : O_RDONLY;
    case 'w':
      return both | O_CREAT | O_TRUNC;
    case 'a':
      return both | O_CREAT | O_APPEND;
    default:
      return -1;
  }
}

// fopen of regular files only: anything else under the name is refused
// before the open (a pipe would block it) and again after, should the name
// have changed in between. A mode that writes never opens through a link:
// whatever the link points at may lie outside every folder the game owns.
// exclusive creates the file and refuses a name that exists by then.
FILE* OpenRegular(const char* path, const char* mode, bool exclusive = false) {
  struct stat st;
  if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) return nullptr;
  int flags = OpenFlags(mode);
  if (flags < 0) return nullptr;
  if (ModeWrites(mode) || strchr(mode, '+')) flags |= O_NOFOLLOW;
  if (exclusive) flags |= O_CREAT | O_EXCL;
  // Non-blocking, so that a pipe slipped in after the check cannot hang the
  // open; a regular file ignores it.
  const int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, mode);
  if (!f) {
    close(fd);
    return nullptr;
  }
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    fclose(f);
    return nullptr;
  }
  // A regular file now: the caller gets an ordinary descriptor, as fopen's.
  const int status = fcntl(fd, F_GETFL);
  if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    fclose(f);
    return nullptr;
  }
  return f;
}

// The entry a write to path replaces: path itself when anything bears that
// name, else the entry of another letter case that fopen_case would open,
// else path (a new file).
std::string NameToReplace(const char* path) {
  struct stat st;
  std::string folder, matched;
  if (lstat(path, &st) != 0 && MatchPathCase(path, folder, matched) == CaseMatch::kFound) return matched;
  return path;
}

// fopen_case, creating exclusively when asked (see OpenRegular); the lines
// it prints are added to told too, when given.
FILE* OpenCase(const char* path, const char* mode, bool exclusive, std::string* told = nullptr) {
  if (!path || !mode) return nullptr;
  char line[512];
  const auto say = [&](const char* format, auto... values) {
    const int length = snprintf(line, sizeof line, format, values...);
    if (length < 0) return;
    if (size_t(length) < sizeof line) {
      fputs(line, stdout);
      if (told) *told += line;
      return;
    }
    // Longer than the room: printed as it comes.
    std::string longer(size_t(length) + 1, '\0');
    snprintf(&longer[0], longer.size(), format, values...);
    longer.pop_back();
    fputs(longer.c_str(), stdout);
    if (told) *told += longer;
  };
  // A probe with "rb" first, so that a write mode never creates a second
  // spelling of a file that exists in another letter case.
  if (FILE* probe = OpenRegular(path, "rb")) {
    fclose(probe);
    if (FILE* f = OpenRegular(path, mode, exclusive)) return f;
  }
  say("fopen(\"%s\", \"rb\") failed. Mode is %s\n", path, mode);
  if (strchr(path, '/')) say("%s", "internal error: relative pathname and non-matching case sensitivity\n");

  std::string folder, newPath;
  CaseMatch match = MatchPathCase(path, folder, newPath);
  if (match == CaseMatch::kNoFolder)
    say("cannot read directory %s - watch case sensitivity for directory names!\n", folder.c_str());
  if (match == CaseMatch::kFound) {
    FILE* f = OpenRegular(newPath.c_str(), mode, exclusive);
    say("can open(\"%s\", \"%s\") luckily\n", newPath.c_str(), mode);
    return f;
  }

  say("%s", "fopen_case - bailing out\n");
  if (ModeWrites(mode)) {
    FILE* f = OpenRegular(path, mode, exclusive);
    say("ok, write mode - simply fopen now (%d)\n", f ? 1 : 0);
    return f;
  }
  return nullptr;
}

}  // namespace

FILE* fopen_case(const char* path, const char* mode) { return OpenCase(path, mode, false); }

FILE* fopen_case(const char* path, const char* mode, std::string* told) {
  return OpenCase(path, mode, false, told);
}

bool StatCase(const char* path, struct stat* info) {
  if (!path) return false;
  if (stat(path, info) == 0) return true;
  std::string folder, matched;
  return MatchPathCase(path, folder, matched) == CaseMatch::kFound && stat(matched.c_str(), info) == 0;
}

bool IsSameFile(FILE* stream, const char* path) {
  struct stat open, named;
  if (!stream || fstat(fileno(stream), &open) != 0 || !StatCase(path, &named)) return false;
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

FILE* CreateFileForWriting(const char* path) {
  if (!path) return nullptr;
  // The entry goes first, under whichever letter case it was found: a link
  // is removed, never opened, and what it points at stays as it was.
  const std::string target = NameToReplace(path);
  struct stat st;
  FILE* f = nullptr;
  // Never remove a folder or a device that happens to bear the name.
  if (lstat(target.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
    remove(target.c_str());
    // Exclusively: a name that reappears after the remove (a link planted in
    // between) is refused, never written through.
    f = OpenCase(target.c_str(), "wb", true);
    if (!f) f = OpenRegular(target.c_str(), "wb", true);
  }
  if (!f) printf("can't write to file: %s\n", path);
  return f;
}

ReplacingFile::ReplacingFile(const char* path)
    : platform::ReplacingFile(path ? NameToReplace(path).c_str() : nullptr) {}

int SaveWholeFile(const char* path, const void* bytes, size_t size) {
  if (!path) return 0;
  ReplacingFile out(path);
  if (out.Write(bytes, size) && out.Commit()) return 1;
  printf("can't write to file: %s\n", path);
  return 0;
}

int MatchWildcard(const char* pattern, const char* name) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(pattern ? pattern : "");
  const unsigned char* n = reinterpret_cast<const unsigned char*>(name ? name : "");
  const unsigned char* retryPattern = nullptr;  // just after the last '*' run
  const unsigned char* retryName = nullptr;     // where the last attempt began
  while (*n) {
    if (*p == '*') {
      while (*p == '*') ++p;
      if (!*p) return 1;
      retryPattern = p;
      retryName = n;
      continue;
    }
    bool same = (*p == '?') ? (*n != '.') : (*p && LowerAscii(*p) == LowerAscii(*n));
    if (same) {
      ++p;
      ++n;
      continue;
    }
    if (!retryPattern) return 0;
    p = retryPattern;
    n = ++retryName;
  }
  while (*p == '*') ++p;
  return *p == 0 ? 1 : 0;
}

int IsDirectory(const char* path) {
  struct stat st;
  if (!path || stat(path, &st) != 0) return 0;
  return S_ISDIR(st.st_mode) ? 1 : 0;
}

int FileRecord::OpenRead(const char* path) {
  Close();
  stream = fopen_case(path, "rb");
  position = 0;
  size = 0;
  if (!stream) return 0;
  if (fseek(stream, 0, SEEK_END) == 0) {
    long end = ftell(stream);
    // Kept as the low 32 bits; readers compare sizes as unsigned.
    if (end > 0) size = static_cast<int32_t>(static_cast<uint32_t>(end));
  }
  fseek(stream, 0, SEEK_SET);
  return 1;
}

bool FileRecord::Close() {
  const bool closed = !stream || fclose(stream) == 0;
  stream = nullptr;
  size = 0;
  position = 0;
  return closed;
}

bool FileRecord::Read(void* destination, int32_t n) {
  position = static_cast<int32_t>(static_cast<uint32_t>(position) + static_cast<uint32_t>(n));
  if (!stream) return false;
  if (n <= 0) return n == 0;
  return fread(destination, 1, static_cast<size_t>(n), stream) == static_cast<size_t>(n);
}

void FileRecord::Seek(int32_t offset, int origin) {
  uint32_t base = 0;
  if (origin == SEEK_END)
    base = static_cast<uint32_t>(size);
  else if (origin == SEEK_CUR)
    base = static_cast<uint32_t>(position);
  position = static_cast<int32_t>(base + static_cast<uint32_t>(offset));
  if (stream) fseek(stream, offset, origin);
}
