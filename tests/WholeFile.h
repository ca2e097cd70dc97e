// Whole-file reads shared by the tests and the fuzz targets (no gtest here).
#pragma once
#include <cstdio>
#include <string>

// Reads the whole file into out; false when it cannot be opened.
inline bool ReadWholeFile(const std::string& path, std::string* out) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  out->clear();
  char block[4096];
  size_t got;
  while ((got = fread(block, 1, sizeof block, f)) > 0) out->append(block, got);
  fclose(f);
  return true;
}
