/*
 * Answers the language's file and folder commands from the disk. Tests and sizes find a file as
 * fopen_case does, ignoring letter case. Erasing and changing folder use the name exactly as
 * given. The working folder comes back with '/' separators.
 */
#include "files/FileCommands.h"

#include <unistd.h>

#include <cstring>

#include "files/FileAccess.h"

double TESTFILE(const RuntimeString& path) {
  FILE* f = fopen_case(path.CStr(), "rb");
  if (!f) return 0.0;
  fclose(f);
  return 1.0;
}

double MEASUREFILE(const RuntimeString& path) {
  FileRecord record;
  if (!record.OpenRead(path.CStr())) return 0.0;
  // The record's destructor closes the stream on return.
  return static_cast<double>(static_cast<uint32_t>(record.size));
}

void ERASEFILE(const RuntimeString& path) { remove(path.CStr()); }

double CHANGEDIR(const RuntimeString& path) {
  int ok = chdir(path.CStr()) == 0 ? 1 : 0;
  printf("chdir(\"%s\") = %d\n", path.CStr(), ok);
  return ok;
}

RuntimeString QUERYWORKDIR() {
  char buffer[260];
  // A failed getcwd leaves empty text, which the step below turns into "/".
  if (!getcwd(buffer, sizeof buffer)) buffer[0] = '\0';
  RuntimeString text(buffer);
  FixPathSlashes(text);
  if (text.Length() == 0 || text.CStr()[text.Length() - 1] != '/') text += "/";
  return text;
}

void FixPathSlashes(RuntimeString& text) {
  for (uint32_t i = 0; i < text.Length(); ++i)
    if (text.data[i] == '\\') text.data[i] = '/';
}
