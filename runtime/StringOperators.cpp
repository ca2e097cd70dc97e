// Comparisons and concatenation of texts with texts and with numbers.
#include <cstdlib>
#include <cstring>

#include "runtime/RuntimeString.h"

namespace {

// Every comparison here returns the language's truth value as a double, never a bool.
inline double Truth(bool b) { return b ? 1.0 : 0.0; }
inline int Cmp(const char* a, const char* b) { return strcmp(a, b); }
// strtod reads the longest leading number and ignores the rest, so "12kg" reads as 12, and a text
// with no number reads as 0, making "abc" == 0 give 1.0.
inline double Num(const char* text) { return strtod(text, nullptr); }

}  // namespace

// The text's value decides the result: "2.5" against 3 gives -1, and "3" against 3 gives 0.
int RuntimeString::CompareNumber(const double& number) const {
  double v = ToNumber();
  if (v < number) return -1;
  if (v > number) return 1;
  return 0;
}

// Two texts.
double operator==(const RuntimeString& a, const RuntimeString& b) {
  // Unequal recorded lengths answer 0.0 without reading any bytes; equal lengths fall through to
  // strcmp, which stops at the first 0 byte.
  if (a.length != b.length) return 0.0;
  return Truth(Cmp(a.data, b.data) == 0);
}
// The answer comes from strcmp alone, reading the bytes up to the first 0 byte.
double operator!=(const RuntimeString& a, const RuntimeString& b) { return Truth(Cmp(a.data, b.data) != 0); }

// Expands, for each relation, into one named function on two C strings and two operators that mix
// a RuntimeString with a C string. Each compares bytes as unsigned char through strcmp, so "B" <
// "a" gives 1.0 (66 < 97) and "10" < "9" gives 1.0.
#define KORVEX_TEXT_COMPARE(OP, NAME, REL)                                                 \
  double NAME(const char* a, const char* b) { return Truth(Cmp(a, b) REL 0); }             \
  double OP(const RuntimeString& a, const char* b) { return Truth(Cmp(a.data, b) REL 0); } \
  double OP(const char* a, const RuntimeString& b) { return Truth(Cmp(a, b.data) REL 0); }
// The six relations give 18 functions here; the two-RuntimeString forms of ==, != and the
// orderings are defined separately.
KORVEX_TEXT_COMPARE(operator==, TextEqual, ==)
KORVEX_TEXT_COMPARE(operator!=, TextNotEqual, !=)
KORVEX_TEXT_COMPARE(operator<, TextLess, <)
KORVEX_TEXT_COMPARE(operator>, TextGreater, >)
KORVEX_TEXT_COMPARE(operator<=, TextLessEqual, <=)
KORVEX_TEXT_COMPARE(operator>=, TextGreaterEqual, >=)
#undef KORVEX_TEXT_COMPARE

#define KORVEX_ORDER_COMPARE(OP, REL) \
  double OP(const RuntimeString& a, const RuntimeString& b) { return Truth(Cmp(a.data, b.data) REL 0); }
KORVEX_ORDER_COMPARE(operator<, <)
KORVEX_ORDER_COMPARE(operator>, >)
KORVEX_ORDER_COMPARE(operator<=, <=)
KORVEX_ORDER_COMPARE(operator>=, >=)
#undef KORVEX_ORDER_COMPARE

// A text and a number: the text is read as a number; IEEE rules for NaN.
#define KORVEX_NUMBER_COMPARE(OP, NAME, REL)                                               \
  double OP(const RuntimeString& a, double b) { return Truth(a.ToNumber() REL b); }        \
  double OP(const RuntimeString& a, float b) { return Truth(a.ToNumber() REL double(b)); } \
  double OP(const RuntimeString& a, int b) { return Truth(a.ToNumber() REL double(b)); }   \
  double OP(double a, const RuntimeString& b) { return Truth(a REL b.ToNumber()); }        \
  double OP(float a, const RuntimeString& b) { return Truth(double(a) REL b.ToNumber()); } \
  double OP(int a, const RuntimeString& b) { return Truth(double(a) REL b.ToNumber()); }   \
  double NAME(const char* a, double b) { return Truth(Num(a) REL b); }                     \
  double NAME(const char* a, float b) { return Truth(Num(a) REL double(b)); }              \
  double NAME(const char* a, int b) { return Truth(Num(a) REL double(b)); }                \
  double NAME(double a, const char* b) { return Truth(a REL Num(b)); }                     \
  double NAME(float a, const char* b) { return Truth(double(a) REL Num(b)); }              \
  double NAME(int a, const char* b) { return Truth(double(a) REL Num(b)); }
KORVEX_NUMBER_COMPARE(operator==, TextEqual, ==)
KORVEX_NUMBER_COMPARE(operator!=, TextNotEqual, !=)
KORVEX_NUMBER_COMPARE(operator<, TextLess, <)
KORVEX_NUMBER_COMPARE(operator>, TextGreater, >)
KORVEX_NUMBER_COMPARE(operator<=, TextLessEqual, <=)
KORVEX_NUMBER_COMPARE(operator>=, TextGreaterEqual, >=)
#undef KORVEX_NUMBER_COMPARE

// Appending numbers: their text in the runtime's style.
RuntimeString& RuntimeString::operator+=(double value) { return *this += RuntimeString(value); }
// A float widens to double before formatting, so 0.1f appends ".1000000015", its widened value to
// 10 significant digits.
RuntimeString& RuntimeString::operator+=(float value) { return *this += RuntimeString(value); }
// An int goes through "%d", so -3 appends "-3".
RuntimeString& RuntimeString::operator+=(int value) { return *this += RuntimeString(value); }

// Concatenation: a new string from the left operand, the right one appended.
namespace {
// The left operand is copied into the result, with a number turned into text by the explicit
// constructors, and the right operand is appended through the matching +=. For example,
// TextConcat(2.5, "x") gives "2.5x".
template <typename L, typename R>
RuntimeString Join(const L& left, const R& right) {
  RuntimeString result(left);
  result += right;
  return result;
}
}  // namespace

// Appends through AppendCounted, which copies b.length bytes and so relies on b's recorded length.
RuntimeString operator+(const RuntimeString& a, const RuntimeString& b) { return Join(a, b); }
// Appends through += const char*, which measures the left text with strnlen and the right one with
// strlen.
RuntimeString operator+(const RuntimeString& a, const char* b) { return Join(a, b); }
RuntimeString operator+(const RuntimeString& a, double b) { return Join(a, b); }
RuntimeString operator+(const RuntimeString& a, float b) { return Join(a, b); }
RuntimeString operator+(const RuntimeString& a, int b) { return Join(a, b); }
RuntimeString operator+(const char* a, const RuntimeString& b) { return Join(a, b); }
// The double becomes text in the 10-digit style first: 0.5 + "x" gives ".5x".
RuntimeString operator+(double a, const RuntimeString& b) { return Join(a, b); }
RuntimeString operator+(float a, const RuntimeString& b) { return Join(a, b); }
// The int becomes text through "%d" first: 7 + "x" gives "7x".
RuntimeString operator+(int a, const RuntimeString& b) { return Join(a, b); }
// Both operands are C strings, so a new string holds their bytes one after the other: "ab" and
// "cd" give "abcd".
RuntimeString TextConcat(const char* a, const char* b) { return Join(a, b); }
RuntimeString TextConcat(const char* a, double b) { return Join(a, b); }
RuntimeString TextConcat(const char* a, float b) { return Join(a, b); }
RuntimeString TextConcat(const char* a, int b) { return Join(a, b); }
// The number is written first: 2 and "a" give "2a".
RuntimeString TextConcat(double a, const char* b) { return Join(a, b); }
RuntimeString TextConcat(float a, const char* b) { return Join(a, b); }
RuntimeString TextConcat(int a, const char* b) { return Join(a, b); }
