// The game's sine and cosine in degrees, distances, cell lookups and the
// speed calibration's arithmetic.
#pragma once
#include "runtime/NumberArray.h"

// Exact sine/cosine while DrawSettings.exactTrig is set, else the quick
// approximation (within 0.0013).
double FastSin(double degrees);
double FastCos(double degrees);
double Distance(double x1, double y1, double x2, double y2);

// Element of a 187-cell layer for field pixel (px, py); pixels outside the
// field read the nearest edge cell.
double CellAtPixel(const NumberArray& layer, double px, double py);
void SetCellAtPixel(NumberArray& layer, double px, double py, double value);

// Speed factor from the mean frames per second the device reached.
double SpeedFactorFromFrameRate(double meanFrames, bool gp2x);

// Frames counted in the last completed window of just over a second.
struct FrameCounter {
  double windowStart = 0, counter = 0, lastCount = 0, lastCall = 0;
  double Count(double nowMs);
};
