/*
 * Keeps a random generator's state in the global randomState. IsaacSeed fills its memory from a
 * seed, and each IsaacGenerate refreshes all 256 results. RANDOMINT draws from that generator. The
 * angle commands work in degrees, and INTMOD uses the saturating conversions.
 */
#include "runtime/MathCommands.h"

#include <cmath>

#include "runtime/Convert.h"

IsaacState randomState;

namespace {
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr uint32_t kGolden = 0x9E3779B9u;

void MixRange(uint32_t w[8], uint32_t* block) {
  IsaacMix(w);
  for (int k = 0; k < 8; ++k) block[k] = w[k];
}
}  // namespace

// Shuffles eight words with shifts, xors and additions. Every operation wraps modulo 2^32 because
// the words are uint32_t.
void IsaacMix(uint32_t w[8]) {
  w[0] ^= w[1] << 11;
  w[3] += w[0];
  w[1] += w[2];
  w[1] ^= w[2] >> 2;
  w[4] += w[1];
  w[2] += w[3];
  w[2] ^= w[3] << 8;
  w[5] += w[2];
  w[3] += w[4];
  w[3] ^= w[4] >> 16;
  w[6] += w[3];
  w[4] += w[5];
  w[4] ^= w[5] << 10;
  w[7] += w[4];
  w[5] += w[6];
  w[5] ^= w[6] >> 4;
  w[0] += w[5];
  w[6] += w[7];
  w[6] ^= w[7] << 8;
  w[1] += w[6];
  w[7] += w[0];
  w[7] ^= w[0] >> 9;
  w[2] += w[7];
  w[0] += w[1];
}

// Increments c, then rewrites all 256 memory words and results. The shift applied to a cycles
// through four forms chosen by i & 3. Only results[0] is returned.
uint32_t IsaacGenerate() {
  IsaacState& s = randomState;
  uint32_t a = s.a;
  uint32_t b = s.b + ++s.c;
  uint32_t* m = s.memory;
  for (int i = 0; i < 256; ++i) {
    uint32_t x = m[i];
    switch (i & 3) {
      case 0:
        a ^= a << 13;
        break;
      case 1:
        a ^= a >> 6;
        break;
      case 2:
        a ^= a << 2;
        break;
      default:
        a ^= a >> 16;
        break;
    }
    a += m[(i + 128) & 255];
    uint32_t y = m[(x >> 2) & 255] + a + b;
    m[i] = y;
    b = m[(y >> 10) & 255] + x;
    s.results[i] = b;
  }
  s.a = a;
  s.b = b;
  return s.results[0];
}

// Zeroes a, b and c and starts all eight words at kGolden. The first pass adds the seed to w[0]
// before each of 32 mixes into memory. Four more mixes follow, then two passes fold results and
// memory back in. The final generate primes the results.
void IsaacSeed(int32_t seed) {
  IsaacState& s = randomState;
  s.a = s.b = s.c = 0;
  uint32_t w[8];
  for (uint32_t& v : w) v = kGolden;
  for (int i = 0; i < 256; i += 8) {
    w[0] += static_cast<uint32_t>(seed);
    MixRange(w, s.memory + i);
  }
  for (int n = 0; n < 4; ++n) IsaacMix(w);
  for (int i = 0; i < 256; i += 8) {
    for (int k = 0; k < 8; ++k) w[k] += s.results[i + k];
    MixRange(w, s.memory + i);
  }
  for (int i = 0; i < 256; i += 8) {
    for (int k = 0; k < 8; ++k) w[k] += s.memory[i + k];
    MixRange(w, s.memory + i);
  }
  IsaacGenerate();
  s.resultCount = 256;
}

double RANDOMINT(double n) {
  if (!(n > 0)) return 0.0;
  uint32_t r = IsaacGenerate();
  // From 4294967295 on the modulus would not fit in 32 bits: the whole word.
  uint64_t m = static_cast<uint64_t>(SaturateToUInt32(n)) + 1u;
  return static_cast<double>(r % m);
}

double SINDEGREES(double x) { return std::sin(x * kDegToRad); }
double COSDEGREES(double x) { return std::cos(x * kDegToRad); }
double TANDEGREES(double x) { return std::tan(x * kDegToRad); }
double ATANDEGREES(double y, double x) { return std::atan2(y, x) * kRadToDeg; }

// Inputs outside [-1, 1] clamp to ±90 instead of giving NaN; a NaN input reaches asin and stays
// NaN.
double ASINDEGREES(double x) {
  if (x >= 1) return 90.0;
  if (x <= -1) return -90.0;
  return std::asin(x) * kRadToDeg;
}

// Out-of-range inputs clamp to 0 or 180 degrees; a NaN input falls through to acos.
double ACOSDEGREES(double x) {
  if (x >= 1) return 0.0;
  if (x <= -1) return 180.0;
  return std::acos(x) * kRadToDeg;
}

double POWER(double x, double y) { return std::pow(x, y); }
double SQUAREROOT(double x) { return std::sqrt(x); }
// -0.0 and NaN come back unchanged, because neither compares below zero.
double ABSVALUE(double x) { return x < 0 ? -x : x; }

// Both operands are truncated and saturated, and the result's sign follows a. For example,
// INTMOD(-7.9, 3.2) gives -7 % 3 = -1.
double INTMOD(double a, double b) {
  int32_t ib = SaturateToInt(b);
  if (ib == 0) return 0.0;  // also for 0 < |b| < 1, where int(b) is 0
  int32_t ia = SaturateToInt(a);
  if (ib == -1) return 0.0;  // INT32_MIN % -1 would trap
  return static_cast<double>(ia % ib);
}

double TESTRECTOVERLAP(double x1, double y1, double w1, double h1, double x2, double y2, double w2,
                       double h2) {
  // min and max that keep a NaN, so any NaN makes the spans not overlap.
  auto lo = [](double a, double b) { return a != a || b != b ? NAN : (a < b ? a : b); };
  auto hi = [](double a, double b) { return a != a || b != b ? NAN : (a > b ? a : b); };
  // Each span is ordered, so a negative width works. For example, x = 10 and w = -4 give [6, 10].
  double l1 = lo(x1, x1 + w1), r1 = hi(x1, x1 + w1);
  double l2 = lo(x2, x2 + w2), r2 = hi(x2, x2 + w2);
  // The test uses <=, so touching edges count as overlap. For example, spans [0, 5] and [5, 8]
  // give 5 <= 5.
  if (!(hi(l1, l2) <= lo(r1, r2))) return 0.0;
  double t1 = lo(y1, y1 + h1), b1 = hi(y1, y1 + h1);
  double t2 = lo(y2, y2 + h2), b2 = hi(y2, y2 + h2);
  return hi(t1, t2) <= lo(b1, b2) ? 1.0 : 0.0;
}
