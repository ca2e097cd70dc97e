/*
 * Tests RuntimeString's storage rules. A default string points at the shared empty buffer with
 * capacity 0. Reserving, copying or building from text allocates the smallest multiple of 512
 * above the requested size, while AssignExact allocates the text plus its terminator. Appends and
 * assignments, including from the string's own text, must keep the text right across growth.
 * UpdateLength recounts the length from the buffer.
 */
#include "runtime/RuntimeString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(RuntimeString, DefaultIsEmptyOnSharedBufferWithoutAllocation) {
  RuntimeString s;
  EXPECT_EQ(s.data, sharedEmptyBuffer);
  EXPECT_EQ(s.capacity, 0u);
  EXPECT_EQ(s.Length(), 0u);
  EXPECT_STREQ(s.CStr(), "");
  EXPECT_NE(s.CStr(), sharedEmptyBuffer);  // CStr never hands out the shared byte
}

// Building from "" still allocates 512, and copying a string that never allocated reserves as
// well.
TEST(RuntimeString, ConstructionFromTextAndCopy) {
  RuntimeString empty("");
  EXPECT_EQ(empty.capacity, 512u);
  EXPECT_EQ(empty.Length(), 0u);
  EXPECT_STREQ(empty.CStr(), "");

  RuntimeString s("hello");
  RuntimeString copy(s);
  EXPECT_STREQ(copy.CStr(), "hello");
  EXPECT_EQ(copy.Length(), 5u);
  EXPECT_NE(copy.data, s.data);  // deep copy
  copy.SetCharAt(0, 'j');
  EXPECT_STREQ(s.CStr(), "hello");

  RuntimeString unwritten;
  RuntimeString copyOfUnwritten(unwritten);  // a copy reserves, even of nothing
  EXPECT_EQ(copyOfUnwritten.capacity, 512u);
  EXPECT_STREQ(copyOfUnwritten.CStr(), "");
}

// A request of 512 needs 1024 because the capacity must exceed the request. Capacity never
// shrinks: 1000 gives 1024, and a later request of 100 keeps 1024.
TEST(RuntimeString, ReserveCapacityRule) {
  struct Case {
    uint32_t start;  // reserve first (0: stay on the shared buffer)
    uint32_t request;
    uint32_t capacity;
  };
  const Case cases[] = {
      {0, 0, 512},   {0, 511, 512},   {0, 512, 1024},   {0, 1023, 1024},   {0, 1024, 1536},
      {511, 0, 512}, {511, 511, 512}, {511, 512, 1024}, {1000, 100, 1024}, {1000, 1024, 1536},
  };
  for (const Case& c : cases) {
    RuntimeString s;
    if (c.start) s.Reserve(c.start);
    s.Reserve(c.request);
    EXPECT_EQ(s.capacity, c.capacity) << c.start << " then " << c.request;
  }
}

// Both requests must end the program rather than wrap, so each runs as a death test.
TEST(RuntimeStringDeathTest, ReserveBeyondTheLargestCapacityEndsTheProgram) {
  // No multiple of 512 above these fits 32 bits; the rule would wrap to 0.
  for (uint32_t n : {0xFFFFFE00u, 0xFFFFFFFFu}) {
    RuntimeString s("abc");
    EXPECT_DEATH(s.Reserve(n), "") << n;
  }
}

TEST(RuntimeString, ReserveKeepsText) {
  RuntimeString s("abc");
  s.Reserve(512);
  EXPECT_EQ(s.capacity, 1024u);
  EXPECT_STREQ(s.CStr(), "abc");
  EXPECT_EQ(s.Length(), 3u);
}

// 511 characters plus the terminator fill 512 bytes exactly; the 512th character needs 513 bytes
// and moves the string to 1024.
TEST(RuntimeString, AppendingOneCharacterAtATimeGrowsAt512) {
  RuntimeString s;
  for (int i = 1; i <= 511; ++i) s += "x";
  EXPECT_EQ(s.Length(), 511u);
  EXPECT_EQ(s.capacity, 512u);
  s += "y";
  EXPECT_EQ(s.Length(), 512u);
  EXPECT_EQ(s.capacity, 1024u);
  EXPECT_EQ(s.CStr()[511], 'y');
  EXPECT_EQ(s.CStr()[512], 0);
}

// AssignExact sets capacity to length plus one, 4 for "abc", and the next append follows the 512
// rule. Assigning from a pointer into its own text must still give "bcd".
TEST(RuntimeString, AssignExactThenAppend) {
  RuntimeString s("something longer");
  s.AssignExact("abc");
  EXPECT_EQ(s.capacity, 4u);
  EXPECT_EQ(s.Length(), 3u);
  EXPECT_STREQ(s.CStr(), "abc");
  s += "d";
  EXPECT_EQ(s.capacity, 512u);
  EXPECT_STREQ(s.CStr(), "abcd");

  s.AssignExact(s.CStr() + 1);  // from its own text
  EXPECT_STREQ(s.CStr(), "bcd");
  EXPECT_EQ(s.capacity, 4u);
}

// Assigning empty text keeps the existing block and its capacity rather than returning to the
// shared buffer.
TEST(RuntimeString, AssigningEmptyKeepsTheBuffer) {
  RuntimeString s("text");
  char* block = s.data;
  s = "";
  EXPECT_EQ(s.data, block);
  EXPECT_EQ(s.capacity, 512u);
  EXPECT_EQ(s.Length(), 0u);
  EXPECT_STREQ(s.CStr(), "");
}

// For big, 600 characters need 601 bytes, so it grows to 1024 while its own old block is the
// source of the append.
TEST(RuntimeString, SelfAssignmentAndSelfAppend) {
  RuntimeString s("abc");
  uint32_t cap = s.capacity;
  const RuntimeString& same = s;
  s = same;
  EXPECT_STREQ(s.CStr(), "abc");
  EXPECT_EQ(s.capacity, cap);
  s += s;
  EXPECT_STREQ(s.CStr(), "abcabc");
  EXPECT_EQ(s.Length(), 6u);

  // Self append across a growth: the source block is freed by the growth.
  RuntimeString big(std::string(300, 'q').c_str());
  big += big;
  EXPECT_EQ(big.Length(), 600u);
  EXPECT_EQ(big.capacity, 1024u);
  EXPECT_EQ(std::string(big.CStr()), std::string(600, 'q'));

  // tail appends its last 300 characters to reach 700. Assigning from offset 650 then leaves the
  // final 50.
  RuntimeString tail(std::string(400, 'r').c_str());
  tail += tail.CStr() + 100;  // a text pointer into its own buffer
  EXPECT_EQ(tail.Length(), 700u);
  tail = tail.CStr() + 650;
  EXPECT_EQ(std::string(tail.CStr()), std::string(50, 'r'));
}

TEST(RuntimeString, AssignmentCopiesCounted) {
  RuntimeString a("first");
  RuntimeString b("second, longer");
  a = b;
  EXPECT_STREQ(a.CStr(), "second, longer");
  EXPECT_EQ(a.Length(), b.Length());
  RuntimeString c;
  c = "plain";
  EXPECT_STREQ(c.CStr(), "plain");
  EXPECT_EQ(c.Length(), 5u);
}

// GetBuffer(20) reserves by the 512 rule and returns writable storage. UpdateLength counts to the
// first terminator, so a 0 at the start gives length 0, and on the shared buffer the length stays
// 0.
TEST(RuntimeString, GetBufferUpdateLengthAndTruncate) {
  RuntimeString s;
  char* p = s.GetBuffer(20);
  EXPECT_EQ(s.capacity, 512u);
  memcpy(p, "0123456789", 11);
  s.UpdateLength();
  EXPECT_EQ(s.Length(), 10u);

  p[0] = 0;
  s.UpdateLength();
  EXPECT_EQ(s.Length(), 0u);

  RuntimeString onShared;
  onShared.UpdateLength();
  EXPECT_EQ(onShared.Length(), 0u);

  RuntimeString t("abcd");
  t.Truncate(t.Length() - 1);
  EXPECT_STREQ(t.CStr(), "abc");
  EXPECT_EQ(t.Length(), 3u);
}

// UpdateLength stops at the capacity: with all 4 bytes of the exact buffer overwritten it reports
// 4 and reads no further.
TEST(RuntimeString, UpdateLengthNeverScansPastTheBuffer) {
  RuntimeString s;
  s.AssignExact("abc");    // capacity 4
  memset(s.data, 'z', 4);  // no terminator left
  s.UpdateLength();
  EXPECT_EQ(s.Length(), 4u);
  s.data[3] = 0;
  s.UpdateLength();
  EXPECT_EQ(s.Length(), 3u);
}

// CharAt gives 0 at any index of an empty string and reads bytes as unsigned, so 0xE9 compares
// greater than 'z'.
TEST(RuntimeString, CharAtAndCompare) {
  RuntimeString empty;
  for (int i : {0, 1, 100}) EXPECT_EQ(empty.CharAt(i), 0);
  RuntimeString a("A");
  EXPECT_EQ(a.CharAt(0), 65);
  RuntimeString high("\xE9");
  EXPECT_EQ(high.CharAt(0), 0xE9);  // unsigned bytes

  RuntimeString abc("abc");
  EXPECT_LT(abc.Compare("abd"), 0);
  EXPECT_EQ(abc.Compare("abc"), 0);
  EXPECT_GT(high.Compare("z"), 0);
}
