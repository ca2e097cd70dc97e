// Fixed-point arithmetic of the software renderer: 16.16 numbers, exact
// 64-bit products, and table-plus-Newton replacements for division, square
// root and the trigonometric functions.
#ifndef KORVEX_RENDER_FIXEDMATH_H
#define KORVEX_RENDER_FIXEDMATH_H

#include <cstdint>

// 16.16 signed fixed point: 1.0 is 0x10000.
typedef int32_t Fixed;

const Fixed kFixedOne = 0x10000;

namespace fixedmath {
// 2*pi and 65536/(2*pi), truncated: the angle code is built on these exact
// values. Compile-time constants, so no static initialiser can see them unset.
constexpr Fixed twoPi = 411774;
constexpr int32_t angleScale = 10430;
// 1/sqrt(2) in 16.16, for odd exponents of the reciprocal square root.
constexpr int32_t invSqrt2 = 46340;

extern const uint16_t sineQuarterTable[1024];
// floor(262144 / (8 + i)): 1/m to about three bits once shifted into place.
inline constexpr uint16_t recipSeeds[8] = {32768, 29127, 26214, 23831, 21845, 20164, 18724, 17476};
extern const uint16_t rsqrtSeeds[8];
}  // namespace fixedmath

// Low 32 bits of a 64-bit value (two's-complement wrap, no overflow).
inline int32_t fixed_low32(int64_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// Arithmetic right shift of a 64-bit value, rounding toward minus infinity.
inline int64_t fixed_asr64(int64_t v, int n) { return v >= 0 ? (v >> n) : ~((~v) >> n); }

// Arithmetic right shift of a 32-bit value.
inline int32_t fixed_asr32(int32_t v, int n) { return v >= 0 ? (v >> n) : ~((~v) >> n); }

// Left shift with wrap-around, defined for negative values.
inline int32_t fixed_shl32(int32_t v, int n) { return static_cast<int32_t>(static_cast<uint32_t>(v) << n); }

// Wrapping 32-bit add, subtract and multiply.
inline int32_t wrap_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrap_sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t wrap_mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// (a * b) >> shift, product exact in 64 bits, low 32 bits kept.
inline int32_t fixed_mul_shift(int32_t a, int32_t b, int shift) {
  return fixed_low32(fixed_asr64(static_cast<int64_t>(a) * b, shift));
}

// Exact 64-bit product as an accumulator term: sums of such terms wrap
// modulo 2^64 like the processor's multiply-accumulate, never overflow.
inline uint64_t fixed_term(int32_t a, int32_t b) {
  return static_cast<uint64_t>(static_cast<int64_t>(a) * b);
}

// An accumulated sum of terms, shifted right arithmetically, low 32 bits.
inline int32_t fixed_sum_shift(uint64_t sum, int shift) {
  return fixed_low32(fixed_asr64(static_cast<int64_t>(sum), shift));
}

// Product of two 16.16 numbers.
inline Fixed fixed_mul(Fixed a, Fixed b) { return fixed_mul_shift(a, b, 16); }

// Float to 16.16: trunc(x * 65536), saturated to the range (NaN gives 0).
inline Fixed fixed_from_float(float x) {
  double v = static_cast<double>(x) * 65536.0;
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 0x7fffffff;
  if (v <= -2147483648.0) return static_cast<Fixed>(0x80000000u);
  return static_cast<Fixed>(v);
}

// Integer to 16.16 (wraps outside -32768..32767).
inline Fixed fixed_from_int(int32_t v) { return fixed_shl32(v, 16); }

// Number of leading zero bits of a non-zero 32-bit magnitude.
inline int fixed_clz(uint32_t m) { return __builtin_clz(m); }

namespace fixedmath {
// recipSeeds[i] times 2^14 at 8 + i: indexed by the leading one and the three
// bits below it.
struct ShiftedSeeds {
  uint32_t at[16];
};
constexpr ShiftedSeeds MakeShiftedSeeds() {
  ShiftedSeeds t = {};
  for (int i = 0; i < 8; ++i) t.at[8 + i] = uint32_t{recipSeeds[i]} << 14;
  return t;
}
inline constexpr ShiftedSeeds kShiftedSeeds = MakeShiftedSeeds();

// The reciprocal's seed for a magnitude m >= 8, without a branch: with the
// leading one at bit b >= 3, m >> (b - 3) is that one and the three bits
// below it, and the seed times 4 shifted by 15 - b (wrapping left, flooring
// right) is the seed times 2^14 shifted right by b - 3, below 2^30.
inline uint32_t RecipSeedFrom8(uint32_t m) {
  const int k = (31 ^ fixed_clz(m)) - 3;  // bsr
  return kShiftedSeeds.at[m >> k] >> k;
}

// Two Newton steps from seed s towards 1/m, the corrections carried in 16.16
// (Shift 16) or 8.24 (Shift 24).
template <int Shift>
inline int32_t RecipNewton(uint32_t m, int32_t s) {
  const int64_t mm = m;  // unsigned in the products, so 2^31 works as well
  for (int step = 0; step < 2; ++step) {
    const int32_t e = wrap_sub(int32_t{2} << Shift, fixed_low32(fixed_asr64(mm * s, 32 - Shift)));
    s = fixed_mul_shift(s, e, Shift);
  }
  return s;
}

// RecipNewton from RecipSeedFrom8 for m >= 8: m s then stays within 9/8 of
// 2^32 and each estimate below 2^30, so no step wraps and the 32-bit cuts
// between them change nothing; left out.
template <int Shift>
inline int32_t RecipFrom8(uint32_t m) {
  const int64_t mm = m;
  int64_t s = RecipSeedFrom8(m);
  for (int step = 0; step < 2; ++step) {
    const int64_t e = (int64_t{2} << Shift) - fixed_asr64(mm * s, 32 - Shift);
    s = fixed_asr64(s * e, Shift);
  }
  return static_cast<int32_t>(s);
}
}  // namespace fixedmath

// Reciprocal of a 16.16 number (about 2^32 / a); 0x7fffffff for 0.
Fixed fixed_recip(Fixed a);
// Reciprocal with the Newton corrections carried in 8.24.
Fixed fixed_recip24(Fixed a);
// fixed_recip without the zero test: 0 gives 0.
Fixed fixed_recip_alt(Fixed a);
// fixed_recip inline where it is most often called: a >= 8 takes the seed
// without a branch, anything else the full function. The branch hint: left
// out, a 3D frame takes 3,200 more instructions (0.1% of the frame budget).
inline Fixed fixed_recip_inline(Fixed a) {
  if (__builtin_expect(a >= 8, 1)) return fixedmath::RecipFrom8<16>(static_cast<uint32_t>(a));
  return fixed_recip(a);
}
// fixed_recip24 likewise, inline for a >= 8.
inline Fixed fixed_recip24_inline(Fixed a) {
  if (a >= 8) return fixedmath::RecipFrom8<24>(static_cast<uint32_t>(a));
  return fixed_recip24(a);
}
// Floor division with a non-negative remainder; denominator > 0.
int32_t floor_divmod(int32_t numerator, int32_t denominator, int32_t* quotient, int32_t* remainder);
// Sine and cosine of an angle in 16.16 radians, -65535..65535.
Fixed fixed_sin(Fixed a);
Fixed fixed_cos(Fixed a);
// 1/sqrt(a) for a > 0; 0x7fffffff for 0.
Fixed fixed_rsqrt(Fixed a);
// sqrt(a) for a >= 0 after six Newton steps.
Fixed fixed_sqrt(Fixed a);

#endif
