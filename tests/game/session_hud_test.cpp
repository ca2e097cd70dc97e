/*
 * Checks the game session around the player records: the popup text for each level, how a level
 * result moves one or two players on, restarts them or ends the session, how the shown score
 * catches up with the real one, the heads-up display's items and the rising score texts. SetUp
 * fills a language table whose strings name their own entry and language, so any shown text
 * reveals where it came from. Each test starts from GameTest's fresh state; StartSession must run
 * before SessionContinues so that the player records exist.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "game/Hud.h"
#include "game/Language.h"
#include "game/Session.h"
#include "tests/game/GameTestSupport.h"

namespace {

class SessionTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // Entry k in language l reads "T<k>L<l>", so "T13L0" below means entry 13 in language 0.
    LanguageTable.Dim(23);
    for (int k = 0; k < 23; ++k)
      for (int l = 0; l < kLanguageCount; ++l)
        LanguageTable.At(k).text[l] = ("T" + std::to_string(k) + "L" + std::to_string(l)).c_str();
    CurrentLanguage = 0;
    // Every level has one food and a germ of kind 2 at cell (3, 4).
    for (int level = 0; level < kLevelCount; ++level) {
      Poke(level, 187, 1);
      Poke(level, 561 + 4, 5);
      Poke(level, 562 + 4, 3);
      Poke(level, 563 + 4, 4);
      Poke(level, 564 + 4, 2);
    }
  }
  PlayerRecord& P(int p) { return Players.At(p); }
};

// As the cases show, ordinary levels pad the number to two digits (7 gives "LEVEL 07"), while
// levels 0, 5 and 10 show language entry 13 in the current language instead.
TEST_F(SessionTest, PopupTextAddsTheLevelAndBonusLevelsShowTheirText) {
  const struct {
    const char* text;
    double n;
    const char* shown;
  } cases[] = {{"LEVEL ", 7, "LEVEL 07"}, {"LEVEL ", 23, "LEVEL 23"}, {"LEVEL ", 10, "T13L0"},
               {"LEVEL ", 0, "T13L0"},    {"ARGHHH!", -1, "ARGHHH!"}, {"X", 99, "X99"}};
  // A negative number leaves the text as it is, and a text other than "LEVEL " still gets the
  // number.
  for (const auto& c : cases) EXPECT_STREQ(PopupText(c.text, c.n).CStr(), c.shown) << c.n;
  CurrentLanguage = 3;
  EXPECT_STREQ(PopupText("LEVEL ", 5).CStr(), "T13L3");
  EXPECT_TRUE(IsBonusLevel(0));
  EXPECT_TRUE(IsBonusLevel(95));
  EXPECT_FALSE(IsBonusLevel(99));
}

// The argument is the level's result: 0 plays the level again, 3 moves to the next level and 2 is
// a lost life.
TEST_F(SessionTest, OnePlayerAdvancesRestartsAndEnds) {
  StartSession(1);
  EXPECT_EQ(LastPlayerIndex, 0);
  EXPECT_EQ(P(0).level, 1);
  EXPECT_EQ(P(0).lives, 3);
  EXPECT_EQ(P(0).state.entities.At(1).heading, 1);
  EXPECT_EQ(P(0).state.food.At(0), 1);

  EXPECT_TRUE(SessionContinues(0)) << "no result yet: play again";
  EXPECT_TRUE(SessionContinues(3));
  EXPECT_EQ(P(0).level, 2);

  // With no lives left a result of 2 still restarts the same level, since only a negative count
  // ends the game.
  P(0).state.food.At(0) = 0;  // eaten, then a life lost: restart keeps it eaten
  P(0).lives = 0;
  EXPECT_TRUE(SessionContinues(2));
  EXPECT_EQ(P(0).level, 2);
  EXPECT_EQ(P(0).state.food.At(0), 0);
  EXPECT_EQ(P(0).state.entities.At(1).x, 3) << "entities back in cells";

  // A bonus level starts over for the next level: nextOrder goes back to 1 and the food is laid
  // out again.
  P(0).level = 5;  // a life lost on a bonus level moves on
  P(0).state.nextOrder = 9;
  EXPECT_TRUE(SessionContinues(2));
  EXPECT_EQ(P(0).level, 6);
  EXPECT_EQ(P(0).state.nextOrder, 1);
  EXPECT_EQ(P(0).state.food.At(0), 1);

  P(0).lives = -1;
  EXPECT_FALSE(SessionContinues(2));
  EXPECT_FALSE(SessionContinues(1));
  P(0).level = 99;
  EXPECT_FALSE(SessionContinues(3)) << "level 100 ends the session";
}

// The turn passes to the other player after each result, while both are still in.
TEST_F(SessionTest, TwoPlayersTakeTurnsUntilOneLosesWhileTheOtherIsOut) {
  StartSession(2);
  EXPECT_EQ(P(1).level, 1);
  P(0).level = 3;
  P(1).level = 2;
  EXPECT_TRUE(SessionContinues(2));
  EXPECT_EQ(CurrentPlayer, 1);
  EXPECT_EQ(P(1).level, 2);
  EXPECT_TRUE(SessionContinues(2));
  EXPECT_EQ(CurrentPlayer, 0);
  P(0).lives = -1;  // player 0 is out after its game over: player 1 plays on
  EXPECT_TRUE(SessionContinues(2));
  EXPECT_EQ(CurrentPlayer, 1);
  EXPECT_TRUE(SessionContinues(3));
  EXPECT_EQ(P(1).level, 3);
  // Once one player is out, the next result of 2 ends the session even though the other player
  // still has lives.
  EXPECT_FALSE(SessionContinues(2)) << "player 1 still has lives, but player 0 is out";
}

// Each call moves the shown score 10 toward the real one and stops on it: 25 reads 10, 20, 25, and
// 80 is reached within the nine calls.
TEST_F(SessionTest, ShownScoresRollUpByTen) {
  P(0).score = 80;
  P(1).score = 25;
  std::vector<double> shown1;
  for (int f = 0; f < 9; ++f) {
    RollScores();
    shown1.push_back(P(1).shownScore);
  }
  EXPECT_EQ(P(0).shownScore, 80);
  EXPECT_EQ(shown1, (std::vector<double>{10, 20, 25, 25, 25, 25, 25, 25, 25}));
}

TEST_F(SessionTest, HudHighlightsTheCurrentPlayer) {
  CurrentPlayer = 1;
  P(0).shownScore = 120;
  P(1).shownScore = 40;
  P(1).lives = 5;
  P(1).level = 12;
  P(1).state.timeLeft = 230;
  std::string layout;
  for (const HudItem& h : HudItems()) {
    char line[80];
    snprintf(line, sizeof line, "%d %s %g,%g\n", h.font, h.text.CStr(), h.x, h.y);
    layout += line;
  }
  // The stars are the current player's lives, one every 9 pixels from x 207, and the level and
  // time shown are player 1's too; font 2 here marks the 1UP row.
  EXPECT_EQ(layout,
            "2 1UP 14,10\n2 120 47,10\n1 2UP 14,26\n1 40 47,26\n"
            "1 * 207,10\n1 * 216,10\n1 * 225,10\n1 * 234,10\n1 * 243,10\n"
            "1 12 271,26\n1 230 215,26\n");
  // With lives at 0 the stars go, leaving the two labels, two scores, level and time; font 2 now
  // falls on the 2UP label.
  CurrentPlayer = 0;
  P(0).lives = 0;
  const std::vector<HudItem> items = HudItems();
  EXPECT_EQ(items.size(), 6u) << "no stars on the last try";
  EXPECT_EQ(items[2].font, 2);
}

// A text starting at life 1 lasts 28 steps of 1: its blend stays 0 for the first eight steps, then
// jumps to -1.05 and climbs to -0.1, and at the end y is 0 and the text is emptied.
TEST_F(SessionTest, ScoreTextsRiseFadeAndEnd) {
  FloatingText& t = FloatingTexts.At(4);
  t = {100, 50, 1, "40!"};
  std::vector<double> blends;
  int frames = 0;
  while (t.life > 0 && frames < 100) {
    StepFloatingTexts(1, [&](const FloatingText& drawn) { blends.push_back(FloatingTextBlend(drawn.life)); });
    ++frames;
  }
  EXPECT_EQ(frames, 28);
  EXPECT_EQ(blends.front(), 0);
  EXPECT_EQ(blends[7], 0) << "age 8 is still opaque";
  EXPECT_NEAR(blends[8], -1.05, 1e-12);
  EXPECT_NEAR(blends.back(), -0.1, 1e-12);
  EXPECT_EQ(t.y, 0);
  EXPECT_STREQ(t.text.CStr(), "");

  // A step of 2 advances life by 2 in one call and draws the text one pixel higher.
  t = {100, 50, 1, "10"};
  StepFloatingTexts(2, [](const FloatingText& drawn) { EXPECT_EQ(drawn.y, 49); });
  EXPECT_EQ(t.life, 3);
}

}  // namespace
