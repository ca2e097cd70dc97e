// libFuzzer target: the crate's directory walk, entry decoding and whole
// lookups over arbitrary archive bytes, and both codec modes over arbitrary
// streams (with encode/decode round trips).
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "files/Crate.h"
#include "files/CrateCodec.h"

namespace {

std::string& WorkFolder() {
  static std::string* folder = [] {
    // Memory-backed when the system has it: every run writes two files.
    char templ[] = "/dev/shm/crate-fuzz-XXXXXX";
    if (access("/dev/shm", W_OK) != 0) memcpy(templ, "/tmp/crate-fuzz-XXXXXX", sizeof "/tmp/crate-fuzz-XXXXXX");
    if (!mkdtemp(templ)) abort();
    setenv("KORVEX_ROOT", templ, 1);  // temporary entry files land here too
    return new std::string(templ);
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
  FILE* f = fopen(archive.c_str(), "wb");
  if (!f) abort();
  fwrite(data, 1, size, f);
  fclose(f);
  Crate crate;
  crate.Assign(archive.c_str());
  char out[Crate::kPathSize];
  snprintf(out, sizeof out, "%s/%s", WorkFolder().c_str(), request.empty() ? "x" : request.c_str());
  crate.FindFile(out, out);
  crate.FindFile("x/other", out);
  crate.Reset();
  return 0;
}
