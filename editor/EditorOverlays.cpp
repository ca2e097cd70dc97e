/*
 * Draws the editor's marks over the level view. Each draw call sets the playfield viewport at x,
 * y, draws in cell pixels (16 per cell), then restores the full viewport. EntityGlyphSegments
 * turns an entity kind into line segments relative to the centre of its cell, and DrawEntityGlyph
 * plots them. Colours change with the elapsed milliseconds, through BlinkColour or a ramp.
 */
#include "editor/EditorOverlays.h"

#include <initializer_list>

#include "game/LevelView.h"
#include "game/Sprites.h"
#include "gfx2d/DrawCommands.h"
#include "runtime/FrameCommands.h"

namespace {

struct Point {
  double x, y;
};

// One line per consecutive pair of points.
void AddPath(std::vector<GlyphSegment>& out, std::initializer_list<Point> points) {
  // Points to elements of the initializer list, which lives for the whole call; three points give
  // two segments.
  const Point* previous = nullptr;
  for (const Point& p : points) {
    if (previous != nullptr) out.push_back({previous->x, previous->y, p.x, p.y});
    previous = &p;
  }
}

// Rays from `from` to `to` pixels out, along the axes and, with diagonals,
// the diagonals too.
void AddRays(std::vector<GlyphSegment>& out, double from, double to, bool diagonals) {
  // Axis rays first, starting `from` pixels out; 8 is half a cell, so they begin at the cell's
  // edge.
  out.insert(out.end(), {{from, 0, to, 0}, {-from, 0, -to, 0}, {0, -from, 0, -to}, {0, from, 0, to}});
  if (diagonals) {
    out.insert(
        out.end(),
        {{from, from, to, to}, {-from, from, -to, to}, {from, -from, to, -to}, {-from, -from, -to, -to}});
  }
}

}  // namespace

std::vector<GlyphSegment> EntityGlyphSegments(double kind) {
  std::vector<GlyphSegment> s;
  // Kinds 13 and 14 return here with eight long rays. Kind 15 (four long rays) and kind 16 (eight
  // short ones) fall into the switch, where the default adds nothing.
  if (kind >= 13 && kind <= 14) {
    AddRays(s, 8, 28, true);
    return s;
  }
  if (kind == 15) AddRays(s, 8, 28, false);
  if (kind == 16) AddRays(s, 8, 18, true);
  // Arrows: the shaft or path, then the two strokes of the head.
  auto arrow = [&](std::initializer_list<Point> path, Point tip, Point h1, Point h2) {
    AddPath(s, path);
    s.push_back({tip.x, tip.y, h1.x, h1.y});
    s.push_back({tip.x, tip.y, h2.x, h2.y});
  };
  // A non-integer kind becomes -1 and takes the default, giving an empty list.
  switch (kind == static_cast<int>(kind) ? static_cast<int>(kind) : -1) {
    case 1:
      // Kinds 1 to 4 point right, left, up and down (y grows downward), 5 to 8 along diagonals, 9
      // to 12 around a bend, and 18 to 23 along winding paths.
      arrow({{10, 0}, {28, 0}}, {28, 0}, {24, -4}, {24, 4});
      break;
    case 2:
      arrow({{-10, 0}, {-28, 0}}, {-28, 0}, {-24, -4}, {-24, 4});
      break;
    case 3:
      arrow({{0, -10}, {0, -28}}, {0, -28}, {-4, -24}, {4, -24});
      break;
    case 4:
      arrow({{0, 10}, {0, 28}}, {0, 28}, {-4, 24}, {4, 24});
      break;
    case 5:
      arrow({{-8, -8}, {-28, -28}}, {-28, -28}, {-24, -28}, {-28, -24});
      break;
    case 6:
      arrow({{8, 8}, {28, 28}}, {28, 28}, {24, 28}, {28, 24});
      break;
    case 7:
      arrow({{8, -8}, {28, -28}}, {28, -28}, {24, -28}, {28, -24});
      break;
    case 8:
      arrow({{-8, 8}, {-28, 28}}, {-28, 28}, {-24, 28}, {-28, 24});
      break;
    case 9:
      // Kind 9 gives two path segments, (-8,-8) to (-18,-18) and on to (-28,-8), plus two head
      // strokes: four in all.
      arrow({{-8, -8}, {-18, -18}, {-28, -8}}, {-28, -8}, {-28, -12}, {-24, -8});
      break;
    case 10:
      arrow({{-8, 8}, {-18, 18}, {-8, 28}}, {-8, 28}, {-8, 24}, {-12, 28});
      break;
    case 11:
      arrow({{8, 8}, {18, 18}, {28, 8}}, {28, 8}, {28, 12}, {24, 8});
      break;
    case 12:
      arrow({{8, -8}, {18, -18}, {8, -28}}, {8, -28}, {8, -24}, {12, -28});
      break;
    case 18:
      arrow({{8, 0}, {28, 0}, {28, 18}, {-28, 18}, {-28, 38}, {28, 38}}, {28, 38}, {24, 34}, {24, 42});
      break;
    case 19:
      arrow({{-8, 0}, {-28, 0}, {-28, 18}, {28, 18}, {28, 38}, {-28, 38}}, {-28, 38}, {-24, 34}, {-24, 42});
      break;
    case 20:
      arrow({{0, 8}, {0, 28}, {18, 28}, {18, -28}, {38, -28}, {38, 28}}, {38, 28}, {34, 24}, {42, 24});
      break;
    case 21:
      arrow({{0, 8}, {0, 28}, {-18, 28}, {-18, -28}, {-38, -28}, {-38, 28}}, {-38, 28}, {-34, 24}, {-42, 24});
      break;
    case 22:
      arrow({{-8, 0}, {-28, 0}, {-28, -28}, {28, -28}}, {28, -28}, {24, -32}, {24, -24});
      break;
    case 23:
      arrow({{8, 0}, {28, 0}, {28, -28}, {-28, -28}}, {-28, -28}, {-24, -32}, {-24, -24});
      break;
    default:
      break;
  }
  return s;
}

void DrawEditCursor(const EditorState& e, double mode, double x, double y) {
  SetPlayfieldViewport(x, y);
  const double colour = BlinkColour(GETELAPSEDMS(), 16777215, 0);
  if (mode == 0 || mode == 1) {
    DrawRectOutline(e.cursorX * 16, e.cursorY * 16, 16, 16, colour);
  } else if (mode == 2 || mode == 3 || mode == 4) {
    // Modes 2 to 4 outline a 20-pixel square, 2 pixels beyond each side of the cell.
    DrawRectOutline(e.cursorX * 16 - 2, e.cursorY * 16 - 2, 20, 20, colour);
  }
  SetFullViewport();
}

void DrawEntityGlyph(const LevelState& level, double k, double x, double y) {
  SetPlayfieldViewport(x, y);
  const Entity& e = level.entities.At(static_cast<int>(k));
  // Glyph offsets are measured from the cell's centre, 8 pixels into it.
  const double cx = e.x * 16 + 8, cy = e.y * 16 + 8;
  const double colour = BlinkColour(GETELAPSEDMS(), 255, 100);
  for (const GlyphSegment& g : EntityGlyphSegments(e.kind))
    PLOTLINE(cx + g.x1, cy + g.y1, cx + g.x2, cy + g.y2, colour);
  SetFullViewport();
}

void DrawEntityNumbers(const LevelState& level, double selected, double x, double y) {
  SetPlayfieldViewport(x, y);
  for (int k = 0; k < kEntityCount; ++k) {
    const Entity& e = level.entities.At(k);
    // Entity 0 is always numbered; others only when their kind is above 0. Numbers are shown from
    // 1.
    if (k != 0 && !(e.kind > 0)) continue;
    PRINTNUMBER(k + 1, e.x * 16, e.y * 16 + 10);
    if (k == selected) {
      // A red glow that ramps up and starts again every 255 ms.
      const double v = static_cast<double>(static_cast<long long>(GETELAPSEDMS()) % 255);
      DrawRectOutline(e.x * 16 - 3, e.y * 16 - 3, 22, 22, v + 65792 * static_cast<long long>(v / 2));
    }
  }
  SetFullViewport();
}
