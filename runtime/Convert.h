// Saturating conversions from the language's doubles to machine integers.
// Every command that truncates a number goes through these, so NaN, the
// infinities and out-of-range values have one defined answer.
#pragma once
#include <cstdint>

// Truncates toward zero; saturates at the int32 range; NaN gives 0.
inline int32_t SaturateToInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Truncates toward zero; saturates at 0 and 4294967295; NaN gives 0.
inline uint32_t SaturateToUInt32(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 4294967295.0) return UINT32_MAX;
  return static_cast<uint32_t>(v);
}

// Truncates toward zero; saturates at the int64 range; NaN gives 0.
inline int64_t SaturateToInt64(double v) {
  if (!(v == v)) return 0;
  if (v >= 9223372036854775807.0) return INT64_MAX;
  if (v <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(v);
}
