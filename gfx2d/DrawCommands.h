// The language's 2D drawing and loading commands: thin boundaries that turn
// the language's numbers into the engine's integers, floats and colours and
// call the one drawing engine (`graphics`). Sprite, background, offscreen and
// cell numbers go to the engine unchecked; it keeps them within its tables.
#pragma once
#include "runtime/RuntimeString.h"

void WIPESCREEN();
// 0 copies; a positive value draws additively, a negative one translucently,
// with strength |value| * 255 (at least 1, at most 255).
void SETBLENDALPHA(double value);
void SETRENDERFLAG(double flag);

void BLITSPRITE(double n, double x, double y);
void BLITSTRETCHSPRITE(double n, double x, double y, double w, double h);
// Scales sprite n by (sx, sy) about its centre.
void BLITZOOMSPRITE(double n, double x, double y, double sx, double sy);
void ROTATESPRITE(double n, double x, double y, double angle);
void ROTATESCALESPRITE(double n, double x, double y, double angle, double zoom);
void BLITFRAME(double n, double k, double x, double y);
void ROTATESCALEFRAME(double n, double k, double x, double y, double angle, double zoom);
void BLITSTRETCHFRAME(double n, double k, double x, double y, double w, double h);
double TESTSPRITEHIT(double na, double xa, double ya, double nb, double xb, double yb);
double TESTFRAMEHIT(double na, double ka, double xa, double ya, double nb, double kb, double xb, double yb);
void CAPTURESPRITE(double n, double x, double y, double w, double h);
void CAPTUREBACKGROUND();
void SETCOLOURKEY(double colour);

// Makes font n (kept within 0..31) the font of the text commands.
void SELECTFONT(double n);
void PRINTTEXT(const RuntimeString& text, double x, double y);
// Draws the number's text as the runtime writes numbers (0.5 as ".5").
void PRINTNUMBER(double number, double x, double y);
void QUERYFONTSIZE(double& w, double& h);
// Selects font n and loads it from the file found through the resource
// archive; any failure gives font n the built-in glyphs.
void LOADFONTIMAGE(RuntimeString& name, double n);

void QUERYSPRITESIZE(double n, double& w, double& h);
void QUERYSCREENSIZE(double& w, double& h);
double QUERYSCREENFLAG();

void PLOTPIXEL(double x, double y, double colour);
void PLOTLINE(double x1, double y1, double x2, double y2, double colour);
void FILLBOX(double x, double y, double w, double h, double colour);
double READPIXEL(double x, double y);
void SETDRAWAREA(double x, double y, double w, double h);
void CAPFRAMERATE(double fps);

void MAKEOFFSCREEN(double n, double s, double w, double h);
// A negative number ends offscreen drawing.
void SELECTOFFSCREEN(double n);
void BEGINPOLYGON(double n);
void ADDPOLYVERTEX(double x, double y, double tx, double ty, double colour);
void FINISHPOLYGON();

// Saves the drawing buffer as PNG (a name ending in ".png") or BMP; a failed
// save shows only in the saver's message.
void SAVESCREENIMAGE(const RuntimeString& name);
// Saves sprite n in the same way.
void SAVESPRITEIMAGE(const RuntimeString& name, double n);

// The loading commands find the file through the resource archive; the name
// then holds the path found (its text is kept when nothing is found).
void LOADSPRITE(RuntimeString& name, double n);
// As LOADSPRITE with the default key colour and no message on a failed lookup.
void LOADSPRITEDEFAULTKEY(RuntimeString& name, double n);
// LOADSPRITE of a copy of the name, then the cell size when the sprite loaded.
void LOADFRAMESTRIP(const RuntimeString& name, double n, double w, double h);
// Background 0 from the file, drawn at once; a failure leaves background 0
// empty and the screen cleared.
void Loadbmp(RuntimeString& name);
// A cross-fade of 1.5 s on the engine clock from the current screen to the
// picture of the file, which then stays as background 0; presents a frame per
// step. Does nothing when the name cannot be resolved.
void FADEINBACKGROUND(RuntimeString& name);

// The first leading word of sprite n's record (only ever cleared: 0).
int32_t GetSpriteInfoWord(int32_t n);
