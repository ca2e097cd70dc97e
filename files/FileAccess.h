// Case-insensitive file opening and the open-file record every loader uses.
#pragma once
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <string>

#include <sys/stat.h>

#include "platform/ReplacingFile.h"

// Opens path with mode; when the exact name is missing, opens the file of the
// same folder whose last path component matches ignoring ASCII letter case.
// Write and append modes fall back to creating the name as given. Only
// regular files open: a folder, device or pipe gives null (a pipe put under
// the name at any moment never blocks the open); a mode that
// writes never opens through a link (null instead).
// The caller owns and closes the stream. Diagnostics go to standard output.
FILE* fopen_case(const char* path, const char* mode);
// fopen_case that also adds the lines it prints to *told.
FILE* fopen_case(const char* path, const char* mode, std::string* told);

// Removes path (or, when nothing bears that name, the entry of another letter
// case that fopen_case would open), then creates that name through
// fopen_case "wb" and, failing that, a plain open "wb", both exclusively (a
// name that reappears in between is refused); prints "can't write to file:
// <path>" when neither opens. A link is removed, never written through;
// anything else but a regular file is left alone and refused.
FILE* CreateFileForWriting(const char* path);

// The save road (platform/ReplacingFile.h) for a target named as
// fopen_case would open it: an existing file of the same name in another
// letter case is replaced.
class ReplacingFile : public platform::ReplacingFile {
 public:
  explicit ReplacingFile(const char* path);
};

// Writes size bytes as the whole file path through a ReplacingFile. 1 on
// success; 0 after printing "can't write to file: <path>".
int SaveWholeFile(const char* path, const void* bytes, size_t size);

// stat of the file fopen_case would open for reading: path itself, else the
// entry of another letter case in its folder. Prints nothing.
bool StatCase(const char* path, struct stat* info);

// True when path, found as fopen_case would find it, is the file the stream
// has open. Prints nothing.
bool IsSameFile(FILE* stream, const char* path);

// 1 when the whole name matches the whole pattern ('*' any run, '?' one
// character other than '.', letters without regard to case), else 0.
int MatchWildcard(const char* pattern, const char* name);

// 1 when path exists and is a folder.
int IsDirectory(const char* path);

// One open file: the stream, its size when opened for reading, and the
// position as reads and seeks count it.
class FileRecord {
 public:
  FileRecord() = default;
  ~FileRecord() { Close(); }
  FileRecord(const FileRecord&) = delete;
  FileRecord& operator=(const FileRecord&) = delete;

  // Closes, then opens path through fopen_case with "rb". 1 when open.
  int OpenRead(const char* path);
  // False when the stream's last buffered bytes could not be written.
  bool Close();
  // Advances position by n first (even when the read fails); true only when
  // a stream is open and all n bytes were read.
  bool Read(void* destination, int32_t n);
  // origin: SEEK_SET, SEEK_END or SEEK_CUR.
  void Seek(int32_t offset, int origin);

  FILE* stream = nullptr;
  int32_t size = 0;
  int32_t position = 0;
};
