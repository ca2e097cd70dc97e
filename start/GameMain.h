// The game body, run by the start routine between start-up and program end.
#pragma once

// The start-up and the loop of title, menu, session and editor; ends the
// program when the player quits.
void GameMain();
// Fonts 0 to 4 with black transparent; then the sprites' key colour and font 1.
void LoadGameFonts();
