#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "runtime/RuntimeString.h"

namespace {

// The six relations over all four text operand forms, checked against one
// expected answer.
struct Relations {
  double eq, ne, lt, gt, le, ge;
};

void ExpectAllTextForms(const char* a, const char* b, Relations r) {
  RuntimeString sa(a), sb(b);
  SCOPED_TRACE(std::string("\"") + a + "\" vs \"" + b + "\"");
  const double got[4][6] = {
      {sa == sb, sa != sb, sa < sb, sa > sb, sa <= sb, sa >= sb},
      {sa == b, sa != b, sa < b, sa > b, sa <= b, sa >= b},
      {a == sb, a != sb, a < sb, a > sb, a <= sb, a >= sb},
      {TextEqual(a, b), TextNotEqual(a, b), TextLess(a, b), TextGreater(a, b), TextLessEqual(a, b),
       TextGreaterEqual(a, b)},
  };
  const double want[6] = {r.eq, r.ne, r.lt, r.gt, r.le, r.ge};
  for (int form = 0; form < 4; ++form)
    for (int rel = 0; rel < 6; ++rel) EXPECT_EQ(got[form][rel], want[rel]) << "form " << form << " relation " << rel;
}

// The six relations of text against number in every operand order and form.
void ExpectAllNumberForms(const char* text, double number, Relations textFirst) {
  RuntimeString s(text);
  SCOPED_TRACE(std::string("\"") + text + "\" vs " + std::to_string(number));
  const float f = static_cast<float>(number);
  const int i = static_cast<int>(number);
  const double want[6] = {textFirst.eq, textFirst.ne, textFirst.lt, textFirst.gt, textFirst.le, textFirst.ge};
  // With the number first, less and greater swap.
  const double swapped[6] = {textFirst.eq, textFirst.ne, textFirst.gt, textFirst.lt, textFirst.ge, textFirst.le};
  const double textLeft[6][6] = {
      {s == number, s != number, s < number, s > number, s <= number, s >= number},
      {s == f, s != f, s < f, s > f, s <= f, s >= f},
      {s == i, s != i, s < i, s > i, s <= i, s >= i},
      {TextEqual(text, number), TextNotEqual(text, number), TextLess(text, number), TextGreater(text, number),
       TextLessEqual(text, number), TextGreaterEqual(text, number)},
      {TextEqual(text, f), TextNotEqual(text, f), TextLess(text, f), TextGreater(text, f), TextLessEqual(text, f),
       TextGreaterEqual(text, f)},
      {TextEqual(text, i), TextNotEqual(text, i), TextLess(text, i), TextGreater(text, i), TextLessEqual(text, i),
       TextGreaterEqual(text, i)},
  };
  const double numberLeft[6][6] = {
      {number == s, number != s, number < s, number > s, number <= s, number >= s},
      {f == s, f != s, f < s, f > s, f <= s, f >= s},
      {i == s, i != s, i < s, i > s, i <= s, i >= s},
      {TextEqual(number, text), TextNotEqual(number, text), TextLess(number, text), TextGreater(number, text),
       TextLessEqual(number, text), TextGreaterEqual(number, text)},
      {TextEqual(f, text), TextNotEqual(f, text), TextLess(f, text), TextGreater(f, text), TextLessEqual(f, text),
       TextGreaterEqual(f, text)},
      {TextEqual(i, text), TextNotEqual(i, text), TextLess(i, text), TextGreater(i, text), TextLessEqual(i, text),
       TextGreaterEqual(i, text)},
  };
  for (int form = 0; form < 6; ++form) {
    for (int rel = 0; rel < 6; ++rel) {
      EXPECT_EQ(textLeft[form][rel], want[rel]) << "text first, form " << form << " relation " << rel;
      EXPECT_EQ(numberLeft[form][rel], swapped[rel]) << "number first, form " << form << " relation " << rel;
    }
  }
}

constexpr Relations kEqual{1, 0, 0, 0, 1, 1};
constexpr Relations kLess{0, 1, 1, 0, 1, 0};
constexpr Relations kGreater{0, 1, 0, 1, 0, 1};
constexpr Relations kUnordered{0, 1, 0, 0, 0, 0};

}  // namespace

TEST(StringOperators, TextWithText) {
  ExpectAllTextForms("abc", "abd", kLess);
  ExpectAllTextForms("abc", "ab", kGreater);
  ExpectAllTextForms("", "a", kLess);
  ExpectAllTextForms("a", "", kGreater);
  ExpectAllTextForms("A", "", kGreater);
  ExpectAllTextForms("A", "a", kLess);
  ExpectAllTextForms("\xC4", "z", kGreater);  // bytes compare unsigned
  ExpectAllTextForms("x", "x", kEqual);
  ExpectAllTextForms("3", "10", kGreater);    // by characters
}

TEST(StringOperators, EqualityOfEmptyForms) {
  RuntimeString unwritten;
  RuntimeString owned("");
  EXPECT_EQ(unwritten == owned, 1.0);
  EXPECT_EQ(unwritten != owned, 0.0);
  EXPECT_EQ(unwritten == "", 1.0);
}

TEST(StringOperators, TextWithNumberComparesByValue) {
  ExpectAllNumberForms("  7", 7, kEqual);
  ExpectAllNumberForms("7 apples", 7, kEqual);
  ExpectAllNumberForms("", 0, kEqual);
  ExpectAllNumberForms("abc", 0, kEqual);
  ExpectAllNumberForms("12abc", 12, kEqual);
  ExpectAllNumberForms("1e1", 10, kEqual);
  ExpectAllNumberForms("10", 3, kGreater);  // 3 < "10" by value
  ExpectAllNumberForms("-2", 5, kLess);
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
    EXPECT_EQ(c.got.Length(), strlen(c.want));
  }
}

TEST(StringOperators, ConcatenationEdges) {
  RuntimeString a, b;
  RuntimeString both = a + b;
  EXPECT_EQ(both.Length(), 0u);
  EXPECT_EQ(both.capacity, 512u);

  RuntimeString twice("tw");
  RuntimeString joined = twice + twice;
  EXPECT_STREQ(joined.CStr(), "twtw");

  RuntimeString appended("v");
  appended += 2.0;
  appended += 0.5f;
  appended += -1;
  EXPECT_STREQ(appended.CStr(), "v2.5-1");
}
