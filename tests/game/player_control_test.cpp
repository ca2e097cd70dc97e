#include <string>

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

// Speeds after one frame with no input, over the sticky tile or in a glide
// frame (clock 20), worked out by hand from the tile, limit and glide steps.
TEST_F(PlayerControlTest, StickyTileAndGlideSlowTheCoastingMouth) {
  const struct {
    const char* what;
    double tile, S, clock, vx, vy, vxAfter, vyAfter;
  } cases[] = {
      {"sticky brakes above half speed", 60, 1, 1, 0.8, -0.8, 0.69, -0.69},
      {"sticky just above the threshold", 60, 1, 1, 0.55, -0.55, 0.44, -0.44},
      {"sticky at the threshold: no brake", 60, 1, 1, 0.5, -0.5, 0.49, -0.49},
      {"sticky below the threshold", 60, 1, 1, 0.45, -0.45, 0.44, -0.44},
      {"sticky threshold scales with S", 60, 2, 1, 1.05, -0.9, 0.83, -0.88},
      {"glide clears inside the band", 0, 1, 20, 0.049, -0.049, 0, 0},
      {"glide keeps what is outside the band", 0, 1, 20, 0.051, -0.051, 0.021, -0.021},
      {"the band is not scaled by S", 0, 2, 20, 0.09, -0.09, 0.03, -0.03},
      {"inside the band at 2x", 0, 2, 20, 0.079, -0.079, 0, 0},
      {"no glide off the glide frame", 0, 1, 21, 0.049, -0.049, 0.039, -0.039},
      {"glide frame again after two seconds", 0, 1, 40, 0.049, 0.051, 0, 0.021},
  };
  for (const auto& c : cases) {
    P() = PlayerRecord();
    for (int i = 0; i < kCellCount; ++i) P().state.tiles.At(i) = c.tile;
    P().x = P().y = 100;
    P().speedX = c.vx;
    P().speedY = c.vy;
    Frame({}, c.S, false, c.clock);
    EXPECT_NEAR(P().speedX, c.vxAfter, 1e-12) << c.what;
    EXPECT_NEAR(P().speedY, c.vyAfter, 1e-12) << c.what;
  }
}

// The pointer held d pixels right of the mouth on its row, one frame from
// rest: the pull of each distance band (doubled on the console).
TEST_F(PlayerControlTest, PointerPullByDistanceBand) {
  const struct {
    double d, S;
    bool desktop;
    double vx0, vxAfter, vyAfter;
  } cases[] = {
      {4, 1, false, 0, 0, -2 * (4.0 / 500 + 0.05)},  // near: pulled toward the moved target
      {5, 1, false, 0, 2 * (5.0 / 500 + 0.03), 0},
      {30, 1, false, 0, 2 * (30.0 / 500 + 0.03), 0},
      {49, 1, false, 0, 2 * (49.0 / 500 + 0.03), 0},
      {50, 1, false, 0, 2 * 0.15, 0},
      {30, 1, true, 0, 30.0 / 500 + 0.03, 0},
      {30, 1.5, false, 0, 2 * 2.25 * (30.0 / 500 + 0.03), 0},
      {30, 1, false, 1.2, 1.2 + 0.18 - 0.01, 0},  // above S: slowed
      {50, 1, false, 1.2, 1.2 + 0.3, 0},          // below 1.7 S: kept
  };
  for (const auto& c : cases) {
    P() = PlayerRecord();
    P().x = P().y = 100;
    P().speedX = c.vx0;
    ControlsState in;
    in.pointerButton1 = in.pointerHold1 = 1;
    in.pointerX = 24 + 100 + c.d;
    in.pointerY = 43 + 100;
    Frame(in, c.S, c.desktop);
    EXPECT_NEAR(P().speedX, c.vxAfter, 1e-12) << "d " << c.d << " S " << c.S << " from " << c.vx0;
    EXPECT_NEAR(P().speedY, c.vyAfter, 1e-12) << "d " << c.d << " S " << c.S << " from " << c.vx0;
  }
}

// Over slippy tiles the stick accelerates a further 0.1 a frame up to 2 in
// size, the limit slows above 1.5 and no 1.8 cap holds.
TEST_F(PlayerControlTest, SlippyTilesSpeedTheStickUpToTwo) {
  const struct {
    double moveX, moveY, vy0, vyAfter;
  } cases[] = {
      {0, 1, 0, 0.15},       {0, 1, 1.9, 1.95}, {0, 1, 1.96, 1.91},   {0, -1, -1.9, -1.95},
      {0, -1, -1.96, -1.91}, {1, 0, 1.0, 1.0},  {0, 0.5, 1.7, 1.725},
  };
  for (const auto& c : cases) {
    P() = PlayerRecord();
    for (int i = 0; i < kCellCount; ++i) P().state.tiles.At(i) = 61;
    P().x = P().y = 100;
    P().speedY = c.vy0;
    ControlsState in;
    in.moveX = c.moveX;
    in.moveY = c.moveY;
    Frame(in);
    EXPECT_NEAR(P().speedY, c.vyAfter, 1e-12) << c.moveX << "," << c.moveY << " from " << c.vy0;
  }
}

// A wall is looked for where each axis's own step alone would take the mouth.
TEST_F(PlayerControlTest, WallProbesLookAlongEachAxis) {
  const struct {
    const char* what;
    double x, y, vx, vy;
    int wallC, wallR;
    double vxAfter, vyAfter;
  } cases[] = {
      {"wall below", 100, 111, 0, 1.5, 6, 7, 0, -1.49},
      {"wall above", 100, 113, 0, -1.5, 6, 6, 0, 1.49},
      {"wall below out of reach", 100, 111, 0, 0.5, 6, 7, 0, 0.49},
      {"wall below, moving away", 100, 111, 0, -1.5, 6, 7, 0, -1.49},
      {"wall straight below while moving diagonally", 111, 111, 1.5, 1.5, 6, 7, 1.49, -1.49},
      {"wall only on the diagonal", 111, 111, 1.5, 1.5, 7, 7, 1.49, 1.49},
  };
  for (const auto& c : cases) {
    P() = PlayerRecord();
    P().state.tiles.At(c.wallR * 17 + c.wallC) = kSolidTile;
    P().x = c.x;
    P().y = c.y;
    P().speedX = c.vx;
    P().speedY = c.vy;
    Frame({});
    EXPECT_NEAR(P().speedX, c.vxAfter, 1e-12) << c.what;
    EXPECT_NEAR(P().speedY, c.vyAfter, 1e-12) << c.what;
    EXPECT_NEAR(P().y, c.y + c.vyAfter, 1e-12) << c.what;
  }
}

// Each edge of both mouths: a step 0.29 beyond it bounces back onto it, a
// step ending 0.49 inside is kept.
TEST_F(PlayerControlTest, MouthStaysInsideItsLimits) {
  const struct {
    double big, low, high;
    bool vertical;
  } edges[] = {{0, 12, 260, false}, {0, 11, 165, true}, {1, 25, 247, false}, {1, 22, 154, true}};
  for (const auto& e : edges) {
    const struct {
      double from, v, to, vAfter;
    } moves[] = {{e.low + 0.2, -0.5, e.low, 0.49},
                 {e.low + 0.98, -0.5, e.low + 0.49, -0.49},
                 {e.high - 0.2, 0.5, e.high, -0.49},
                 {e.high - 0.98, 0.5, e.high - 0.49, 0.49}};
    for (const auto& m : moves) {
      P() = PlayerRecord();
      P().bigMouth = e.big;
      P().x = P().y = 100;
      (e.vertical ? P().y : P().x) = m.from;
      (e.vertical ? P().speedY : P().speedX) = m.v;
      Frame({});
      const std::string what = std::string(e.vertical ? "y" : "x") + (e.big != 0 ? " big" : "") + " from " +
                               std::to_string(m.from);
      EXPECT_NEAR(e.vertical ? P().y : P().x, m.to, 1e-12) << what;
      EXPECT_NEAR(e.vertical ? P().speedY : P().speedX, m.vAfter, 1e-12) << what;
      EXPECT_EQ(e.vertical ? P().x : P().y, 100) << what;
    }
  }
}

}  // namespace
