/*
 * Advances the player's mouth by one frame. PlayerControl first adds acceleration from the pointer
 * pull and from the stick. Next the special tiles under its corners push it, slow it or free it.
 * It then limits the speed, slows the mouth while idle, bounces it off solid cells and the field
 * limits, and writes position and speed back into the PlayerRecord. If the final cell holds food,
 * the food is cleared, FindNextOrder may move the expected order number on, and AddFoodScore adds
 * points and fills the next slot of the shared FloatingTexts ring.
 */
#include "game/PlayerControl.h"

#include <cmath>

#include "game/GameGlobals.h"
#include "game/GameMath.h"
#include "runtime/MathCommands.h"

namespace {

bool InField(double px, double py) { return px >= 0 && px <= kFieldWidth && py >= 0 && py <= kFieldHeight; }
struct Limits {
  double left, right, top, bottom;
};

// Moves along one axis and bounces off the limits.
void Bounded(double& pos, double& speed, double low, double high) {
  if (pos < low) {
    pos = low;
    speed = -speed;
  }
  if (pos > high) {
    pos = high;
    speed = -speed;
  }
}

}  // namespace

int TargetOctant(double px, double py, double x, double y) {
  // A target within 5 pixels of x on either side counts as straight up (0) or down (4). For
  // example, (103, 50) seen from (100, 80) gives 0.
  if (px >= x - 5 && px <= x + 5 && py != y) return py < y ? 0 : 4;
  if (py >= y - 5 && py <= y + 5 && px != x) return px < x ? 6 : 2;
  // Otherwise the quadrant decides. A target that equals (x, y) exactly falls through to 7.
  if (px > x && py > y) return 3;
  if (px > x && py < y) return 1;
  if (px < x && py > y) return 5;
  return 7;
}

MouthFrame PlayerControl(PlayerRecord& p, double& foodLeft, const ControlsState& c, double S, bool desktop,
                         double animClock) {
  MouthFrame result;
  LevelState& s = p.state;
  double x = p.x, y = p.y, vx = p.speedX, vy = p.speedY;
  // idle stays 1 and d stays 0 unless a drive sets them, so with no pointer held the arrow frame
  // never gets the +8.
  double maxSpeed = 0, decel = 0.01 * S, idle = 1, d = 0;
  // The pointer is shifted by (-24, -43); InField, the pull and the arrow all use these shifted
  // coordinates.
  double px = c.pointerX - 24, py = c.pointerY - 43;

  // 1. Pointer drive.
  if (c.pointerHold1 != 0 && InField(px, py)) {
    double accel = 0;
    d = std::trunc(Distance(px, py, x, y));
    // Near pull grows with distance. For example, S 1 and d 30 give accel 1 * (0.06 + 0.03) = 0.09
    // and maxSpeed 1.
    if (d > 4 && d < 50) {
      accel = S * S * (d / 500 + 0.03);
      maxSpeed = S;
    } else if (d >= 50) {
      accel = 0.15 * S;
      maxSpeed = 1.7 * S;
    } else if (d >= 2) {
      // At d 2..4 each coordinate moves d toward the mouth, which can carry it onto or past the
      // mouth. For example, mouth (100, 50) and target (103, 50) give d 3 and target (100, 47), so
      // only vy is pulled, upward.
      px = px >= x ? px - d : px + d;
      py = py >= y ? py - d : py + d;
      d = std::trunc(Distance(px, py, x, y));
      accel = S * S * (d / 500 + 0.05);
      maxSpeed = 1.4 * S;
    } else {
      // Under 2 pixels there is no pull.
      accel = 0;
      maxSpeed = 0;
    }
    if (!desktop) accel *= 2;
    // Acceleration goes by sign per axis, so a diagonal target gets the full accel on both axes.
    if (px > x)
      vx += accel;
    else if (px < x)
      vx -= accel;
    if (py > y)
      vy += accel;
    else if (py < y)
      vy -= accel;
    idle = 0;
  }

  // 2. Direction arrow (drawn by the caller).
  if (desktop && InDeadZone(c.moveX) && InDeadZone(c.moveY) && InField(px, py)) {
    // d is the pull distance from step 1; it is 0 when the pointer was not held.
    result.arrow = {true, px, py, TargetOctant(px, py, x, y) + (d >= 50 ? 8 : 0)};
  }

  // 3. Stick drive.
  if (c.pointerButton1 == 0 && !(InDeadZone(c.moveX) && InDeadZone(c.moveY))) {
    // Holding A or X pushes harder (moveX / 14 against / 20), raises the top speed and lowers the
    // braking.
    if (c.hold[kButtonA] > 0 || c.hold[kButtonX] > 0) {
      vx += c.moveX / 14 * S;
      vy += c.moveY / 14 * S;
      maxSpeed = 1.85 * S;
      decel = 0.05 * S;
    } else {
      vx += c.moveX / 20 * S;
      vy += c.moveY / 20 * S;
      maxSpeed = 1.35 * S;
      decel = 0.12 * S;
    }
    idle = 0;
  }

  // 4. Special tiles under the corners of a 10 x 6 box; the first rule that applies.
  const double corners[4] = {CellAtPixel(s.tiles, x - 5, y - 3), CellAtPixel(s.tiles, x + 5, y - 3),
                             CellAtPixel(s.tiles, x - 5, y + 3), CellAtPixel(s.tiles, x + 5, y + 3)};
  auto under = [&](double tile) {
    for (double t : corners)
      if (t == tile) return true;
    return false;
  };
  // slippy is tested apart from the chain below, so the hard cap in step 5 is skipped even when a
  // conveyor tile wins the chain.
  const bool slippy = under(kSlippyTile);
  // Conveyor tiles add 0.1 S per frame until that axis reaches 1.5 S in their direction.
  if (under(kUpTile)) {
    if (vy > -1.5 * S) vy -= 0.1 * S;
  } else if (under(kDownTile)) {
    if (vy < 1.5 * S) vy += 0.1 * S;
  } else if (under(kLeftTile)) {
    if (vx > -1.5 * S) vx -= 0.1 * S;
  } else if (under(kRightTile)) {
    if (vx < 1.5 * S) vx += 0.1 * S;
  } else if (under(kStickyTile)) {
    // Sticky tiles pull each axis back toward ±0.5 S by 0.1 S per frame.
    for (double* v : {&vx, &vy}) {
      if (*v > 0.5 * S) *v -= 0.1 * S;
      if (*v < -0.5 * S) *v += 0.1 * S;
    }
  } else if (slippy) {
    if (c.moveX > 0 && vx < 2 * S) vx += 0.1 * S;
    if (c.moveX < 0 && vx > -2 * S) vx -= 0.1 * S;
    if (c.moveY > 0 && vy < 2 * S) vy += 0.1 * S;
    if (c.moveY < 0 && vy > -2 * S) vy -= 0.1 * S;
    // These replace the maxSpeed and decel chosen by the pointer or the stick.
    maxSpeed = 1.5 * S;
    decel = 0.1 * S;
    idle = 0;
  }

  // 5. Speed limit.
  if (vx > maxSpeed) vx -= decel;
  if (vy > maxSpeed) vy -= decel;
  if (vx < -maxSpeed) vx += decel;
  if (vy < -maxSpeed) vy += decel;
  // Off slippy tiles the speed is clipped hard at 1.8 S; on them it can reach the 2 S the slippy
  // rule allows.
  if (!slippy) {
    const double cap = 1.8 * S;
    vx = vx > cap ? cap : (vx < -cap ? -cap : vx);
    vy = vy > cap ? cap : (vy < -cap ? -cap : vy);
  }

  // 6. Glide: one tenth of a second in every two.
  if (idle == 1 && INTMOD(animClock, 20) == 0) {
    if (vx > 0) vx -= 0.02 * S;
    if (vy > 0) vy -= 0.02 * S;
    if (vx < 0) vx += 0.02 * S;
    if (vy < 0) vy += 0.02 * S;
    if (vx > -0.02 && vx < 0.02) vx = 0;
    if (vy > -0.02 && vy < 0.02) vy = 0;
  }

  // 7. Walls.
  if (CellAtPixel(s.tiles, x + vx, y) == kSolidTile) vx = -vx;
  if (CellAtPixel(s.tiles, x, y + vy) == kSolidTile) vy = -vy;

  // 8. Move within the limits.
  const Limits lim = p.bigMouth != 0 ? Limits{25, 247, 22, 154} : Limits{12, 260, 11, 165};
  x += vx;
  y += vy;
  Bounded(x, vx, lim.left, lim.right);
  Bounded(y, vy, lim.top, lim.bottom);
  p.x = x;
  p.y = y;
  p.speedX = vx;
  p.speedY = vy;

  // 9. Eat.
  const double f = CellAtPixel(s.food, x, y);
  // A food cell holds its kind, which is greater than 0; 0 means empty.
  if (f > 0) {
    result.ate = true;
    foodLeft -= 1;
    const double o = CellAtPixel(s.order, x, y);
    double inOrder = 0;
    // The next order number is searched while the eaten one is still on the board, so it is passed
    // in to be skipped.
    if (o == s.nextOrder) {
      FindNextOrder(s, o);
      inOrder = 1;
    }
    AddFoodScore(p, f, inOrder);
    SetCellAtPixel(s.food, x, y, 0);
    SetCellAtPixel(s.order, x, y, 0);
  }
  return result;
}

void FindNextOrder(LevelState& s, double eaten) {
  // 187 remains when no other positive order number is left.
  double best = 187;
  for (int i = 0; i < kCellCount; ++i) {
    const double o = s.order.At(i);
    if (o > 0 && o < best && o != eaten) best = o;
  }
  s.nextOrder = best;
}

void AddFoodScore(PlayerRecord& p, double kind, double inOrder) {
  // Kinds beyond the points table count as the common 10 points.
  const int k = static_cast<int>(kind);
  const double points = k >= 0 && k < FoodPoints.dim0 ? FoodPoints.At(k) : 10;
  RuntimeString text(points);
  if (inOrder != 0) {
    p.score += 2 * points;
    text += "!";
  } else {
    p.score += points;
  }
  // FloatingTexts is used as a ring: the slot after the last one written is overwritten, wrapping
  // to 0.
  FloatingText& t = FloatingTexts.At(static_cast<int32_t>(FloatingTextNext));
  t.text = text;
  // The text is placed on the mouth's cell: x at the cell centre, y 3 pixels above the cell's top.
  // For example, p.x 37 gives 2 * 16 + 8 = 40.
  t.x = std::trunc(p.x / 16) * 16 + 8;
  t.y = std::trunc(p.y / 16) * 16 - 3;
  t.life = 1;
  FloatingTextNext += 1;
  if (FloatingTextNext >= FloatingTexts.dim0) FloatingTextNext = 0;
}
