// The editor's marks over the level view: the edit cursor, the guide lines
// of the selected entity's movement and the entity numbers.
#pragma once
#include <vector>

#include "editor/EditorState.h"

struct GlyphSegment {
  double x1, y1, x2, y2;  // offsets from the centre of the entity's cell
};

// The lines that picture the movement of an entity kind (none for kinds
// without a picture).
std::vector<GlyphSegment> EntityGlyphSegments(double kind);

// Blinking outline of the cursor cell: small for modes 0 and 1, large for 2
// to 4, none otherwise.
void DrawEditCursor(const EditorState& e, double mode, double x, double y);
void DrawEntityGlyph(const LevelState& level, double k, double x, double y);
// Numbers every placed entity and the player's start; a glowing box marks
// the selected one.
void DrawEntityNumbers(const LevelState& level, double selected, double x, double y);
