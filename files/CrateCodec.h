// The crate's entry codec: LZO1X (what archive entries hold) and a small
// byte-oriented LZSS format, each with a decoder and an encoder.
#pragma once
#include <cstdint>

class CrateCodec {
 public:
  static constexpr int32_t kModeLzo = 1;  // any other mode is LZSS
  static constexpr int32_t kRingSize = 2048;
  // No resource of the console can be larger; bigger claims are refused.
  static constexpr uint32_t kMaxLength = 32u << 20;
  // No LZO1X stream expands by more than this (a long run costs at least one
  // byte per 255 decoded bytes), so a larger claim is refused unallocated.
  static constexpr uint32_t kMaxLzoRatio = 256;
  // LZSS references: 4 length bits (2..17), distance = high nibble * 128 + b1
  // with b1 below 128, so 1..2047.
  static constexpr int32_t kLzssMaxMatch = 17;

  CrateCodec() = default;
  ~CrateCodec();
  CrateCodec(const CrateCodec&) = delete;
  CrateCodec& operator=(const CrateCodec&) = delete;

  // Decodes in the current mode into output. LZO1X input is a 4-byte
  // little-endian decoded length and the stream. Result: bytes decoded, or 0
  // when the input is malformed (Failed() tells it from an empty result).
  int32_t Decompress(const uint8_t* input, int32_t n);
  // Encodes in the current mode. LZO1X output is the entry layout (length,
  // then stream). Result: outputLength, or 0 (LZSS input below 2 bytes, or
  // input above kMaxLength).
  int32_t Compress(const uint8_t* input, int32_t n);
  void FreeOutput();
  void PutByte(uint8_t b);
  void HashInsert(uint8_t b0, uint8_t b1, int32_t position);
  bool Failed() const { return failed_; }

  uint8_t* output = nullptr;
  int32_t outputLength = 0;
  uint8_t ring[kRingSize];
  uint16_t ringPosition = 0;
  int32_t mode = 0;
  // 4096 buckets of 16 positions (LZSS encoder only; made on first use, all
  // empty, so that a decoding codec stays small enough for the stack).
  int32_t* hashChains = nullptr;

 private:
  bool Reserve(int64_t capacity);
  // Allocates the chains when missing and marks every slot empty.
  bool MakeChains();
  int32_t DecompressLzo(const uint8_t* input, int32_t n);
  int32_t DecompressLzss(const uint8_t* input, int32_t n);
  int32_t CompressLzo(const uint8_t* input, int32_t n);
  int32_t CompressLzss(const uint8_t* input, int32_t n);

  int64_t capacity_ = 0;
  bool failed_ = false;
};
