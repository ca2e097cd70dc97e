// The game's sprite table over the runtime's numbered sprites, and the one
// drawing routine every picture of the game goes through.
#pragma once
#include "runtime/DimArray.h"
#include "runtime/RuntimeString.h"

struct SpriteEntry {
  double firstId = 0;  // runtime sprite of the image, or of frame 0
  double width = 0, height = 0;
  double hotX = 0, hotY = 0;
  double frames = 0;  // 1 an image, n an animation, 0 a tile strip
};

extern DimArray<SpriteEntry> SpriteTable;
extern double LastSpriteId;
extern double SpriteEntryCount;

// LastSpriteId + 1, stored: the runtime sprite a new entry takes.
double NextSpriteNumber();
// Counts one more entry without filling it; returns its index.
double NextEntryIndex();
void CentreHotspot(double entry);

// Loading: each returns the new entry's index.
double ReserveSprite();
double LoadSpriteImage(const RuntimeString& file);
// One runtime sprite per frame, cut through the scratch sprite 0.
double LoadAnimStrip(const RuntimeString& file, double w, double h, double frames);
double LoadTileStrip(const RuntimeString& file, double w, double h);
void SetHotspot(double entry, double x, double y);
// Every sprite of the game in its load order, hotspots set (the entry
// numbers of SpriteList.h hold afterwards).
void LoadGameSprites();

void ResetDrawSettings();
void SetDrawScale(double s);
void SetDrawAngle(double degrees);
void SetDrawTint(double colour);
void SetCentreHotspots(double flag);
void SetExactTrig(double flag);

// Draws the frame with its hotspot at (x, y) under the current settings.
void DrawSprite(double entry, double x, double y, double frame);
double SpritesCollide(double entryA, double frameA, double xa, double ya, double entryB, double frameB,
                      double xb, double yb);
// Whole images (frame 0 of each entry), each placed by its own hotspot.
double SpritesCollideWhole(double entryA, double xa, double ya, double entryB, double xb, double yb);
// Germ look with its animation phase 0..2.
void DrawGerm(double look, double x, double y, double phase);
void DrawRectOutline(double x, double y, double w, double h, double colour);
void SetFullViewport();
// The 17 x 11 cells of the play field at (x, y).
void SetPlayfieldViewport(double x, double y);
