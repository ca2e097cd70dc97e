// Math built-ins in degrees, number commands, the rectangle overlap test and
// ISAAC random numbers.
#pragma once
#include <cstdint>

struct IsaacState {
  int32_t resultCount;
  uint32_t results[256];
  uint32_t memory[256];
  uint32_t a, b, c;
};

// The one generator of the runtime; all zero until IsaacSeed runs.
extern IsaacState randomState;

// One batch of the reference ISAAC; returns the batch's first word.
uint32_t IsaacGenerate();
// The runtime's own seeding (the seed enters through a pass of its own).
void IsaacSeed(int32_t seed);
// The reference ISAAC mix over eight words.
void IsaacMix(uint32_t w[8]);

double RANDOMINT(double n);
double SINDEGREES(double x);
double COSDEGREES(double x);
double TANDEGREES(double x);
double ATANDEGREES(double y, double x);
double ASINDEGREES(double x);
double ACOSDEGREES(double x);
double POWER(double x, double y);
double SQUAREROOT(double x);
double ABSVALUE(double x);
double INTMOD(double a, double b);
double TESTRECTOVERLAP(double x1, double y1, double w1, double h1, double x2, double y2, double w2,
                       double h2);
