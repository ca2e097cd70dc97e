// Files of the fuzz targets: a private work folder and the input written
// there as a file.
#pragma once
#include <stdlib.h>

#include <cstdio>
#include <string>

// A new folder of this process inside the one the check script names in the
// environment variable envName (and removes), else in /tmp; it is also the
// host root. Parallel workers each need their own.
inline const std::string& FuzzWorkFolder(const char* envName) {
  static std::string* folder = [envName] {
    const char* given = getenv(envName);
    std::string templ = std::string(given ? given : "/tmp") + "/fuzz-XXXXXX";
    if (!mkdtemp(&templ[0])) abort();
    setenv("KORVEX_ROOT", templ.c_str(), 1);
    return new std::string(templ);
  }();
  return *folder;
}

// Writes size bytes as the whole file path; ends the run when it cannot.
inline void WriteFuzzInput(const std::string& path, const void* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) abort();
  fwrite(data, 1, size, f);
  fclose(f);
}
