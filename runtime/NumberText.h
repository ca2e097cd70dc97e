// Numbers as text in the runtime's one style: at most 10 significant digits,
// no trailing zeros or point, no 0 before the point (.5, 2, 1.000000000e+20).
#pragma once
#include "runtime/RuntimeString.h"

// Writes value into buffer (at least kNumberTextBuffer bytes) and returns it.
// precision is clamped to 1..40 so the text always fits.
constexpr int kNumberTextBuffer = 64;
char* format_number(double value, int precision, char* buffer);

double TEXTTONUMBER(const RuntimeString& text);
// value with int(decimals) decimals in a field of int(width) characters
// (negative width: left-aligned). Never longer than the string's buffer.
RuntimeString FORMATFIXED(double width, double decimals, double value);
// Length of the number's text (number form; the text form lives with the
// text commands).
double GETTEXTLENGTH(double value);
