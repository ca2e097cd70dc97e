/*
 * Lists the working directory into a language array, subdirectories first and then other entries
 * matching the pattern, and returns both counts packed into one number.
 */
#include "files/DirectoryListing.h"

#include <dirent.h>

#include "files/FileAccess.h"
#include "runtime/GrowArray.h"

double LISTFILES(const RuntimeString& pattern, DimArray<RuntimeString>& array) {
  GrowArray<RuntimeString> directories;
  GrowArray<RuntimeString> files;
  if (DIR* dir = opendir(".")) {
    while (const dirent* entry = readdir(dir)) {
      RuntimeString name(entry->d_name);
      // Every directory is listed, whatever the pattern.
      if (IsDirectory(name.CStr())) {
        directories.Append(name);
      } else if (MatchWildcard(pattern.CStr(), name.CStr())) {
        files.Append(name);  // entries stat cannot examine count as files
      }
    }
    closedir(dir);
  }
  array.Dim(static_cast<double>(directories.count) + files.count, 0.0, 0.0, 0.0);
  int32_t k = 0;
  for (int32_t i = 0; i < directories.count; ++i) array.At(k++, 0, 0, 0) = directories.data[i];
  for (int32_t i = 0; i < files.count; ++i) array.At(k++, 0, 0, 0) = files.data[i];
  // For example, 2 directories and 3 files give 3 + 65536*2 = 131075. An unreadable folder gives
  // an array of size 0 and a result of 0.
  const uint32_t packed =
      static_cast<uint32_t>(files.count) + 65536u * static_cast<uint32_t>(directories.count);
  return packed;
}
