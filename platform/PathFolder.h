// The folder of a path, for every place that splits one. The callers want
// two different things, kept apart here: the folder to open or test
// (FolderOf), and the text to put before a name found inside a file so that
// it reads from the file's folder (FolderPrefixOf).
#pragma once
#include <string>

namespace platform {

// What comes before the path's last '/'; "." when it has none. A name right
// under the root has an empty folder text, for which `root` is given ("/" to
// name the root; "" where the caller joins folder + "/" + name itself).
inline std::string FolderOf(const std::string& path, const char* root = "/") {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? root : path.substr(0, slash);
}

// Everything up to and with the last '/' or '\' (names in files may come
// from either system); "" when there is none.
inline std::string FolderPrefixOf(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace platform
