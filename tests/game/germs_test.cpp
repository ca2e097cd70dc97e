/*
 * Steps germ entities one frame at a time through UpdateEntities, given the level, the mouth's
 * position and the speed factor, and checks each kind's position and heading; PrepareEntities is
 * checked for the placement at level start. Each test gets a fresh LevelState, and the helpers
 * write into it: Wall marks a solid tile and Germ overwrites entity slot 1. Slot 0 is not used for
 * germs because it is never moved.
 */
#include "game/Germs.h"
#include "game/Session.h"
#include "tests/game/GameTestSupport.h"

namespace {

class GermsTest : public GameTest {
 protected:
  LevelState level;
  // A wall tile under field pixel (px, py).
  void Wall(double px, double py) { level.tiles.At(int(py / 16) * 17 + int(px / 16)) = kSolidTile; }
  // Writes {1, x, y, kind, heading, counter} into slot 1 and returns a reference to it, so the
  // test can read the germ after UpdateEntities.
  Entity& Germ(double kind, double x, double y, double heading, double counter = 0) {
    Entity& e = level.entities.At(1);
    e = {1, x, y, kind, heading, counter};
    return e;
  }
};

struct StepCase {
  const char* what;
  double kind, x, y, heading;
  double wallX, wallY;  // -1: no wall
  // Scales each step: at 1, patrols move 0.5 and diagonal movers 0.25 on each axis.
  double speed;
  double newX, newY, newHeading;
};

TEST_F(GermsTest, OneFrameOfEachMoverAndItsTurns) {
  const StepCase cases[] = {
      {"patrol right", 1, 100, 100, 0, -1, -1, 1, 100.5, 100, 0},
      {"patrol right past the limit flips without moving", 1, 263, 100, 0, -1, -1, 1, 263, 100, 1},
      {"patrol left at 2x", 1, 263, 100, 1, -1, -1, 2, 262, 100, 1},
      {"wall on the left turns right", 2, 100, 100, 1, 90, 100, 1, 100, 100, 0},
      {"vertical patrol up", 3, 100, 100, 0, -1, -1, 1, 100, 99.5, 0},
      {"vertical patrol down past the bottom", 4, 100, 167, 1, -1, -1, 1, 100, 167, 0},
      {"diagonal up-left", 5, 100, 100, 0, -1, -1, 1, 99.75, 99.75, 0},
      {"diagonal down-left", 8, 100, 100, 1, -1, -1, 1, 99.75, 100.25, 1},
      {"diagonal up-right at the right limit", 7, 263, 100, 0, -1, -1, 1, 263, 100, 1},
      {"bouncer above the top goes down-left", 9, 100, 9.9, 0, -1, -1, 1, 100, 9.9, 1},
      {"bouncer into a wall reverses", 9, 100, 100, 0, 90, 90, 1, 100, 100, 2},
      {"bouncer at the left edge", 9, 9, 100, 0, -1, -1, 1, 9, 100, 3},
      {"bouncer down-right", 11, 100, 100, 2, -1, -1, 1, 100.25, 100.25, 2},
      {"bouncer down-left", 10, 100, 100, 1, -1, -1, 1, 99.75, 100.25, 1},
      {"bouncer down-left at 2x", 10, 100, 100, 1, -1, -1, 2, 99.5, 100.5, 1},
      {"bouncer down-left into a wall reverses", 10, 100, 100, 1, 90, 110, 1, 100, 100, 3},
      {"bouncer down-left below the bottom", 10, 100, 166.5, 1, -1, -1, 1, 100, 166.5, 0},
      {"bouncer down-left on the bottom limit moves", 10, 100, 166, 1, -1, -1, 1, 99.75, 166.25, 1},
      {"bouncer down-left past the left edge", 10, 9.5, 100, 1, -1, -1, 1, 9.5, 100, 2},
      {"bouncer down-left on the left limit moves", 10, 10, 100, 1, -1, -1, 1, 9.75, 100.25, 1},
      {"bouncer down-left in the corner: bottom first", 10, 9.5, 166.5, 1, -1, -1, 1, 9.5, 166.5, 0},
      {"bouncer down-left: the wall before the limits", 10, 9.5, 166.5, 1, 0, 170, 1, 9.5, 166.5, 3},
      {"bouncer with a heading outside 0..3 stays", 12, 100, 100, 4, -1, -1, 1, 100, 100, 4},
      {"sweeper right into a wall turns down", 18, 100, 100, 0, 110, 100, 1, 100, 100, 1},
      {"sweeper down in the bottom band turns up", 18, 100, 152, 1, -1, -1, 1, 100, 152, 3},
      {"sweeper up in the top band turns down", 19, 100, 24, 3, -1, -1, 1, 100, 24, 1},
      {"vertical sweeper right leg into a wall turns up", 20, 100, 100, 1, 110, 100, 1, 100, 100, 2},
      {"vertical sweeper in the right band", 20, 248, 100, 4, -1, -1, 1, 248, 100, 6},
      {"vertical sweeper down past 152", 21, 100, 152.5, 7, -1, -1, 1, 100, 152.5, 3},
      {"still germ", 17, 100, 100, 3, -1, -1, 1, 100, 100, 3},
      {"kind above 22", 40, 100, 100, 3, -1, -1, 1, 100, 100, 3},
  };
  for (const StepCase& c : cases) {
    // Reset for each case, so a wall or entity from the previous case cannot affect this one.
    level = LevelState();
    if (c.wallX >= 0) Wall(c.wallX, c.wallY);
    Entity& e = Germ(c.kind, c.x, c.y, c.heading);
    UpdateEntities(level, 0, 0, c.speed);
    EXPECT_DOUBLE_EQ(e.x, c.newX) << c.what;
    EXPECT_DOUBLE_EQ(e.y, c.newY) << c.what;
    EXPECT_EQ(e.heading, c.newHeading) << c.what;
  }
}

// Kind 15 with counter 4 aims in this frame and resets its counter. Kind 14 aims at counter 8, but
// at counter 3 it only counts. Kind 16 acts only nearer than 90 pixels: from x 10 the mouth is
// exactly 90 away and nothing changes, while from x 11 it moves 0.5 and counts.
TEST_F(GermsTest, ChasersAimAtTheMouth) {
  // Kind 15, 3 above and 20 left of the mouth: the vertical band holds, it goes right.
  Entity& four = Germ(15, 80, 97, 0, 4);
  UpdateEntities(level, 100, 100, 1);
  EXPECT_EQ(four.heading, 1);
  EXPECT_DOUBLE_EQ(four.x, 80.5);
  EXPECT_EQ(four.counter, 0);

  Entity& level14 = Germ(14, 80, 100, 0, 8);
  UpdateEntities(level, 100, 100, 1);
  EXPECT_EQ(level14.heading, 2);
  EXPECT_DOUBLE_EQ(level14.x, 80.5);
  EXPECT_DOUBLE_EQ(level14.y, 100);

  // One pixel above the mouth's row, kind 14 takes heading 3 and moves 0.3 on each axis.
  Entity& higher = Germ(14, 80, 99, 0, 8);
  UpdateEntities(level, 100, 100, 1);
  EXPECT_EQ(higher.heading, 3);
  EXPECT_DOUBLE_EQ(higher.x, 80.3);
  EXPECT_DOUBLE_EQ(higher.y, 99.3);

  Entity& between = Germ(14, 80, 99, 0, 3);
  UpdateEntities(level, 100, 100, 1);
  EXPECT_EQ(between.heading, 0) << "aims only every 9th frame";
  EXPECT_EQ(between.counter, 4);

  Entity& far = Germ(16, 10, 100, 2, 3);
  UpdateEntities(level, 100, 100, 1);
  EXPECT_DOUBLE_EQ(far.x, 10) << "90 pixels away: neither moves nor counts";
  EXPECT_EQ(far.counter, 3);

  Entity& near = Germ(16, 11, 100, 2, 3);
  UpdateEntities(level, 100, 100, 1);
  EXPECT_DOUBLE_EQ(near.x, 11.5);
  EXPECT_EQ(near.counter, 4);
}

// Heading 4 moves down 0.5 a frame, so 11 frames give 105.5. The 12th frame wraps the counter and
// may take any heading from 0 to 7, so only the range is checked.
TEST_F(GermsTest, WandererPicksADirectionEveryTwelfthFrame) {
  Entity& e = Germ(13, 100, 100, 4, 0);
  for (int f = 0; f < 11; ++f) UpdateEntities(level, 0, 0, 1);
  EXPECT_DOUBLE_EQ(e.y, 105.5) << "straight down for 11 frames";
  EXPECT_EQ(e.counter, 11);
  UpdateEntities(level, 0, 0, 1);
  EXPECT_EQ(e.counter, 0);
  EXPECT_GE(e.heading, 0);
  EXPECT_LE(e.heading, 7);
}

// Headings are 0 right, 1 down after a right leg, 2 left and 4 down after a left leg. At 0.5 a
// frame a 96-pixel leg takes 192 frames; the 2000-frame bound ends the loop if the heading never
// changes.
TEST_F(GermsTest, HorizontalSweeperWalksRowsDownThenUp) {
  Entity& e = Germ(18, 24, 24, 0, 0);
  struct Corner {
    double x, y, heading;
  };
  // Right 96, down 32, left 96, down 32, right 96, ...
  const Corner corners[] = {{120, 24, 1}, {120, 56, 2}, {24, 56, 4}, {24, 88, 0}, {120, 88, 1}};
  int frames = 0;
  for (const Corner& c : corners) {
    const double heading = e.heading;
    while (e.heading == heading && frames < 2000) {
      UpdateEntities(level, 0, 0, 1);
      ++frames;
    }
    EXPECT_DOUBLE_EQ(e.x, c.x) << c.heading;
    EXPECT_DOUBLE_EQ(e.y, c.y) << c.heading;
    EXPECT_EQ(e.heading, c.heading);
    EXPECT_EQ(e.counter, 0);
  }
  // At y 152 the germ is already in the bottom band, so the heading turns from 4 to 6 without
  // resetting the counter.
  e = {1, 100, 152, 18, 4, 10};  // a downward leg in the bottom band turns upward
  UpdateEntities(level, 0, 0, 1);
  EXPECT_EQ(e.heading, 6);
  EXPECT_EQ(e.counter, 10) << "a turn by test keeps the count";
}

// Slot 0 stays put though its kind is 1, and slot 5 stays put though its first field is 1.
TEST_F(GermsTest, EntityZeroAndKindZeroNeverMove) {
  level.entities.At(0) = {0, 100, 100, 1, 0, 0};
  level.entities.At(5) = {1, 100, 100, 0, 0, 0};
  UpdateEntities(level, 0, 0, 1);
  EXPECT_EQ(level.entities.At(0).x, 100);
  EXPECT_EQ(level.entities.At(5).x, 100);
}

// Positions are read as cells and become cell centres, 16 * cell + 8: (8, 5) becomes (136, 88) and
// column 16 becomes 264. Kind 21 starts with heading 7 and keeps its counter.
TEST_F(GermsTest, LevelStartPlacesEntitiesAtCellCentres) {
  level.entities.At(0) = {0, 8, 5, 0, 0, 0};
  level.entities.At(1) = {1, 0, 10, 21, 0, 5};
  level.entities.At(2) = {1, 16, 0, 13, 6, 0};
  PrepareEntities(level);
  EXPECT_EQ(level.entities.At(0).x, 136);
  EXPECT_EQ(level.entities.At(0).y, 88);
  EXPECT_EQ(level.entities.At(1).x, 8);
  EXPECT_EQ(level.entities.At(1).y, 168);
  EXPECT_EQ(level.entities.At(1).heading, 7);
  EXPECT_EQ(level.entities.At(1).counter, 5);
  EXPECT_EQ(level.entities.At(2).x, 264);
  EXPECT_EQ(level.entities.At(2).heading, 6) << "kinds without a start heading keep theirs";
}

// Four-way aim around the mouth at (100, 100): vertical distance beyond 4
// first, then horizontal; inside the band the heading stays (5 here, which
// does not move).
TEST_F(GermsTest, FourWayAimClosesTheVerticalGapFirst) {
  const struct {
    double x, y, heading;
  } cases[] = {{100, 105, 0}, {100, 104, 5}, {95, 104, 1}, {96, 104, 5}, {96, 95, 2}, {96, 96, 5},
               {105, 96, 3},  {104, 96, 5},  {95, 105, 0}, {105, 95, 2}, {95, 95, 1}, {104, 104, 5}};
  // Counter 4 makes kind 15 aim in the frame under test. A gap of exactly 4 keeps heading 5, while
  // a gap of 5 turns it. With both gaps beyond 4, (95, 105) heads 0, (95, 95) heads 1 and (105,
  // 95) heads 2.
  for (const auto& c : cases) {
    Entity& e = Germ(15, c.x, c.y, 5, 4);
    UpdateEntities(level, 100, 100, 1);
    EXPECT_EQ(e.heading, c.heading) << c.x << "," << c.y;
  }
}

// Kind 20 uses headings 0 down, 1 right, 2 up and 4 right; kind 21 mirrors it leftward with 7
// down, 3 left, 5 up and 6 left. Each corner is where the heading changes, with the counter back
// at 0.
TEST_F(GermsTest, VerticalSweeperWalksColumnsRightThenLeft) {
  struct Corner {
    double x, y, heading;
  };
  const struct {
    double kind, x, y, heading;
    Corner corners[4];
  } walks[] = {
      // Down 64, right 32, up 64, right 32.
      {20, 24, 24, 0, {{24, 88, 1}, {56, 88, 2}, {56, 24, 4}, {88, 24, 0}}},
      // The leftward cycle: down 64, left 32, up 64, left 32.
      {21, 200, 24, 7, {{200, 88, 3}, {168, 88, 5}, {168, 24, 6}, {136, 24, 7}}},
  };
  for (const auto& w : walks) {
    Entity& e = Germ(w.kind, w.x, w.y, w.heading, 0);
    int frames = 0;
    for (const Corner& c : w.corners) {
      const double heading = e.heading;
      while (e.heading == heading && frames < 2000) {
        UpdateEntities(level, 0, 0, 1);
        ++frames;
      }
      EXPECT_DOUBLE_EQ(e.x, c.x) << w.kind << " to heading " << c.heading;
      EXPECT_DOUBLE_EQ(e.y, c.y) << w.kind << " to heading " << c.heading;
      EXPECT_EQ(e.heading, c.heading) << w.kind;
      EXPECT_EQ(e.counter, 0) << w.kind;
    }
  }
}

}  // namespace
