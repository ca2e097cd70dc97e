#include "game/PlayerControl.h"
#include "tests/game/GameTestSupport.h"

namespace {

class PlayerControlTest : public GameTest {
 protected:
  PlayerRecord& P() { return Players.At(0); }
  void SetUp() override {
    GameTest::SetUp();
    P() = PlayerRecord();
    P().x = 100;
    P().y = 100;
    P().state.nextOrder = 1;
  }
  MouthFrame Frame(const ControlsState& c, double speed = 1, bool desktop = false, double clock = 1) {
    return PlayerControl(P(), foodLeft, c, speed, desktop, clock);
  }
  void Tile(double px, double py, double tile) {
    P().state.tiles.At(int(py / 16) * 17 + int(px / 16)) = tile;
  }
  double foodLeft = 10;
};

TEST_F(PlayerControlTest, WithoutInputTheMouthCoasts) {
  const struct {
    double speed, after;
  } cases[] = {{0.5, 0.49}, {-0.5, -0.49}, {0.005, 0.005}, {-0.005, 0.005}, {0.01, 0}, {-0.01, 0}};
  for (const auto& c : cases) {
    P().x = 100;
    P().speedX = c.speed;
    Frame({});
    EXPECT_NEAR(P().speedX, c.after, 1e-12) << c.speed;
    EXPECT_NEAR(P().x, 100 + c.after, 1e-12) << c.speed;
  }
  // The glide frame clears what is left: 0.005 -> -0.015 -> 0.005 -> 0.
  P().speedX = 0.005;
  Frame({}, 1, false, 20);
  EXPECT_EQ(P().speedX, 0);
}

TEST_F(PlayerControlTest, PointerPullsTheMouth) {
  ControlsState c;
  c.pointerHold1 = 2;
  c.pointerButton1 = 1;
  // 100 pixels away up and to the right, on the console: +-0.3 a frame up to the 1.8 cap.
  c.pointerX = 24 + 100 + 71;
  c.pointerY = 43 + 100 - 71;
  Frame(c);
  EXPECT_NEAR(P().speedX, 0.3, 1e-12);
  EXPECT_NEAR(P().speedY, -0.3, 1e-12);
  for (int f = 0; f < 10; ++f) {
    P().x = P().y = 100;
    Frame(c);
  }
  EXPECT_NEAR(P().speedX, 1.8, 1e-12);
  EXPECT_NEAR(P().speedY, -1.8, 1e-12);

  // 3 pixels to the right at the same height: the target moves onto the
  // mouth's column and 3 up, so the pull is upward only.
  P() = PlayerRecord();
  P().x = P().y = 100;
  c.pointerX = 24 + 103;
  c.pointerY = 43 + 100;
  Frame(c);
  EXPECT_EQ(P().speedX, 0);
  EXPECT_NEAR(P().speedY, -2 * (3.0 / 500 + 0.05), 1e-12);

  // On the mouth: no pull.
  P() = PlayerRecord();
  P().x = P().y = 100;
  c.pointerX = 124;
  Frame(c);
  EXPECT_EQ(P().speedX, 0);
  EXPECT_EQ(P().speedY, 0);
}

TEST_F(PlayerControlTest, DesktopArrowPointsAtTheTarget) {
  ControlsState c;
  c.pointerX = 24 + 100 + 60;
  c.pointerY = 43 + 100 + 60;
  MouthFrame f = Frame(c, 1, true);
  EXPECT_TRUE(f.arrow.shown);
  EXPECT_EQ(f.arrow.frame, 3) << "d counts only while the pointer drives";
  c.pointerHold1 = 1;
  c.pointerButton1 = 1;
  P().speedX = P().speedY = 0;
  P().x = P().y = 100;
  f = Frame(c, 1, true);
  EXPECT_EQ(f.arrow.frame, 11);
  EXPECT_FALSE(Frame(c, 1, false).arrow.shown);
  const struct {
    double px, py;
    int octant;
  } cases[] = {{100, 50, 0}, {104, 150, 4}, {50, 103, 6}, {150, 100, 2}, {150, 150, 3},
               {150, 50, 1}, {50, 150, 5},  {50, 50, 7},  {100, 100, 7}};
  for (const auto& o : cases) EXPECT_EQ(TargetOctant(o.px, o.py, 100, 100), o.octant) << o.px << "," << o.py;
}

TEST_F(PlayerControlTest, StickAndTiles) {
  ControlsState c;
  c.moveX = 1;
  Frame(c);
  EXPECT_NEAR(P().speedX, 0.05, 1e-12);
  c.hold[2] = 1;  // button 3: the faster mode
  Frame(c);
  EXPECT_NEAR(P().speedX, 0.05 + 1.0 / 14, 1e-12);

  // Tiles 56 and 58 under different corners: only the upward push.
  P() = PlayerRecord();
  P().x = P().y = 100;
  Tile(95, 97, 58);
  Tile(105, 103, 56);
  Frame({});
  EXPECT_EQ(P().speedX, 0);
  EXPECT_NEAR(P().speedY, -0.1 + 0.01, 1e-12);

  // On tile 61 with the stick right the speed settles near 2, over the 1.8 cap.
  P() = PlayerRecord();
  P().x = 8;
  P().y = 100;
  for (int i = 0; i < 17; ++i) Tile(i * 16, 100, 61);
  c = ControlsState();
  c.moveX = 1;
  double top = 0;
  for (int f = 0; f < 200; ++f) {
    P().x = 100;
    Frame(c);
    if (P().speedX > top) top = P().speedX;
  }
  EXPECT_GT(top, 1.9);
  EXPECT_LT(top, 2.2);
}

TEST_F(PlayerControlTest, WallsAndEdgesBounce) {
  P().x = 12;
  P().speedX = -1;
  Frame({});
  EXPECT_EQ(P().x, 12);
  EXPECT_GT(P().speedX, 0);

  P().x = 111;  // a wall in the next column
  P().y = 100;
  P().speedX = 1.5;
  P().speedY = 0;
  Tile(120, 100, kSolidTile);
  Frame({});
  EXPECT_NEAR(P().speedX, -1.49, 1e-12);
  EXPECT_NEAR(P().x, 111 - 1.49, 1e-12);

  P().bigMouth = 1;
  P().x = 250;
  P().y = 150;
  P().speedX = 0;
  Frame({});
  EXPECT_EQ(P().x, 247);
  EXPECT_EQ(P().y, 150);
}

TEST_F(PlayerControlTest, EatingInOrderScoresDouble) {
  LevelState& s = P().state;
  const int here = (100 / 16) * 17 + 100 / 16;
  s.food.At(here) = 2;  // 40 points
  s.order.At(here) = 3;
  s.order.At(0) = 5;
  s.order.At(1) = 4;
  s.nextOrder = 3;
  FloatingTextNext = 19;
  MouthFrame f = Frame({});
  EXPECT_TRUE(f.ate);
  EXPECT_EQ(foodLeft, 9);
  EXPECT_EQ(P().score, 80);
  EXPECT_EQ(s.nextOrder, 4);
  EXPECT_EQ(s.food.At(here), 0);
  EXPECT_EQ(s.order.At(here), 0);
  const FloatingText& t = FloatingTexts.At(19);
  EXPECT_STREQ(t.text.CStr(), "40!");
  EXPECT_EQ(t.x, 6 * 16 + 8);
  EXPECT_EQ(t.y, 6 * 16 - 3);
  EXPECT_EQ(t.life, 1);
  EXPECT_EQ(FloatingTextNext, 0) << "the ring wraps";

  // Out of order: single points, nextOrder stays.
  s.food.At(here) = 4;
  s.order.At(here) = 5;
  s.order.At(0) = 0;
  Frame({});
  EXPECT_EQ(P().score, 80 + 120);
  EXPECT_EQ(s.nextOrder, 4);
  EXPECT_STREQ(FloatingTexts.At(0).text.CStr(), "120");

  // Food without an order never matches; unknown kinds count 10.
  s.food.At(here) = 200;
  Frame({});
  EXPECT_EQ(P().score, 210);
  EXPECT_FALSE(Frame({}).ate);
}

TEST_F(PlayerControlTest, NextOrderIsTheLowestLeftOr187) {
  LevelState& s = P().state;
  s.order.At(7) = 2;
  FindNextOrder(s, 2);
  EXPECT_EQ(s.nextOrder, 187);
  s.order.At(8) = 6;
  s.order.At(9) = 3;
  FindNextOrder(s, 2);
  EXPECT_EQ(s.nextOrder, 3);
}

}  // namespace
