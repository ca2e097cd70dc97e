// libFuzzer target: the crate's directory walk, entry decoding and whole
// lookups over arbitrary archive bytes, and both codec modes over arbitrary
// streams (with encode/decode round trips). Lookups in a run, which walks
// the directory once for the names it is given, must find what lookups
// alone find, for those names and for others.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/Crate.h"
#include "files/CrateCodec.h"
#include "tools/fuzz/FuzzWork.h"

namespace {

// The folder for the archive file and the temporary entry files: the one
// the check script names (and removes), else a new one.
std::string& WorkFolder() {
  static std::string* folder = [] {
    const char* given = getenv("CRATE_FUZZ_DIR");
    char templ[] = "/tmp/crate-fuzz-XXXXXX";
    if (!given && !(given = mkdtemp(templ))) abort();
    setenv("KORVEX_ROOT", given, 1);
    return new std::string(given);
  }();
  return *folder;
}

void RoundTrip(int32_t mode, const uint8_t* data, int32_t n) {
  CrateCodec encoder;
  encoder.mode = mode;
  encoder.Compress(data, n);
  if (encoder.outputLength == 0) return;
  CrateCodec decoder;
  decoder.mode = mode;
  decoder.Decompress(encoder.output, encoder.outputLength);
  if (decoder.Failed() || decoder.outputLength != n || memcmp(decoder.output, data, n) != 0) abort();
}

// What a series of lookups and peeks told, alone or in a run: results, keys
// and the bytes extracted.
std::string Lookups(const std::string& archive, const std::vector<std::string>& names, bool inRun) {
  Crate slot;
  slot.Assign(archive.c_str());
  std::string told;
  {
    // Every name but the last: that one is looked up as outside a run.
    std::vector<const char*> given;
    for (size_t i = 0; i + 1 < names.size(); ++i) given.push_back(names[i].c_str());
    std::unique_ptr<Crate::Run> run(inRun ? new Crate::Run(&slot, given) : nullptr);
    for (const std::string& name : names) {
      ResourceKey peeked, key;
      told += slot.PeekEntry(name.c_str(), &peeked) ? "peeked " : "not peeked ";
      char out[Crate::kPathSize];
      const int result = slot.FindFile(name.c_str(), out, sizeof out, nullptr, &key);
      told += std::to_string(result) + " " + std::to_string(key.kind) + " " + std::to_string(key.first) +
              " " + std::to_string(key.second) + " " + std::to_string(peeked.first) + " " +
              std::to_string(slot.enabled);
      if (result == 1) {
        if (FILE* f = fopen(out, "rb")) {
          char buffer[4096];
          size_t n;
          while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) told.append(buffer, n);
          fclose(f);
        }
      }
      told += "\n";
    }
  }
  slot.Reset();
  return told;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  const int32_t n = static_cast<int32_t>(size);

  CrateCodec codec;
  codec.mode = CrateCodec::kModeLzo;
  codec.Decompress(data, n);
  codec.mode = 0;
  codec.Decompress(data, n);
  if (size <= 512) {  // the LZSS encoder's window scan is slow by design
    RoundTrip(0, data, n);
    RoundTrip(CrateCodec::kModeLzo, data, n);
  }

  std::string request = "missing";
  if (size > 0) {
    FILE* memory = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!memory) return 0;
    CrateDirectory directory;
    if (directory.Open(memory) == CrateDirectory::OpenResult::kOk) {
      CrateEntry entry;
      for (int k = 0; k < 64 && directory.Next(entry); ++k) {
        if (k == 0) request = entry.name;
        directory.Decode(entry, codec);
        CrateSafeName(entry.name);
      }
    }
    fclose(memory);
  }

  // The whole lookup, as a loader makes it, on the same bytes as a file.
  const std::string archive = WorkFolder() + "/archive.ram";
  WriteFuzzInput(archive, data, size);
  Crate crate;
  crate.Assign(archive.c_str());
  char out[Crate::kPathSize];
  snprintf(out, sizeof out, "%s/%s", WorkFolder().c_str(), request.empty() ? "x" : request.c_str());
  crate.FindFile(out, out);
  crate.FindFile("x/other", out);
  crate.Reset();

  std::string upper = request;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  const std::vector<std::string> names = {"x/" + request, "y/" + upper, "x/other", "z/" + request};
  fflush(stdout);
  if (Lookups(archive, names, false) != Lookups(archive, names, true)) abort();
  return 0;
}
