// The game library's text and colour tools.
#include <gtest/gtest.h>

#include "game/GameLibrary.h"

namespace {

TEST(GameLibrary, TextPartsCutAtBothEnds) {
  const RuntimeString text("MAZE");
  struct Case {
    double n;
    const char* right;
    const char* left;
  };
  for (const Case& c : {Case{2, "ZE", "MA"}, Case{4, "MAZE", "MAZE"}, Case{9, "MAZE", "MAZE"},
                        Case{0, "", ""}, Case{-3, "", ""}}) {
    SCOPED_TRACE(c.n);
    EXPECT_STREQ(RightPart(text, c.n).CStr(), c.right);
    EXPECT_STREQ(LeftPart(text, c.n).CStr(), c.left);
  }
  EXPECT_STREQ(RightPart(RuntimeString(""), 3).CStr(), "");
}

TEST(GameLibrary, ColourSplitsIntoBytes) {
  struct Case {
    double colour, red, green, blue;
  };
  for (const Case& c : {Case{0x00332211, 0x11, 0x22, 0x33}, Case{0xFFFFFF, 255, 255, 255},
                        Case{0, 0, 0, 0}, Case{-1, 255, 0, 0}, Case{0x01000102, 2, 1, 0}}) {
    double r = -1, g = -1, b = -1;
    SplitColour(c.colour, r, g, b);
    EXPECT_EQ(r, c.red) << c.colour;
    EXPECT_EQ(g, c.green) << c.colour;
    EXPECT_EQ(b, c.blue) << c.colour;
  }
}

}  // namespace
