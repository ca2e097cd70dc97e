/*
 * Applies the rules of a session to the shared Players records and CurrentPlayer. StartSession
 * resets both records and loads level 1 for each. After each level, SessionContinues uses the
 * result code to decide whether the current player moves up a level, the turn passes to the other
 * player, the same level reloads, or the session ends.
 */
#include "game/Session.h"

#include "game/GameGlobals.h"
#include "game/Language.h"
#include "game/LevelBank.h"
#include "runtime/MathCommands.h"

bool IsBonusLevel(double level) { return INTMOD(level, 5) == 0; }

double PrepareEntities(LevelState& s) {
  for (int k = 0; k < kEntityCount; ++k) {
    Entity& e = s.entities.At(k);
    // Cell to pixel centre: cell 3 gives 3 * 16 + 8 = 56.
    e.x = e.x * 16 + 8;
    e.y = e.y * 16 + 8;
    const double heading = StartHeading(e.kind);
    // A StartHeading of 0 keeps the entity's own heading.
    if (heading != 0) e.heading = heading;
  }
  return 0;
}

RuntimeString PopupText(const RuntimeString& text, double n) {
  RuntimeString s = text;
  if (n >= 0) {
    if (n < 10) s += "0";
    s += RuntimeString(n);
    // For example, n 7 appends "07". A multiple of 5 replaces the whole text with GameText(13).
    if (INTMOD(n, 5) == 0) s = GameText(13);
  }
  return s;
}

void StartSession(double players) {
  LastPlayerIndex = players - 1;
  // Both records are reset even for one player; LastPlayerIndex decides who takes turns.
  for (int p = 0; p < 2; ++p) {
    PlayerRecord& r = Players.At(p);
    r.score = 0;
    r.lives = 3;
    r.shownScore = 0;
    r.level = 1;
    r.state.nextOrder = 1;
    LoadPlayLevel(r.state, 1, 0);
  }
}

bool SessionContinues(double r) {
  PlayerRecord& p = Players.At(static_cast<int32_t>(CurrentPlayer));
  if (r == 1) return false;
  // r 3 always advances; r 2 advances only on a bonus level. Reaching level 100 ends the session.
  if (r == 3 || (r == 2 && IsBonusLevel(p.level))) {
    p.level += 1;
    if (p.level >= 100) return false;
    p.state.nextOrder = 1;
    LoadPlayLevel(p.state, p.level, 0);
    return true;
  }
  // Any r other than 1, 2 or 3 continues without change.
  if (r != 2) return true;
  // With two players, r 2 passes the turn only if the other player's lives are 0 or more, and
  // reloads that player's level with the last argument 1.
  if (LastPlayerIndex == 1) {
    if (CurrentPlayer == 0 && Players.At(1).lives >= 0) {
      CurrentPlayer = 1;
    } else if (CurrentPlayer == 1 && Players.At(0).lives >= 0) {
      CurrentPlayer = 0;
    } else {
      return false;
    }
    PlayerRecord& next = Players.At(static_cast<int32_t>(CurrentPlayer));
    LoadPlayLevel(next.state, next.level, 1);
    return true;
  }
  if (LastPlayerIndex == 0) {
    if (Players.At(0).lives < 0) return false;
    LoadPlayLevel(p.state, p.level, 1);
    return true;
  }
  return false;
}
