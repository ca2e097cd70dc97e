// Files of the fuzz targets: a private work folder and the input written
// there as a file; the end of a run whose reader spent more than its share.
#pragma once
#include <sanitizer/common_interface_defs.h>
#include <stdlib.h>

#include <cstdint>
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

// Ends the run when spent (bytes of heap, or written) is beyond bound,
// saying what where the fuzzer's report goes: a target may have closed
// standard error.
inline void CheckSpent(const char* what, uint64_t spent, uint64_t bound) {
  if (spent <= bound) return;
  char line[256];
  snprintf(line, sizeof line, "%s: %llu bytes, bound %llu", what, static_cast<unsigned long long>(spent),
           static_cast<unsigned long long>(bound));
  __sanitizer_report_error_summary(line);
  abort();
}
