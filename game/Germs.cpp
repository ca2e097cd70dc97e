/*
 * Moves each germ by one frame. UpdateEntities hands every active entity to MoveGerm, which
 * dispatches by kind to a patrol, bounce, eight-way, chase or sweep mover. Every mover probes the
 * cell 10 pixels ahead with CellAtPixel, treats kSolidTile as a wall and keeps inside the limits
 * 10..262 by 10..166. heading and counter are per-entity state whose meaning depends on the mover,
 * and speed scales each step.
 */
#include "game/Germs.h"

#include "game/GameMath.h"
#include "runtime/MathCommands.h"

namespace {

constexpr double kLeft = 10, kRight = 262, kTop = 10, kBottom = 166;

struct Step {
  double dx, dy;  // unit direction; probes look 10 pixels along it
};

// CellAtPixel clamps, so a probe past the field reads the edge cell.
bool Blocked(const NumberArray& tiles, const Entity& e, double dx, double dy) {
  return CellAtPixel(tiles, e.x + 10 * dx, e.y + 10 * dy) == kSolidTile;
}

// Kinds 1..8: a patrol between two opposite directions.
void Patrol(Entity& e, const NumberArray& tiles, Step forward, double rate, double speed) {
  // Heading 0 runs forward and any other value runs backward; the two kinds of each pair are moved
  // the same way here.
  const double sign = e.heading == 0 ? 1 : -1;
  const double dx = forward.dx * sign, dy = forward.dy * sign;
  const double nx = e.x + dx * rate * speed, ny = e.y + dy * rate * speed;
  // Tested on the current position, so a germ can end up one step past a limit before it turns; a
  // turning frame does not move it.
  const bool out = (dx < 0 && e.x < kLeft) || (dx > 0 && e.x > kRight) || (dy < 0 && e.y < kTop) ||
                   (dy > 0 && e.y > kBottom);
  if (Blocked(tiles, e, dx, dy) || out) {
    e.heading = e.heading == 0 ? 1 : 0;
    return;
  }
  e.x = nx;
  e.y = ny;
}

// Kinds 9..12: headings 0 up-left, 1 down-left, 2 down-right, 3 up-right.
void Bounce(Entity& e, const NumberArray& tiles, double speed) {
  struct Row {
    double dx, dy;
    int blocked, vertical, horizontal;
  };
  // For each heading: the step, then the new heading when blocked (both signs flipped), past the
  // top or bottom (dy flipped) or past a side (dx flipped); heading 0 turns to 2, 1 or 3 in those
  // cases.
  static const Row kRows[4] = {{-1, -1, 2, 1, 3}, {-1, 1, 3, 0, 2}, {1, 1, 0, 3, 1}, {1, -1, 1, 2, 0}};
  // A non-whole or out-of-range heading leaves the germ frozen.
  if (e.heading < 0 || e.heading > 3 || e.heading != static_cast<int>(e.heading)) return;
  const Row& row = kRows[static_cast<int>(e.heading)];
  if (Blocked(tiles, e, row.dx, row.dy)) {
    e.heading = row.blocked;
  } else if (row.dy < 0 ? e.y < kTop : e.y > kBottom) {
    e.heading = row.vertical;
  } else if (row.dx < 0 ? e.x < kLeft : e.x > kRight) {
    e.heading = row.horizontal;
  } else {
    e.x += row.dx * 0.25 * speed;
    e.y += row.dy * 0.25 * speed;
  }
}

// Eight-way headings: 0 up, clockwise to 7 up-left.
const Step kEightWay[8] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};

void EightWayMove(Entity& e, const NumberArray& tiles, int heading, double speed) {
  if (heading < 0 || heading > 7) return;
  const Step s = kEightWay[heading];
  if (Blocked(tiles, e, s.dx, s.dy)) return;
  if ((s.dy < 0 && !(e.y > kTop)) || (s.dy > 0 && !(e.y < kBottom))) return;
  if ((s.dx < 0 && !(e.x > kLeft)) || (s.dx > 0 && !(e.x < kRight))) return;
  // Diagonals move 0.3 on each axis, about 0.42 in all, against 0.5 when moving straight.
  const double rate = (s.dx != 0 && s.dy != 0) ? 0.3 : 0.5;
  e.x += s.dx * rate * speed;
  e.y += s.dy * rate * speed;
}

int WholeHeading(double heading) {
  // Gives -1 for a fractional heading such as 2.5, which the movers treat as no move.
  return heading == static_cast<int>(heading) ? static_cast<int>(heading) : -1;
}

void EightWayAim(Entity& e, double px, double py) {
  const double x = e.x, y = e.y;
  // Exact comparisons: any difference on both axes picks a diagonal, and a germ exactly on the
  // mouth keeps its heading.
  if (x == px && y > py)
    e.heading = 0;
  else if (x < px && y > py)
    e.heading = 1;
  else if (x < px && y == py)
    e.heading = 2;
  else if (x < px && y < py)
    e.heading = 3;
  else if (x == px && y < py)
    e.heading = 4;
  else if (x > px && y < py)
    e.heading = 5;
  else if (x > px && y == py)
    e.heading = 6;
  else if (x > px && y > py)
    e.heading = 7;
}

void FourWayAim(Entity& e, double px, double py) {
  // Allows 4 pixels of slack on each axis and tests vertical first; headings 0..3 are up, right,
  // down and left, and a germ within 4 pixels both ways keeps its heading.
  if (e.y > py + 4)
    e.heading = 0;
  else if (e.x < px - 4)
    e.heading = 1;
  else if (e.y < py - 4)
    e.heading = 2;
  else if (e.x > px + 4)
    e.heading = 3;
}

// Counts frames up to limit, then starts again and reports the aim is due.
bool AimDue(Entity& e, double limit) {
  // With limit 11 the counter climbs from 0 to 11 over 11 calls, so the aim is due on every 12th
  // call.
  if (e.counter < limit) {
    e.counter += 1;
    return false;
  }
  e.counter = 0;
  return true;
}

// Sweepers: one leg per heading 0..7.
struct Leg {
  double dx, dy;
  int test;      // 0: blocked or limit -> first; 1: band -> first, then blocked -> second
  double limit;  // the field limit or band of the test
  int first, second;
  double length;
  int next;
};

// Horizontal sweeper (kinds 18, 19).
const Leg kRowSweep[8] = {
    {1, 0, 0, kRight, 1, 1, 192, 1},  // 0 right
    {0, 1, 1, 152, 3, 2, 64, 2},      // 1 down
    {-1, 0, 0, kLeft, 4, 4, 192, 4},  // 2 left
    {0, -1, 1, 24, 1, 5, 64, 5},      // 3 up
    {0, 1, 1, 152, 6, 0, 64, 0},      // 4 down
    {-1, 0, 0, kLeft, 6, 6, 192, 6},  // 5 left
    {0, -1, 1, 24, 4, 7, 64, 7},      // 6 up
    {1, 0, 0, kRight, 3, 3, 192, 3},  // 7 right
};

// Vertical sweeper (kinds 20, 21).
const Leg kColumnSweep[8] = {
    {0, 1, 0, 152, 1, 1, 128, 1},    // 0 down
    {1, 0, 1, 248, 3, 2, 64, 2},     // 1 right
    {0, -1, 0, kTop, 4, 4, 128, 4},  // 2 up
    {-1, 0, 1, 24, 1, 5, 64, 5},     // 3 left
    {1, 0, 1, 248, 6, 0, 64, 0},     // 4 right
    {0, -1, 0, kTop, 6, 6, 128, 6},  // 5 up
    {-1, 0, 1, 24, 4, 7, 64, 7},     // 6 left
    {0, 1, 0, 152, 3, 3, 128, 3},    // 7 down
};

// Position along the leg's axis, signed so that "past the limit" is ">".
bool PastLimit(const Entity& e, const Leg& leg) {
  const double v = leg.dx != 0 ? e.x : e.y;
  const double d = leg.dx != 0 ? leg.dx : leg.dy;
  return d > 0 ? v > leg.limit : v < leg.limit;
}

bool InBand(const Entity& e, const Leg& leg) {
  const double v = leg.dx != 0 ? e.x : e.y;
  const double d = leg.dx != 0 ? leg.dx : leg.dy;
  return d > 0 ? v >= leg.limit : v <= leg.limit;
}

// Example with kRowSweep: heading 0 moves right until it is blocked, passes 262 or runs 192
// counter units, then turns to 1. Heading 1 moves down 64 units before heading 2 runs left.
// Reaching y 152 on a down leg switches the germ to the upward legs 3, 5, 6 and 7.
void Sweep(Entity& e, const NumberArray& tiles, const Leg* legs, double speed) {
  const int heading = WholeHeading(e.heading);
  if (heading < 0 || heading > 7) return;
  const Leg& leg = legs[heading];
  const bool blocked = Blocked(tiles, e, leg.dx, leg.dy);
  if (leg.test == 0) {
    if (blocked || PastLimit(e, leg)) {
      e.heading = leg.first;
      return;
    }
  } else if (InBand(e, leg)) {
    e.heading = leg.first;
    return;
  } else if (blocked) {
    e.heading = leg.second;
    return;
  }
  e.x += leg.dx * 0.5 * speed;
  e.y += leg.dy * 0.5 * speed;
  // The counter counts speed units while the germ moves half as many pixels, so a length of 192 is
  // 96 pixels; the turns made above leave the counter unchanged.
  e.counter += speed;
  if (e.counter >= leg.length) {
    e.counter = 0;
    e.heading = leg.next;
  }
}

}  // namespace

void MoveGerm(Entity& e, const NumberArray& tiles, double px, double py, double speed) {
  // Kind is truncated, so 0.5 passes the kind > 0 test in UpdateEntities and falls to the default.
  switch (static_cast<int>(e.kind)) {
    case kPatrolRight:
    case kPatrolLeft:
      Patrol(e, tiles, {1, 0}, 0.5, speed);
      break;
    case kPatrolUp:
    case kPatrolDown:
      Patrol(e, tiles, {0, -1}, 0.5, speed);
      break;
    case kPatrolUpLeft:
    case kPatrolDownRight:
      Patrol(e, tiles, {-1, -1}, 0.25, speed);
      break;
    case kPatrolUpRight:
    case kPatrolDownLeft:
      Patrol(e, tiles, {1, -1}, 0.25, speed);
      break;
    case kBounceUpLeft:
    case kBounceDownLeft:
    case kBounceDownRight:
    case kBounceUpRight:
      Bounce(e, tiles, speed);
      break;
    case kWanderer:
      if (AimDue(e, 11)) e.heading = RANDOMINT(7);
      EightWayMove(e, tiles, WholeHeading(e.heading), speed);
      break;
    case kNearChaser:
      // Beyond 90 pixels, or with a NaN distance, the germ neither aims nor moves, and its counter
      // waits.
      if (!(Distance(e.x, e.y, px, py) < 90)) break;
      [[fallthrough]];
    case kChaser:
      if (AimDue(e, 8)) EightWayAim(e, px, py);
      EightWayMove(e, tiles, WholeHeading(e.heading), speed);
      break;
    case kFourWayChaser: {
      if (AimDue(e, 4)) FourWayAim(e, px, py);
      const int h = WholeHeading(e.heading);
      // Four-way heading h becomes eight-way 2h, so right (1) moves as 2.
      EightWayMove(e, tiles, h >= 0 && h <= 3 ? h * 2 : -1, speed);
      break;
    }
    case kSweepRowsRight:
    case kSweepRowsLeft:
      Sweep(e, tiles, kRowSweep, speed);
      break;
    case kSweepColumnsRight:
    case kSweepColumnsLeft:
      Sweep(e, tiles, kColumnSweep, speed);
      break;
    default:
      break;  // kStill, kStillToo and above stand still
  }
}

void UpdateEntities(LevelState& state, double px, double py, double speed) {
  // Entity 0 is skipped.
  for (int k = 1; k < kEntityCount; ++k) {
    Entity& e = state.entities.At(k);
    if (e.kind > 0) MoveGerm(e, state.tiles, px, py, speed);
  }
}
