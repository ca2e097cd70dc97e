/*
 * Standalone helpers for text slices, colour bytes, overlap tests, and outline or filled shapes
 * drawn with PLOTLINE.
 */
#include "game/GameLibrary.h"

#include <cmath>
#include <cstdint>

#include "gfx2d/DrawCommands.h"
#include "runtime/Convert.h"
#include "runtime/TextCommands.h"

RuntimeString RightPart(const RuntimeString& text, double n) {
  const double length = GETTEXTLENGTH(text);
  // For "HELLO" and n 3 this takes 3 characters from position 2, giving "LLO".
  if (n >= length) return GETSUBTEXT(text, 0, length);
  return GETSUBTEXT(text, length - n, n);
}

RuntimeString LeftPart(const RuntimeString& text, double n) { return GETSUBTEXT(text, 0, n); }

void SplitColour(double colour, double& red, double& green, double& blue) {
  // Example: 197121 (3 * 65536 + 2 * 256 + 1) gives red 1, green 2 and blue 3.
  const int32_t c = SaturateToInt(colour);
  red = static_cast<uint8_t>(c % 256);
  green = static_cast<uint8_t>(c / 256 % 256);
  blue = static_cast<uint8_t>(c / 65536 % 256);
}

double CirclesOverlap(double x1, double y1, double r1, double x2, double y2, double r2) {
  const double dx = x2 - x1, dy = y2 - y1, r = r1 + r2;
  // Comparing squared distances avoids the square root; the test is strict, so touching circles
  // give 0.
  return dx * dx + dy * dy < r * r ? 1 : 0;
}

namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;

// Radius of the ellipse toward the point (dx, dy) from its centre.
double RadiusToward(double rx, double ry, double dx, double dy) {
  if (rx == ry) return rx;
  double t = std::atan2(dy, dx) / kRadiansPerDegree;
  if (t < 0) t += 360;
  // The angle makes a round trip through degrees; the result is hypot(rx cos t, ry sin t), so rx
  // 10 and ry 5 toward (0, 1) gives 5.
  return std::hypot(rx * std::cos(t * kRadiansPerDegree), ry * std::sin(t * kRadiansPerDegree));
}

}  // namespace

double EllipsesOverlap(double x1, double y1, double rx1, double ry1, double x2, double y2, double rx2,
                       double ry2) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double reach = RadiusToward(rx1, ry1, dx, dy) + RadiusToward(rx2, ry2, -dx, -dy);
  // Uses >=, so ellipses that just touch count as overlapping.
  return reach >= std::hypot(dx, dy) ? 1 : 0;
}

void FillEllipse(double x, double y, double rx, double ry, double colour) {
  // cx is the box centre; the rows run from y (at v = -ry) to y + 2ry.
  const double cx = x + rx;
  for (double v = -ry; v <= ry; v += 1) {
    // A flat ellipse (ry 0) is its one middle point, not a division by zero.
    const double w = ry > 0 ? std::sqrt(ry * ry - v * v) * rx / ry : 0;
    PLOTLINE(cx - w, y + ry + v, cx + w, y + ry + v, colour);
  }
}

void DrawCircle(double x, double y, double r, double colour) {
  for (int a = 0; a < 360; ++a) {
    const double a0 = a * kRadiansPerDegree, a1 = (a + 1) * kRadiansPerDegree;
    PLOTLINE(x + r * std::sin(a0), y + r * std::cos(a0), x + r * std::sin(a1), y + r * std::cos(a1), colour);
  }
}
