#include <string>

#include "game/Music.h"
#include "tests/game/GameTestSupport.h"

namespace {

using MusicTest = GameTest;

// Each start of a piece loads its file; none is here, so each start prints
// the mixer's failure, which tells the starts apart.
std::string Starts(double n) {
  testing::internal::CaptureStdout();
  PlayGameMusic(n);
  return testing::internal::GetCapturedStdout();
}

TEST_F(MusicTest, TheSamePieceIsNotRestartedUntilTheGameHaltsIt) {
  MusicNumber = 0;
  EXPECT_EQ(Starts(5).rfind("PLAYMUSIC:", 0), 0u);
  EXPECT_EQ(MusicNumber, 5);
  EXPECT_EQ(Starts(5), "");
  HaltGameMusic();
  EXPECT_EQ(MusicNumber, 0);
  EXPECT_EQ(Starts(5).rfind("PLAYMUSIC:", 0), 0u);
  EXPECT_EQ(Starts(0), "") << "0 stops the music and is remembered";
  EXPECT_EQ(MusicNumber, 0);
  EXPECT_NE(Starts(5), "");
}

}  // namespace
