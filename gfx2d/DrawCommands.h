// The language's 2D drawing and loading commands: thin boundaries that turn
// the language's numbers into the engine's integers, floats and colours and
// call the one drawing engine (`graphics`). Sprite, background, offscreen and
// cell numbers go to the engine unchecked; it keeps them within its tables.
#pragma once
#include "runtime/RuntimeString.h"

// Makes font n (kept within 0..31) the font of the text commands.
void SELECTFONT(double n);
void PRINTTEXT(const RuntimeString& text, double x, double y);
// Draws the number's text as the runtime writes numbers (0.5 as ".5").
void PRINTNUMBER(double number, double x, double y);
void QUERYFONTSIZE(double& w, double& h);
// Selects font n and loads it from the file found through the resource
// archive; any failure gives font n the built-in glyphs.
void LOADFONTIMAGE(RuntimeString& name, double n);

void QUERYSCREENSIZE(double& w, double& h);
double QUERYSCREENFLAG();

// Saves the drawing buffer as PNG (a name ending in ".png") or BMP; a failed
// save shows only in the saver's message.
void SAVESCREENIMAGE(const RuntimeString& name);
