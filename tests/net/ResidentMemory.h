// The resident memory of this process, for the network tests and figures
// that measure what a host gives back.
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdio>

namespace residentmemory {

// Bytes of this process in memory (0 when the system does not say).
inline size_t ResidentBytes() {
  FILE* f = fopen("/proc/self/statm", "r");
  long pages = 0, resident = 0;
  if (f) {
    if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    fclose(f);
  }
  return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace residentmemory
