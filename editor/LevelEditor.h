// The level editor, opened from the main menu.
#pragma once

// Edits, test-plays and saves the levels of bank 0 until the player confirms
// the exit. The music, font and background are still the editor's on return.
void RunLevelEditor();
