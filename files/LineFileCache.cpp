#include "files/LineFileCache.h"

#include <cstdlib>
#include <cstring>

#include "files/Crate.h"
#include "files/CrateCommands.h"
#include "files/FileAccess.h"
#include "runtime/Convert.h"
#include "runtime/RuntimeGlobals.h"

namespace {

LineFileCache cache;  // trivially destructible: nothing runs at exit but FlushLineFile

void WriteBack(const LineFileCache& c) {
  FILE* f = CreateFileForWriting(c.path);
  if (!f) return;
  for (int32_t k = 0; k <= c.highestLine && k < LineFileCache::kLines; ++k) {
    fwrite(c.lines[k], 1, strlen(c.lines[k]), f);
    fwrite("\r\n", 1, 2, f);
  }
  fclose(f);
}

// True when the next byte ends the line; it stays unread.
bool AtLineEnd(FILE* f) {
  int next = getc(f);
  ungetc(next, f);
  return next == '\n' || next == EOF;
}

// Reads up to 256 lines; a line longer than a slot keeps its first 1023
// bytes and the rest of it is skipped, so line numbers stay those of the file.
// Either loss marks the cache as cut, and so does a 0 byte in a line: a slot
// ends at its first 0, so a write-back would drop the rest of that line.
void ReadLines(FILE* f, LineFileCache& c) {
  int line = 0;
  while (line < LineFileCache::kLines) {
    int ch = getc(f);
    if (ch == EOF) break;
    char* slot = c.lines[line];
    int length = 0;
    bool endSkipped = false;  // the line's closing '\r' found no room and was passed over
    while (ch != EOF && ch != '\n') {
      if (ch == 0) c.cut = 1;
      if (length < LineFileCache::kLineSize - 1)
        slot[length++] = static_cast<char>(ch);
      else if (ch == '\r' && !endSkipped && AtLineEnd(f))
        endSkipped = true;  // a full slot still ends in "\r\n"
      else
        c.cut = 1;
      ch = getc(f);
    }
    // The slot's last byte is the line's text when the closing '\r' was passed over.
    if (!endSkipped && length > 0 && slot[length - 1] == '\r') --length;
    slot[length] = '\0';
    c.highestLine = line++;
  }
  if (line == LineFileCache::kLines && getc(f) != EOF) c.cut = 1;
}

void CopyIntoSlot(char* slot, const char* text) {
  size_t n = strnlen(text, LineFileCache::kLineSize - 1);
  memcpy(slot, text, n);
  slot[n] = '\0';
}

}  // namespace

LineFileCache& TheLineFileCache() { return cache; }

double LineFileCache::Select(const char* name) {
  if (name && strcmp(name, path) == 0) return 0;
  if (path[0] && dirty) WriteBack(*this);
  memset(lines, 0, sizeof lines);
  dirty = 0;
  cut = 0;
  highestLine = 0;
  path[0] = '\0';
  if (!name) return 0;

  if (strlen(name) >= sizeof path) {  // cannot be kept, so cannot be current
    SetErrorNumber(FileIoFailed);
    return 3;
  }
  strcpy(path, name);
  char resolved[Crate::kPathSize];
  FileRecord record;
  if (!ResolveResourceName(name, resolved, sizeof resolved) || !record.OpenRead(resolved)) {
    SetErrorNumber(FileIoFailed);
    return 3;
  }
  ReadLines(record.stream, *this);
  return 0;
}

void FlushLineFile() { cache.Select(nullptr); }

void SetFileLine(const char* file, int line, const RuntimeString& text) {
  if (line < 0 || line >= LineFileCache::kLines) {
    SetErrorNumber(OutOfRange);
    return;
  }
  cache.Select(file);
  // A name too long to keep never became current: nothing to store into.
  if (!file || strcmp(cache.path, file) != 0) return;
  if (cache.cut) {  // the slots do not hold the whole file: keep it as it is
    SetErrorNumber(FileIoFailed);
    return;
  }
  CopyIntoSlot(cache.lines[line], text.CStr());
  if (line > cache.highestLine) cache.highestLine = line;
  cache.dirty = 1;
}

void SETFILELINE(const RuntimeString& file, double line, const RuntimeString& text) {
  SetFileLine(file.CStr(), SaturateToInt(line), text);
}

void SETFILENUMBER(const RuntimeString& file, double line, double number) {
  SetFileLine(file.CStr(), SaturateToInt(line), RuntimeString(number));
}

void PickFileLine(const char* file, unsigned line, RuntimeString& out) {
  if (line >= static_cast<unsigned>(LineFileCache::kLines)) {
    out = "NO_DATA";
    SetErrorNumber(OutOfRange);
    return;
  }
  if (cache.Select(file) != 0) {
    out = "NO_FILE";
    return;
  }
  const char* text = cache.lines[line];
  size_t n = strlen(text);
  while (n > 0 && static_cast<unsigned char>(text[n - 1]) < 32) --n;
  if (n == 0) {
    out = "NO_DATA";
    return;
  }
  out = text;
  out.Truncate(static_cast<uint32_t>(n));
}

RuntimeString PICKFILELINE(const RuntimeString& file, double line) {
  RuntimeString out;
  PickFileLine(file.CStr(), static_cast<unsigned>(SaturateToInt(line)), out);
  return out;
}

double PICKFILENUMBER(const RuntimeString& file, double line) {
  return strtod(PICKFILELINE(file, line).CStr(), nullptr);
}
