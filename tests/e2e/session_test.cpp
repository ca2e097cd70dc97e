// Sessions played on crafted level banks: scoring and level advance, a bonus
// level, two players taking turns, and quitting during play.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "GameRun.h"
#include "LevelBankImage.h"

namespace {

// A touch held from the start ends the splash and intro waits and the
// menu's fly-in at once and, once the menu reacts, picks the touched item;
// the session then starts at about 6.5 s and its first level gets ready
// for 4 s. The release comes during that wait.
const char* const kOnePlayer =
    "0 touch 160 123 100\n"
    "8000 release\n";
const char* const kTwoPlayers =
    "0 touch 160 138 100\n"
    "8000 release\n";
// Held on the menu's last item from the given time on: when the session is
// over the menu comes back and quits at once. Only the mouth follows the
// pointer, so it is given while no level is in its playing phase.
std::string QuitFromMenuAt(int ms) { return std::to_string(ms) + " touch 160 183 100\n"; }

// Pixels that differ between two captures inside x0..x1, y0..y1 (excluded ends).
int Differing(const Capture& a, const Capture& b, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
  }
  return n;
}

// Parts of the HUD: the players' labels and scores, the spare lives, the time.
struct Area {
  int x0, y0, x1, y1;
};
constexpr Area kScores{10, 8, 100, 42}, kStars{200, 8, 250, 24}, kTime{213, 24, 250, 40};
int Differing(const Capture& a, const Capture& b, Area r) { return Differing(a, b, r.x0, r.y0, r.x1, r.y1); }

uint32_t FrameAfter(const GameRun& run, const std::function<bool(const TraceLine&)>& pred, uint32_t frames) {
  const TraceLine* t = run.Find(pred);
  return t ? t->frame + frames : 0;
}

// Record 0 is never played; sessions start at level 1.
constexpr int kStartColumn = 8, kStartRow = 5;

TEST(GameSession, ScoresInOrderAdvancesAndLosesEveryLifeToAGermOnTheStart) {
  LevelBankImage bank;
  bank.Start(1, kStartColumn, kStartRow)
      .Food(1, kStartColumn, kStartRow, 2, 1)  // 40 points, eaten first and in order
      .Food(1, 10, kStartRow, 1, 2)            // 10 points, second in order
      .Time(1, 800);
  bank.Start(2, kStartColumn, kStartRow).Food(2, 0, 0, 1).Germ(2, 1, kStartColumn, kStartRow, 17);
  // The stick right from the end of level 1's get-ready carries the mouth
  // to the second food; it is let go before the menu comes back.
  GameSetup setup{std::string(kOnePlayer) +
                      "9000 buttons right\n"
                      "20000 buttons none\n" +
                      QuitFromMenuAt(21000),
                  bank.bytes()};
  std::shared_ptr<GameRun> run = PlayGameAndCapture(setup, [](const GameRun& r) {
    std::vector<uint32_t> frames;
    const TraceLine* start = r.Find([](const TraceLine& t) { return t["level0"] == 1; });
    const TraceLine* won = r.Find([](const TraceLine& t) { return t["score0"] == 100; });
    if (start && won) frames = {start->frame, won->frame + 30, won->frame + 60};
    return frames;
  });
  const GameRun& g = *run;
  const TraceLine* won = g.Find([](const TraceLine& t) { return t["score0"] == 100; });
  ASSERT_NE(won, nullptr) << "the score never reached 80 + 20";
  EXPECT_EQ(g.Changes("score0").front(), 0);
  EXPECT_EQ(won->values.at("level0"), 1);
  // After the stage, the next level; every start there costs a life.
  EXPECT_NE(g.Find([](const TraceLine& t) { return t["level0"] == 2 && t["score0"] == 100; }), nullptr);
  // Lives are set by the session and again when the menu is left.
  EXPECT_EQ(g.Changes("lives0"), (std::vector<double>{0, 3, 2, 1, 0, -1, 3}));
  EXPECT_EQ(g.SampleCount(3), 2);  // two foods eaten
  EXPECT_EQ(g.SampleCount(2), 5);  // level 1, then level 2 at each of its four lives
  // Title, level 1's tune, stage complete, then four lives on level 2 with
  // alternating tunes, game over, title again and the end screen.
  EXPECT_EQ(g.MusicNumbers(), (std::vector<int>{1, 3, 6, 4, 6, 3, 6, 4, 6, 3, 6, 5, 1, 5}));
  ExpectNormalEnd(g);

  // The HUD's score at (47, 10): the same digits in two frames showing 100,
  // others while the score was 0.
  Capture zero = g.Frame(g.Find([](const TraceLine& t) { return t["level0"] == 1; })->frame);
  Capture hundred = g.Frame(won->frame + 30), later = g.Frame(won->frame + 60);
  ASSERT_TRUE(zero.loaded() && hundred.loaded() && later.loaded());
  EXPECT_EQ(Differing(hundred, later, 47, 10, 90, 24), 0);
  EXPECT_GT(Differing(hundred, zero, 47, 10, 90, 24), 10);
}

TEST(GameSession, BonusLevelLostToTheTimerCostsNoLife) {
  LevelBankImage bank;
  for (int level = 1; level <= 4; ++level) {
    bank.Start(level, kStartColumn, kStartRow).Food(level, kStartColumn, kStartRow, 1);
  }
  // Nothing steers the mouth, so the food at the corner stays.
  bank.Start(5, kStartColumn, kStartRow).Food(5, 0, 0, 1).Time(5, 800);
  // Level 6 has no food: the session ends there.
  GameSetup setup{std::string(kOnePlayer) + QuitFromMenuAt(70000), bank.bytes()};
  auto firstLevel = [](const TraceLine& t) { return t["level0"] == 1; };
  auto bonusLost = [](const TraceLine& t) { return t["level0"] == 5 && t["time0"] == 0; };
  std::shared_ptr<GameRun> run = PlayGameAndCapture(setup, [&](const GameRun& r) {
    return std::vector<uint32_t>{FrameAfter(r, firstLevel, 5), FrameAfter(r, bonusLost, 60)};
  });
  const GameRun& g = *run;
  // The HUD at the end of the lost bonus: all three spare lives, no time.
  Capture start = g.Frame(FrameAfter(g, firstLevel, 5));
  Capture lost = g.Frame(FrameAfter(g, bonusLost, 60));
  ASSERT_TRUE(start.loaded() && lost.loaded());
  EXPECT_EQ(Differing(start, lost, kStars), 0);
  EXPECT_GT(Differing(start, lost, kTime), 10);
  const TraceLine* bonus = g.Find([](const TraceLine& t) { return t["level0"] == 5; });
  ASSERT_NE(bonus, nullptr);
  EXPECT_EQ((*bonus)["time0"], 240);  // the bonus level's own time
  // The timer runs out: 24 steps of 10.
  EXPECT_NE(g.Find([](const TraceLine& t) { return t["level0"] == 5 && t["time0"] == 0; }), nullptr);
  EXPECT_NE(g.Find([](const TraceLine& t) { return t["level0"] == 6; }), nullptr);
  EXPECT_EQ(g.Changes("lives0"), (std::vector<double>{0, 3}));
  // Food without an order number scores its single points; leaving the menu
  // clears the score.
  EXPECT_EQ(g.Changes("score0"), (std::vector<double>{0, 10, 20, 30, 40, 0}));
  // Four stages with alternating tunes, the bonus tune, the lost bonus,
  // then title and end screen.
  EXPECT_EQ(g.MusicNumbers(), (std::vector<int>{1, 3, 6, 4, 6, 3, 6, 4, 6, 7, 6, 1, 5}));
  ExpectNormalEnd(g);
}

TEST(GameSession, TwoPlayersTakeTurnsUntilOneIsOutAndTheOtherLosesALife) {
  LevelBankImage bank;
  bank.Start(1, kStartColumn, kStartRow).Food(1, 0, 0, 1).Germ(1, 1, kStartColumn, kStartRow, 17);
  GameSetup setup{std::string(kTwoPlayers) + QuitFromMenuAt(20000), bank.bytes()};
  auto first = [](const TraceLine& t) { return t["level0"] == 1; };
  auto second = [](const TraceLine& t) { return t["level0"] == 1 && t["player"] == 1; };
  auto firstAgain = [](const TraceLine& t) {
    return t["player"] == 0 && t["lives0"] == 2 && t["lives1"] == 2;
  };
  std::shared_ptr<GameRun> run = PlayGameAndCapture(setup, [&](const GameRun& r) {
    return std::vector<uint32_t>{FrameAfter(r, first, 5), FrameAfter(r, second, 5),
                                 FrameAfter(r, firstAgain, 5)};
  });
  const GameRun& g = *run;
  // The current player's label and score are highlighted; the stars are the
  // current player's spare lives.
  Capture p0 = g.Frame(FrameAfter(g, first, 5)), p1 = g.Frame(FrameAfter(g, second, 5));
  Capture p0Again = g.Frame(FrameAfter(g, firstAgain, 5));
  ASSERT_TRUE(p0.loaded() && p1.loaded() && p0Again.loaded());
  EXPECT_GT(Differing(p0, p1, kScores), 10);
  EXPECT_EQ(Differing(p0, p0Again, kScores), 0);
  EXPECT_GT(Differing(p0, p0Again, kStars), 10);
  // Every life lost passes the turn; player 0 goes out on its fourth loss,
  // player 1 then loses its last life and the session ends.
  EXPECT_EQ(g.Changes("player"), (std::vector<double>{0, 1, 0, 1, 0, 1, 0, 1, 0}));
  EXPECT_EQ(g.Changes("lives0"), (std::vector<double>{0, 3, 2, 1, 0, -1, 3}));
  EXPECT_EQ(g.Changes("lives1"), (std::vector<double>{0, 3, 2, 1, 0, -1, 3}));
  // Player 1 played its turns on its own level 1 while player 0 was out.
  const TraceLine* out = g.Find([](const TraceLine& t) { return t["lives0"] == -1; });
  ASSERT_NE(out, nullptr);
  EXPECT_NE(g.Find([](const TraceLine& t) { return t["lives0"] == -1 && t["player"] == 1; }), nullptr);
  ExpectNormalEnd(g);
}

// The quit button in the top right corner, touched during get-ready.
GameSetup QuitDuringGetReady() {
  LevelBankImage bank;
  bank.Start(1, kStartColumn, kStartRow).Food(1, 0, 0, 1);
  return GameSetup{std::string(kOnePlayer) +
                       "9000 touch 315 5 100\n"
                       "9100 release\n" +
                       QuitFromMenuAt(11000),
                   bank.bytes()};
}

TEST(GameSession, QuitDuringGetReadyReturnsToATitleWithMusic) {
  GameSetup setup = QuitDuringGetReady();
  // The frame before the end screen's is the menu's last.
  auto menuFrame = [](const GameRun& r) {
    return r.trace.size() > 1 ? r.trace[r.trace.size() - 2].frame : 0;
  };
  std::shared_ptr<GameRun> run =
      PlayGameAndCapture(setup, [&](const GameRun& r) { return std::vector<uint32_t>{menuFrame(r)}; });
  const GameRun& g = *run;
  Capture menu = g.Frame(menuFrame(g));
  ASSERT_TRUE(menu.loaded());
  EXPECT_EQ(menu.Pixel(87, 220), 0xF8FCF8u) << "the menu's white flag box is not there";
  // The level's start halts the title music; the title plays it again.
  EXPECT_EQ(g.MusicNumbers(), (std::vector<int>{1, 1, 5}));
  int halts = 0;
  for (const SoundEvent& e : g.sounds) halts += e.event == "halt";
  EXPECT_GE(halts, 1);
  EXPECT_EQ(g.SampleCount(2), 1);
  EXPECT_EQ(g.SampleCount(2, true), 0);
  const TraceLine* back = g.Find([](const TraceLine& t) { return t["music"] == 1; }, g.trace.size() / 2);
  EXPECT_NE(back, nullptr);
  EXPECT_EQ(g.Changes("level0"), (std::vector<double>{0, 1}));
  ExpectNormalEnd(g);
}

// The sound log records what was heard: without the game's samples the same
// session logs its level-start sample as failed, and the music as before.
TEST(GameSession, SamplesMissingFromTheGameAreLoggedAsFailed) {
  GameSetup setup = QuitDuringGetReady();
  setup.withoutSamples = true;
  std::shared_ptr<GameRun> run = PlayGame(setup);
  const GameRun& g = *run;
  EXPECT_EQ(g.SampleCount(2), 0);
  EXPECT_EQ(g.SampleCount(2, true), 1);
  EXPECT_EQ(g.MusicNumbers(), (std::vector<int>{1, 1, 5}));
  ExpectNormalEnd(g);
}

}  // namespace
