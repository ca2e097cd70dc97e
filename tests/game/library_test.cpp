// The game library's text and colour tools.
#include <gtest/gtest.h>

#include "HeadlessScreen.h"
#include "game/GameLibrary.h"

namespace {

// A count past the length gives the whole text, and zero or a negative count gives the empty text.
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
  // Red is the low byte, green the next and blue the third, so 0x01000102 drops its top byte. The
  // case -1 gives 255, 0, 0.
  for (const Case& c : {Case{0x00332211, 0x11, 0x22, 0x33}, Case{0xFFFFFF, 255, 255, 255}, Case{0, 0, 0, 0},
                        Case{-1, 255, 0, 0}, Case{0x01000102, 2, 1, 0}}) {
    double r = -1, g = -1, b = -1;
    SplitColour(c.colour, r, g, b);
    EXPECT_EQ(r, c.red) << c.colour;
    EXPECT_EQ(g, c.green) << c.colour;
    EXPECT_EQ(b, c.blue) << c.colour;
  }
}

TEST(GameLibrary, OverlapTests) {
  struct Case {
    const char* what;
    double got, want;
  };
  for (const Case& c : {
           // The arguments are the x, y and radius of each circle. The radii 3+6=9 fall short of
           // the distance 10, and 4+6=10 touching still counts as apart, so only overlap past the
           // sum counts.
           Case{"circles apart", CirclesOverlap(0, 0, 3, 10, 0, 6), 0},
           Case{"circles just touching count as apart", CirclesOverlap(0, 0, 4, 10, 0, 6), 0},
           Case{"circles overlapping", CirclesOverlap(0, 0, 5, 6, 8, 5.5), 1},
           Case{"flat ellipse reaches along its long axis", EllipsesOverlap(0, 0, 10, 2, 14, 0, 4, 4), 1},
           Case{"flat ellipse is short across", EllipsesOverlap(0, 0, 10, 2, 0, 7, 4, 4), 0},
           Case{"both radii toward each other", EllipsesOverlap(0, 0, 2, 10, 0, -13, 6, 3), 1},
           Case{"round ellipses use rx", EllipsesOverlap(0, 0, 3, 3, 0, 7, 3, 3), 0},
       }) {
    EXPECT_EQ(c.got, c.want) << c.what;
  }
}

// Each test opens a fresh engine and closes it afterwards.
class LibraryDrawing : public testing::Test, protected HeadlessScreen {
 protected:
  void SetUp() override { OpenEngine(); }
  void TearDown() override { CloseEngine(); }
};

TEST_F(LibraryDrawing, EllipseAndCircleStayInTheirBoxes) {
  Paint(0);
  // The ellipse fills the box from (100,50) to (140,70), that is x to x+2·rx and y to y+2·ry.
  FillEllipse(100, 50, 20, 10, 0xFFFFFF);
  EXPECT_NE(At(120, 60), 0) << "centre";
  EXPECT_NE(At(101, 60), 0) << "left end of the middle row";
  EXPECT_EQ(At(101, 51), 0) << "box corner";
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x)
      if (At(x, y) != 0) {
        ASSERT_TRUE(x >= 100 && x <= 140 && y >= 50 && y <= 70) << x << "," << y;
      }

  Paint(0);
  // A negative radius draws nothing, while a zero ry draws one point at (x+rx, y).
  FillEllipse(100, 50, 20, -1, 0xFFFFFF);
  FillEllipse(10, 10, 5, 0, 0xFFFFFF);  // flat: its middle point only
  int lit = 0;
  for (int i = 0; i < 320 * 240; ++i) lit += screen->drawBuffer[i] != 0;
  EXPECT_EQ(lit, 1);
  EXPECT_NE(At(15, 10), 0);

  Paint(0);
  DrawCircle(160, 120, 30, 0xFFFFFF);
  EXPECT_NE(At(160, 150), 0);
  EXPECT_NE(At(190, 120), 0);
  // The circle's outline runs through the centre ± the radius.
  EXPECT_EQ(At(160, 120), 0) << "outline only";
}

}  // namespace
