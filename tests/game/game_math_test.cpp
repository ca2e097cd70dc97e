/*
 * Checks the game's quick sine, its field-cell lookup and its speed-calibration helpers against
 * fixed cases. The sine and cell tests run under GameTest, whose set-up resets DrawSettings, so
 * the exactTrig value one test sets does not reach the next.
 */
#include <cmath>

#include "game/GameMath.h"
#include "tests/game/GameTestSupport.h"

namespace {

using GameMathTest = GameTest;

// The expected values are the approximation's own, not true sines: 90 gives 0.99988, and 360 and
// 720 give 0.00020 while 0 gives exactly 0.
TEST_F(GameMathTest, QuickSineFollowsItsApproximation) {
  DrawSettings.exactTrig = 0;
  const struct {
    double degrees, value;
  } cases[] = {{90, 0.99988},  {270, -0.99988}, {-30, -0.49980}, {330, -0.49980},
               {360, 0.00020}, {720, 0.00020},  {0, 0}};
  for (const auto& c : cases) EXPECT_NEAR(FastSin(c.degrees), c.value, 0.00003) << c.degrees;
  EXPECT_DOUBLE_EQ(FastCos(30), FastSin(120));
  // Arguments driven by the clock: an hour, a day and ten years of
  // milliseconds at half a degree each.
  for (double turns : {5000.0, 120000.0, 4.38e8})
    for (double d : {0.5, 30.0, 90.0, 200.0, 359.5})
      EXPECT_NEAR(FastSin(turns * 360 + d), FastSin(d), 1e-9) << d;
  EXPECT_TRUE(std::isnan(FastSin(INFINITY)));
  for (double d = -720; d <= 720; d += 7.5) {
    EXPECT_NEAR(FastSin(d), std::sin(d * M_PI / 180), 0.0013) << d;
  }
}

TEST_F(GameMathTest, ExactSineWhileExactTrigIsSet) {
  DrawSettings.exactTrig = 1;
  EXPECT_DOUBLE_EQ(FastSin(90), 1);
  EXPECT_NEAR(FastCos(60), 0.5, 1e-12);
}

// Cells are numbered row * 17 + column, with 16-pixel cells: (15.9, 16) is row 1, column 0, cell
// 17. Points outside the field go to the nearest edge cell, up to 186 (row 10, column 16); a NaN x
// lands in column 0, so NaN with y 300 gives 170.
TEST_F(GameMathTest, CellLookupClampsToTheField) {
  NumberArray layer;
  layer.Dim(kCellCount);
  for (int i = 0; i < kCellCount; ++i) layer.At(i) = i;
  const struct {
    double px, py;
    int cell;
  } cases[] = {{0, 0, 0},     {-15, -15, 0},       {-17, 5, 0},       {15.9, 16, 17 + 0},
               {16, 15.9, 1}, {271.9, 175.9, 186}, {5000, 5000, 186}, {NAN, 300, 170}};
  for (const auto& c : cases) EXPECT_EQ(CellAtPixel(layer, c.px, c.py), c.cell) << c.px << "," << c.py;
  SetCellAtPixel(layer, 999, -5, 77);
  EXPECT_EQ(layer.At(16), 77);
}

// On the console the factor never drops below 1.3; elsewhere 55 frames a second gives 60 / 55, and
// 56 or more gives 1.0.
TEST(CalibrationTest, FactorFromTheMeasuredFrameRate) {
  const struct {
    double mean, console, elsewhere;
  } cases[] = {{30, 2.0, 2.0},       {10, 2.0, 2.0}, {40, 1.5, 1.5}, {50, 1.2, 1.2},
               {55, 1.3, 60.0 / 55}, {56, 1.3, 1.0}, {60, 1.3, 1.0}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(SpeedFactorFromFrameRate(c.mean, true), c.console) << c.mean;
    EXPECT_DOUBLE_EQ(SpeedFactorFromFrameRate(c.mean, false), c.elsewhere) << c.mean;
  }
}

TEST(CalibrationTest, FramesAreCountedPerWindowOfMoreThanASecond) {
  FrameCounter counter;
  double now = 0;
  for (int f = 0; f < 59; ++f) EXPECT_EQ(counter.Count(now += 16.7), 0) << f;
  EXPECT_EQ(counter.Count(now += 16.7), 60) << "at 1002 ms the first window closes";
  for (int f = 0; f < 40; ++f)
    EXPECT_EQ(counter.Count(now += 25), 60) << "exactly 1000 ms is not past the window";
  // 1002 + 40 * 25 = 2002 is exactly 1000 ms after the first window closed. The 41st frame, at
  // 2027, closes the second window with 41 frames.
  EXPECT_EQ(counter.Count(now += 25), 41);
}

TEST(CalibrationTest, DistanceIsEuclidean) { EXPECT_DOUBLE_EQ(Distance(1, 2, 4, 6), 5); }

}  // namespace
