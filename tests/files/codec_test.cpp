/*
 * Tests CrateCodec's LZSS and LZO modes by driving `Compress` and `Decompress` on a fresh codec
 * and reading `output`/`outputLength`, the returned length and `Failed()`. LZSS streams are
 * checked byte by byte against hand-built layouts, both modes must round-trip varied inputs, and
 * damaged or over-long streams must yield 0 with `Failed()` set. One test inspects `HashInsert`'s
 * bucket layout directly.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "files/CrateCodec.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A new codec per call means no state carries over between calls; the returned bytes are copied
// from `output`, and the raw return value goes to `result` when one is asked for.
Bytes Code(int32_t mode, bool encode, const Bytes& input, int32_t* result = nullptr) {
  CrateCodec codec;
  codec.mode = mode;
  int32_t r = encode ? codec.Compress(input.data(), static_cast<int32_t>(input.size()))
                     : codec.Decompress(input.data(), static_cast<int32_t>(input.size()));
  if (result) *result = r;
  return Bytes(codec.output, codec.output + codec.outputLength);
}

constexpr int32_t kLzss = 0;

TEST(LzssDecoder, ReadsLiteralsReferencesAndTheEndByte) {
  struct Case {
    const char* label;
    Bytes stream;
    std::string decoded;
  };
  // From these cases, each flag byte is read from its top bit down: 0 is a literal and 1 is a
  // two-byte reference. A reference with first byte 0x00 ends the stream. Otherwise the first byte
  // plus 2 gives the length and the second gives the distance, so 0x05 0x05 copies 7 bytes from 5
  // back.
  const std::vector<Case> cases = {
      {"two literals", {0x20, 'a', 'b', 0x00}, "ab"},
      {"overlapping reference", {0x60, 'a', 0x01, 0x01, 0x00}, "aaaa"},
      {"reference of 7 at distance 5",
       {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0xC0, 0x05, 0x05, 0x00},
       "abcdefgh"
       "defghde"},
      {"full group then end group", {0x00, '1', '2', '3', '4', '5', '6', '7', '8', 0xFF, 0x00}, "12345678"},
  };
  for (const Case& c : cases) {
    int32_t result = -1;
    EXPECT_EQ(Code(kLzss, false, c.stream, &result), B(c.decoded)) << c.label;
    EXPECT_EQ(result, static_cast<int32_t>(c.decoded.size())) << c.label;
  }
}

TEST(LzssDecoder, RefusesMalformedStreams) {
  // Each stream must make `Decompress` return 0 and set `Failed()`; the last reaches two bytes
  // back when only 'a' has been written.
  const std::vector<Bytes> broken = {
      {},                             // nothing at all
      {0x00, 'a', 'b'},               // no end byte
      {0x40, 'a'},                    // reference cut short
      {0x40, 'a', 0x01},              // reference without its second byte
      {0x80, 0x01, 0x01, 0x00},       // reference before the first byte
      {0x60, 'a', 0x01, 0x02, 0x00},  // distance 2 with one byte out
  };
  for (const Bytes& stream : broken) {
    CrateCodec codec;
    codec.mode = kLzss;
    EXPECT_EQ(codec.Decompress(stream.data(), static_cast<int32_t>(stream.size())), 0);
    EXPECT_TRUE(codec.Failed());
  }
}

TEST(LzssEncoder, ProducesTheDecoderLayout) {
  int32_t result = -1;
  // Inputs shorter than two bytes encode to nothing and report 0, not a bare end byte.
  EXPECT_EQ(Code(kLzss, true, B(""), &result), Bytes{});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Code(kLzss, true, B("x"), &result), Bytes{});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Code(kLzss, true, B("ab")), (Bytes{0x20, 'a', 'b', 0x00}));
  EXPECT_EQ(Code(kLzss, true, B("12345678")),
            (Bytes{0x00, '1', '2', '3', '4', '5', '6', '7', '8', 0xFF, 0x00}));
  // A literal, then a reference of 3 at distance 1, then the end.
  EXPECT_EQ(Code(kLzss, true, B("aaaa")), (Bytes{0x60, 'a', 0x01, 0x01, 0x00}));
}

// The `alphabet` value bounds each byte, so a small alphabet yields many repeats and 256 yields
// near-incompressible data.
Bytes RandomBytes(size_t n, int alphabet, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<uint8_t>(rng() % alphabet);
  return out;
}

std::vector<Bytes> RoundTripInputs() {
  std::vector<Bytes> inputs = {B("ab"), B(std::string(40, 'a')), B("abcabcabcabcabcabc")};
  inputs.push_back(RandomBytes(5000, 256, 1));  // incompressible
  inputs.push_back(RandomBytes(20000, 4, 2));   // many matches of every length
  inputs.push_back(RandomBytes(30000, 40, 3));  // distances beyond 127
  // The 100 bytes appended repeat the block's head, so the earliest match sits exactly 2047 bytes
  // back from the first appended byte.
  Bytes far = RandomBytes(2047, 256, 4);        // a block repeated 2047 bytes back
  Bytes head(far.begin(), far.begin() + 100);
  far.insert(far.end(), head.begin(), head.end());
  inputs.push_back(far);
  inputs.push_back(Bytes(40000, 0));  // full buckets everywhere
  return inputs;
}

TEST(CrateCodec, LzssRoundTrips) {
  for (const Bytes& input : RoundTripInputs()) {
    Bytes packed = Code(kLzss, true, input);
    int32_t result = -1;
    EXPECT_EQ(Code(kLzss, false, packed, &result), input) << "size " << input.size();
    EXPECT_EQ(result, static_cast<int32_t>(input.size()));
  }
  // The repeated head is found at the longest distance: it costs a few
  // references, not 100 literals.
  Bytes far = RoundTripInputs()[6];
  Bytes block(far.begin(), far.begin() + 2047);
  // The repeated head must cost under 20 bytes more than the block alone.
  EXPECT_LT(Code(kLzss, true, far).size(), Code(kLzss, true, block).size() + 20);
}

TEST(CrateCodec, LzoRoundTripsInTheEntryLayout) {
  std::vector<Bytes> inputs = RoundTripInputs();
  inputs.push_back(Bytes{});
  inputs.push_back(RandomBytes(300000, 256, 5));  // worst-case growth
  for (const Bytes& input : inputs) {
    Bytes packed = Code(CrateCodec::kModeLzo, true, input);
    ASSERT_GE(packed.size(), 4u);
    // The LZO entry begins with the decoded length as a 4-byte little-endian value.
    uint32_t length = packed[0] | packed[1] << 8 | packed[2] << 16 | static_cast<uint32_t>(packed[3]) << 24;
    EXPECT_EQ(length, input.size());
    // Worst-case growth bound: for 300000 random bytes the entry may hold at most 4 + 300000 +
    // 18750 + 67 = 318821 bytes.
    EXPECT_LE(packed.size(), 4 + input.size() + input.size() / 16 + 67);
    CrateCodec codec;
    codec.mode = CrateCodec::kModeLzo;
    codec.Decompress(packed.data(), static_cast<int32_t>(packed.size()));
    EXPECT_FALSE(codec.Failed());
    EXPECT_EQ(Bytes(codec.output, codec.output + codec.outputLength), input);
  }
}

TEST(CrateCodec, LzoRefusesBrokenEntries) {
  Bytes good = Code(CrateCodec::kModeLzo, true, RandomBytes(3000, 8, 6));
  Bytes truncated(good.begin(), good.end() - 5);
  Bytes corrupt = good;
  // Flipping every seventh byte from offset 8 leaves the 4-byte length prefix intact, so only the
  // stream itself is damaged.
  for (size_t k = 8; k < corrupt.size(); k += 7) corrupt[k] ^= 0xA5;
  Bytes tooLong = good;
  tooLong[3] = 0x7F;  // claims far more than any resource
  Bytes shortClaim = good;
  shortClaim[1] = 0;  // claims fewer bytes than the stream makes
  // `Bytes{1, 0, 0}` is too short even for the length prefix.
  const std::vector<Bytes> broken = {Bytes{}, Bytes{1, 0, 0}, truncated, corrupt, tooLong, shortClaim};
  for (const Bytes& entry : broken) {
    CrateCodec codec;
    codec.mode = CrateCodec::kModeLzo;
    EXPECT_EQ(codec.Decompress(entry.data(), static_cast<int32_t>(entry.size())), 0);
    EXPECT_TRUE(codec.Failed());
  }
}

TEST(CrateCodec, HashInsertPushesNewestFirst) {
  CrateCodec codec;
  for (int32_t p = 100; p < 118; ++p) codec.HashInsert('q', 'r', p);
  // A bucket is picked from the low 6 bits of each byte, giving 4096 buckets of 16 positions each.
  const int32_t* bucket = codec.hashChains + ((('q' & 0x3F) << 6) | ('r' & 0x3F)) * 16;
  EXPECT_EQ(bucket[0], 117);
  // Eighteen inserts into 16 slots: the two oldest, 100 and 101, fall off the end.
  EXPECT_EQ(bucket[15], 102);
  EXPECT_EQ(codec.hashChains[0], -1);  // other buckets start empty
}

TEST(LzssDecoder, OutputMayReachTheLengthCapButNotPassIt) {
  // A literal, then groups of eight references of 17 bytes at distance 1.
  auto runs = [](int32_t groups) {
    // The first group is eight literals, then each `0xFF` group adds eight 17-byte copies, or 136
    // bytes, and `0x80 0x00` ends the stream.
    Bytes stream = {0x00, 'a'};
    stream.resize(2 + 7, 'a');  // the rest of the first group: literals
    for (int32_t g = 0; g < groups; ++g) {
      stream.push_back(0xFF);
      for (int k = 0; k < 8; ++k) stream.insert(stream.end(), {0x0F, 0x01});
    }
    stream.insert(stream.end(), {0x80, 0x00});
    return stream;
  };
  struct Case {
    int32_t groups;
    int32_t decoded;  // 0: refused
  };
  // One more group than fits in `kMaxLength` at 136 bytes each, so this output would run past the
  // cap.
  const int32_t overCap = static_cast<int32_t>(CrateCodec::kMaxLength / 136) + 1;
  // With 131072 groups the output is 8 + 131072 × 136 = 17825800 bytes, which must still be
  // accepted.
  for (const Case& c : {Case{131072, 8 + 131072 * 136}, Case{overCap, 0}}) {
    Bytes stream = runs(c.groups);
    CrateCodec codec;
    codec.mode = kLzss;
    EXPECT_EQ(codec.Decompress(stream.data(), static_cast<int32_t>(stream.size())), c.decoded) << c.groups;
    EXPECT_EQ(codec.Failed(), c.decoded == 0);
  }
}

}  // namespace
