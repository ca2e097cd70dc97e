/*
 * Checks how the runtime turns numbers into text and back. Doubles print with up to ten
 * significant digits in a plain form, without a zero before the point. They switch to a mantissa
 * with nine decimals and a signed exponent when the rounded value is below .0001 or needs more
 * than ten integer digits. Floats and ints get their own constructors and assignments,
 * format_number writes into a caller's buffer, ToNumber and TEXTTONUMBER read a leading number,
 * and FORMATFIXED pads a value to a field width.
 */
#include "runtime/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

TEST(NumberText, DoubleTexts) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1, "1"},
      {10, "10"},
      {100, "100"},
      {0, "0"},
      {0.5, ".5"},
      {-0.5, "-.5"},
      {-1.5, "-1.5"},
      {0.1, ".1"},
      {0.0001, ".0001"},
      {0.00001, "1.000000000e-05"},
      {2.5e-5, "2.500000000e-05"},
      {123.456, "123.456"},
      {1.0 / 3.0, ".3333333333"},
      {3.14159265358979, "3.141592654"},
      {1234567890, "1234567890"},
      {9999999999, "9999999999"},
      {10000000000, "1.000000000e+10"},
      {123456789012, "1.234567890e+11"},
      {1e20, "1.000000000e+20"},
      // Rounding that carries into the exponent form keeps the zeros too.
      {9999999999.5, "1.000000000e+10"},
      {-99999999999.7, "-1.000000000e+11"},
      {0.000099999999999, ".0001"},  // rounds up to the plain form
      {inf, "inf"},
      {-inf, "-inf"},
      {-0.0, "0"},
      {-1e-300, "-1.000000000e-300"},
      {1.7976931348623157e308, "1.797693135e+308"},
  };
  for (const auto& c : cases) {
    // The cached length must agree with strlen, so it is checked alongside the text.
    RuntimeString s(c.value);
    EXPECT_STREQ(s.CStr(), c.text) << c.value;
    EXPECT_EQ(s.Length(), strlen(c.text));
  }
}

TEST(NumberText, FloatAndIntTexts) {
  // A float prints through double, so 0.1f shows its binary error within the ten digits.
  EXPECT_STREQ(RuntimeString(0.1f).CStr(), ".1000000015");
  EXPECT_STREQ(RuntimeString(1.1f).CStr(), "1.100000024");
  EXPECT_STREQ(RuntimeString(-42).CStr(), "-42");
  EXPECT_STREQ(RuntimeString(0).CStr(), "0");
  EXPECT_STREQ(RuntimeString(INT32_MIN).CStr(), "-2147483648");
}

TEST(NumberText, AssignmentsFromNumbersKeepTheBuffer) {
  RuntimeString s("some text");
  // Assigning a number reuses the existing block when the text fits, as the unchanged data pointer
  // shows.
  char* block = s.data;
  s = 0.5;
  EXPECT_STREQ(s.CStr(), ".5");
  s = 2.0f;
  EXPECT_STREQ(s.CStr(), "2");
  s = 77;
  EXPECT_STREQ(s.CStr(), "77");
  EXPECT_EQ(s.Length(), 2u);
  EXPECT_EQ(s.data, block);
}

TEST(NumberText, FormatNumberOnACallersBuffer) {
  char buffer[kNumberTextBuffer];
  EXPECT_STREQ(format_number(0.0, 10, buffer), ".0");  // the bare style; the string turns it into "0"
  EXPECT_STREQ(format_number(2.5, 10, buffer), "2.5");
  EXPECT_STREQ(format_number(1e20, 1, buffer), "1e+20");
  // Out-of-range precisions are clamped, never overflowing the buffer.
  EXPECT_LT(strlen(format_number(-1e-300, 1000, buffer)), size_t(kNumberTextBuffer));
  EXPECT_STREQ(format_number(7, -3, buffer), "7");
}

TEST(NumberText, TextToNumber) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"  12.5abc", 12.5}, {"abc", 0},   {"", 0},       {".", 0},     {"-", 0},
      {"1e3", 1000},       {"0x10", 16}, {"-.5", -0.5}, {"\t\n7", 7},
  };
  for (const auto& c : cases) {
    RuntimeString s(c.text);
    EXPECT_EQ(s.ToNumber(), c.value) << c.text;
    EXPECT_EQ(TEXTTONUMBER(s), c.value) << c.text;
  }
  // A default-constructed string also reads as 0.
  EXPECT_EQ(RuntimeString().ToNumber(), 0.0);
  EXPECT_TRUE(std::isinf(RuntimeString("inf").ToNumber()));
  EXPECT_TRUE(std::isnan(RuntimeString("nan").ToNumber()));
}

TEST(NumberText, FormatFixed) {
  const struct {
    double width, decimals, value;
    const char* text;
  } cases[] = {
      {2, 0, 5, " 5"},         {8, 3, 3.14159, "   3.142"}, {-6, 1, 2.25, "2.2   "},
      {2.9, 1.9, 7.25, "7.2"}, {0, -3, 7.6, "8"},  // negative decimals count as none
      {NAN, NAN, 1.5, "2"},                        // NaN width and decimals count as 0
  };
  for (const auto& c : cases) {
    RuntimeString s = FORMATFIXED(c.width, c.decimals, c.value);
    EXPECT_STREQ(s.CStr(), c.text) << c.width << " " << c.decimals << " " << c.value;
    EXPECT_EQ(s.Length(), strlen(c.text));
  }
}

TEST(NumberText, FormatFixedNeverOverflows) {
  const double wild[][3] = {
      {1e9, 0, 1},
      {-1e9, 0, 1},
      {600, 0, 1},
      {0, 1e9, 1},
      {0, 400, 1e308},
      {4096, 400, -1e308},
      {INFINITY, INFINITY, 1},
      {-INFINITY, 2, NAN},
  };
  for (const auto& w : wild) {
    RuntimeString s = FORMATFIXED(w[0], w[1], w[2]);
    // Whatever the width, decimals or value, the text stays below the string's capacity and its
    // cached length agrees with strlen.
    EXPECT_LT(s.Length(), s.capacity) << w[0] << " " << w[1];
    EXPECT_EQ(s.Length(), strlen(s.CStr()));
  }
  RuntimeString wide = FORMATFIXED(600, 0, 1);
  EXPECT_EQ(wide.Length(), 600u);  // the full field, not a truncated one
  EXPECT_GE(wide.capacity, 601u);
}

TEST(NumberText, LengthOfANumbersText) {
  // The length is that of the number's runtime text: "0" is 1, ".5" is 2 and "1.000000000e+20" is
  // 15.
  EXPECT_EQ(GETTEXTLENGTH(0.0), 1.0);
  EXPECT_EQ(GETTEXTLENGTH(0.5), 2.0);
  EXPECT_EQ(GETTEXTLENGTH(1e20), 15.0);
}
