#include "render/FixedMath.h"

namespace fixedmath {

// floor(65536 / sqrt(2 + i / 4)).
const uint16_t rsqrtSeeds[8] = {46340, 43690, 41448, 39519, 37837, 36352, 35030, 33842};

}  // namespace fixedmath

namespace {

using fixedmath::recipSeeds;

// Index of the three bits just below the leading one of m (0 when m < 8).
inline int SeedIndex(uint32_t m, int n) { return n > 28 ? 0 : static_cast<int>((m >> (28 - n)) & 7); }

// Seed of the reciprocal of the magnitude m, shifted into 16.16 with wrap.
inline int32_t RecipSeed(uint32_t m) {
  int n = fixed_clz(m);
  int32_t s = static_cast<int32_t>(recipSeeds[SeedIndex(m, n)]) * 4;
  return n > 16 ? fixed_shl32(s, n - 16) : fixed_asr32(s, 16 - n);
}

inline Fixed ApplySign(Fixed a, int32_t s) { return a < 0 ? wrap_sub(0, s) : s; }

// The reciprocal of a with the Newton corrections carried in 16.16 (Shift
// 16) or 8.24 (Shift 24), Zero for 0; magnitudes below 8 take the general
// seed, whose shifts wrap there. Magnitudes 1 and 2 have reciprocals beyond
// the range (2^32, 2^31) and the wrapped seed would give 0 and -2^31; they
// saturate instead.
template <int Shift, Fixed Zero>
inline Fixed RecipOf(Fixed a) {
  const uint32_t m = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
  if (m >= 8) return ApplySign(a, fixedmath::RecipFrom8<Shift>(m));
  if (m >= 3) return ApplySign(a, fixedmath::RecipNewton<Shift>(m, RecipSeed(m)));
  return m == 0 ? Zero : ApplySign(a, 0x7fffffff);
}

}  // namespace

Fixed fixed_recip(Fixed a) { return RecipOf<16, 0x7fffffff>(a); }

// 0 gives 0: the seed shifted by 15 wraps to 0.
Fixed fixed_recip_alt(Fixed a) { return RecipOf<16, 0>(a); }

Fixed fixed_recip24(Fixed a) { return RecipOf<24, 0x7fffffff>(a); }

int32_t floor_divmod(int32_t numerator, int32_t denominator, int32_t* quotient, int32_t* remainder) {
  uint32_t d = static_cast<uint32_t>(denominator);
  int32_t q, r;
  if (numerator >= 0) {
    uint32_t n = static_cast<uint32_t>(numerator);
    q = static_cast<int32_t>(n / d);
    r = static_cast<int32_t>(n % d);
  } else {
    uint32_t n = 0u - static_cast<uint32_t>(numerator);  // handles -2^31
    uint32_t uq = n / d, ur = n % d;
    if (ur == 0) {
      q = static_cast<int32_t>(0u - uq);
      r = 0;
    } else {
      q = static_cast<int32_t>(0u - uq - 1u);
      r = static_cast<int32_t>(d - ur);
    }
  }
  *quotient = q;
  *remainder = r;
  return q;
}

namespace {

// Sine of an angle given in 1/4096 turns (bits above one turn ignored).
inline Fixed SineOfTurns(int32_t j) {
  int32_t k = j & 0x3FF;
  if (j & 0x400) k = 0x3FF - k;
  Fixed value = fixedmath::sineQuarterTable[k];
  return (j & 0x800) ? -value : value;
}

// Angle in 16.16 radians to 1/65536 turns; negative angles get one turn
// added until they are not negative, positive ones wrap in the table lookup.
inline int32_t AngleToTurns(Fixed a) {
  while (a < 0) a += fixedmath::twoPi;
  return fixed_mul_shift(a, fixedmath::angleScale, 16);
}

}  // namespace

Fixed fixed_sin(Fixed a) { return SineOfTurns(AngleToTurns(a) >> 4); }

Fixed fixed_cos(Fixed a) { return SineOfTurns(wrap_add(AngleToTurns(a), 0x4000) >> 4); }

Fixed fixed_rsqrt(Fixed a) {
  if (a == 0) return 0x7fffffff;
  if (a == 0x10000) return 0x10000;
  uint32_t m = static_cast<uint32_t>(a);
  int n = fixed_clz(m);
  int e = n - 16;
  int32_t y = static_cast<int32_t>(fixedmath::rsqrtSeeds[SeedIndex(m, n)]) * 2;
  if (e > 0)
    y = fixed_shl32(y, (e >> 1) + (e & 1));
  else
    y = fixed_asr32(y, (-e) >> 1);
  if (e & 1) y = fixed_mul_shift(y, fixedmath::invSqrt2, 16);
  for (int step = 0; step < 3; ++step) {
    int32_t t = fixed_mul_shift(a, y, 16);
    t = fixed_mul_shift(y, t, 16);
    y = fixed_mul_shift(fixed_asr32(y, 1), wrap_sub(0x30000, t), 16);
  }
  return y;
}

Fixed fixed_sqrt(Fixed a) {
  int32_t y = fixed_asr32(wrap_add(a, 0x10000), 1);
  for (int step = 0; step < 6; ++step) {
    int32_t q;
    if (y >= -0x1000000 && y < 0x1000000)
      q = fixed_mul_shift(a, fixed_recip_alt(y), 16);
    else
      q = fixed_mul_shift(fixed_asr32(a, 8), fixed_recip_alt(fixed_asr32(y, 8)), 16);
    y = fixed_asr32(wrap_add(q, y), 1);
  }
  return y;
}
