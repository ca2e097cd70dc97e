// libFuzzer target: the BMP and PNG readers over arbitrary file bytes, into
// a fresh image and into one whose buffer is reused; every decoded pixel is
// read back, so a buffer shorter than its picture is caught.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "gfx2d/RgbaImage.h"
#include "tools/fuzz/FuzzWork.h"

namespace {

void Check(const RgbaImage& im) {
  if (im.width <= 0 || im.height <= 0 || !im.pixels) abort();
  const int64_t n = int64_t(im.width) * im.height * 4;
  if (n > im.capacity || n > kMaxImagePixels * 4) abort();
  uint32_t sum = 0;
  for (int64_t i = 0; i < n; i += 4) {
    const uint8_t* p = im.pixels + i;
    sum += p[0] + p[1] + p[2] + p[3];
  }
  volatile uint32_t keep = sum;
  (void)keep;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  static const std::string path = FuzzWorkFolder("IMAGE_FUZZ_DIR") + "/input.img";
  WriteFuzzInput(path, data, size);
  const uint32_t colour = (size & 1) ? kNoColourKey : 0x00FF00;

  RgbaImage fresh;
  if (fresh.LoadBmp(path.c_str(), colour)) Check(fresh);
  if (fresh.LoadPng(path.c_str(), colour)) Check(fresh);

  // A buffer of 64 pixels already held: reused or replaced, never overrun.
  RgbaImage reused;
  if (!reused.Resize(8, 8)) abort();
  if (reused.LoadPng(path.c_str(), colour)) Check(reused);
  if (reused.LoadBmp(path.c_str(), colour)) Check(reused);
  return 0;
}
