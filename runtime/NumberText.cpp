/*
 * Turns numbers into text and back. format_number edits printf's "%#g" output in place into the
 * runtime's style. AssignNumber applies it with 10 significant digits for the number constructors,
 * the number assignments and GETTEXTLENGTH. Reading back uses strtod, and FORMATFIXED builds a
 * "%w.df" format from clamped values.
 */
#include "runtime/NumberText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/Convert.h"

char* format_number(double value, int precision, char* buffer) {
  if (precision < 1) precision = 1;
  if (precision > 40) precision = 40;  // keeps every text within the buffer
  // The '#' flag keeps the point and the trailing zeros, so the trimming below decides what stays;
  // 2 at precision 10 gives "2.000000000".
  snprintf(buffer, kNumberTextBuffer, "%-#.*g", precision, value);

  char* p = buffer[0] == '-' ? buffer + 1 : buffer;
  // "0.5" becomes ".5" and "-0.5" becomes "-.5".
  if (p[0] == '0' && p[1] == '.') memmove(p, p + 1, strlen(p + 1) + 1);

  size_t len = strlen(buffer);
  char* e = strchr(buffer, 'e');
  size_t end;
  // Without an exponent, trailing zeros are dropped but at least two characters stay:
  // "2.000000000" becomes "2." and zero becomes ".0".
  if (!e) {
    while (len > 2 && buffer[len - 1] == '0') buffer[--len] = 0;
    end = len;
  } else {
    end = static_cast<size_t>(e - buffer);
    // The C library drops the zeros when rounding carries into the exponent
    // form ("1.e+10"): the mantissa keeps all `precision` digits.
    int digits = 0;
    for (char* c = buffer; c < e; ++c) digits += (*c >= '0' && *c <= '9') ? 1 : 0;
    // Worked case: "1.e+10" at precision 10 counts 1 digit, so 9 zeros are moved in ahead of the
    // 'e', giving "1.000000000e+10".
    if (digits < precision) {
      const size_t pad = static_cast<size_t>(precision - digits);
      memmove(e + pad, e, len - end + 1);
      memset(e, '0', pad);
      len += pad;
      end += pad;
    }
  }
  // A point left last is removed: "2." becomes "2", and "1.e+10" at precision 1 becomes "1e+10".
  if (end > 0 && buffer[end - 1] == '.') memmove(buffer + end - 1, buffer + end, len - end + 1);
  return buffer;
}

void RuntimeString::AssignNumber(double value) {
  // Reserve(64) yields a 512-byte block, more than any format_number text needs.
  Reserve(kNumberTextBuffer);
  format_number(value, 10, data);
  // Zero reads "0"; negative zero too (the bare style would leave "-").
  if (strcmp(data, ".0") == 0 || strcmp(data, "-") == 0) strcpy(data, "0");
  length = static_cast<uint32_t>(strlen(data));
}

RuntimeString::RuntimeString(double value) : RuntimeString() { AssignNumber(value); }
RuntimeString::RuntimeString(float value) : RuntimeString() { AssignNumber(value); }
RuntimeString::RuntimeString(int value) : RuntimeString() { *this = value; }

RuntimeString& RuntimeString::operator=(double value) {
  AssignNumber(value);
  return *this;
}

RuntimeString& RuntimeString::operator=(float value) {
  AssignNumber(value);
  return *this;
}

RuntimeString& RuntimeString::operator=(int value) {
  Reserve(kNumberTextBuffer);
  length = static_cast<uint32_t>(snprintf(data, capacity, "%d", value));
  return *this;
}

double RuntimeString::ToNumber() const { return strtod(data, nullptr); }

double TEXTTONUMBER(const RuntimeString& text) { return text.ToNumber(); }

RuntimeString FORMATFIXED(double width, double decimals, double value) {
  // Bounded so a wild width or decimal count costs at most a few kilobytes;
  // negative decimals mean none.
  int w = SaturateToInt(width);
  int d = SaturateToInt(decimals);
  if (w > 4096) w = 4096;
  if (w < -4096) w = -4096;
  if (d < 0) d = 0;
  if (d > 400) d = 400;
  char format[32];
  snprintf(format, sizeof format, "%%%d.%df", w, d);

  RuntimeString result;
  // The text is measured first because Reserve(n) gives capacity above n, which leaves room for
  // the closing 0.
  int needed = snprintf(nullptr, 0, format, value);
  if (needed < 0) needed = 0;
  result.Reserve(needed > 256 ? static_cast<uint32_t>(needed) : 256u);
  snprintf(result.data, result.capacity, format, value);
  result.UpdateLength();
  return result;
}

double GETTEXTLENGTH(double value) {
  RuntimeString text(value);
  // For example, 0.5 gives ".5" with length 2, and 2 gives "2" with length 1.
  return static_cast<double>(text.Length());
}
