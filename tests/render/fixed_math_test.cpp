/*
 * Pins down the fixed-point helpers: reciprocals, floor division, sine and cosine, reciprocal
 * square root, square root, float conversion and multiplication. Values are 16.16, so 0x10000 is
 * 1.0 and the reciprocal of a is close to 2^32 / a. Worked values fix exact results, including
 * saturation and sign at the ends of the range. RecipByTheRule restates the reciprocal algorithm
 * in plain integer code, so each reciprocal variant can be compared with it bit for bit over a
 * dense sweep of inputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "render/FixedMath.h"

namespace {

// One input and its exact expected output, both in 16.16; reused below for rsqrt and sqrt.
struct RecipCase {
  Fixed in;
  Fixed out;
};

TEST(FixedRecip, WorkedValues) {
  // Exact results, not tolerances: 3.0 gives 21845, the floor of 65536 / 3; 100.0 gives 655; 4
  // (2^-14) gives 2^30; zero saturates to the largest positive value; and 0x80000000 (-32768.0)
  // gives -2.
  const RecipCase cases[] = {
      {0, 0x7fffffff},     {0x10000, 0x10000},
      {-0x20000, -0x8000}, {0x30000, 21845},
      {100 << 16, 655},    {0x7fffffff, 2},
      {0x3039, 347914},    {4, 1073741824},
      {16, 268435456},     {static_cast<Fixed>(0x80000000u), -2},
  };
  for (const RecipCase& c : cases) EXPECT_EQ(fixed_recip(c.in), c.out) << c.in;
}

TEST(FixedRecip, TinyMagnitudesSaturateWithSign) {
  // 2^32 and 2^31 do not fit: the nearest representable value, signed.
  EXPECT_EQ(fixed_recip(1), 0x7fffffff);
  EXPECT_EQ(fixed_recip(2), 0x7fffffff);
  // The saturated magnitude is negated, so the result is -0x7fffffff rather than INT32_MIN.
  EXPECT_EQ(fixed_recip(-1), -0x7fffffff);
  EXPECT_EQ(fixed_recip(-2), -0x7fffffff);
  EXPECT_EQ(fixed_recip24(1), 0x7fffffff);
  EXPECT_EQ(fixed_recip24(-2), -0x7fffffff);
  EXPECT_EQ(fixed_recip_alt(2), 0x7fffffff);
  // 3 follows the seed-and-Newton steps (a rough but positive value).
  EXPECT_EQ(fixed_recip(3), 1342177280);
}

TEST(FixedRecip, Recip24AndAlt) {
  // The 8.24 variant gives 347911 here against fixed_recip's 347914, while at 1.0, -2.0 and zero
  // both agree.
  EXPECT_EQ(fixed_recip24(0x3039), 347911);
  EXPECT_EQ(fixed_recip24(0), 0x7fffffff);
  EXPECT_EQ(fixed_recip24(0x10000), 0x10000);
  EXPECT_EQ(fixed_recip24(-0x20000), -0x8000);
  // Unlike the other variants, zero maps to zero here.
  EXPECT_EQ(fixed_recip_alt(0), 0);
  EXPECT_EQ(fixed_recip_alt(0x30000), 21845);
}

TEST(FixedRecip, CloseToTrueReciprocalAcrossRange) {
  // Magnitudes grow as a -> 3a + 7 from 16 (16, 55, 172, ...) until they pass INT32_MAX, so every
  // scale of input is sampled.
  for (int64_t a = 16; a < 0x7fffffff; a = a * 3 + 7) {
    double expect = 4294967296.0 / static_cast<double>(a);
    double got = fixed_recip(static_cast<Fixed>(a));
    // The tolerance is 0.1% of the true value plus two units, so small results such as 2 for
    // 0x7fffffff still pass.
    EXPECT_NEAR(got, expect, expect * 0.001 + 2.0) << a;
    // Negating the input must negate the output exactly.
    EXPECT_EQ(fixed_recip(static_cast<Fixed>(-a)), -fixed_recip(static_cast<Fixed>(a)));
  }
}

// The reciprocal rule written out step by step: a 3-bit seed of the leading
// bits shifted into place with wrap, two Newton steps with the corrections in
// 16.16 (shift 16) or 8.24 (shift 24), the sign put back; magnitudes 1 and 2
// saturate, 0 gives `zero`.
Fixed RecipByTheRule(Fixed a, int shift, Fixed zero) {
  // Indexed by the three bits just below the magnitude's leading bit; each entry is multiplied by
  // 4 below to form the 16.16 seed.
  static const int32_t seeds[8] = {32768, 29127, 26214, 23831, 21845, 20164, 18724, 17476};
  if (a == 0) return zero;
  // The magnitude is taken unsigned, so INT32_MIN gives 2^31 without overflow.
  const uint32_t m = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
  // Magnitudes 1 and 2 skip the steps below and keep this saturated value.
  int32_t s = 0x7fffffff;
  if (m >= 3) {
    // n counts leading zero bits; m is at least 3 here, so the scan always stops.
    int n = 0;
    while (!(m & (0x80000000u >> n))) ++n;
    // Shifting by 28 - n puts the leading bit at bit 3, and & 7 keeps the three bits after it; m
    // of 3 to 7 (n above 28) uses entry 0. For example, 0x10000 has n = 15, (0x10000 >> 13) & 7 =
    // 0, and the seed is 131072.
    const int32_t seed = seeds[n > 28 ? 0 : (m >> (28 - n)) & 7] * 4;
    // The seed is scaled by 2^(16 - n); for n above 16 the left shift is done unsigned and may
    // wrap. In the example, n = 15 gives 131072 >> 1 = 65536.
    s = n > 16 ? static_cast<int32_t>(static_cast<uint32_t>(seed) << (n - 16)) : seed >> (16 - n);
    for (int step = 0; step < 2; ++step) {
      // Newton step s = s * (2 - m*s): ms >> (32 - shift) is m*s relative to 2^32 with shift
      // fraction bits. For 0x10000 with shift 16, ms = 2^32 and e = 131072 - 65536 = 65536, so s
      // stays 65536.
      const int64_t ms = static_cast<int64_t>(m) * s;
      const int32_t e = static_cast<int32_t>(static_cast<uint32_t>(2u << shift) -
                                             static_cast<uint32_t>(ms >> (32 - shift)));
      s = static_cast<int32_t>((static_cast<int64_t>(s) * e) >> shift);
    }
  }
  // Negated in unsigned arithmetic, so 0x7fffffff becomes -0x7fffffff without overflow.
  return a < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(s)) : s;
}

// Every magnitude below 2^20, the first and last few thousand of every
// leading-bit position (so every seed and every shift), and a stride through
// the whole range, both signs.
TEST(FixedRecip, AllThreeFollowTheRuleAcrossTheWholeRange) {
  std::vector<int64_t> magnitudes;
  // All magnitudes below 2^20, including 0, 1 and 2.
  for (int64_t m = 0; m < (1 << 20); ++m) magnitudes.push_back(m);
  for (int p = 20; p < 32; ++p)
    for (int64_t d = 0; d < 4096; ++d) {
      magnitudes.push_back((int64_t{1} << p) + d);
      magnitudes.push_back((int64_t{2} << p) - 1 - d);
      // Values around each of the seven other seed boundaries at this bit position, 2048 on either
      // side.
      for (int64_t k = 1; k < 8; ++k) magnitudes.push_back((int64_t{1} << p) + (k << (p - 3)) + d - 2048);
    }
  // A fixed stride through every 32-bit magnitude.
  for (uint64_t m = 12345; m < (uint64_t{1} << 32); m += 2654435761u / 1024) magnitudes.push_back(m);
  for (int64_t m : magnitudes) {
    for (int64_t v : {m, -m}) {
      // Values that do not fit in 32 bits are skipped; of magnitude 2^31, only the negative one,
      // INT32_MIN, passes.
      if (v < INT32_MIN || v > INT32_MAX) continue;
      const Fixed a = static_cast<Fixed>(v);
      // fixed_recip_alt differs only in what zero gives, the 24 variants use the 8.24 corrections,
      // and each inline form must match the same rule as its out-of-line twin.
      ASSERT_EQ(fixed_recip(a), RecipByTheRule(a, 16, 0x7fffffff)) << a;
      ASSERT_EQ(fixed_recip_inline(a), RecipByTheRule(a, 16, 0x7fffffff)) << a;
      ASSERT_EQ(fixed_recip_alt(a), RecipByTheRule(a, 16, 0)) << a;
      ASSERT_EQ(fixed_recip24(a), RecipByTheRule(a, 24, 0x7fffffff)) << a;
      ASSERT_EQ(fixed_recip24_inline(a), RecipByTheRule(a, 24, 0x7fffffff)) << a;
    }
  }
  const Fixed lowest = INT32_MIN;
  EXPECT_EQ(fixed_recip(lowest), RecipByTheRule(lowest, 16, 0x7fffffff));
  EXPECT_EQ(fixed_recip_inline(lowest), RecipByTheRule(lowest, 16, 0x7fffffff));
  EXPECT_EQ(fixed_recip24(lowest), RecipByTheRule(lowest, 24, 0x7fffffff));
  EXPECT_EQ(fixed_recip24_inline(lowest), RecipByTheRule(lowest, 24, 0x7fffffff));
}

// Dividend, divisor, expected quotient and remainder.
struct DivCase {
  int32_t n, d, q, r;
};

TEST(FloorDivmod, WorkedValues) {
  // Quotients round toward minus infinity and remainders come out non-negative for these positive
  // divisors: -7 / 3 gives -3 remainder 2, since -3 * 3 + 2 = -7; INT32_MIN / 3 gives -715827883
  // remainder 1.
  const DivCase cases[] = {
      {7, 3, 2, 1},
      {-7, 3, -3, 2},
      {-6, 3, -2, 0},
      {-1, 16, -1, 15},
      {0, 5, 0, 0},
      {INT32_MIN, 3, -715827883, 1},
      {INT32_MAX, 1, INT32_MAX, 0},
      {INT32_MIN, 1, INT32_MIN, 0},
  };
  for (const DivCase& c : cases) {
    // Preset to 99 so the checks prove both outputs are written.
    int32_t q = 99, r = 99;
    // The quotient is both returned and stored through q.
    EXPECT_EQ(floor_divmod(c.n, c.d, &q, &r), c.q) << c.n << "/" << c.d;
    EXPECT_EQ(q, c.q);
    EXPECT_EQ(r, c.r);
  }
}

struct AngleCase {
  Fixed angle, sine, cosine;
};

TEST(FixedSinCos, WorkedValues) {
  // Angles are radians in 16.16, so 102943 is about 1.5708 * 65536. Peaks come out as 65534, not
  // 65536, and sin and cos of pi/4 differ slightly.
  const AngleCase cases[] = {
      {0, 0, 65534},
      {102943, 65534, 0},  // pi/2
      {-102943, -65534, 0},
      {51471, 46304, 46375},  // pi/4
  };
  for (const AngleCase& c : cases) {
    EXPECT_EQ(fixed_sin(c.angle), c.sine) << c.angle;
    EXPECT_EQ(fixed_cos(c.angle), c.cosine) << c.angle;
  }
}

TEST(FixedSinCos, NegativeAnglesAddOneTurnAndLargeAnglesWrap) {
  // -1 becomes twoPi - 1: just below a full turn.
  EXPECT_EQ(fixed_sin(-1), fixed_sin(fixedmath::twoPi - 1));
  // One unit below zero wraps to just under a full turn, where the sine is at or below zero.
  EXPECT_LE(fixed_sin(-1), 0);
  // Several turns are not reduced; they wrap through the table index.
  EXPECT_NEAR(fixed_sin(102943 + 3 * fixedmath::twoPi), fixed_sin(102943), 64);
  // The ends of the range work without fault.
  EXPECT_GE(fixed_sin(INT32_MAX), -65535);
  EXPECT_LE(fixed_cos(INT32_MIN), 65535);
}

TEST(FixedSinCos, TableEnds) {
  // The quarter table rises from 0, and its last two entries both hold the peak 65534.
  EXPECT_EQ(fixedmath::sineQuarterTable[0], 0);
  EXPECT_EQ(fixedmath::sineQuarterTable[1], 100);
  EXPECT_EQ(fixedmath::sineQuarterTable[511], 46304);
  EXPECT_EQ(fixedmath::sineQuarterTable[1022], 65534);
  EXPECT_EQ(fixedmath::sineQuarterTable[1023], 65534);
}

TEST(FixedRsqrt, WorkedValues) {
  const RecipCase cases[] = {
      {0, 0x7fffffff},  {0x10000, 0x10000}, {0x40000, 32767},
      {0x20000, 46341}, {0x8000, 92682},    {25 << 16, 13106},
  };
  for (const RecipCase& c : cases) EXPECT_EQ(fixed_rsqrt(c.in), c.out) << c.in;
}

TEST(FixedSqrt, WorkedValues) {
  const RecipCase cases[] = {
      {0, 512},
      {0x40000, 131069},
      {0x20000, 92682},
      {10000 << 16, 7650514},
  };
  for (const RecipCase& c : cases) EXPECT_EQ(fixed_sqrt(c.in), c.out) << c.in;
}

TEST(FixedConversion, FloatTruncatesAndSaturates) {
  // Conversion scales by 65536 and truncates toward zero. 40000.0 is above the largest 16.16 value
  // (just under 32768), so it saturates, and NaN becomes 0.
  EXPECT_EQ(fixed_from_float(1.0f), 0x10000);
  EXPECT_EQ(fixed_from_float(-1.5f), -0x18000);
  EXPECT_EQ(fixed_from_float(1.99999f), 0x1ffff);  // toward zero
  EXPECT_EQ(fixed_from_float(-1.99999f), -0x1ffff);
  EXPECT_EQ(fixed_from_float(40000.0f), 0x7fffffff);
  EXPECT_EQ(fixed_from_float(-40000.0f), INT32_MIN);
  EXPECT_EQ(fixed_from_float(INFINITY), 0x7fffffff);
  EXPECT_EQ(fixed_from_float(-INFINITY), INT32_MIN);
  EXPECT_EQ(fixed_from_float(NAN), 0);
  EXPECT_EQ(fixed_from_int(-3), -0x30000);
}

TEST(FixedConversion, ProductsAreExactIn64BitsAndShiftedOnce) {
  // The full 64-bit product is shifted once: 0x18000 * 0x18000 = 0x240000000, and >> 16 gives
  // 0x24000, which is 2.25.
  EXPECT_EQ(fixed_mul(0x18000, 0x18000), 0x24000);  // 1.5 * 1.5
  EXPECT_EQ(fixed_mul(-0x10000, 0x8000), -0x8000);
  EXPECT_EQ(fixed_mul(-1, 1), -1);  // toward minus infinity
  // 0x3fffffff00000001 >> 16 keeps the low word 0xffff0000.
  EXPECT_EQ(fixed_mul(0x7fffffff, 0x7fffffff), -65536);
}

}  // namespace
