/*
 * Checks how RuntimeString compares and concatenates against other strings, C strings, and double,
 * float and int values. Operators and Named each collect the six relation results into one Answers
 * array, Relations holds the expected values, and the ExpectAll helpers run every operand form, in
 * both operand orders, against that single expectation. Text is compared with text byte by byte,
 * while text is compared with a number through the numeric value read from the text. The
 * concatenation tables fix the exact text produced for each kind of number.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "runtime/RuntimeString.h"

namespace {

// The six relations, in the order equal, not equal, less, greater, less or
// equal, greater or equal: through the operators and through the named forms.
using Answers = std::array<double, 6>;

// The braced list is converted to double, so the results compare with Relations' 0 and 1 values
// through EXPECT_EQ.
template <typename L, typename R>
Answers Operators(const L& a, const R& b) {
  return {a == b, a != b, a<b, a> b, a <= b, a >= b};
}

template <typename L, typename R>
Answers Named(const L& a, const R& b) {
  return {TextEqual(a, b),   TextNotEqual(a, b),  TextLess(a, b),
          TextGreater(a, b), TextLessEqual(a, b), TextGreaterEqual(a, b)};
}

// Swapped turns lt into gt and le into ge because exchanging the operands reverses the order:
// kLess swapped gives {0,1,0,1,0,1}, which is kGreater.
struct Relations {
  double eq, ne, lt, gt, le, ge;
  Answers AsAnswers() const { return {eq, ne, lt, gt, le, ge}; }
  Answers Swapped() const { return {eq, ne, gt, lt, ge, le}; }
};

// All four text operand forms against one expected answer.
void ExpectAllTextForms(const char* a, const char* b, Relations r) {
  RuntimeString sa(a), sb(b);
  SCOPED_TRACE(std::string("\"") + a + "\" vs \"" + b + "\"");
  // The forms are string with string, string with C string, C string with string, and the named
  // functions on two C strings; a failure reports the form's index.
  const Answers got[4] = {Operators(sa, sb), Operators(sa, b), Operators(a, sb), Named(a, b)};
  for (int form = 0; form < 4; ++form) EXPECT_EQ(got[form], r.AsAnswers()) << "form " << form;
}

// Text against number in both operand orders, for every text and number form.
void ExpectAllNumberForms(const char* text, double number, Relations textFirst) {
  RuntimeString s(text);
  SCOPED_TRACE(std::string("\"") + text + "\" vs " + std::to_string(number));
  // Every number these tests pass is whole, so the float and int conversions keep its value and
  // all six forms share one expectation.
  const float f = static_cast<float>(number);
  const int i = static_cast<int>(number);
  const Answers textLeft[6] = {Operators(s, number), Operators(s, f), Operators(s, i),
                               Named(text, number),  Named(text, f),  Named(text, i)};
  const Answers numberLeft[6] = {Operators(number, s), Operators(f, s), Operators(i, s),
                                 Named(number, text),  Named(f, text),  Named(i, text)};
  for (int form = 0; form < 6; ++form) {
    EXPECT_EQ(textLeft[form], textFirst.AsAnswers()) << "text first, form " << form;
    // With the number on the left, each expected relation is the text-first one with its direction
    // reversed.
    EXPECT_EQ(numberLeft[form], textFirst.Swapped()) << "number first, form " << form;
  }
}

constexpr Relations kEqual{1, 0, 0, 0, 1, 1};
constexpr Relations kLess{0, 1, 1, 0, 1, 0};
constexpr Relations kGreater{0, 1, 0, 1, 0, 1};
// No ordering holds, so only "not equal" is true, as with a NaN operand.
constexpr Relations kUnordered{0, 1, 0, 0, 0, 0};

}  // namespace

TEST(StringOperators, TextWithText) {
  ExpectAllTextForms("abc", "abd", kLess);
  ExpectAllTextForms("abc", "ab", kGreater);
  ExpectAllTextForms("", "a", kLess);
  ExpectAllTextForms("a", "", kGreater);
  // Any non-empty text is greater than empty text, whatever its first byte.
  ExpectAllTextForms("A", "", kGreater);
  // The comparison is case-sensitive: 'A' has a lower byte value than 'a'.
  ExpectAllTextForms("A", "a", kLess);
  ExpectAllTextForms("\xC4", "z", kGreater);  // bytes compare unsigned
  ExpectAllTextForms("x", "x", kEqual);
  // The first bytes decide, since '3' > '1', and the lengths are never weighed.
  ExpectAllTextForms("3", "10", kGreater);  // by characters
}

TEST(StringOperators, EqualityOfEmptyForms) {
  // A default-constructed string and one built from "" must be equal, and so must the default
  // string and the literal "".
  RuntimeString unwritten;
  RuntimeString owned("");
  EXPECT_EQ(unwritten == owned, 1.0);
  EXPECT_EQ(unwritten != owned, 0.0);
  EXPECT_EQ(unwritten == "", 1.0);
}

TEST(StringOperators, TextWithNumberComparesByValue) {
  // The cases show the text's numeric reading: leading spaces are skipped, trailing non-number
  // text is ignored, text with no number reads as 0, and an exponent is accepted.
  ExpectAllNumberForms("  7", 7, kEqual);
  ExpectAllNumberForms("7 apples", 7, kEqual);
  ExpectAllNumberForms("", 0, kEqual);
  ExpectAllNumberForms("abc", 0, kEqual);
  ExpectAllNumberForms("12abc", 12, kEqual);
  ExpectAllNumberForms("1e1", 10, kEqual);
  ExpectAllNumberForms("10", 3, kGreater);  // 3 < "10" by value
  ExpectAllNumberForms("-2", 5, kLess);
  // Text reading as NaN is unordered even against 0, so "nan" is not treated as non-numeric text
  // worth 0.
  ExpectAllNumberForms("nan", 1, kUnordered);
  ExpectAllNumberForms("nan", 0, kUnordered);
}

TEST(StringOperators, CompareNumber) {
  RuntimeString s("2.5");
  const struct {
    double number;
    int want;
  } cases[] = {{3, -1}, {2.5, 0}, {1, 1}, {NAN, 0}};
  for (const auto& c : cases) EXPECT_EQ(s.CompareNumber(c.number), c.want) << c.number;
  EXPECT_EQ(RuntimeString("nan").CompareNumber(1.0), 0);
}

TEST(StringOperators, ConcatenationForms) {
  RuntimeString x("x"), n("n"), ab("ab");
  // The expected texts show the number formatting: no zero before the decimal point (0.25 becomes
  // ".25"), whole values without a fraction, floats widened to show their stored binary value to
  // ten digits (0.1f becomes ".1000000015"), and 1e20 in exponent form.
  const struct {
    RuntimeString got;
    const char* want;
  } cases[] = {
      {ab + RuntimeString("cd"), "abcd"},
      {ab + "cd", "abcd"},
      {RuntimeString("x") + 0.25, "x.25"},
      {x + 0.5f, "x.5"},
      {n + -3, "n-3"},
      {"pre" + ab, "preab"},
      {2.0 + ab, "2ab"},
      {0.1f + ab, ".1000000015ab"},
      {-7 + ab, "-7ab"},
      {TextConcat("a", "b"), "ab"},
      {TextConcat("SPEED: X", 2.0), "SPEED: X2"},
      {TextConcat("f", 1.1f), "f1.100000024"},
      {TextConcat("i", 42), "i42"},
      {TextConcat(12.5, " Frames"), "12.5 Frames"},
      {TextConcat(0.5f, "!"), ".5!"},
      {TextConcat(3, "x"), "3x"},
      {x + 1e20, "x1.000000000e+20"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(c.got.CStr(), c.want);
    // The stored length must agree with strlen of the text for every case.
    EXPECT_EQ(c.got.Length(), strlen(c.want));
  }
}

TEST(StringOperators, ConcatenationEdges) {
  RuntimeString a, b;
  RuntimeString both = a + b;
  EXPECT_EQ(both.Length(), 0u);
  // Even joining two empty default strings yields a string that reports a capacity of 512.
  EXPECT_EQ(both.capacity, 512u);

  RuntimeString twice("tw");
  // Both operands are the same object, so the left text must still be intact when the right one is
  // read.
  RuntimeString joined = twice + twice;
  EXPECT_STREQ(joined.CStr(), "twtw");

  RuntimeString appended("v");
  // The number formatting of += matches +: 2.0 appends "2", 0.5f appends ".5" and -1 appends "-1",
  // giving "v2.5-1".
  appended += 2.0;
  appended += 0.5f;
  appended += -1;
  EXPECT_STREQ(appended.CStr(), "v2.5-1");
}
