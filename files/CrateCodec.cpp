/*
 * Compresses and decompresses byte buffers either as LZO1X behind a 4-byte little-endian length or
 * as an LZSS format of flag-byte groups, chosen by mode on each Compress or Decompress call. LZSS
 * writes through PutByte, which grows output and also feeds the 2048-byte ring that the LZSS
 * decoder copies references from; LZO writes straight into output after one Reserve. Each entry
 * call first frees the previous output and clears the failure flag, so a codec holds only its
 * latest result. The LZSS encoder keeps newest-first positions per two-byte key in hashChains,
 * emptied at the start of each encode.
 */
#include "files/CrateCodec.h"

#include <lzo/lzo1x.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr int kBuckets = 4096;
constexpr int kBucketSlots = 16;
// Keeping encoded distances at or below 2047 means distance >> 7 fits the four high bits of a
// reference's first byte and distance & 0x7F fits the second byte.
constexpr int32_t kWindow = CrateCodec::kRingSize - 1;
// The most either encoder makes of the longest input (LZSS: 9 bytes per 8
// literals), so growth never has to go beyond it.
constexpr int64_t kMaxOutput =
    static_cast<int64_t>(CrateCodec::kMaxLength) + CrateCodec::kMaxLength / 8 + 1032;

bool LzoReady() {
  // lzo_init runs once, on the first call, and its outcome is kept for every later call.
  static const bool ready = lzo_init() == LZO_E_OK;
  return ready;
}

// Uses the low 6 bits of each byte, giving 0..4095, one key per bucket. For example, 0x41,0x42
// gives (1<<6)|2 = 66. Bytes that differ only in their top two bits share a bucket, so candidates
// are still compared byte by byte.
inline int BucketKey(uint8_t b0, uint8_t b1) { return ((b0 & 0x3F) << 6) | (b1 & 0x3F); }

inline uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

inline void WriteLe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

CrateCodec::~CrateCodec() {
  FreeOutput();
  delete[] hashChains;
}

// Also rewinds the ring position and drops the capacity, so the next PutByte starts a fresh
// buffer.
void CrateCodec::FreeOutput() {
  delete[] output;
  output = nullptr;
  outputLength = 0;
  ringPosition = 0;
  capacity_ = 0;
}

// Only grows the buffer: a smaller request keeps the current one. On allocation failure the old
// buffer and its length stay intact.
bool CrateCodec::Reserve(int64_t capacity) {
  if (capacity <= capacity_) return true;
  uint8_t* grown = new (std::nothrow) uint8_t[static_cast<size_t>(capacity)];
  if (!grown) return false;
  if (outputLength > 0) memcpy(grown, output, static_cast<size_t>(outputLength));
  delete[] output;
  output = grown;
  capacity_ = capacity;
  return true;
}

void CrateCodec::PutByte(uint8_t b) {
  // Doubling keeps long outputs linear; a failed growth marks the codec.
  if (outputLength >= capacity_) {
    // Capacity goes 0 to 1032, then 2064, 4128 and so on, capped at kMaxOutput. At the cap, grown
    // equals capacity_ and the byte is refused.
    int64_t grown = std::min(std::max<int64_t>(1032, capacity_ * 2), kMaxOutput);
    if (grown <= capacity_ || !Reserve(grown)) {
      failed_ = true;
      return;
    }
  }
  output[outputLength++] = b;
  ring[ringPosition] = b;
  ringPosition = static_cast<uint16_t>((ringPosition + 1) & (kRingSize - 1));
}

bool CrateCodec::MakeChains() {
  if (!hashChains) hashChains = new (std::nothrow) int32_t[kBuckets * kBucketSlots];
  if (!hashChains) return false;
  std::fill(hashChains, hashChains + kBuckets * kBucketSlots, -1);
  return true;
}

void CrateCodec::HashInsert(uint8_t b0, uint8_t b1, int32_t position) {
  if (!hashChains && !MakeChains()) return;
  int32_t* bucket = hashChains + BucketKey(b0, b1) * kBucketSlots;
  // Slot 0 always holds the newest position and the oldest of the 16 drops off; the encoder's
  // window test depends on this order.
  memmove(bucket + 1, bucket, (kBucketSlots - 1) * sizeof(int32_t));
  bucket[0] = position;
}

int32_t CrateCodec::Decompress(const uint8_t* input, int32_t n) {
  FreeOutput();
  failed_ = false;
  if (!input || n < 0) n = 0;
  int32_t result = mode == kModeLzo ? DecompressLzo(input, n) : DecompressLzss(input, n);
  // On failure the result is 0, but output keeps what was decoded so far until the next call.
  if (failed_) return 0;
  return result;
}

int32_t CrateCodec::DecompressLzo(const uint8_t* input, int32_t n) {
  if (n < 4 || !LzoReady()) {
    failed_ = true;
    return 0;
  }
  uint32_t decodedLength = ReadLe32(input);
  // For example, 100 input bytes allow a claim up to 96*256+64 = 24640. A larger claim fails
  // before any allocation. Reserve asks for at least 1 byte so output exists even for a zero
  // claim.
  int64_t possible = (static_cast<int64_t>(n) - 4) * kMaxLzoRatio + 64;
  if (decodedLength > kMaxLength || decodedLength > possible ||
      !Reserve(std::max<int64_t>(1, decodedLength))) {
    failed_ = true;
    return 0;
  }
  // produced goes in as the room in output and comes back as the bytes written; the stored length
  // never exceeds the claim.
  lzo_uint produced = decodedLength;
  int rc = lzo1x_decompress_safe(input + 4, static_cast<lzo_uint>(n - 4), output, &produced, nullptr);
  outputLength = static_cast<int32_t>(std::min<lzo_uint>(produced, decodedLength));
  if (rc != LZO_E_OK) failed_ = true;
  return outputLength;
}

int32_t CrateCodec::DecompressLzss(const uint8_t* input, int32_t n) {
  int32_t at = 0;
  for (;;) {
    if (at >= n) break;  // no end byte
    // Each flag byte governs up to eight items, highest bit first: a clear bit is one literal
    // byte, a set bit is a two-byte reference.
    unsigned flags = input[at++];
    for (int item = 0; item < 8; ++item, flags <<= 1) {
      if (at >= n) {
        failed_ = true;
        return 0;
      }
      if (!(flags & 0x80)) {
        if (outputLength >= static_cast<int32_t>(kMaxLength)) {
          failed_ = true;
          return 0;
        }
        PutByte(input[at++]);
        if (failed_) return 0;
        continue;
      }
      uint8_t b0 = input[at++];
      // A reference whose first byte is 0 ends the stream. The encoder never emits 0 there, since
      // its lengths 3..17 leave a nonzero low nibble.
      if (b0 == 0) return outputLength;
      if (at >= n) break;
      uint8_t b1 = input[at++];
      int32_t length = (b0 & 0x0F) + 2;
      // The ring wraps: every distance names a byte 1..2048 places back.
      int32_t distance = (((b0 & 0xF0) * 8 + b1 - 1) & (kRingSize - 1)) + 1;
      if (distance > outputLength || outputLength > static_cast<int32_t>(kMaxLength) - length) {
        failed_ = true;
        return 0;
      }
      // Bytes are copied one at a time, so a distance shorter than the length repeats recent
      // bytes: distance 1 with length 4 writes the last byte four times.
      for (int32_t k = 0; k < length; ++k) PutByte(ring[(ringPosition - distance) & (kRingSize - 1)]);
      if (failed_) return 0;
    }
  }
  // Running out of input before the end reference counts as malformed, including empty input.
  failed_ = true;
  return 0;
}

int32_t CrateCodec::Compress(const uint8_t* input, int32_t n) {
  FreeOutput();
  failed_ = false;
  if (!input || n < 0) n = 0;
  int32_t result = mode == kModeLzo ? CompressLzo(input, n) : CompressLzss(input, n);
  // Unlike Decompress, a failed encode frees output, so no partial result remains.
  if (failed_) {
    FreeOutput();
    return 0;
  }
  return result;
}

int32_t CrateCodec::CompressLzo(const uint8_t* input, int32_t n) {
  // LZO's documented worst case for incompressible input, plus the length.
  int64_t bound = 4 + static_cast<int64_t>(n) + n / 16 + 64 + 3;
  if (static_cast<uint32_t>(n) > kMaxLength || !LzoReady() || !Reserve(bound)) {
    failed_ = true;
    return 0;
  }
  // This one static work area serves every codec instance.
  alignas(16) static unsigned char work[LZO1X_1_MEM_COMPRESS];
  lzo_uint streamLength = 0;
  if (lzo1x_1_compress(input, static_cast<lzo_uint>(n), output + 4, &streamLength, work) != LZO_E_OK) {
    failed_ = true;
    return 0;
  }
  // The header goes in after the stream, which was written from output + 4.
  WriteLe32(output, static_cast<uint32_t>(n));
  outputLength = static_cast<int32_t>(4 + streamLength);
  return outputLength;
}

int32_t CrateCodec::CompressLzss(const uint8_t* input, int32_t n) {
  // Fewer than two bytes give no output and no failure, so Compress returns 0 with Failed() false.
  if (n < 2) return 0;
  if (static_cast<uint32_t>(n) > kMaxLength || !MakeChains()) {
    failed_ = true;
    return 0;
  }
  // The key of the last position has no second byte inside the input.
  auto second = [&](int32_t k) -> uint8_t { return k + 1 < n ? input[k + 1] : 0; };
  auto matchLength = [&](int32_t p, int32_t i) {
    int32_t limit = std::min(kLzssMaxMatch, n - i);
    int32_t len = 0;
    while (len < limit && input[p + len] == input[i + len]) ++len;
    return len;
  };

  // Position 0 fills slot 0 of a freshly emptied bucket and always goes out as the first literal,
  // under a flag byte that starts at 0.
  hashChains[BucketKey(input[0], second(0)) * kBucketSlots] = 0;
  uint8_t group[1 + 8 * 2];
  int groupBytes = 2;
  int items = 1;
  group[0] = 0;
  group[1] = input[0];
  auto writeGroup = [&] {
    for (int k = 0; k < groupBytes; ++k) PutByte(group[k]);
    group[0] = 0;
    groupBytes = 1;
    items = 0;
  };

  int32_t i = 1;
  while (i < n) {
    int32_t windowStart = std::max(0, i - kWindow);
    int32_t best = 0;
    int32_t bestPos = 0;
    const int32_t* bucket = hashChains + BucketKey(input[i], second(i)) * kBucketSlots;
    int slot = 0;
    // Slots run newest first, so the first position before windowStart, or the -1 of an empty
    // slot, ends the search.
    for (; slot < kBucketSlots && best < kLzssMaxMatch; ++slot) {
      int32_t p = bucket[slot];
      if (p < windowStart) break;
      int32_t len = matchLength(p, i);
      if (len > best) {
        best = len;
        bestPos = p;
      }
    }
    // When all 16 slots fell inside the window, older positions may too. These are scanned one by
    // one, from just below the oldest slot down to windowStart.
    if (slot == kBucketSlots && best < kLzssMaxMatch) {
      for (int32_t p = bucket[kBucketSlots - 1] - 1; p >= windowStart; --p) {
        int32_t len = matchLength(p, i);
        if (len > best) {
          best = len;
          bestPos = p;
          if (best == kLzssMaxMatch) break;
        }
      }
    }
    if (best >= 3) {
      int32_t distance = i - bestPos;
      group[0] = static_cast<uint8_t>(group[0] | (0x80 >> items));
      // For example, best 5 at distance 300 gives (5-2)|(2<<4) = 0x23, then 300&0x7F = 44; the
      // decoder reads back 3+2 = 5 and 2*128+44 = 300.
      group[groupBytes++] = static_cast<uint8_t>((best - 2) | ((distance >> 7) << 4));
      group[groupBytes++] = static_cast<uint8_t>(distance & 0x7F);
      // Every covered position enters the chains, so a later match may begin inside this one.
      for (int32_t k = i; k < i + best; ++k) HashInsert(input[k], second(k), k);
      i += best;
    } else {
      HashInsert(input[i], second(i), i);
      group[groupBytes++] = input[i];
      ++i;
    }
    ++items;
    // A full group is flushed only while input remains, so the last group is finished below with
    // the end reference.
    if (items == 8 && i < n) writeGroup();
  }
  // If the group has room, the end reference takes its next flag bit: with items 3 that is bit
  // 0x10, and the 0 written after the group is its first byte. A full group is instead followed by
  // a new flag byte 0xFF whose first item is that end reference.
  if (items < 8) {
    group[0] = static_cast<uint8_t>(group[0] | (0x80 >> items));
    writeGroup();
    PutByte(0);
  } else {
    writeGroup();
    PutByte(0xFF);
    PutByte(0);
  }
  return outputLength;
}
