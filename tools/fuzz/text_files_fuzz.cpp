// libFuzzer target: arbitrary bytes as an INI file (load, lookups, edits,
// save and reload), as a line file (picks, stores, write-back and reload) and
// as a file read through a channel in lines, texts and binary values. A few
// bytes from the end of the input choose line numbers, counts and edits.
// The heap an INI load takes, every block of the process counted (the C
// library's included), must stay in proportion to the file.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files/FileChannels.h"
#include "files/IniStore.h"
#include "files/LineFileCache.h"
#include "runtime/RuntimeGlobals.h"
#include "tests/ProcessHeap.h"
#include "tests/WholeFile.h"
#include "tools/fuzz/FuzzWork.h"

namespace {

// What an INI load may hold: a few dozen bytes for each byte of the file (a
// section or an entry every five bytes, with its texts) and room for the
// stream and the names. A load past that (empty headers copying a long name)
// must be refused within it.
constexpr size_t kHeapPerFileByte = 32, kHeapFixedBytes = 64 << 10;

const std::string& WorkFolder() { return FuzzWorkFolder("TEXT_FUZZ_DIR"); }

void WriteInput(const std::string& path, const std::string& bytes) {
  WriteFuzzInput(path, bytes.data(), bytes.size());
}

std::string ReadBack(const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(path, &bytes)) abort();
  return bytes;
}

// Loads the INI file at path into the global store, as SELECTINI does, and
// ends the run when the load's heap is out of proportion to the file. True
// when the load was refused (the store left unnamed).
bool SelectIni(const std::string& path) {
  const size_t bytes = ReadBack(path).size();
  process_heap::PeakScope peak;
  SELECTINI(RuntimeString(path.c_str()));
  CheckSpent("heap of an INI load", peak.Growth(), kHeapPerFileByte * bytes + kHeapFixedBytes);
  return TheIniTable().fileName.Length() == 0;
}

// The line a channel read answers at `at`, moving `at` past it: up to a line
// feed within the next 1024 bytes (a carriage return before it dropped), else
// those bytes; the text ends at a 0 byte.
std::string LineAt(const std::string& content, size_t& at) {
  const std::string window = content.substr(at, 1024);
  size_t feed = window.find('\n');
  std::string line = window.substr(0, feed);
  at += feed == std::string::npos ? window.size() : feed + 1;
  if (!line.empty() && line.back() == '\r' && (feed != std::string::npos || window.size() < 1024))
    line.pop_back();
  return line.c_str();
}

// Reads the channel to its end in steps the input picks, each checked against
// the content. Reads past the end are fatal by design, so each step asks only
// for what is left.
void ReadChannel(const std::string& path, const std::string& content, FuzzedDataProvider& choices) {
  const double channel = choices.ConsumeIntegralInRange<int>(0, kFileChannelCount - 1);
  if (OPENCHANNEL(channel, RuntimeString(path.c_str()), 1) != 1.0) abort();
  const FileRecord& record = FileChannelTable()[static_cast<int>(channel)];
  uint32_t pattern = choices.ConsumeIntegral<uint32_t>();
  const int32_t textCount = choices.ConsumeIntegralInRange<int32_t>(-1, 1100);
  RuntimeString text;
  size_t at = 0;
  for (int step = 0; step < 48 && CHANNELATEND(channel) == 0.0;
       ++step, pattern = pattern >> 2 | pattern << 30) {
    const uint32_t left = static_cast<uint32_t>(record.size) - static_cast<uint32_t>(record.position);
    switch (pattern & 3) {
      case 0:
        FETCHLINE(channel, text);
        if (LineAt(content, at) != text.CStr()) abort();
        break;
      case 1:
        FETCHNUMLINE(channel);
        LineAt(content, at);
        break;
      case 2: {
        const uint32_t n = textCount < 0 || static_cast<uint32_t>(textCount) <= left ? textCount : left;
        FETCHTEXT(channel, text, textCount < 0 ? -1.0 : static_cast<double>(n));
        if (textCount > 0 && (content.substr(at, n).c_str() != std::string(text.CStr()))) abort();
        if (textCount > 0) at += n;
        break;
      }
      default:
        if (left >= 8)
          FETCHNUMBER(channel), at += 8;
        else if (left >= 4)
          FETCHLONG(channel), at += 4;
        else if (left >= 2)
          FETCHWORD(channel), at += 2;
        else
          FETCHBYTE(channel), at += 1;
        break;
    }
    if (static_cast<uint32_t>(record.position) != at) abort();
  }
  CLOSECHANNEL(channel);
}

// The file's lines as the cache reads them: split at line feeds, one carriage
// return at the end of each dropped, nothing after a final line feed.
std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t feed = bytes.find('\n', at);
    if (feed == std::string::npos) feed = bytes.size();
    std::string line = bytes.substr(at, feed - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = feed + 1;
  }
  return lines;
}

// What a pick answers for a line of text the slots hold whole.
std::string PickOf(const std::vector<std::string>& lines, int n) {
  if (n < 0 || n >= static_cast<int>(lines.size())) return "NO_DATA";
  std::string text = lines[n].c_str();
  while (!text.empty() && static_cast<unsigned char>(text.back()) < 32) text.pop_back();
  return text.empty() ? "NO_DATA" : text;
}

// Picks and stores; then the written-back file must hold every line it had,
// with the stored lines replaced, unless the slots could not hold it whole.
void LineFile(const std::string& path, const std::string& content, const std::string& storeText,
              FuzzedDataProvider& choices) {
  const RuntimeString name(path.c_str());
  const int picks[] = {0, 1, choices.ConsumeIntegralInRange<int>(-2, 257), 255};
  std::vector<std::string> lines = SplitLines(content);
  bool whole = lines.size() <= static_cast<size_t>(LineFileCache::kLines);
  for (const std::string& line : lines)
    whole = whole && line.size() < LineFileCache::kLineSize && line.find('\0') == std::string::npos;
  for (int n : picks) {
    RuntimeString got = PICKFILELINE(name, n);
    if (whole && PickOf(lines, n) != got.CStr()) abort();
  }

  const int textLine = choices.ConsumeIntegralInRange<int>(-1, 256);
  const int numberLine = choices.ConsumeIntegralInRange<int>(0, 255);
  const double value = choices.ConsumeFloatingPoint<double>();
  const RuntimeString number(value);
  const RuntimeString text(storeText.c_str());
  SETFILELINE(name, textLine, text);
  SETFILENUMBER(name, numberLine, value);
  FlushLineFile();

  const std::string written = ReadBack(path);
  if (!whole) {
    if (written != content) abort();  // stores into a file the slots cut are refused
  } else if (strlen(text.CStr()) < LineFileCache::kLineSize && !strchr(text.CStr(), '\n')) {
    if (lines.empty()) lines.push_back("");  // an empty file reads as one empty line
    if (textLine >= 0 && textLine < LineFileCache::kLines) {
      if (textLine >= static_cast<int>(lines.size())) lines.resize(textLine + 1);
      lines[textLine] = text.CStr();
    }
    if (numberLine >= static_cast<int>(lines.size())) lines.resize(numberLine + 1);
    lines[numberLine] = number.CStr();
    std::string expected;
    for (const std::string& line : lines) expected += line + "\r\n";
    if (written != expected) abort();
  }
  for (int n : picks) PICKFILENUMBER(name, n);  // the written-back file, read again
  FlushLineFile();
}

// The store's sections and entries as plain texts.
std::vector<std::string> Snapshot(const IniFile& store) {
  std::vector<std::string> texts;
  for (int32_t s = 0; s < store.sections.count; ++s) {
    const IniSection& section = store.sections.data[s];
    texts.push_back(std::string("[") + section.name.CStr());
    for (int32_t e = 0; e < section.entries.count; ++e)
      texts.push_back(std::string(section.entries.data[e].key.CStr()) + "=" +
                      section.entries.data[e].value.CStr());
  }
  return texts;
}

// Loads, lookups and edits. A loaded store written back must load as itself,
// and an entry written with plain words must read back; a refused file must
// stay as it was.
void Ini(const std::string& path, const std::string& storeText, FuzzedDataProvider& choices) {
  const RuntimeString name(path.c_str());
  const std::string original = ReadBack(path);
  const bool refused = SelectIni(path);
  IniFile& table = TheIniTable();
  const std::vector<std::string> loaded = Snapshot(table);
  table.dirty = 1;
  table.Save();  // as the next selection does, but measured before its load
  if (SelectIni(path) != refused || Snapshot(table) != loaded) abort();
  RuntimeString section("missing"), key("missing");
  if (table.sections.count > 0) {
    const IniSection& s = table.sections.data[choices.ConsumeIntegral<uint8_t>() % table.sections.count];
    section = s.name;
    if (s.entries.count > 0) key = s.entries.data[choices.ConsumeIntegral<uint8_t>() % s.entries.count].key;
  }
  READINI(section, key);
  READINI(RuntimeString("missing"), key);
  const RuntimeString value(storeText.c_str());
  switch (choices.ConsumeIntegral<uint8_t>() & 3) {
    case 0:
      WRITEINI(section, key, RuntimeString(""));
      break;  // remove the entry
    case 1:
      WRITEINI(section, RuntimeString(""), RuntimeString(""));
      break;  // remove the section
    case 2:
      WRITEINI(section, value, value);
      break;
    default:
      WRITEINI(value, key, value);
      break;
  }
  WRITEINI(RuntimeString("fuzz-check"), RuntimeString("key"), RuntimeString("value"));
  SELECTINI(name);  // saves the edits, then reads them back
  if (refused && ReadBack(path) != original) abort();
  // An edit with line feeds, blanks or '=' in a name can write lines that
  // read back as other entries; with plain words the written entry must hold.
  bool plain = !refused;
  for (char c : storeText) plain = plain && isalnum(static_cast<unsigned char>(c));
  if (plain && strcmp(READINI(RuntimeString("fuzz-check"), RuntimeString("key")).CStr(), "value") != 0)
    abort();
  READINI(section, key);
  FlushIniTable();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  FuzzedDataProvider choices(data, size);
  const size_t storeLength = choices.ConsumeIntegralInRange<size_t>(0, 1100);
  const std::string content = choices.ConsumeRemainingBytesAsString();
  const std::string storeText = content.substr(0, storeLength);
  // The choices come from the end of the input, so a fresh provider over the
  // same bytes hands them out again for each part.
  const std::string path = WorkFolder() + "/input.txt";

  WriteInput(path, content);
  FuzzedDataProvider channelChoices(data, size);
  channelChoices.ConsumeIntegral<size_t>();
  ReadChannel(path, content, channelChoices);

  FuzzedDataProvider lineChoices(data, size);
  LineFile(path, content, storeText, lineChoices);

  WriteInput(path, content);
  FuzzedDataProvider iniChoices(data, size);
  Ini(path, storeText, iniChoices);
  return 0;
}
