#include "runtime/MathCommands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The published reference initialisation (randinit with a seed block of
// zeros): golden ratio words, four mixes, then passes over the results and
// the memory. The runtime seeds differently; this checks the generator.
void ReferenceInitAllZero() {
  memset(&randomState, 0, sizeof randomState);
  uint32_t w[8];
  for (uint32_t& v : w) v = 0x9E3779B9u;
  for (int n = 0; n < 4; ++n) IsaacMix(w);
  for (int pass = 0; pass < 2; ++pass) {
    const uint32_t* source = pass == 0 ? randomState.results : randomState.memory;
    for (int i = 0; i < 256; i += 8) {
      for (int k = 0; k < 8; ++k) w[k] += source[i + k];
      IsaacMix(w);
      for (int k = 0; k < 8; ++k) randomState.memory[i + k] = w[k];
    }
  }
  IsaacGenerate();
}

std::vector<double> Draw(double n, int count) {
  std::vector<double> v;
  for (int i = 0; i < count; ++i) v.push_back(RANDOMINT(n));
  return v;
}

}  // namespace

TEST(Isaac, MatchesThePublishedReferenceOutput) {
  ReferenceInitAllZero();
  IsaacGenerate();  // the reference prints the batches after the one of its set-up
  const uint32_t firstRow[8] = {0xf650e4c8, 0xe448e96d, 0x98db2fb4, 0xf5fad54f,
                                0x433f1afb, 0xedec154a, 0xd8370487, 0x46ca4f9a};
  const uint32_t secondRow[8] = {0x5de3743e, 0x88381097, 0xf1d444eb, 0x823cedb6,
                                 0x6a83e1e0, 0x4a5f6355, 0xc7442433, 0x25890e2e};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(randomState.results[k], firstRow[k]) << k;
    EXPECT_EQ(randomState.results[8 + k], secondRow[k]) << k;
  }
}

// Words worked out apart from the runtime, by a separate program following
// the seeding steps: the seed's own pass, four mixes, the passes over the
// results and the memory, then one batch.
TEST(Isaac, SeedingGivesKnownWords) {
  const struct {
    int32_t seed;
    uint32_t words[4];
  } cases[] = {
      {2147483647, {0xb49af230, 0x7784fb6f, 0xb2cad29b, 0xf0b962c4}},
      {-5, {0x87a8dd5c, 0x2c2a2af3, 0x410355e7, 0xfd9158ea}},
  };
  for (const auto& c : cases) {
    memset(&randomState, 0, sizeof randomState);  // a fresh process
    IsaacSeed(c.seed);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(randomState.results[k], c.words[k]) << c.seed << " word " << k;
  }
  memset(&randomState, 0, sizeof randomState);
  IsaacSeed(2147483647);
  EXPECT_EQ(Draw(100, 10), (std::vector<double>{0, 65, 40, 84, 14, 4, 66, 23, 95, 79}));
}

TEST(Isaac, GenerateReturnsTheFirstWordOfEachBatch) {
  IsaacSeed(12345);
  uint32_t r = IsaacGenerate();
  EXPECT_EQ(r, randomState.results[0]);
  EXPECT_EQ(randomState.c, 2u);  // seeding ran one batch, this the second
  EXPECT_EQ(randomState.resultCount, 256);
}

TEST(Isaac, FixedSeedGivesTheSameSequenceEachRunButNotWhenReseeded) {
  memset(&randomState, 0, sizeof randomState);  // a fresh process
  IsaacSeed(2147483647);
  std::vector<double> first = Draw(100, 20);

  memset(&randomState, 0, sizeof randomState);
  IsaacSeed(2147483647);
  EXPECT_EQ(Draw(100, 20), first);

  // Seeding again in the same process mixes in the last batch's results.
  IsaacSeed(2147483647);
  EXPECT_NE(Draw(100, 20), first);
}

TEST(Isaac, RandomIntRange) {
  memset(&randomState, 0, sizeof randomState);
  IsaacSeed(2147483647);
  for (double n : {0.0, -5.0, 0.5, double(-INFINITY), double(NAN)}) EXPECT_EQ(RANDOMINT(n), 0.0) << n;
  bool seen[7] = {};
  for (int i = 0; i < 500; ++i) {
    double one = RANDOMINT(1);
    EXPECT_TRUE(one == 0 || one == 1);
    double six = RANDOMINT(6.9);  // 6.9 counts as 6
    ASSERT_GE(six, 0);
    ASSERT_LE(six, 6);
    EXPECT_EQ(six, std::floor(six));
    seen[static_cast<int>(six)] = true;
  }
  for (bool s : seen) EXPECT_TRUE(s);
  // From 4294967295 on, the whole 32-bit word.
  for (double n : {4294967295.0, 1e12, double(INFINITY)}) {
    uint32_t expected = 0;
    IsaacState saved = randomState;
    expected = IsaacGenerate();
    randomState = saved;
    EXPECT_EQ(RANDOMINT(n), static_cast<double>(expected)) << n;
  }
}

TEST(MathCommands, DegreesAndClamps) {
  EXPECT_DOUBLE_EQ(SINDEGREES(30), 0.5);
  EXPECT_DOUBLE_EQ(COSDEGREES(60), 0.5);
  EXPECT_NEAR(TANDEGREES(45), 1.0, 1e-15);
  EXPECT_DOUBLE_EQ(ATANDEGREES(1, 1), 45);
  EXPECT_DOUBLE_EQ(ATANDEGREES(1, -1), 135);
  const struct {
    double x, asinDeg, acosDeg;
  } clamps[] = {{1.5, 90, 0}, {1, 90, 0}, {-1, -90, 180}, {-2, -90, 180}};
  for (const auto& c : clamps) {
    EXPECT_EQ(ASINDEGREES(c.x), c.asinDeg) << c.x;
    EXPECT_EQ(ACOSDEGREES(c.x), c.acosDeg) << c.x;
  }
  EXPECT_NEAR(ASINDEGREES(0.5), 30, 1e-13);
  EXPECT_NEAR(ACOSDEGREES(0.5), 60, 1e-13);
  EXPECT_EQ(POWER(2, 10), 1024);
  EXPECT_EQ(SQUAREROOT(81), 9);
}

TEST(MathCommands, AbsValueKeepsNegativeZeroAndNaN) {
  EXPECT_EQ(ABSVALUE(-3), 3);
  EXPECT_EQ(ABSVALUE(4), 4);
  EXPECT_TRUE(std::signbit(ABSVALUE(-0.0)));
  EXPECT_TRUE(std::isnan(ABSVALUE(NAN)));
}

TEST(MathCommands, IntMod) {
  const struct {
    double a, b, want;
  } cases[] = {
      {7.9, 0, 0},
      {7.9, 2.5, 1},
      {-7, 3, -1},
      {7, -3, 1},
      {7, 0.5, 0},  // int(0.5) is 0
      {7, -0.9, 0},
      {-2147483648.0, -1, 0},
      {1e12, 7, 2147483647 % 7},
      {-1e12, 10, -8},
      {NAN, 3, 0},
      {5, NAN, 0},
      {INFINITY, 1e10, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(INTMOD(c.a, c.b), c.want) << c.a << " mod " << c.b;
}

TEST(MathCommands, RectOverlap) {
  const struct {
    double r[8];
    double want;
  } cases[] = {
      {{0, 0, 10, 10, 10, 10, 5, 5}, 1},                                      // corners touch
      {{0, 0, 10, 10, 10.5, 0, 5, 5}, 0}, {{10, 0, -10, 10, 5, 5, 1, 1}, 1},  // negative width
      {{0, 0, 10, 10, 2, 11, 3, 3}, 0},                                       // apart vertically only
      {{0, 0, 10, -10, 2, -5, 1, 1}, 1},                                      // negative height
      {{0, 0, NAN, 10, 2, 2, 1, 1}, 0},                                       // NaN never overlaps
      {{0, 0, 10, 10, 2, 2, 1, NAN}, 0},
  };
  for (const auto& c : cases) {
    const double* r = c.r;
    EXPECT_EQ(TESTRECTOVERLAP(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]), c.want)
        << r[0] << "," << r[1] << "," << r[2] << "," << r[3] << " / " << r[4] << "," << r[5] << "," << r[6]
        << "," << r[7];
  }
}
