// libFuzzer target: the BMP and PNG readers over arbitrary file bytes, into
// a fresh image and into one whose buffer is reused; every decoded pixel is
// read back, so a buffer shorter than its picture is caught. A picture read
// has the size the size probe gives, and the heap each read takes, every
// block of the process counted (libpng's chunks and zlib's state too), stays
// within a share of the picture the probe gives.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "gfx2d/RgbaImage.h"
#include "tests/ProcessHeap.h"
#include "tools/fuzz/FuzzWork.h"

namespace {

// What a read may hold: the file's rows, the row pointers and the pixels
// (16 bytes a pixel covers them), libpng's rows of up to 8 bytes a pixel
// before its expansions, and room for libpng's and zlib's state and the
// stream.
constexpr int64_t kHeapPerPixel = 16, kHeapPerSide = 32, kHeapFixedBytes = 256 << 10;

int32_t probedWidth = 0, probedHeight = 0;  // 0 x 0 when the probe refuses

void Check(const RgbaImage& im) {
  if (im.width <= 0 || im.height <= 0 || !im.pixels) abort();
  if (im.width != probedWidth || im.height != probedHeight) abort();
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

// Runs one read (LoadBmp or LoadPng) on image, checking its heap, and the
// image when the read succeeds.
void Read(int (RgbaImage::*load)(const char*, uint32_t), RgbaImage& image, const std::string& path,
          uint32_t colour) {
  int loaded;
  size_t growth;
  {
    process_heap::PeakScope peak;
    loaded = (image.*load)(path.c_str(), colour);
    growth = peak.Growth();
  }
  const int64_t bound = kHeapPerPixel * probedWidth * probedHeight +
                        kHeapPerSide * (int64_t(probedWidth) + probedHeight) + kHeapFixedBytes;
  char what[64];
  snprintf(what, sizeof what, "heap of a read of a %d x %d picture", probedWidth, probedHeight);
  CheckSpent(what, growth, uint64_t(bound));
  if (loaded) Check(image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  static const std::string path = FuzzWorkFolder("IMAGE_FUZZ_DIR") + "/input.img";
  WriteFuzzInput(path, data, size);
  const uint32_t colour = (size & 1) ? kNoColourKey : 0x00FF00;
  if (!ReadImageSize(path.c_str(), &probedWidth, &probedHeight)) probedWidth = probedHeight = 0;

  RgbaImage fresh;
  Read(&RgbaImage::LoadBmp, fresh, path, colour);
  Read(&RgbaImage::LoadPng, fresh, path, colour);

  // A buffer of 64 pixels already held: reused or replaced, never overrun.
  RgbaImage reused;
  if (!reused.Resize(8, 8)) abort();
  Read(&RgbaImage::LoadPng, reused, path, colour);
  Read(&RgbaImage::LoadBmp, reused, path, colour);
  return 0;
}
