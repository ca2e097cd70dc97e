// Stands in for the console's blitter. It runs synchronously when 1 is written
// to word 0x34, from the words latched then: raster operation 0xF0 fills with
// the pattern colour, 0xCC copies from the source (skipping source pixels
// equal to the colour key when operation bit 0x800 is set, key in bits 16-31)
// and 0xAA leaves the destination as it is (the flush and start-up operations
// change no pixel). Bit 4 of the destination and source control words starts
// at the second 16-bit pixel of the addressed 32-bit word. The source is read
// only for 0xCC. Status bit 0 reads 0: the work is done when the run returns.
// Limits on a PC: only 16-bit pixels and these three raster operations; any
// other operation and any pixel outside physical RAM abort with a message (on
// the console they would corrupt memory; the typed words of
// platform/ConsoleRegisters.h leave no other word or run value to write). Fills
// and copies go 8 pixels (16 where the host allows) at a time, keyed ones
// without a branch per pixel; a copy whose source and destination overlap
// goes row by row from the first, a keyed one pixel by pixel.
#include "platform/Blitter.h"

#include <cstring>

#include "platform/ConsoleRegisters.h"
#include "platform/PhysicalMemory.h"
#include "platform/PixelRuns.h"

namespace platform {

namespace {

using namespace console;

std::vector<BlitterOperation>& Done() {
  static auto* done = new std::vector<BlitterOperation>;  // immortal
  return *done;
}

bool recording = false;

// Host pointer of the rectangle's first pixel; aborts when any row leaves RAM.
uint16_t* Rect(uint32_t first, uint32_t stride, uint32_t w, uint32_t h, const char* what) {
  if (first & 1) HardwareFault("blitter %s address 0x%08X is not pixel aligned", what, first);
  uint64_t span = uint64_t(h - 1) * stride + uint64_t(w) * 2;
  if (span > kPhysicalRamEnd) {
    HardwareFault("blitter %s of %ux%u pixels, stride %u, at 0x%08X leaves physical RAM", what, w, h, stride,
                  first);
  }
  return reinterpret_cast<uint16_t*>(PhysicalToHost(first, uint32_t(span), what));
}

// Blocks of pixels, moved with memcpy so that no pixel is accessed through
// a pointer of another type; the compiler makes each one vector load or
// store. Eight pixels everywhere, sixteen where the host has the registers.
typedef uint16_t Pixels8 __attribute__((vector_size(16)));
typedef uint16_t Pixels16 __attribute__((vector_size(32)));

// d = s except where s equals the key, without a branch per pixel.
template <class V>
inline void KeyedBlock(uint16_t* d, const uint16_t* s, const V& key) {
  V sv, dv;
  memcpy(&sv, s, sizeof sv);
  memcpy(&dv, d, sizeof dv);
  const V out = sv == key ? dv : sv;
  memcpy(d, &out, sizeof out);
}

// A row of w >= k pixels in blocks of k; the last block ends at the row's
// end and may cover pixels done already, which gives the same pixels again
// as long as source and destination do not overlap.
template <uint32_t k, class Block>
inline void Blocks(uint32_t w, Block block) {
  uint32_t x = 0;
  for (; x + 2 * k <= w; x += 2 * k) {
    block(x);
    block(x + k);
  }
  if (x + k <= w) {
    block(x);
    x += k;
  }
  if (x < w) block(w - k);
}

// Rows of w >= k pixels in blocks of V (k pixels); sprite widths up to 3k
// take their blocks without the block loop.
template <class V>
inline void KeyedRows(uint16_t* d, uint32_t dp, const uint16_t* s, uint32_t sp, uint32_t w, uint32_t h,
                      uint16_t key) {
  constexpr uint32_t k = sizeof(V) / 2;
  const V kv = V{} + key;
  if (w <= 2 * k) {
    for (uint32_t y = 0; y < h; ++y, d += dp, s += sp) {
      KeyedBlock(d, s, kv);
      KeyedBlock(d + w - k, s + w - k, kv);
    }
  } else if (w <= 3 * k) {
    for (uint32_t y = 0; y < h; ++y, d += dp, s += sp) {
      KeyedBlock(d, s, kv);
      KeyedBlock(d + k, s + k, kv);
      KeyedBlock(d + w - k, s + w - k, kv);
    }
  } else {
    for (uint32_t y = 0; y < h; ++y, d += dp, s += sp)
      Blocks<k>(w, [&](uint32_t x) { KeyedBlock(d + x, s + x, kv); });
  }
}

// Rows of w >= k pixels copied in blocks of V (k pixels), all in one loop:
// a run copy per row would cost a call and a test of the host each. A row's
// last block ends at its end and may copy pixels again.
template <class V>
inline void CopyRows(uint16_t* d, uint32_t dp, const uint16_t* s, uint32_t sp, uint32_t w, uint32_t h) {
  constexpr uint32_t k = sizeof(V) / 2;
  auto block = [](uint16_t* to, const uint16_t* from) {
    V v;
    memcpy(&v, from, sizeof v);
    memcpy(to, &v, sizeof v);
  };
  const size_t last = w - k;  // the offset of a row's last block
  for (uint32_t y = 0; y < h; ++y, d += dp, s += sp) {
    for (size_t x = 0; x < last; x += k) block(d + x, s + x);
    block(d + last, s + last);
  }
}

#if KORVEX_WIDE_VECTORS
KORVEX_WIDE_TARGET void KeyedRowsWide(uint16_t* d, uint32_t dp, const uint16_t* s, uint32_t sp, uint32_t w,
                                      uint32_t h, uint16_t key) {
  KeyedRows<Pixels16>(d, dp, s, sp, w, h, key);
}
KORVEX_WIDE_TARGET void CopyRowsWide(uint16_t* d, uint32_t dp, const uint16_t* s, uint32_t sp, uint32_t w,
                                     uint32_t h) {
  CopyRows<Pixels16>(d, dp, s, sp, w, h);
}
#endif

void Fill(uint16_t* d, uint32_t stride, uint32_t w, uint32_t h, uint16_t colour) {
  uint32_t pitch = stride / 2;
  if (pitch == w) {  // whole rows: one run
    w *= h;
    h = 1;
  }
  for (uint32_t y = 0; y < h; ++y, d += pitch) FillPixels(d, w, colour);
}

// True when the rectangles' byte ranges share any byte.
bool Overlap(const uint16_t* d, uint32_t dStride, const uint16_t* s, uint32_t sStride, uint32_t w,
             uint32_t h) {
  const uint8_t* db = reinterpret_cast<const uint8_t*>(d);
  const uint8_t* sb = reinterpret_cast<const uint8_t*>(s);
  const size_t dSpan = size_t(h - 1) * dStride + size_t(w) * 2;
  const size_t sSpan = size_t(h - 1) * sStride + size_t(w) * 2;
  return sb < db + dSpan && db < sb + sSpan;
}

void Copy(uint16_t* d, uint32_t dStride, const uint16_t* s, uint32_t sStride, uint32_t w, uint32_t h) {
  const uint32_t dp = dStride / 2, sp = sStride / 2;
  if (Overlap(d, dStride, s, sStride, w, h)) {
    for (uint32_t y = 0; y < h; ++y, d += dp, s += sp) memmove(d, s, size_t(w) * 2);
    return;
  }
  if (dp == w && sp == w) {  // whole rows: one run
    CopyPixels(d, s, size_t(w) * h);
    return;
  }
  if (w < 8) {  // narrower than a block
    for (uint32_t y = 0; y < h; ++y, d += dp, s += sp) CopyPixels(d, s, w);
    return;
  }
#if KORVEX_WIDE_VECTORS
  if (w >= 16 && HostHasWideVectors()) return CopyRowsWide(d, dp, s, sp, w, h);
#endif
  CopyRows<Pixels8>(d, dp, s, sp, w, h);
}

void CopyKeyed(uint16_t* d, uint32_t dStride, const uint16_t* s, uint32_t sStride, uint32_t w, uint32_t h,
               uint16_t key) {
  const uint32_t dp = dStride / 2, sp = sStride / 2;
  if (w < 8 || Overlap(d, dStride, s, sStride, w, h)) {
    for (uint32_t y = 0; y < h; ++y, d += dp, s += sp) {
      for (uint32_t x = 0; x < w; ++x) {
        uint16_t c = s[x];
        if (c != key) d[x] = c;
      }
    }
    return;
  }
#if KORVEX_WIDE_VECTORS
  if (w >= 16 && HostHasWideVectors()) return KeyedRowsWide(d, dp, s, sp, w, h, key);
#endif
  KeyedRows<Pixels8>(d, dp, s, sp, w, h, key);
}

void Run() {
  const uint32_t* r = blitterWords;
  uint32_t operation = r[kOperation / 4];
  // The flush after every operation changes nothing: only the log sees it.
  const RasterOp rop = RasterOpOf(operation);
  if (rop == RasterOp::kKeep && !recording) return;
  BlitterOperation op{};
  op.rop = rop;
  op.width = WidthOf(r[kSize / 4]);
  op.height = HeightOf(r[kSize / 4]);
  op.destination = r[kDstAddress / 4] + ((r[kDstControl / 4] & kSecondPixel) ? 2 : 0);
  op.destinationStride = r[kDstStride / 4];
  switch (rop) {
    case RasterOp::kKeep:
      break;
    case RasterOp::kPattern:
      op.colour = uint16_t(r[kPatColour0 / 4]);
      break;
    case RasterOp::kSource:
      op.source = r[kSrcAddress / 4] + ((r[kSrcControl / 4] & kSecondPixel) ? 2 : 0);
      op.sourceStride = r[kSrcStride / 4];
      op.keyed = (operation & kKeyed) != 0;
      op.key = op.keyed ? KeyOf(operation) : 0;
      break;
    default:
      HardwareFault(
          "blitter raster operation 0x%02X (operation word 0x%08X) is not one the "
          "runtime uses",
          unsigned(rop), operation);
  }
  if (op.width && op.height && rop != RasterOp::kKeep) {
    uint16_t* d = Rect(op.destination, op.destinationStride, op.width, op.height, "destination");
    if (rop == RasterOp::kPattern) {
      Fill(d, op.destinationStride, op.width, op.height, op.colour);
    } else {
      const uint16_t* s = Rect(op.source, op.sourceStride, op.width, op.height, "source");
      if (op.keyed) {
        CopyKeyed(d, op.destinationStride, s, op.sourceStride, op.width, op.height, op.key);
      } else {
        Copy(d, op.destinationStride, s, op.sourceStride, op.width, op.height);
      }
    }
  }
  if (recording) Done().push_back(op);
}

}  // namespace

void BlitterRun() { Run(); }

std::vector<BlitterOperation> TakeBlitterOperations() {
  std::vector<BlitterOperation> out;
  out.swap(Done());
  return out;
}

void RecordBlitterOperations(bool on) { recording = on; }

}  // namespace platform
