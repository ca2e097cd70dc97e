#include "game/GameMath.h"

#include <cmath>

#include "game/GameGlobals.h"
#include "runtime/MathCommands.h"

double FastSin(double x) {
  if (DrawSettings.exactTrig != 0) return SINDEGREES(x);
  // One remainder in place of subtracting 360 at a time: the same angle, but
  // a clock-driven argument costs no more than a small one (and infinity no hang).
  if (x > 360) {
    x = std::fmod(x, 360);
    if (x == 0) x = 360;  // the steps stop at 360, not 0
  } else if (x < 0) {
    x = std::fmod(x, 360);
    if (x < 0) x += 360;
  }
  if (x > 180) x = 180 - x;
  const double r = x / 57.296;
  const double y = 1.2732 * r - 0.4053 * r * std::fabs(r);
  return y + 0.225 * (y * std::fabs(y) - y);
}

double FastCos(double x) {
  if (DrawSettings.exactTrig != 0) return COSDEGREES(x);
  return FastSin(x + 90);
}

double Distance(double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1, dy = y2 - y1;
  return std::sqrt(dx * dx + dy * dy);
}

namespace {

int CellIndex(double px, double py) {
  // Truncation toward zero first, then the clamp: NaN and huge values land on an edge.
  const double cf = std::trunc(px * 0.0625), rf = std::trunc(py * 0.0625);
  const int c = !(cf >= 0) ? 0 : (cf > 16 ? 16 : static_cast<int>(cf));
  const int r = !(rf >= 0) ? 0 : (rf > 10 ? 10 : static_cast<int>(rf));
  return r * 17 + c;
}

}  // namespace

double CellAtPixel(const NumberArray& layer, double px, double py) { return layer.At(CellIndex(px, py)); }

void SetCellAtPixel(NumberArray& layer, double px, double py, double value) {
  layer.At(CellIndex(px, py)) = value;
}

double SpeedFactorFromFrameRate(double mean, bool gp2x) {
  double factor = 1.0;
  if (mean < 56) {
    factor = 60 / mean;
    if (factor > 2.0) factor = 2.0;
  }
  if (factor > 1.1) return factor;
  return gp2x ? 1.3 : factor;
}

double FrameCounter::Count(double now) {
  lastCall = now;
  counter += 1;
  if (now - windowStart > 1000) {
    lastCount = counter;
    windowStart = now;
    counter = 0;
  }
  return lastCount;
}
