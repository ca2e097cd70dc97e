// libFuzzer target: arbitrary bytes as "lang.dat", read into the language
// table. Any file loads without a fault into entries of six texts; a file of
// plain lines (no empty piece, no carriage return, no 0 byte, none longer than
// a channel line) gives exactly its lines of seven comma-separated pieces,
// worked out here without the reader.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/Language.h"
#include "tools/fuzz/FuzzWork.h"

DimArray<LanguageEntry> LanguageTable;
double CurrentLanguage = 0;

namespace {

void Check(bool ok) {
  if (!ok) abort();
}

std::vector<std::string> Split(const std::string& text, char at) {
  std::vector<std::string> pieces(1);
  for (char c : text) {
    if (c == at)
      pieces.emplace_back();
    else
      pieces.back() += c;
  }
  return pieces;
}

// The entries of a plain file, or false when the file is not plain.
bool PlainEntries(const std::string& file, std::vector<std::vector<std::string>>* entries) {
  std::vector<std::string> lines = Split(file, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  for (const std::string& line : lines) {
    if (line.size() > 1000 || line.find('\r') != std::string::npos || line.find('\0') != std::string::npos)
      return false;
    if (line.empty()) continue;
    const std::vector<std::string> pieces = Split(line, ',');
    for (const std::string& p : pieces) {
      if (p.empty()) return false;
    }
    if (pieces.size() == 7) entries->emplace_back(pieces.begin() + 1, pieces.end());
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = chdir(FuzzWorkFolder("LANGUAGE_FUZZ_DIR").c_str()) == 0;
  Check(ready);
  WriteFuzzInput("lang.dat", data, size);
  LanguageTable.Dim(0);
  Check(ReadLanguageFile());
  const int32_t count = LanguageTable.data == nullptr ? 0 : LanguageTable.dim0;
  const std::string file(reinterpret_cast<const char*>(data), size);
  Check(count <= static_cast<int32_t>(Split(file, '\n').size()));
  std::vector<std::vector<std::string>> want;
  if (!PlainEntries(file, &want)) return 0;
  Check(count == static_cast<int32_t>(want.size()));
  for (int32_t k = 0; k < count; ++k) {
    for (int language = 0; language < kLanguageCount; ++language) {
      CurrentLanguage = language;
      Check(std::string(GameText(k).CStr()) == want[k][language]);
    }
  }
  CurrentLanguage = 0;
  return 0;
}
