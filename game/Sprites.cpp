/*
 * Keeps a table of SpriteEntry records over the runtime's numbered sprites. Loaders take fresh
 * numbers from LastSpriteId, then append an entry with size, first number and frame count; the
 * entry's index is what callers pass around. DrawSprite reads the global DrawSettings and picks
 * the cheapest runtime call: a plain blit, a frame blit for tile strips, rotation or zoom calls,
 * or a tinted polygon built by DrawTinted. Drawing and collision both subtract the hotspot, so a
 * position names the hotspot's point.
 */
#include "game/Sprites.h"

#include "game/GameGlobals.h"
#include "game/GameMath.h"
#include "game/SpriteList.h"
#include "gfx2d/DrawCommands.h"
#include "runtime/Convert.h"
#include "runtime/InitOrder.h"

// init_priority sets where this table's construction falls among the program's static objects.
__attribute__((init_priority(KORVEX_INIT_GAME))) DimArray<SpriteEntry> SpriteTable;
double LastSpriteId = 0;
double SpriteEntryCount = 0;

namespace {

constexpr double kKeyColour = 8388863;  // 0x8000FF
constexpr double kUntinted = 16777215;

SpriteEntry& Entry(double entry) { return SpriteTable.At(SaturateToInt(entry)); }

double AddEntry(double firstId, double w, double h, double frames) {
  SpriteEntry e;
  e.firstId = firstId;
  e.width = w;
  e.height = h;
  // With centreHotspots off the hotspot stays at (0, 0), the top-left corner.
  if (DrawSettings.centreHotspots != 0) {
    e.hotX = w * 0.5;
    e.hotY = h * 0.5;
  }
  e.frames = frames;
  SpriteTable.Append(e);
  SpriteEntryCount += 1;
  return SpriteEntryCount - 1;
}

// Offset (dx, dy) from a picture's centre after the turn of the draw angle.
struct Turn {
  double c, n;
  // c and n act as cosine and sine: with c 0 and n 1, (1, 0) maps to (0, -1).
  double X(double dx, double dy) const { return c * dx + n * dy; }
  double Y(double dx, double dy) const { return c * dy - n * dx; }
};

void DrawTinted(const SpriteEntry& e, double id, double x, double y, const Turn& t, double z, double tint) {
  const double tw = e.width - 0.5, th = e.height - 0.5;
  const double qw = tw * 0.5, qh = th * 0.5;
  // left, right, top and bottom are the scaled distances from the hotspot to the edges. For
  // example, width 20 and hotX 10 give tw 19.5, qw 9.75 and px -0.25, so left 10 and right 9.5 at
  // z 1.
  const double px = qw - e.hotX, py = qh - e.hotY;
  const double left = z * (qw - px), right = z * (qw + px);
  const double top = z * (qh - py), bottom = z * (qh + py);
  // Texture coordinates are inset half a pixel, from 0.5 to size - 0.5.
  const double corners[4][4] = {
      {-left, -top, 0.5, 0.5}, {-left, bottom, 0.5, th}, {right, bottom, tw, th}, {right, -top, tw, 0.5}};
  BEGINPOLYGON(id);
  for (const auto& k : corners) ADDPOLYVERTEX(x + t.X(k[0], k[1]), y + t.Y(k[0], k[1]), k[2], k[3], tint);
  FINISHPOLYGON();
}

}  // namespace

// Pre-increments, so with LastSpriteId at 0 the first number handed out is 1.
double NextSpriteNumber() { return LastSpriteId += 1; }

// Only the count grows; nothing is appended to SpriteTable.
double NextEntryIndex() {
  SpriteEntryCount += 1;
  return SpriteEntryCount - 1;
}

void CentreHotspot(double entry) {
  SpriteEntry& e = Entry(entry);
  e.hotX = e.width * 0.5;
  e.hotY = e.height * 0.5;
}

double SpritesCollideWhole(double entryA, double xa, double ya, double entryB, double xb, double yb) {
  const SpriteEntry& a = Entry(entryA);
  const SpriteEntry& b = Entry(entryB);
  return TESTSPRITEHIT(a.firstId, xa - a.hotX, ya - a.hotY, b.firstId, xb - b.hotX, yb - b.hotY);
}

void DrawGerm(double look, double x, double y, double phase) {
  DrawSprite(sprGerms20, x, y, look * 3 + phase);
}

double ReserveSprite() { return AddEntry(NextSpriteNumber(), 0, 0, 1); }

double LoadSpriteImage(const RuntimeString& file) {
  const double id = NextSpriteNumber();
  RuntimeString name(file);
  LOADSPRITE(name, id);
  double w = 0, h = 0;
  QUERYSPRITESIZE(id, w, h);
  return AddEntry(id, w, h, 1);
}

double LoadAnimStrip(const RuntimeString& file, double w, double h, double frames) {
  // The strip goes into scratch slot 0. Each frame is blitted at (3, 3) onto a key-coloured box
  // and captured as its own sprite. The frames take consecutive numbers, which DrawSprite's
  // firstId + frame relies on.
  LOADFRAMESTRIP(file, 0, w, h);
  SETCOLOURKEY(kKeyColour);
  WIPESCREEN();
  double firstId = 0;
  for (double k = 0; k < frames; k += 1) {
    // The cell over a box of the key colour: its see-through pixels stay see-through.
    FILLBOX(0, 0, w + 6, h + 6, kKeyColour);
    BLITFRAME(0, k, 3, 3);
    const double id = NextSpriteNumber();
    if (k == 0) firstId = id;
    CAPTURESPRITE(id, 3, 3, w, h);
  }
  const double entry = AddEntry(firstId, w, h, frames);
  RuntimeString none("");
  // Slot 0 is emptied again once the frames are captured.
  LOADSPRITE(none, 0);
  WIPESCREEN();
  return entry;
}

double LoadTileStrip(const RuntimeString& file, double w, double h) {
  const double id = NextSpriteNumber();
  LOADFRAMESTRIP(file, id, w, h);
  // frames 0 marks a tile strip, which DrawSprite draws through the frame calls.
  return AddEntry(id, w, h, 0);
}

void SetHotspot(double entry, double x, double y) {
  SpriteEntry& e = Entry(entry);
  e.hotX = x;
  e.hotY = y;
}

void LoadGameSprites() {
  for (const SpriteLoad& s : kSpriteLoads) {
    const RuntimeString file(s.file);
    double entry = 0;
    switch (s.kind) {
      case SpriteKind::Reserved:
        entry = ReserveSprite();
        break;
      case SpriteKind::Image:
        entry = LoadSpriteImage(file);
        break;
      case SpriteKind::Strip:
        entry = LoadAnimStrip(file, s.width, s.height, s.frames);
        break;
      case SpriteKind::Tiles:
        entry = LoadTileStrip(file, s.width, s.height);
        break;
    }
    // A given hotspot overrides any centre set by AddEntry.
    if (s.hotspotGiven) SetHotspot(entry, s.hotX, s.hotY);
  }
}

void ResetDrawSettings() { DrawSettings = DrawSettingsRecord(); }
void SetDrawScale(double s) { DrawSettings.scale = s; }
void SetDrawAngle(double degrees) { DrawSettings.angle = degrees; }
void SetDrawTint(double colour) { DrawSettings.tint = colour; }
void SetCentreHotspots(double flag) { DrawSettings.centreHotspots = flag; }
void SetExactTrig(double flag) { DrawSettings.exactTrig = flag; }

void DrawSprite(double entry, double x, double y, double frame) {
  SETRENDERFLAG(0);
  const SpriteEntry& e = Entry(entry);
  const DrawSettingsRecord& s = DrawSettings;
  if (e.frames != 0) {
    // Frames are clamped only from above, to the last frame.
    if (frame > e.frames - 1) frame = e.frames - 1;
    const double id = e.firstId + frame;
    // Tint, scale and angle must all be neutral for the plain blit; a tinted sprite without
    // rotation still takes the polygon path.
    const bool plain = s.tint == kUntinted && s.scale == 1 && s.angle == 0;
    if (plain) {
      BLITSPRITE(id, x - e.hotX, y - e.hotY);  // the common case: straight to a blit
      return;
    }
  } else if (s.scale == 1 && s.angle == 0) {
    BLITFRAME(e.firstId, frame, x - e.hotX, y - e.hotY);
    return;
  }
  const double hw = e.width * 0.5, hh = e.height * 0.5;
  // ox, oy is the hotspot's offset from the centre. It is turned and scaled, then the centre is
  // placed so the hotspot lands on (x, y). For example, 20 x 20 with hotspot (0, 0) at angle 0 and
  // z 1 puts the top-left corner at x.
  const double ox = e.hotX - hw, oy = e.hotY - hh;
  const double z = s.scale;
  const Turn t{FastCos(s.angle), FastSin(s.angle)};
  const double rx = t.X(ox, oy), ry = t.Y(ox, oy);
  if (e.frames == 0) {
    ROTATESCALEFRAME(e.firstId, frame, x - (hw + rx * z), y - (hh + ry * z), s.angle, z);
    return;
  }
  const double id = e.firstId + frame;
  if (s.tint != kUntinted)
    DrawTinted(e, id, x, y, t, z, s.tint);
  else if (z == 1)
    ROTATESPRITE(id, x - (hw + rx), y - (hh + ry), s.angle);
  else if (s.angle != 0)
    ROTATESCALESPRITE(id, x - (hw + rx * z), y - (hh + ry * z), s.angle, z);
  else
    BLITZOOMSPRITE(id, x - ox * z - hw, y - oy * z - hh, z, z);
}

double SpritesCollide(double entryA, double frameA, double xa, double ya, double entryB, double frameB,
                      double xb, double yb) {
  const SpriteEntry& a = Entry(entryA);
  const SpriteEntry& b = Entry(entryB);
  // Frames are clamped to the last one, as in DrawSprite.
  if (frameA > a.frames - 1) frameA = a.frames - 1;
  if (frameB > b.frames - 1) frameB = b.frames - 1;
  return TESTFRAMEHIT(a.firstId + frameA, 0, xa - a.hotX, ya - a.hotY, b.firstId + frameB, 0, xb - b.hotX,
                      yb - b.hotY);
}

void DrawRectOutline(double x, double y, double w, double h, double colour) {
  PLOTLINE(x, y, x + w, y, colour);
  PLOTLINE(x + w, y, x + w, y + h, colour);
  PLOTLINE(x + w, y + h, x, y + h, colour);
  PLOTLINE(x, y + h, x, y, colour);
}

void SetFullViewport() {
  // DesktopMode uses the 640 x 480 area; otherwise the area is 320 x 240.
  if (DesktopMode != 0)
    SETDRAWAREA(0, 0, 640, 480);
  else
    SETDRAWAREA(0, 0, 320, 240);
}

void SetPlayfieldViewport(double x, double y) { SETDRAWAREA(x, y, kFieldWidth, kFieldHeight); }
