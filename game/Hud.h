// The score strip above the play field and the rising score texts.
#pragma once
#include <vector>

#include "game/GameGlobals.h"
#include "runtime/RuntimeString.h"

// Shown scores of both players roll up by 10 per frame toward the scores.
void RollScores();

struct HudItem {
  int font;
  RuntimeString text;
  double x, y;
};
// What the HUD shows this frame, in drawing order.
std::vector<HudItem> HudItems();

// Draws the HUD (both players' labels and scores, the current player's
// lives, level and time) after rolling the shown scores.
double DrawHud();
// Moves, fades and draws the living score texts over the play field.
double UpdateFloatingTexts();

// Blend value of a score text of this age: opaque while young, then fading.
inline double FloatingTextBlend(double life) { return life > 8 ? (life - 8) / 20 - 1.1 : 0; }

// Moves and ages every living score text by one frame; draw(text) is called
// for each after its move, with the text as it is drawn.
template <class Draw>
void StepFloatingTexts(double speed, Draw draw) {
  for (int32_t i = 0; i < FloatingTexts.dim0; ++i) {
    FloatingText& t = FloatingTexts.At(i);
    if (!(t.life > 0)) continue;
    t.y -= 0.5 * speed;
    draw(static_cast<const FloatingText&>(t));
    t.life += speed;
    if (t.life > 28) {
      t.life = t.x = t.y = 0;
      t.text = "";
    }
  }
}
