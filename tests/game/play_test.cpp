// The level play loop on a headless screen with scripted input under the
// virtual clock, over the game's own files: how each way of ending a level
// comes about, with its result, lives, score and the time it took; the germ
// contact test; the score texts kept to the play field.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "GameEngineFixture.h"
#include "game/Hud.h"
#include "game/Play.h"
#include "gfx2d/DrawCommands.h"
#include "gfx2d/ScreenDevice.h"
#include "platform/Display.h"

namespace {

constexpr int kMouthCell = 2 * 17 + 2;  // the mouth starts in cell (2, 2)
constexpr int kFarCell = 10 * 17 + 16;

class Play : public GameEngineTest {
 protected:
  void SetUp() override {
    GameEngineTest::SetUp();
    CurrentPlayer = 0;
    LastPlayerIndex = 0;
    Players.Dim(2);
  }

  // Player 0 on an empty field at `level`, the mouth in cell (2, 2).
  static PlayerRecord& Player(double level, double lives, double timeLeft) {
    PlayerRecord& p = Players.At(0);
    p.level = level;
    p.lives = lives;
    p.state.timeLeft = timeLeft;
    p.state.nextOrder = 1;
    p.state.entities.At(0).x = 2;
    p.state.entities.At(0).y = 2;
    return p;
  }
  static void PutFood(PlayerRecord& p, int cell, double order) {
    p.state.food.At(cell) = 1;
    p.state.order.At(cell) = order;
  }
  // A new input script from now on, the pad state refreshed (play reads the
  // state the last frame read).
  static void Start(const char* script) {
    UseScript(script);
    PRESENTFRAME();
  }
  // A germ that stands still, in cell (c, r).
  static void PutGerm(PlayerRecord& p, double c, double r) {
    Entity& g = p.state.entities.At(1);
    g.kind = 17;
    g.x = c;
    g.y = r;
  }
};

TEST_F(Play, EachWayOfEndingALevel) {
  enum Setup { kNoFood = 0, kFoodUnderMouth = 1, kFarFood = 2, kGermOnMouth = 4 };
  struct Case {
    const char* what;
    double testPlay, level, lives, timeLeft;
    int setup;
    const char* script;
    double result, livesAfter, score;
    double minMs, maxMs;  // how long the level played
  };
  const Case cases[] = {
      {"no food", 0, 1, 3, 100, kNoFood, "0 buttons none\n", 1, 3, 0, 0, 50},
      // 4 s getting ready, then the food under the mouth is eaten in order.
      {"food under the mouth", 0, 1, 3, 100, kFoodUnderMouth, "0 buttons none\n", 3, 3, 20, 6000, 6100},
      {"germ on the mouth", 0, 1, 3, 100, kFarFood | kGermOnMouth, "0 buttons none\n", 2, 2, 0, 8000, 8100},
      // Checked before the mouth first moves: the food is never eaten.
      {"germ on the mouth and food under it", 0, 1, 3, 100, kFoodUnderMouth | kGermOnMouth,
       "0 buttons none\n", 2, 2, 0, 8000, 8100},
      {"germ on a bonus level", 0, 5, 3, 100, kFarFood | kGermOnMouth, "0 buttons none\n", 2, 3, 0, 8000,
       8100},
      // The timer takes 10 every 900 ms of play: 30 lasts 2.7 s.
      {"time runs out", 0, 1, 3, 30, kFarFood, "0 buttons none\n", 2, 2, 0, 10700, 10800},
      {"last life", 0, 1, 0, 100, kFarFood | kGermOnMouth, "0 buttons none\n", 2, -1, 0, 18500, 18600},
      {"start quits", 0, 1, 3, 100, kFarFood | kGermOnMouth, "2000 buttons start\n", 1, 3, 0, 2000, 2100},
      {"touch on the quit corner", 0, 1, 3, 100, kFarFood | kGermOnMouth, "1000 touch 311 15 50\n", 1, 3, 0,
       1000, 1100},
      {"touch left of the corner", 0, 1, 3, 100, kFarFood | kGermOnMouth, "1000 touch 310 15 50\n", 2, 2, 0,
       8000, 8100},
      {"touch below the corner", 0, 1, 3, 100, kFarFood | kGermOnMouth, "1000 touch 311 16 50\n", 2, 2, 0,
       8000, 8100},
      {"test play left by start", 1, 1, 3, 100, kFarFood | kGermOnMouth, "2000 buttons start\n", 0, 3, 0,
       2000, 2100},
      {"test play left by a touch above the field", 1, 1, 3, 100, kFarFood | kGermOnMouth,
       "1000 touch 100 42 50\n", 0, 3, 0, 1000, 1100},
      {"test play goes on after a touch on the field", 1, 1, 3, 100, kFarFood | kGermOnMouth,
       "1000 touch 100 43 50\n", 2, 2, 0, 8000, 8100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Players.Dim(2);
    PlayerRecord& p = Player(c.level, c.lives, c.timeLeft);
    if (c.setup & kFoodUnderMouth) PutFood(p, kMouthCell, 1);
    if (c.setup & kFarFood) PutFood(p, kFarCell, 1);
    if (c.setup & kGermOnMouth) PutGerm(p, 2, 2);
    Start(c.script);
    MusicNumber = 0;
    const uint32_t framesBefore = platform::PresentedFrameCount();
    const double start = GETELAPSEDMS();
    EXPECT_EQ(PlayLevel(c.testPlay), c.result);
    const double took = GETELAPSEDMS() - start;
    EXPECT_GE(took, c.minMs);
    EXPECT_LT(took, c.maxMs);
    EXPECT_EQ(p.lives, c.livesAfter);
    EXPECT_EQ(p.score, c.score);
    if (c.setup == kNoFood) {
      EXPECT_EQ(platform::PresentedFrameCount(), framesBefore);
    }
    if (c.level == 5) {
      EXPECT_EQ(p.state.timeLeft, 240);
    }
    if (c.timeLeft == 30) {
      EXPECT_EQ(p.state.timeLeft, 0);
    }
    if (c.testPlay != 0) {
      EXPECT_EQ(MusicNumber, 2);
      EXPECT_EQ(currentFont, 4);
    }
  }
}

TEST_F(Play, ATouchInTheFrameTheLastFoodIsEatenCostsTheLife) {
  // A germ patrolling right toward the mouth, which sits on the last food:
  // from some start the germ arrives in the very frame the food is eaten.
  bool lifeLostWithFoodEaten = false, completed = false;
  for (double gap = 12; gap <= 40; gap += 0.5) {
    Players.Dim(2);
    PlayerRecord& p = Player(1, 3, 100);
    PutFood(p, kMouthCell, 1);
    Entity& g = p.state.entities.At(1);
    g.kind = 1;
    g.x = (40 - gap - 8) / 16;  // cell units: the germ's centre ends `gap` pixels left of the mouth's
    g.y = 2;
    Start("0 buttons none\n");
    const double result = PlayLevel(0);
    const bool eaten = p.state.food.At(kMouthCell) == 0;
    if (result == 2 && eaten) lifeLostWithFoodEaten = true;
    if (result == 3) completed = true;
    EXPECT_TRUE(result == 2 || (result == 3 && eaten)) << gap;
  }
  EXPECT_TRUE(lifeLostWithFoodEaten);
  EXPECT_TRUE(completed);
}

TEST_F(Play, GermsTouchTheMouthByTheirPictures) {
  struct Case {
    double kind, entity, dx, dy, touches;
  };
  const Case cases[] = {
      {17, 1, 0, 0, 1}, {17, 19, 0, 0, 1}, {1, 1, 12, 0, 1}, {1, 1, 40, 0, 0},
      {1, 1, 0, 40, 0}, {0, 1, 0, 0, 0},   {17, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Players.Dim(2);
    PlayerRecord& p = Players.At(0);
    p.x = 100;
    p.y = 80;
    Entity& g = p.state.entities.At(int(c.entity));
    g.kind = c.kind;
    g.x = p.x + c.dx;
    g.y = p.y + c.dy;
    EXPECT_EQ(GermTouchesPlayer(), c.touches)
        << "kind " << c.kind << " entity " << c.entity << " at +" << c.dx << ",+" << c.dy;
  }
}

TEST_F(Play, ScoreTextsStayInsideThePlayField) {
  const uint16_t* pixels = GetScreenDevice().drawBuffer;
  const auto lit = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += pixels[y * 320 + x] != 0;
    return n;
  };
  FloatingTexts.Dim(20);
  FloatingText& low = FloatingTexts.At(0);
  low = {100, 50, 1, RuntimeString("40!")};
  FloatingText& top = FloatingTexts.At(7);
  top = {200, -4, 1, RuntimeString("80")};
  WIPESCREEN();
  UpdateFloatingTexts();
  EXPECT_GT(lit(100, 90, 150, 120), 0) << "the text near (124, 93)";
  EXPECT_GT(lit(200, 43, 250, 60), 0) << "the top text's lower part";
  EXPECT_EQ(lit(0, 0, 320, 43), 0) << "nothing above the field";
  EXPECT_EQ(low.y, 49.5);
  EXPECT_EQ(low.life, 2);
}

}  // namespace
