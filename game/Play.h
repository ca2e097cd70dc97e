// A game session and the frame loop that plays one level.
#pragma once
#include "game/GameTypes.h"
#include "runtime/RuntimeString.h"

// What PlayLevel returns.
enum PlayResult { kPlayNone = 0, kPlayQuit = 1, kPlayLifeLost = 2, kPlayLevelComplete = 3 };

enum PlayPhase { kGetReady, kPlaying, kLifeLost, kLevelComplete, kGameOver };

// One level in play: PlayLevel is the set-up, frames while `running`, then
// Finish.
struct LevelPlay {
  // The set-up of the current player's level (its entities in cell units).
  explicit LevelPlay(double testPlay);
  // One frame: controls, HUD, germs, level, mouth, score texts, the leave
  // tests and the phase rules, then the end of the frame.
  void Frame();
  // Gives the editor back its music, font and background after a test
  // play; the result.
  double Finish();

  PlayerRecord& p;
  double testPlay;
  bool bonus;
  double result = kPlayNone, running = 1;
  int phase = kGetReady;
  double phaseStart = 0, tickStamp = 0, foodLeft = 0, mouthZoom = 0;

 private:
  void Quit();
  void LeaveTests();
  void PhaseRules();
};

// Plays the levels of bank 0 with n players (1 or 2) until they are out,
// level 100 is reached or the player quits.
double RunSession(double players);
// Plays the current player's level once (its entities in cell units).
// testPlay non-zero: the editor's test play, which gives the editor back its
// music, font and background at the end.
double PlayLevel(double testPlay);
double DrawPlayerMouth(const PlayerRecord& p);
// The phase text (completed by the number n when n is 0 or more), centred
// on the play screen, its letters bobbing.
double ShowPopupText(const RuntimeString& text, double n);
// The current player's level tune: the bonus tune, else the two level tunes
// in turn.
double PlayLevelMusic();
// 1 when an active germ of the current player's level overlaps the mouth.
double GermTouchesPlayer();
