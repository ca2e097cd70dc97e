/*
 * Plays levels frame by frame for the current entry of Players. RunSession repeats PlayLevel while
 * SessionContinues accepts its result; PlayLevel builds a LevelPlay, calls Frame until running is
 * 0, then returns Finish. Each frame draws food, germs and the mouth over a background already
 * holding the tiles, then applies the leave tests and phase rules: get-ready, playing, then level
 * complete or life lost, and game over when lives drop below 0.
 */
#include "game/Play.h"

#include "game/LevelView.h"
#include "game/GameFrame.h"
#include "game/GameGlobals.h"
#include "game/GameMath.h"
#include "game/Germs.h"
#include "game/Hud.h"
#include "game/Language.h"
#include "game/Music.h"
#include "game/PlayerControl.h"
#include "game/ReadControls.h"
#include "game/Session.h"
#include "game/SpriteList.h"
#include "game/Sprites.h"
#include "gfx2d/DrawCommands.h"
#include "gfx2d/InputCommands.h"
#include "gfx2d/SoundCommands.h"
#include "runtime/FrameCommands.h"
#include "runtime/MathCommands.h"
#include "runtime/TextCommands.h"

namespace {

// The play field's place on the screen.
constexpr double kFieldX = 24, kFieldY = 43;

PlayerRecord& CurrentRecord() { return Players.At(static_cast<int32_t>(CurrentPlayer)); }

void LoadBackground(const char* file) {
  RuntimeString name(file);
  Loadbmp(name);
}

double CountFood(const LevelState& s) {
  double n = 0;
  for (int i = 0; i < kCellCount; ++i)
    if (s.food.At(i) != 0) n += 1;
  return n;
}

void DrawMouthArrow(const MouthArrow& arrow) {
  if (!arrow.shown) return;
  SETBLENDALPHA(-0.3);
  DrawSprite(mouseDir, arrow.x + kFieldX, arrow.y + kFieldY, arrow.frame);
  SETBLENDALPHA(0);
}

}  // namespace

double RunSession(double players) {
  StartSession(players);
  while (SessionContinues(PlayLevel(0))) {
  }
  return 0;
}

LevelPlay::LevelPlay(double testPlay_)
    : p(CurrentRecord()), testPlay(testPlay_), bonus(IsBonusLevel(p.level)) {
  LevelState& s = p.state;
  PrepareEntities(s);
  p.x = s.entities.At(0).x;
  p.y = s.entities.At(0).y;
  p.bigMouth = 0;
  p.speedX = p.speedY = 0;
  if (bonus) s.timeLeft = 240;
  // The pointer is moved onto the mouth's screen position, the field being offset by (24, 43).
  SETPOINTERPOSITION(p.x + kFieldX, p.y + kFieldY);
  if (testPlay != 0) s.nextOrder = 1;
  for (int32_t i = 0; i < FloatingTexts.dim0; ++i) {
    FloatingText& t = FloatingTexts.At(i);
    t.x = t.y = t.life = 0;
    t.text = "";
  }
  LoadBackground("tarno/img/bgGame.png");
  HaltGameMusic();
  PLAYSAMPLE(2, 0, SoundVolume);
  // The tiles never change during a level: drawn once into background 0.
  DrawLevel(s, kFieldX, kFieldY, 0, 0);
  // Later frames draw only mode 1, food and entities, over this captured picture.
  CAPTUREBACKGROUND();
  foodLeft = CountFood(s);
  // A level with no food ends at once: Quit sets kPlayQuit and running to 0, so PlayLevel never
  // calls Frame.
  if (foodLeft == 0) Quit();
  phaseStart = GETELAPSEDMS();
}

double LevelPlay::Finish() {
  if (testPlay != 0) {
    PlayGameMusic(2);
    SELECTFONT(4);
    LoadBackground("tarno/img/bgLevelEd.png");
  }
  return result;
}

void LevelPlay::Quit() {
  result = kPlayQuit;
  running = 0;
}

void LevelPlay::LeaveTests() {
  const ControlsState& c = Controls;
  if (testPlay == 0) {
    SELECTFONT(3);
    PRINTTEXT(RuntimeString("&"), 312, 2);
    // In normal play the "&" printed at the top right works as a quit button for a press there.
    if (c.pointerHold1 == 1 && c.pointerY < 16 && c.pointerX > 310) Quit();
    if (DeviceName == "DESKTOP" && TESTKEY(1) != 0) Quit();
    if (PlatformName == "GP2X" && c.hold[kButtonStart] == 1) Quit();
  } else if (c.button[kButtonStart] != 0 || (c.pointerHold1 == 1 && c.pointerY < kFieldY)) {
    running = 0;
  }
  if (c.pointerY < kFieldY) DrawSprite(sprMousePointer, c.pointerX, c.pointerY, 0);
}

// The phase rules of one frame; a phase entered here runs its own rules in
// the same frame.
void LevelPlay::PhaseRules() {
  if (phase == kGetReady) {
    ShowPopupText(GameText(14) + " ", p.level);
    const double now = GETELAPSEDMS();
    // The get-ready text shows for 4 seconds before play and its music begin.
    if (now > phaseStart + 4000) {
      PlayLevelMusic();
      tickStamp = now;
      phase = kPlaying;
    }
  }
  if (phase == kPlaying) {
    // Time drops by 10 every 900 ms: 800 lasts 80 ticks, about 72 seconds.
    if (GETELAPSEDMS() >= tickStamp + 900) {
      p.state.timeLeft -= 10;
      tickStamp = GETELAPSEDMS();
    }
    if (foodLeft <= 0) {
      phaseStart = GETELAPSEDMS();
      PlayGameMusic(6);
      phase = kLevelComplete;
    }
    // Checked also in the frame that ate the last food: a touch then costs the life.
    if (GermTouchesPlayer() != 0 || p.state.timeLeft <= 0) {
      phaseStart = GETELAPSEDMS();
      PlayGameMusic(6);
      phase = kLifeLost;
    }
  }
  if (phase == kLifeLost) {
    ShowPopupText(RuntimeString(bonus ? "NO BONUS!" : "ARGHHH!"), -1);
    if (GETELAPSEDMS() > phaseStart + 2000) HaltGameMusic();
    // Music stops at 2 s; at 4 s a life is taken (never on a bonus level) and the level ends,
    // unless lives fell below 0, which enters game over and keeps running.
    if (GETELAPSEDMS() > phaseStart + 4000) {
      if (!bonus) p.lives -= 1;
      result = kPlayLifeLost;
      if (p.lives < 0) {
        PlayGameMusic(5);
        phaseStart = GETELAPSEDMS();
        phase = kGameOver;
        running = 1;
      } else {
        running = 0;
      }
    }
  }
  if (phase == kGameOver) {
    ShowPopupText(GameText(22), -1);
    // Game over holds for 10.5 s and returns kPlayLifeLost like a lost life.
    if (GETELAPSEDMS() > phaseStart + 10500) {
      HaltGameMusic();
      result = kPlayLifeLost;
      running = 0;
    }
  }
  if (phase == kLevelComplete) {
    ShowPopupText(RuntimeString("STAGE COMPLETE"), -1);
    if (GETELAPSEDMS() > phaseStart + 2000) {
      result = kPlayLevelComplete;
      running = 0;
    }
  }
}

void LevelPlay::Frame() {
  ReadControls(Controls);
  DrawHud();
  LevelState& s = p.state;
  if (phase == kPlaying) UpdateEntities(s, p.x, p.y, SpeedFactor);
  DrawLevel(s, kFieldX, kFieldY, 0, 1);
  if (phase == kGetReady && mouthZoom < 1) {
    // The mouth grows 0.02 per frame in get-ready, reaching full size after 50 frames whatever
    // SpeedFactor is; the scale is set back to 1 after the mouth.
    mouthZoom += 0.02;
    SetDrawScale(mouthZoom);
  }
  DrawPlayerMouth(p);
  if (phase == kGetReady) SetDrawScale(1);
  if (phase == kPlaying) {
    const MouthFrame m =
        PlayerControl(p, foodLeft, Controls, SpeedFactor, DeviceName == "DESKTOP", AnimClock);
    DrawMouthArrow(m.arrow);
    if (m.ate) PLAYSAMPLE(3, 0, SoundVolume);
  }
  UpdateFloatingTexts();
  LeaveTests();
  PhaseRules();
  EndFrame();
  PRESENTFRAME();
}

double PlayLevel(double testPlay) {
  LevelPlay play(testPlay);
  while (play.running != 0) play.Frame();
  return play.Finish();
}

double DrawPlayerMouth(const PlayerRecord& p) {
  SetPlayfieldViewport(kFieldX, kFieldY);
  // Frames 0..6 cycle; frame 7 is the collision picture.
  DrawSprite(p.bigMouth != 0 ? sprMsBotox : sprMsMouth, p.x, p.y, INTMOD(AnimClock, 7));
  SetFullViewport();
  return 0;
}

double ShowPopupText(const RuntimeString& text, double n) {
  const RuntimeString s = PopupText(text, n);
  SELECTFONT(0);
  double w = 0, h = 0;
  QUERYFONTSIZE(w, h);
  const double step = w - 16;
  // Letters are spaced w - 16 apart and centred on x 160: 10 letters at a step of 16 start at x
  // 80.
  const double x0 = 160 - s.length * step / 2;
  for (uint32_t i = 0; i < s.length; ++i)
    PRINTTEXT(GETSUBTEXT(s, i, 1), x0 + i * step, 90 + 6 * FastSin(GETELAPSEDMS() * 0.5 + i * 50.0));
  return 0;
}

double PlayLevelMusic() {
  if (IsBonusLevel(CurrentRecord().level)) {
    PlayGameMusic(7);
  } else if (LevelTuneToggle == 0) {
    PlayGameMusic(3);
    LevelTuneToggle = 1;
  } else {
    PlayGameMusic(4);
    LevelTuneToggle = 0;
  }
  return 0;
}

double GermTouchesPlayer() {
  const PlayerRecord& p = CurrentRecord();
  const double mouth = p.bigMouth != 0 ? sprMsBotox : sprMsMouth;
  for (int k = 1; k < kEntityCount; ++k) {
    const Entity& e = p.state.entities.At(k);
    if (!(e.kind > 0)) continue;
    const double phase = GermPhases.At(static_cast<int32_t>(INTMOD(AnimClock, 4)));
    // The mouth is tested with its frame 7 against each germ's current frame at pixel positions;
    // the first overlap returns 1.
    if (SpritesCollide(mouth, 7, p.x, p.y, sprGerms20, e.look * 3 + phase, e.x, e.y) != 0) return 1;
  }
  return 0;
}
