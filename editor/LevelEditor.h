// The level editor, opened from the main menu.
#pragma once
#include "editor/EditorLoop.h"

// Edits, test-plays and saves the levels of bank 0 until the player confirms
// the exit. The music, font and background are still the editor's on return.
void RunLevelEditor();
// Its parts: the start (music, loop, font, background) and one frame (read,
// act, draw, present); the editor runs frames while loop.running is 1.
void StartLevelEditor(EditorLoop& loop);
void LevelEditorFrame(EditorLoop& loop);
