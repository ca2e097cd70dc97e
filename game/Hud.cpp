/*
 * Draws the score panel and the floating texts each frame. DrawHud rolls the shown scores, then
 * prints the items HudItems lists with their fonts and positions.
 */
#include "game/Hud.h"

#include "game/Sprites.h"
#include "gfx2d/DrawCommands.h"

void RollScores() {
  for (int p = 0; p < 2; ++p) {
    PlayerRecord& r = Players.At(p);
    // Counts up by 10 per frame without overshooting: a shown score of 95 against a score of 100
    // becomes 100. It never counts down.
    if (r.shownScore < r.score) {
      r.shownScore += 10;
      if (r.shownScore > r.score) r.shownScore = r.score;
    }
  }
}

std::vector<HudItem> HudItems() {
  std::vector<HudItem> items;
  // The current player's line uses font 1 and the other player's uses font 2.
  const bool first = CurrentPlayer == 0;
  const PlayerRecord& p0 = Players.At(0);
  const PlayerRecord& p1 = Players.At(1);
  const PlayerRecord& current = Players.At(static_cast<int32_t>(CurrentPlayer));
  items.push_back({first ? 1 : 2, "1UP", 14, 10});
  items.push_back({first ? 1 : 2, RuntimeString(p0.shownScore), 47, 10});
  items.push_back({first ? 2 : 1, "2UP", 14, 26});
  items.push_back({first ? 2 : 1, RuntimeString(p1.shownScore), 47, 26});
  // One star per life, 9 pixels apart: 3 lives draw at 207, 216 and 225, and 0 lives draw none.
  for (int k = 0; !(k > current.lives - 1); ++k) items.push_back({1, "*", 207.0 + 9 * k, 10});
  items.push_back({1, RuntimeString(current.level), 271, 26});
  items.push_back({1, RuntimeString(current.state.timeLeft), 215, 26});
  return items;
}

double DrawHud() {
  RollScores();
  for (const HudItem& item : HudItems()) {
    SELECTFONT(item.font);
    PRINTTEXT(item.text, item.x, item.y);
  }
  return 0;
}

double UpdateFloatingTexts() {
  SetPlayfieldViewport(24, 43);
  SELECTFONT(3);
  double w = 0, h = 0;
  QUERYFONTSIZE(w, h);
  StepFloatingTexts(SpeedFactor, [w](const FloatingText& t) {
    SETBLENDALPHA(FloatingTextBlend(t.life));
    // Centred by subtracting half the text's width, measured in font cells of width w.
    PRINTTEXT(t.text, t.x - t.text.length * w / 2, t.y);
  });
  SETBLENDALPHA(0);
  SetFullViewport();
  return 0;
}
