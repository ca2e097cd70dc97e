/*
 * Tests the runtime's text commands: case changes, character codes, hex dumps, finding,
 * substrings, splitting into an array, replacing, end trimming, set scans and printing. Most tests
 * loop over a table of inputs and expected results, so each row fixes one edge case such as empty
 * text, NaN, infinity, a negative or fractional number, or repeated delimiters. Results are turned
 * into std::string through S before they are compared, and several tests also check that the
 * caller's argument is left unchanged.
 */
#include "runtime/TextCommands.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Copies exactly Length bytes from CStr, so the comparison does not rely on a terminator and keeps
// high bytes such as 0xE9 as they are.
std::string S(const RuntimeString& s) { return std::string(s.CStr(), s.Length()); }

// Reads only the first dimension, entries 0 to dim0 - 1, which is the shape SPLITTEXT leaves
// behind.
std::vector<std::string> Pieces(const DimArray<RuntimeString>& a) {
  std::vector<std::string> out;
  for (int i = 0; i < a.dim0; ++i) out.push_back(S(a.At(i)));
  return out;
}

TEST(TextCommands, Case) {
  EXPECT_EQ(S(LOWERTEXT("AbC-Z")), "abc-z");
  // Only ASCII letters change: the byte 0xE9 passes through UPPERTEXT untouched.
  EXPECT_EQ(S(UPPERTEXT("a\xE9z!")), "A\xE9Z!");
  EXPECT_EQ(S(LOWERTEXT(RuntimeString())), "");
  // LOWERTEXT returns a new string, and the source keeps its own case.
  RuntimeString source("Keep");
  LOWERTEXT(source);
  EXPECT_EQ(S(source), "Keep");
}

TEST(TextCommands, CharFromCode) {
  struct Case {
    double code;
    std::string text;
  };
  // The expected mapping: 65.9 truncates to "A", 321 gives "A" like 65, while 0, 256, -5 and NaN
  // give empty text, and infinity and 2^32 + 66 both give the byte 0xFF.
  const Case table[] = {{65, "A"}, {65.9, "A"},   {321, "A"}, {0, ""},        {256, ""},
                        {-5, ""},  {255, "\xFF"}, {kNaN, ""}, {kInf, "\xFF"}, {4294967296.0 + 66, "\xFF"}};
  for (const Case& c : table) EXPECT_EQ(S(CHARFROMCODE(c.code)), c.text) << c.code;
  // Even the empty result comes with a 512-byte buffer.
  EXPECT_EQ(CHARFROMCODE(0).capacity, 512u);
}

TEST(TextCommands, CodeOfCharAndLength) {
  EXPECT_EQ(CODEOFCHAR("A"), 65);
  // The first byte is read as unsigned, so 0xE9 gives 233 rather than a negative code.
  EXPECT_EQ(CODEOFCHAR("\xE9xyz"), 233);
  EXPECT_EQ(CODEOFCHAR(RuntimeString()), 0);
  EXPECT_EQ(GETTEXTLENGTH(RuntimeString()), 0);
  EXPECT_EQ(GETTEXTLENGTH("hello"), 5);
}

TEST(TextCommands, HexText) {
  const char bytes[] = {0x00, static_cast<char>(0xAB), 0x7F};
  // Two uppercase digits per byte, with leading zeros kept: 0x00 0xAB 0x7F becomes "00AB7F", six
  // characters.
  EXPECT_EQ(S(HEXTEXT(bytes, 3)), "00AB7F");
  EXPECT_EQ(HEXTEXT(bytes, 3).Length(), 6u);
  // A zero or negative length, or a null pointer, all give empty text.
  EXPECT_EQ(S(HEXTEXT(bytes, 0)), "");
  EXPECT_EQ(S(HEXTEXT(bytes, -1)), "");
  EXPECT_EQ(S(HEXTEXT(nullptr, 4)), "");
}

TEST(TextCommands, FindText) {
  struct Case {
    const char* text;
    const char* part;
    double position;
  };
  // The position is zero-based, and the first match wins ("l" in "hello" is 2). A missing part
  // gives -1, and an empty part is found at 0, even in empty text.
  const Case table[] = {{"hello", "l", 2}, {"hello", "lo", 3}, {"hello", "x", -1},
                        {"hello", "", 0},  {"", "", 0},        {"", "a", -1}};
  for (const Case& c : table) {
    const RuntimeString text(c.text), part(c.part);
    EXPECT_EQ(FINDTEXT(text, part), c.position) << c.text << " / " << c.part;
    // Every row is run through all four argument pairings of RuntimeString and C string, which
    // must agree.
    EXPECT_EQ(FINDTEXT(text, c.part), c.position);
    EXPECT_EQ(FINDTEXT(c.text, part), c.position);
    EXPECT_EQ(FINDTEXT(c.text, c.part), c.position);
  }
  EXPECT_EQ(FINDTEXT(RuntimeString(), RuntimeString()), 0);
}

TEST(TextCommands, GetSubText) {
  struct Case {
    const char* text;
    double start, count;
    std::string result;
  };
  // Start is zero-based, and a count past the end is clipped ("abcdef", 4, 10 gives "ef"). A start
  // at or past the length, or a negative start, gives empty text rather than clamping, and 1.9
  // truncates to 1. A NaN in either number gives empty text, and an infinite count reads to the
  // end.
  const Case table[] = {
      {"abcdef", 2, 3, "cde"},
      {"abcdef", 4, 10, "ef"},
      {"abcdef", 6, 1, ""},
      {"abcdef", 7, 1, ""},
      {"abcdef", -1, 3, ""},
      {"abcdef", 0, 0, ""},
      {"abcdef", 1.9, 2, "bc"},
      {"abcdef", 0, 6, "abcdef"},
      {"abcdef", 0, -2, ""},
      {"abcdef", 3, kInf, "def"},
      {"abcdef", kNaN, 3, ""},
      {"abcdef", 1, kNaN, ""},
      {"abcdef", kInf, 1, ""},
      {"abcdef", -kInf, 10, ""},
      {"", 0, 5, ""},
      {"0123456789", 2.5, 1000, "2345678"},  // a fractional start cuts the count too
  };
  for (const Case& c : table) {
    EXPECT_EQ(S(GETSUBTEXT(c.text, c.start, c.count)), c.result)
        << c.text << " " << c.start << " " << c.count;
  }
}

TEST(TextCommands, SplitTextTable) {
  struct Case {
    const char* text;
    const char* delimiters;
    std::vector<std::string> pieces;
  };
  // Delimiters form a set of single characters, so ", " splits on either one. A run of delimiters
  // between pieces counts as one, and leading ones are dropped. After the last piece, the first
  // delimiter adds nothing and each further one adds an empty piece: "a,,," gives a, "", "". Empty
  // text gives no pieces, and empty delimiters leave the whole text as one piece.
  const Case table[] = {
      {"a,b,c", ",", {"a", "b", "c"}},
      {"a,,b", ",", {"a", "b"}},
      {",a", ",", {"a"}},
      {"a,", ",", {"a"}},
      {"a,,", ",", {"a", ""}},
      {"a,,,", ",", {"a", "", ""}},
      {",", ",", {""}},
      {",,", ",", {"", ""}},
      {"", ",", {}},
      {"x, y", ", ", {"x", "y"}},
      {"abc", "", {"abc"}},
      {"", "", {}},
      {"0,Yes,Ja,Oui,Si,Sim,Tak", ",", {"0", "Yes", "Ja", "Oui", "Si", "Sim", "Tak"}},
  };
  for (const Case& c : table) {
    DimArray<RuntimeString> array;
    const RuntimeString text(c.text);
    const double n = SPLITTEXT(text, array, c.delimiters);
    // The returned count, the pieces and dim0 must all agree.
    EXPECT_EQ(n, static_cast<double>(c.pieces.size())) << '"' << c.text << '"';
    EXPECT_EQ(Pieces(array), c.pieces) << '"' << c.text << '"';
    EXPECT_EQ(array.dim0, static_cast<int>(c.pieces.size()));
    EXPECT_EQ(S(text), c.text);  // the caller's text is not the work area
  }
}

TEST(TextCommands, SplitTextRedimensionsTheArray) {
  DimArray<RuntimeString> array;
  array.Dim(100, 2);
  array.At(99, 1) = "old";
  // The old 100 by 2 shape is dropped: the result is one-dimensional with capacity 64.
  EXPECT_EQ(SPLITTEXT("p;q", array, RuntimeString(";")), 2);
  EXPECT_EQ(array.dimCount, 1);
  EXPECT_EQ(array.capacity, 64);
  EXPECT_EQ(Pieces(array), (std::vector<std::string>{"p", "q"}));
  // More pieces than the growable list's first block.
  std::string many;
  // Each of the 600 numbers ends in a comma, and that final comma adds no piece, so the count
  // stays 600.
  for (int i = 0; i < 600; ++i) many += std::to_string(i) + ",";
  EXPECT_EQ(SPLITTEXT(many.c_str(), array, ","), 600);
  EXPECT_EQ(S(array.At(599)), "599");
}

TEST(TextCommands, SplitTextDelimitersMayLiveInTheArray) {
  // The first step empties the array, which frees the delimiters' buffer.
  DimArray<RuntimeString> array;
  array.Dim(1);
  array.At(0) = ";";
  // The delimiters are passed as an element of the array being filled, once as a RuntimeString and
  // once as its CStr.
  EXPECT_EQ(SPLITTEXT("p;q", array, array.At(0)), 2);
  EXPECT_EQ(Pieces(array), (std::vector<std::string>{"p", "q"}));
  array.At(1) = ":";
  EXPECT_EQ(SPLITTEXT("a:b:c", array, array.At(1).CStr()), 3);
  EXPECT_EQ(Pieces(array), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(TextCommands, ReplaceText) {
  struct Case {
    const char* text;
    const char* find;
    const char* replacement;
    std::string result;
  };
  // Matches are replaced left to right without overlapping ("aaaa" with "aa" to "a" gives "aa").
  // Inserted text is not searched again ("xx" gives "xxxx"). An empty find string leaves the text
  // as it is.
  const Case table[] = {
      {"a-b-c", "-", "+", "a+b+c"}, {"hello", "l", "LL", "heLLLLo"},
      {"aaaa", "aa", "a", "aa"},    {"xx", "x", "xx", "xxxx"},
      {"abc", "b", "", "ac"},       {"abc", "", "x", "abc"},
      {"abc", "d", "x", "abc"},     {"", "a", "b", ""},
  };
  for (const Case& c : table) {
    const RuntimeString text(c.text);
    EXPECT_EQ(S(REPLACETEXT(text, c.find, c.replacement)), c.result) << c.text;
    EXPECT_EQ(S(text), c.text);
  }
}

TEST(TextCommands, TrimEnd) {
  struct Case {
    const char* text;
    std::string result;
  };
  // Trailing CR, LF and tab are removed, but a trailing space and the byte 0xE9 stay.
  const Case table[] = {{"line\r\n", "line"}, {"a \t", "a "}, {"\r\n\t", ""}, {"x\xE9\n", "x\xE9"}, {"", ""}};
  for (const Case& c : table) {
    RuntimeString s(c.text);
    s.TrimEnd();
    EXPECT_EQ(S(s), c.result);
    EXPECT_EQ(s.Length(), c.result.size());
  }
  RuntimeString shared;  // on the shared read-only buffer: must not be written
  shared.TrimEnd();
  EXPECT_EQ(shared.Length(), 0u);
  // Capacity stays 0, which shows that trimming never gave the empty string a buffer of its own.
  EXPECT_EQ(shared.capacity, 0u);
}

TEST(TextCommands, SetScans) {
  const char* text = "  ab,c";
  // Each scan returns a pointer into the text at the first character inside the set, or outside
  // it, or null when there is none. With an empty set, nothing is inside it, so the "not in set"
  // scan stops at the very first character.
  EXPECT_EQ(find_first_in_set(text, ",b"), text + 3);
  EXPECT_EQ(find_first_not_in_set(text, " "), text + 2);
  EXPECT_EQ(find_first_in_set(text, "xyz"), nullptr);
  EXPECT_EQ(find_first_not_in_set(text, " abc,"), nullptr);
  EXPECT_EQ(find_first_in_set("", ","), nullptr);
  EXPECT_EQ(find_first_not_in_set("", ","), nullptr);
  EXPECT_EQ(find_first_in_set(text, ""), nullptr);
  EXPECT_EQ(find_first_not_in_set(text, ""), text);
}

TEST(TextCommands, PrintToStdoutWritesTheTextOnly) {
  ::testing::internal::CaptureStdout();
  PrintToStdout("debug line\n");
  // Empty text writes nothing.
  PrintToStdout(RuntimeString());
  // Flushes stdio's buffer before the capture ends, so the line is not still held in the process.
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "debug line\n");
}

}  // namespace
