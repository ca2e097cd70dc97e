// cratetool: packs a folder into a crate archive, or lists one.
//   cratetool pack <archive> <folder> [--from-end]
//   cratetool list <archive>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/CratePack.h"

int main(int argc, char** argv) {
  if (argc >= 4 && strcmp(argv[1], "pack") == 0) {
    bool fromEnd = argc >= 5 && strcmp(argv[4], "--from-end") == 0;
    std::string error;
    if (!PackFolder(argv[3], argv[2], fromEnd, error)) {
      fprintf(stderr, "cratetool: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (argc == 3 && strcmp(argv[1], "list") == 0) return ListCrate(argv[2], stdout) ? 0 : 1;
  fprintf(stderr,
          "usage: cratetool pack <archive> <folder> [--from-end]\n"
          "       cratetool list <archive>\n");
  return 2;
}
