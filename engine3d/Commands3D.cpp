/*
 * Script commands for 3D, each taking the runtime's doubles and passing them on to the global
 * engine3D or graphics, and doing nothing when that object is absent. Coordinates go through
 * NearestFloat, and ints and colours go through the runtime's saturating conversions. Four
 * file-level values carry state between calls: the two bound textures, the texture mode and the
 * cull setting the script chose. START3DVIEW resets these values for each view. The collision
 * queries answer 1 or 0, or a distance for the ray, and draw the shape they tested when debugMode
 * is set.
 */
#include "engine3d/Commands3D.h"

#include <cfloat>
#include <cmath>

#include "engine3d/Rainbows3D.h"
#include "files/Crate.h"
#include "files/CrateCommands.h"
#include "gfx2d/OpenGLRainbows.h"
#include "runtime/Convert.h"
#include "runtime/DimArray.h"
#include "runtime/RuntimeGlobals.h"

int32_t currentTextureA = -1;
int32_t currentTextureB = -1;
int32_t currentTextureMode = 0;
// Holds the script's cull choice, so DRAWITEM3D can restore it after forcing front culling for a
// sprite.
int32_t savedCullMode = Rainbows3D::kCullSettingNone;

namespace {

// The nearest float; values beyond the float range become infinities.
inline float NearestFloat(double v) {
  // Converting an out-of-range double to float is undefined, so such values are clamped, for
  // example 1e39 becomes +infinity. A NaN fails both tests and stays NaN.
  if (v > double(FLT_MAX)) return HUGE_VALF;
  if (v < -double(FLT_MAX)) return -HUGE_VALF;
  return float(v);
}
inline int32_t I(double v) { return SaturateToInt(v); }
inline uint32_t U(double v) { return SaturateToUInt32(v); }

// Projections have no screen mapping on this console: they answer 0.
int32_t ProjectPointToScreen(float, float, float, float*, float*, float*) { return 0; }
int32_t ProjectPointFromScreen(float, float, float, float*, float*, float*) { return 0; }

// Only texture A is handed to the graphics.
void BindCurrentTextures() {
  if (graphics) graphics->BindSpriteTexture(currentTextureA);
}

}  // namespace

// A new view starts with culling off, both options at 0 and no texture bound, whatever the
// previous view left.
void START3DVIEW(double nearValue, double farValue, double fieldOfView) {
  if (!engine3D) return;
  engine3D->SetPerspective(NearestFloat(nearValue), NearestFloat(farValue), NearestFloat(fieldOfView));
  savedCullMode = Rainbows3D::kCullSettingNone;
  engine3D->SetCullMode(Rainbows3D::kCullSettingNone);
  engine3D->optionB = 0;
  engine3D->optionA = 0;
  currentTextureA = currentTextureB = -1;
  BindCurrentTextures();
}

void END3DVIEW() {
  if (graphics) graphics->SetViewport(0, 0, 0, 0);
}

void PLACEVIEW(double eyeX, double eyeY, double eyeZ, double targetX, double targetY, double targetZ) {
  if (engine3D)
    engine3D->LookAt(NearestFloat(eyeX), NearestFloat(eyeY), NearestFloat(eyeZ), NearestFloat(targetX),
                     NearestFloat(targetY), NearestFloat(targetZ));
}

void SETVIEWUP(double x, double y, double z) {
  if (engine3D) engine3D->SetViewUp(NearestFloat(x), NearestFloat(y), NearestFloat(z));
}

void SETFACECULLING(double value) {
  // The sign picks the mode: 0.5 gives back culling, -2 front culling, and 0 none. A NaN fails
  // both comparisons and also gives none.
  savedCullMode = value > 0   ? Rainbows3D::kCullSettingBack
                  : value < 0 ? Rainbows3D::kCullSettingFront
                              : Rainbows3D::kCullSettingNone;
  if (engine3D) engine3D->SetCullMode(savedCullMode);
}

void CLEARDEPTHBUFFER() {
  if (engine3D) engine3D->ClearDepthBuffer();
}

void SETTRANSLATION(double x, double y, double z) {
  if (engine3D) engine3D->SetTranslation(NearestFloat(x), NearestFloat(y), NearestFloat(z));
}

void SETSCALE(double x, double y, double z) {
  if (engine3D) engine3D->SetScale(NearestFloat(x), NearestFloat(y), NearestFloat(z));
}

void APPENDROTATION(double angle, double x, double y, double z) {
  if (engine3D)
    engine3D->AppendRotation(NearestFloat(angle), NearestFloat(x), NearestFloat(y), NearestFloat(z));
}

void APPENDMATRIX(const NumberArray& a) {
  // Only a flat array of exactly 16 numbers is taken. Any other shape, or an array with no data,
  // is ignored without notice.
  if (!engine3D || a.data == nullptr || a.dim0 != 16 || a.dim1 != 0) return;
  float m[16];
  for (int32_t k = 0; k < 16; ++k) m[k] = NearestFloat(a.data[k]);
  engine3D->AppendMatrix(m);
}

void PUSHTRANSFORM() {
  if (engine3D) engine3D->PushTransform();
}

void POPTRANSFORM() {
  if (engine3D) engine3D->PopTransform();
}

void BINDTEXTURES(double a, double b) {
  // The textures are stored even without an engine, so a later RENDEROBJECT binds them.
  currentTextureA = I(a);
  currentTextureB = I(b);
  BindCurrentTextures();
}

void SETTEXTUREMODE(double mode) { currentTextureMode = I(mode); }

void RENDEROBJECT(double n, double frame) {
  if (!engine3D) return;
  // Texture A is rebound before every draw, so anything bound since BINDTEXTURES is replaced.
  BindCurrentTextures();
  engine3D->DrawObject(I(n), I(frame), I(frame), 0.0f, false);
}

void RENDEROBJECTBLEND(double n, double frame, double secondFrame, double blend, double flag) {
  if (!engine3D) return;
  BindCurrentTextures();
  engine3D->DrawObject(I(n), I(frame), I(secondFrame), NearestFloat(blend), flag != 0.0);
}

void BEGINOBJECT(double n) {
  if (engine3D) engine3D->StartObject(I(n), 1);
}

void APPENDVERTEX(double x, double y, double z, double u, double v, double colour) {
  if (engine3D)
    engine3D->AddVertex(NearestFloat(x), NearestFloat(y), NearestFloat(z), NearestFloat(u), NearestFloat(v),
                        U(colour));
}

void BEGINSTRIP() {
  if (engine3D) engine3D->AddStripMarker(1);
}

void FINISHOBJECT() {
  if (engine3D) engine3D->EndObject();
}

void SETNORMALMODE(double mode) {
  // This is C++ remainder, so 5 gives 2 but -4 gives -1.
  if (engine3D) engine3D->normalMode = I(mode) % 3;
}

void READOBJECTFILE(const RuntimeString& name, double n) {
  if (!engine3D) return;
  char resolved[Crate::kPathSize];
  // When the name cannot be resolved into the path buffer, nothing is loaded. WRITEOBJECTFILE
  // below uses the name as given.
  if (ResolveResourceName(name.CStr(), resolved, sizeof resolved)) engine3D->LoadObject(resolved, I(n));
}

void WRITEOBJECTFILE(const RuntimeString& name, double n) {
  if (engine3D) engine3D->SaveObject(name.CStr(), I(n));
}

double COUNTFACES(double n) {
  ObjectSlot* slot = engine3D ? engine3D->Slot(I(n)) : nullptr;
  if (!slot) return 0.0;
  // The count covers frame 0 of each mesh. Vertices are summed in 64 bits and divided once, so
  // meshes of 4 and 5 vertices give 9/3 = 3 faces. Meshes without frames add nothing.
  int64_t vertices = 0;
  for (int32_t i = 0; i < slot->meshes.count; ++i) {
    const MeshObjectX& mesh = slot->meshes.data[i];
    if (mesh.frames.count > 0) vertices += mesh.frames.data[0].drawVertices.count;
  }
  return double(vertices / 3);
}

void FETCHFACE(double n, double frame, double face, NumberArray& a) {
  // The array is dimmed 3 by 9 before any check, so it is reshaped even when no face is found.
  a.Dim(3, 9);
  ObjectSlot* slot = engine3D ? engine3D->Slot(I(n)) : nullptr;
  if (!slot) return;
  const int32_t f = I(frame);
  // Faces are numbered across the meshes in order, and base is the first number of the current
  // mesh. With 2 and 3 faces, face 3 is the local face 1 of the second mesh.
  double base = 0.0;
  for (int32_t i = 0; i < slot->meshes.count; ++i) {
    const MeshObjectX& mesh = slot->meshes.data[i];
    if (f < 0 || f >= mesh.frames.count) continue;  // a mesh without the frame
    const GrowArray<MeshVertex>& list = mesh.frames.data[f].drawVertices;
    const int32_t faces = list.count / 3;
    if (face < base + faces) {
      const int32_t local = I(face - base);
      // A negative face number returns here, with no row written.
      if (local < 0) return;
      for (int32_t j = 0; j < 3; ++j) {
        const MeshVertex& e = list.data[3 * local + j];
        // Each corner fills one row: position, u and v, colour, then normal.
        const double row[9] = {e.x, e.y, e.z, e.u, e.v, double(e.colour), e.nx, e.ny, e.nz};
        for (int32_t k = 0; k < 9; ++k) a.At(j, k) = row[k];
      }
      return;
    }
    base += faces;
  }
}

double TESTSPHEREHIT(double n, double frame, double radius, double x, double y, double z) {
  if (!engine3D) return 0.0;
  const int32_t hit = engine3D->TestObjectSphere(I(n), I(frame), NearestFloat(radius), NearestFloat(x),
                                                 NearestFloat(y), NearestFloat(z));
  // The sphere is drawn whether it hit or not.
  if (debugMode)
    engine3D->DrawSphere3D(NearestFloat(x), NearestFloat(y), NearestFloat(z), NearestFloat(radius), 0);
  return hit ? 1.0 : 0.0;
}

double TESTBOXHIT(double n, double frame, double x, double y, double z, double width, double height) {
  if (!engine3D) return 0.0;
  const float halfWidth = NearestFloat(width) / 2.0f, halfHeight = NearestFloat(height) / 2.0f;
  const float centre[3] = {NearestFloat(x), NearestFloat(y), NearestFloat(z)};
  // The box is upright and centred on x, y, z, with half-width on x and z and half-height on y.
  // For example, width 2 and height 4 reach 1 along x and z and 2 along y.
  const float a0[3] = {halfWidth, 0, 0}, a1[3] = {0, 0, halfWidth}, a2[3] = {0, halfHeight, 0};
  const int32_t hit = engine3D->TestObjectBox(I(n), I(frame), centre, a0, a1, a2);
  if (debugMode) engine3D->DrawBox3D(centre, a0, a1, a2);
  return hit ? 1.0 : 0.0;
}

double MEASURERAYHIT(double n, double frame, double x, double y, double z, double dx, double dy, double dz) {
  if (!engine3D) return 0.0;
  const float r = engine3D->CastRayObject(I(n), I(frame), NearestFloat(x), NearestFloat(y), NearestFloat(z),
                                          NearestFloat(dx), NearestFloat(dy), NearestFloat(dz));
  if (debugMode)
    engine3D->DrawSegment3D(NearestFloat(x), NearestFloat(y), NearestFloat(z),
                            NearestFloat(x) + NearestFloat(dx), NearestFloat(y) + NearestFloat(dy),
                            NearestFloat(z) + NearestFloat(dz), 0);
  return double(r);
}

void SUBMITBYTEARRAY(const NumberArray& a) {
  DimArray<uint8_t> bytes;
  bytes.Dim(a.dim0);
  // Values are scaled by 255 and only the low byte is kept, so 1.0 gives 255 and 2.0 gives 510 &
  // 0xFF = 254.
  for (int32_t i = 0; i < a.dim0; ++i) bytes.At(i) = uint8_t(U(a.At(i) * 255.0) & 0xFF);
  const uint8_t* first = &bytes.At(0);  // an empty array ends the program here
  if (engine3D) engine3D->SubmitByteArray(first, a.dim0);
}

void SETVIEWFLAG(double value) {
  // Any nonzero value, NaN included, gives 1.
  if (engine3D) engine3D->viewFlag = value != 0.0 ? 1 : 0;
}

void SETSTATEPAIR(double a, double b) {
  if (engine3D) engine3D->SetStatePair(NearestFloat(a), NearestFloat(b));
}

double RETURNVALUE3D(double value) { return value; }

RuntimeString RETURNNAME3D(const RuntimeString& name) { return RuntimeString(name.CStr()); }

double CHECKNAMEPAIR3D(double value, const RuntimeString& a, const RuntimeString& b) {
  (void)value, (void)a.CStr(), (void)b.CStr();
  return 0.0;
}

double PROJECTTOSCREEN(double x, double y, double z, double& outX, double& outY, double& outZ) {
  float sx = 0, sy = 0, sz = 0;
  // ProjectPointToScreen always answers 0, so this returns 0 and leaves the outputs untouched.
  if (ProjectPointToScreen(NearestFloat(x), NearestFloat(y), NearestFloat(z), &sx, &sy, &sz) == 0) return 0.0;
  outX = sx, outY = sy, outZ = sz;
  return 1.0;
}

double PROJECTFROMSCREEN(double x, double y, double z, double& outX, double& outY, double& outZ) {
  // The y value is flipped to count from the bottom: with a height of 240, y 0 becomes 239.
  // Without graphics the height is 0, so y 0 becomes -1.
  const float height = graphics ? float(graphics->screenHeight) : 0.0f;
  float wx = 0, wy = 0, wz = 0;
  if (ProjectPointFromScreen(NearestFloat(x), (height - 1.0f) - NearestFloat(y), NearestFloat(z), &wx, &wy,
                             &wz) == 0)
    return 0.0;
  outX = wx, outY = wy, outZ = wz;
  return 1.0;
}

void SETOBJECTOPTION(double a, double b) {
  if (engine3D) engine3D->SetObjectOption(I(a), U(b));
}

void DEFINESOURCE(double n, double kind, double a, double b, double c, double d, double e, double f,
                  double g) {
  const float values[7] = {NearestFloat(a), NearestFloat(b), NearestFloat(c), NearestFloat(d),
                           NearestFloat(e), NearestFloat(f), NearestFloat(g)};
  if (engine3D) engine3D->DefineSource(I(n), U(kind), values[0]);
}

void SETSCENETRIPLE(double a, double b, double c) {
  if (engine3D) engine3D->SetSceneTriple(NearestFloat(a), NearestFloat(b), NearestFloat(c));
}

void SETSCENEQUAD(double a, double b, double c, double d) {
  const float second = NearestFloat(d);
  (void)second;
  if (engine3D) engine3D->SetSceneQuad(U(a), I(b), NearestFloat(c));
}

void DRAWSEGMENT3D(double x1, double y1, double z1, double x2, double y2, double z2, double width,
                   double colour) {
  (void)NearestFloat(width);
  if (engine3D)
    engine3D->DrawSegment3D(NearestFloat(x1), NearestFloat(y1), NearestFloat(z1), NearestFloat(x2),
                            NearestFloat(y2), NearestFloat(z2), U(colour));
}

void DRAWPOINT3D(double x, double y, double z, double size, double colour) {
  if (engine3D)
    engine3D->DrawPoint3D(NearestFloat(x), NearestFloat(y), NearestFloat(z), U(colour), NearestFloat(size));
}

void DRAWTEXT3D(const RuntimeString& text, double x, double y, double z, double w) {
  (void)NearestFloat(w);
  if (graphics)
    graphics->PrintText3D(currentFont, text.CStr(), NearestFloat(x), NearestFloat(y), NearestFloat(z));
}

void DRAWITEM3D(double sprite, double x, double y, double z, double w) {
  (void)NearestFloat(w);
  if (!engine3D) return;
  // Front culling is forced for the sprite, then the script's own setting is put back.
  engine3D->SetCullMode(Rainbows3D::kCullSettingFront);
  if (graphics)
    graphics->DrawSprite3D(int16_t(uint32_t(I(sprite)) & 0xFFFF), NearestFloat(x), NearestFloat(y),
                           NearestFloat(z));
  engine3D->SetCullMode(savedCullMode);
}
