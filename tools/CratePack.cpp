/*
 * Packs a folder into a crate archive image and lists or extracts existing archives.
 * BuildCrateArchive compresses each entry with LZO and appends the data back to back. After the
 * data comes a directory of records (length byte, name, offset and size as little-endian 32-bit),
 * then a zero byte, the marker "sbX" and the directory start. PackFolder gathers the folder's
 * regular files in sorted order, builds the image in memory and writes it whole. ListCrate and
 * ExtractCrate open the archive through OpenArchive, walk the directory with Next and Decode, and
 * free the codec's output after each entry. Every failure returns false with a message that names
 * the full path.
 */
#include "tools/CratePack.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/Crate.h"
#include "files/CrateCodec.h"
#include "platform/PathFolder.h"

namespace {

// Low byte first: 0x01020304 is written as 04 03 02 01, and -1 as four 0xFF bytes.
void PutLe32(std::vector<uint8_t>& out, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(u >> (8 * k)));
}

// path as given when absolute, else from the working folder.
std::string FullPath(const char* path) {
  // The path is not normalized: "a/../b" keeps its dots. When getcwd fails, "." stands in for the
  // working folder.
  if (path[0] == '/') return path;
  char cwd[4096];
  return std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + path;
}

// The resolved path of an existing path, or "".
std::string RealPath(const std::string& path) {
  // Empty when the path does not exist or cannot be resolved.
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? resolved : "";
}

// Writes the bytes to path; a file that cannot be written whole is removed.
bool WriteWholeFile(const char* path, const uint8_t* bytes, size_t n, std::string& error) {
  FILE* f = fopen(path, "wb");
  if (!f) {
    error = "cannot create " + FullPath(path) + ": " + strerror(errno);
    return false;
  }
  bool ok = fwrite(bytes, 1, n, f) == n;
  // errno is saved straight after fwrite, because fclose may overwrite it. A close failure
  // supplies the reason only when the write itself succeeded.
  int reason = errno;
  if (fclose(f) != 0 && ok) {
    ok = false;
    reason = errno;
  }
  if (!ok) {
    // A partial file is removed, so a failed write leaves no archive behind.
    remove(path);
    error = "cannot write " + FullPath(path) + ": " + strerror(reason);
  }
  return ok;
}

// Opens the archive and its directory: the stream, or null with the reason.
FILE* OpenArchive(const char* archivePath, CrateDirectory& directory, std::string& error) {
  FILE* f = fopen(archivePath, "rb");
  if (!f) {
    error = "cannot open " + FullPath(archivePath) + ": " + strerror(errno);
    return nullptr;
  }
  CrateDirectory::OpenResult opened = directory.Open(f);
  // On success the stream stays open, and the caller must fclose it.
  if (opened == CrateDirectory::OpenResult::kOk) return f;
  error = FullPath(archivePath) + ": " +
          (opened == CrateDirectory::OpenResult::kNoMagic ? "not a crate archive"
                                                          : "unreadable footer or directory");
  fclose(f);
  return nullptr;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& data) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  data.clear();
  uint8_t block[65536];
  size_t got;
  while ((got = fread(block, 1, sizeof block, f)) > 0) data.insert(data.end(), block, block + got);
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

}  // namespace

bool BuildCrateArchive(const std::vector<CratePackEntry>& entries, bool fromEnd,
                       std::vector<uint8_t>& archive, std::string& error) {
  // On failure the image may be left partly built.
  archive.clear();
  std::vector<int64_t> offsets;
  std::vector<int32_t> sizes;
  CrateCodec codec;
  codec.mode = CrateCodec::kModeLzo;
  for (const CratePackEntry& e : entries) {
    // The name must fit the directory's single length byte (1 to 255) and hold no slash, backslash
    // or NUL. CrateSafeName must also accept it.
    if (e.name.empty() || e.name.size() > 255 || e.name.find_first_of("/\\") != std::string::npos ||
        e.name.find('\0') != std::string::npos || !CrateSafeName(e.name.c_str())) {
      error = "unusable entry name: " + e.name;
      return false;
    }
    if (e.data.size() > CrateCodec::kMaxLength) {
      error = "entry too large: " + e.name;
      return false;
    }
    // A zero return from Compress counts as failure.
    if (codec.Compress(e.data.data(), static_cast<int32_t>(e.data.size())) == 0) {
      error = "cannot compress: " + e.name;
      return false;
    }
    offsets.push_back(static_cast<int64_t>(archive.size()));
    sizes.push_back(codec.outputLength);
    archive.insert(archive.end(), codec.output, codec.output + codec.outputLength);
  }
  int64_t directoryStart = static_cast<int64_t>(archive.size());
  // The finished size: the data, the directory's closing zero, the footer, and for each entry 9
  // bytes (length byte and two 32-bit fields) plus its name. For example, "one.txt" and "Two.BIN"
  // add 2 × (9 + 7) = 32 bytes.
  int64_t total = directoryStart + 1 + CrateDirectory::kFooterSize;
  for (const CratePackEntry& e : entries) total += 9 + static_cast<int64_t>(e.name.size());
  // Offsets and the directory start are stored as signed 32-bit, so the whole image has to fit in
  // INT32_MAX.
  if (total > INT32_MAX) {
    error = "archive too large";
    return false;
  }
  // With fromEnd every stored offset has the total subtracted: data at offset 0 in a 1000-byte
  // archive is stored as -1000.
  int64_t bias = fromEnd ? total : 0;
  for (size_t k = 0; k < entries.size(); ++k) {
    archive.push_back(static_cast<uint8_t>(entries[k].name.size()));
    archive.insert(archive.end(), entries[k].name.begin(), entries[k].name.end());
    PutLe32(archive, static_cast<int32_t>(offsets[k] - bias));
    PutLe32(archive, sizes[k]);
  }
  // A zero length byte ends the directory, followed by the marker and the directory start.
  archive.push_back(0);
  archive.insert(archive.end(), {'s', 'b', 'X'});
  PutLe32(archive, static_cast<int32_t>(directoryStart - bias));
  return true;
}

bool PackFolder(const char* folder, const char* archivePath, bool fromEnd, std::string& error) {
  DIR* dir = opendir(folder);
  if (!dir) {
    error = "cannot read folder " + FullPath(folder) + ": " + strerror(errno);
    return false;
  }
  // The archive must not become one of the files it packs.
  std::string packed = RealPath(folder), target = RealPath(platform::FolderOf(archivePath));
  if (!target.empty() && (target == packed || target.compare(0, packed.size() + 1, packed + "/") == 0)) {
    closedir(dir);
    error = "the archive " + FullPath(archivePath) + " would lie inside the folder it packs, " + packed;
    return false;
  }
  std::vector<std::string> names;
  // readdir also returns "." and ".." and subfolders, and the S_ISREG test drops them. Because
  // stat follows symlinks, a link to a regular file is packed as that file.
  while (dirent* d = readdir(dir)) {
    std::string path = std::string(folder) + "/" + d->d_name;
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(d->d_name);
  }
  closedir(dir);
  // Byte order, so uppercase comes first: "Two.BIN" is stored before "one.txt".
  std::sort(names.begin(), names.end());

  std::vector<CratePackEntry> entries;
  for (const std::string& name : names) {
    CratePackEntry e;
    e.name = name;
    std::string path = std::string(folder) + "/" + name;
    if (!ReadWholeFile(path, e.data)) {
      // Uses the errno that ReadWholeFile's failed fopen or read left behind.
      error = "cannot read " + FullPath(path.c_str()) + ": " + strerror(errno);
      return false;
    }
    entries.push_back(std::move(e));
  }
  std::vector<uint8_t> archive;
  if (!BuildCrateArchive(entries, fromEnd, archive, error)) return false;
  return WriteWholeFile(archivePath, archive.data(), archive.size(), error);
}

bool ListCrate(const char* archivePath, FILE* out, std::string& error) {
  CrateDirectory directory;
  FILE* f = OpenArchive(archivePath, directory, error);
  if (!f) return false;
  bool allGood = true;
  CrateEntry entry;
  CrateCodec codec;
  // A broken entry is reported and the listing goes on; only the final result records the failure.
  while (directory.Next(entry)) {
    bool good = directory.Decode(entry, codec);
    allGood = allGood && good;
    // Each line holds the name, the stored offset (negative in a --from-end archive), the stored
    // size, and the decoded size or -1, then ok or BROKEN.
    fprintf(out, "%s %d %d %d %s\n", entry.name, entry.dataOffset, entry.dataSize,
            good ? codec.outputLength : -1, good ? "ok" : "BROKEN");
    // Frees the decoded bytes before the next entry reuses the codec.
    codec.FreeOutput();
  }
  fclose(f);
  if (!allGood) error = FullPath(archivePath) + ": broken entries";
  return allGood;
}

bool ExtractCrate(const char* archivePath, const char* folder, std::string& error) {
  CrateDirectory directory;
  FILE* f = OpenArchive(archivePath, directory, error);
  if (!f) return false;
  // An existing folder is accepted, and files already in it with the same names are overwritten.
  if (mkdir(folder, 0755) != 0 && errno != EEXIST) {
    error = "cannot make folder " + FullPath(folder) + ": " + strerror(errno);
    fclose(f);
    return false;
  }
  bool ok = true;
  CrateEntry entry;
  CrateCodec codec;
  // Stops at the first entry that fails, which leaves error holding that entry's reason.
  while (ok && directory.Next(entry)) {
    // The name that CrateSafeName returns is the one joined to the folder. A null result refuses
    // the entry before any decoding.
    const char* name = CrateSafeName(entry.name);
    if (!name || !directory.Decode(entry, codec)) {
      error = FullPath(archivePath) + ": entry \"" + entry.name + "\" cannot be extracted";
      ok = false;
    } else {
      ok = WriteWholeFile((std::string(folder) + "/" + name).c_str(), codec.output,
                          static_cast<size_t>(codec.outputLength), error);
    }
    codec.FreeOutput();
  }
  fclose(f);
  return ok;
}
