#include "runtime/ArrayShape.h"

#include <cmath>
#include <cstdlib>

#include "runtime/RuntimeGlobals.h"

void ArrayFatal(int errorNumber) {
  SetErrorNumber(errorNumber);
  ExitToMenu();
  std::abort();  // not reached: the program has ended
}

namespace {

// A size truncated toward zero; error 7 when it does not fit int32.
int32_t SizeToInt(double d) {
  if (!(d > -2147483649.0 && d < 2147483648.0)) ArrayFatal(7);
  return static_cast<int32_t>(d);
}

int32_t ProductToInt(int64_t v) {
  if (v < INT32_MIN || v > INT32_MAX) ArrayFatal(7);
  return static_cast<int32_t>(v);
}

}  // namespace

ArrayShape ComputeArrayShape(double d0, double d1, double d2, double d3, int32_t step) {
  if (std::isnan(d0) || std::isnan(d1) || std::isnan(d2) || std::isnan(d3)) ArrayFatal(7);
  ArrayShape s{};
  s.fresh = d0 < 1.0;
  if (s.fresh) d0 = 0.0;

  // The count follows the product of the sizes as given, not of their truncations.
  const double product = d0 * (d1 < 1.0 ? 1.0 : d1) * (d2 < 1.0 ? 1.0 : d2) * (d3 < 1.0 ? 1.0 : d3);
  if (!(product < 2147483648.0)) ArrayFatal(7);
  s.count = static_cast<int32_t>(product);
  s.capacity = ProductToInt(int64_t{s.count} / step * step + step);

  s.dimCount = d3 != 0.0 ? 4 : d2 != 0.0 ? 3 : d1 != 0.0 ? 2 : d0 != 0.0 ? 1 : 0;
  s.dim0 = SizeToInt(d0);
  s.dim1 = SizeToInt(d1);
  s.dim2 = SizeToInt(d2);
  s.dim3 = SizeToInt(d3);
  // Strides can leave int32 only behind a negative size (then every access fails).
  s.stride1 = s.dim0;
  s.stride2 = ProductToInt(int64_t{s.stride1} * s.dim1);
  s.stride3 = ProductToInt(int64_t{s.stride2} * s.dim2);
  return s;
}
