#include "engine3d/Rainbows3D.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine3d/ReadBudget.h"
#include "files/FileAccess.h"
#include "gfx2d/OpenGLRainbows.h"
#include "gfx2d/ScreenDevice.h"
#include "platform/PixelRuns.h"
#include "render/DisplayList.h"
#include "render/RenderState.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr uint8_t kListTag[4] = {';', 'V', 'M', 'W'};

// out = a * b in the column-major layout (b acts on a point first); out may
// alias a.
void MultiplyInto(float* out, const float* a, const float* b) {
  float product[16];
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a[4 * k + r] * b[4 * c + k];
      product[4 * c + r] = sum;
    }
  std::memcpy(out, product, sizeof product);
}

void Store3(float* out, float x, float y, float z) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

void SetIdentity(float* m) {
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// Rotation by angle (degrees) about (x, y, z); false when the axis is too
// short to give a direction.
bool RotationMatrix(float* r, float angle, float x, float y, float z) {
  const float theta = angle * kDegreesToRadians;
  const float s = std::sin(theta), c = std::cos(theta);
  SetIdentity(r);
  const int nonZero = (x != 0.0f) + (y != 0.0f) + (z != 0.0f);
  if (nonZero == 1) {
    // About a coordinate axis: sin and cos alone, turned by the axis' sign.
    const float sign = (x + y + z) < 0.0f ? -1.0f : 1.0f;
    const float ss = sign * s;
    const int a = x != 0.0f ? 0 : y != 0.0f ? 1 : 2;
    const int i = (a + 1) % 3, j = (a + 2) % 3;  // the plane turned, i towards j
    r[4 * i + i] = c;
    r[4 * j + j] = c;
    r[4 * i + j] = ss;   // row j, column i
    r[4 * j + i] = -ss;  // row i, column j
    return true;
  }
  const float l = std::sqrt(x * x + y * y + z * z);
  if (double(l) <= 0.0001) return false;
  x /= l;
  y /= l;
  z /= l;
  const float t = 1.0f - c;
  r[0] = x * x * t + c;
  r[4] = x * y * t - z * s;
  r[8] = x * z * t + y * s;
  r[1] = x * y * t + z * s;
  r[5] = y * y * t + c;
  r[9] = y * z * t - x * s;
  r[2] = x * z * t - y * s;
  r[6] = y * z * t + x * s;
  r[10] = z * z * t + c;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- slots

void ObjectSlot::Release() {
  for (int32_t i = 0; i < meshes.count; ++i) {
    meshes.data[i].HandBackLists(0);
    meshes.data[i].Clear(true);
  }
  meshes.Clear();
  valid = 0;
  multiMesh = 0;
  textureIds.Clear();
}

uint64_t MeshArrayBytes(int32_t n) {
  // The capacity ReserveMeshArray gives an empty array, at most.
  return (uint64_t(std::max(n, 512)) + 128) * sizeof(MeshObjectX);
}

bool ReserveMeshArray(GrowArray<MeshObjectX>& array, int32_t n) {
  if (n < 0 || n > kObjectCount) return false;
  array.Reserve(n);
  return true;
}

void TransformLevel::MakeIdentity() {
  matrixCount = 0;
  rotationCount = 0;
  scale[0] = scale[1] = scale[2] = 1.0f;
  translation[0] = translation[1] = translation[2] = 0.0f;
  SetIdentity(composed);
  composedValid = 1;
}

Rainbows3D::Rainbows3D(OpenGLRainbows* screen) : screen(screen) {
  objects.Reserve(kObjectCount);
  objects.count = kObjectCount;
  levels[0].MakeIdentity();
}

Rainbows3D::~Rainbows3D() {
  for (int32_t i = objects.capacity - 1; i >= 0; --i) objects.data[i].Release();
  objects.Clear();
}

ObjectSlot* Rainbows3D::Slot(int32_t n) { return n >= 0 && n < objects.count ? &objects.data[n] : nullptr; }

// ---------------------------------------------------------------- small methods

void Rainbows3D::ClearDepthBuffer() {
  ScreenDevice& device = GetScreenDevice();
  if (!device.depthBuffer || device.width <= 0 || device.height <= 0) return;
  platform::FillPixels(device.depthBuffer, size_t(device.width) * size_t(device.height), 0xFFFF);
}

void Rainbows3D::SetFrameFlag(uint32_t value) {
  const uint8_t low = uint8_t(value & 0xFF);
  if (frameFlag != low) frameFlag = low;
}

void Rainbows3D::SetStatePair(float a, float b) {
  statePair[0] = a;
  statePair[1] = b;
}

void Rainbows3D::SetViewUp(float x, float y, float z) { Store3(viewUp, x, y, z); }

void Rainbows3D::SetCullMode(int32_t mode) {
  cullMode = int8_t(uint32_t(mode) & 0xFF);
  if (mode == kCullSettingNone)
    SetCullFace(kCullNoFaces);
  else if (mode == kCullSettingBack)
    SetCullFace(kCullBackFaces);
  else if (mode == kCullSettingFront)
    SetCullFace(kCullFrontFaces);
}

int32_t Rainbows3D::SaveObject(const char* fileName, int32_t n) {
  ObjectSlot* slot = Slot(n);
  if (!slot) return 0;
  if (slot->meshes.data) slot->meshes.data[0].SaveBinary(fileName);
  return 1;
}

// ---------------------------------------------------------------- building

void Rainbows3D::StartObject(int32_t n, int32_t kind) {
  ObjectSlot* slot = Slot(n);
  if (!slot) return;
  // Mesh 0 keeps its lists to re-record them; the meshes dropped here give
  // theirs back.
  for (int32_t i = 0; i < slot->meshes.count; ++i) {
    if (i > 0) slot->meshes.data[i].HandBackLists(0);
    slot->meshes.data[i].Clear(false);
  }
  slot->meshes.count = 0;
  slot->valid = 0;
  slot->textureIds.count = 0;
  slot->multiMesh = 0;
  ReserveMeshArray(slot->meshes, 1);
  currentObject = n;
  slot->meshes.count = 1;
  slot->meshes.data[0].AppendFrame(MeshFrame());
  AddStripMarker(kind);
}

namespace {

// Frame 0's input list of the object being built; null when the slot no
// longer holds the frame (it was emptied while being built).
GrowArray<MeshVertex>* BuildList(Rainbows3D& engine) {
  ObjectSlot* slot = engine.Slot(engine.currentObject);
  if (!slot || slot->meshes.count < 1 || slot->meshes.data[0].frames.count < 1) return nullptr;
  return &slot->meshes.data[0].frames.data[0].vertices;
}

}  // namespace

void Rainbows3D::AddVertex(float x, float y, float z, float u, float v, uint32_t colour) {
  GrowArray<MeshVertex>* list = BuildList(*this);
  if (!list) return;
  MeshVertex e;
  e.x = x;
  e.y = y;
  e.z = z;
  e.u = u;
  e.v = v;
  // Words above the last colour draw white; stored as they are, they would
  // read as markers and the vertex would lose its place.
  e.colour = colour > kLastColourWord ? 0x00FFFFFFu : colour;
  ColourWordToRgb(colour, &e.red, &e.green, &e.blue);
  list->Append(e);
}

void Rainbows3D::AddStripMarker(int32_t kind) {
  GrowArray<MeshVertex>* list = BuildList(*this);
  if (!list) return;
  MeshVertex e;
  e.colour = kind == 0 ? kSeparateMarker : kind == 2 ? kFanMarker : kStripMarker;
  e.red = e.green = e.blue = 1.0f;
  list->Append(e);
}

void Rainbows3D::EndObject() {
  ObjectSlot* slot = Slot(currentObject);
  currentObject = -1;
  if (!slot) return;
  slot->valid = 1;
  slot->multiMesh = 0;
  if (slot->meshes.count < 1) return;
  MeshObjectX& mesh = slot->meshes.data[0];
  if (mesh.frames.count >= 1 && mesh.frames.data[0].vertices.count > 2) {
    mesh.PackVertices();
    // Computing normals ends with a build (the packed frame 0 is not empty);
    // without normals the mesh is built here, so it is built once either way.
    if (normalMode == 1)
      mesh.ComputeNormals(kFaceNormals);
    else if (normalMode == 2)
      mesh.ComputeNormals(kFaceNormals | kMergeByPosition);
    else
      mesh.Build();
    mesh.UpdateBounds();
  } else {
    mesh.Clear(false);
  }
}

int32_t Rainbows3D::LoadObject(const char* fileName, int32_t n) {
  ObjectSlot* slot = Slot(n);
  if (!slot || !fileName) return 0;
  // The slot is emptied: an object being built in it is given up rather than
  // written through later. Its display lists go back to the renderer, which
  // gives them to the meshes loaded in their place.
  if (n == currentObject) currentObject = -1;
  slot->Release();

  ReadBudget budget;
  try {
    uint8_t head[4];
    bool isList = false;
    if (FILE* file = fopen_case(fileName, "rb")) {
      isList = fread(head, 1, 4, file) == 4 && std::memcmp(head, kListTag, 4) == 0;
      fclose(file);
    }
    if (isList) return LoadObjectList(fileName, *slot, screen ? screen->spriteColourKey : 0, budget);
    budget.Take(MeshArrayBytes(1));
    ReserveMeshArray(slot->meshes, 1);
    slot->meshes.count = 1;
    MeshObjectX& mesh = slot->meshes.data[0];
    if (mesh.Load(fileName, false, &budget) && mesh.frames.count >= 1 &&
        mesh.frames.data[0].packed.count > 0) {
      slot->multiMesh = 0;
      slot->valid = 1;
      budget.Take(mesh.BuildBytes());
      mesh.Build();
      mesh.UpdateBounds();
      return 1;
    }
  } catch (const std::bad_alloc&) {
    EndDisplayList();  // a build cut short leaves no list recording
    printf("# malloc error\n%s\n", fileName);
  }
  // A failed load leaves nothing in the slot.
  slot->Release();
  return 0;
}

// ---------------------------------------------------------------- transform stack

void Rainbows3D::ComposeLevelMatrix() {
  TransformLevel& level = CurrentLevel();
  if (level.composedValid) return;
  float* p = level.composed;
  for (int32_t m = 0; m < level.matrixCount; ++m) MultiplyInto(p, p, level.matrices[m]);
  const float* t = level.translation;
  if (t[0] != 0.0f || t[1] != 0.0f || t[2] != 0.0f) {
    float translate[16];
    SetIdentity(translate);
    translate[12] = t[0];
    translate[13] = t[1];
    translate[14] = t[2];
    MultiplyInto(p, p, translate);
  }
  for (int32_t k = level.rotationCount - 1; k >= 0; --k) {
    const float* r = level.rotations[k];
    float rotation[16];
    if (RotationMatrix(rotation, r[0], r[1], r[2], r[3])) MultiplyInto(p, p, rotation);
  }
  const float* s = level.scale;
  if (s[0] != 1.0f || s[1] != 1.0f || s[2] != 1.0f) {
    float scale[16];
    SetIdentity(scale);
    scale[0] = s[0];
    scale[5] = s[1];
    scale[10] = s[2];
    MultiplyInto(p, p, scale);
  }
  level.composedValid = 1;
}

namespace {

// The level starts afresh on its base: the level below, or the identity.
TransformLevel& RestartLevel(Rainbows3D& engine) {
  TransformLevel& level = engine.CurrentLevel();
  if (engine.levelDepth > 0)
    std::memcpy(level.composed, engine.levels[engine.levelDepth - 1].composed, sizeof level.composed);
  else
    SetIdentity(level.composed);
  level.composedValid = 0;
  level.rotationCount = 0;
  level.matrixCount = 0;
  return level;
}

}  // namespace

void Rainbows3D::SetTranslation(float x, float y, float z) {
  Store3(RestartLevel(*this).translation, x, y, z);
}

void Rainbows3D::SetScale(float x, float y, float z) { Store3(RestartLevel(*this).scale, x, y, z); }

void Rainbows3D::AppendRotation(float angle, float x, float y, float z) {
  TransformLevel& level = CurrentLevel();
  level.composedValid = 0;
  if (level.rotationCount >= kLevelEntries) return;
  float* r = level.rotations[level.rotationCount++];
  r[0] = angle;
  r[1] = x;
  r[2] = y;
  r[3] = z;
}

void Rainbows3D::AppendMatrix(const float* m) {
  TransformLevel& level = CurrentLevel();
  level.composedValid = 0;
  if (level.matrixCount >= kLevelEntries) return;
  std::memcpy(level.matrices[level.matrixCount++], m, 16 * sizeof(float));
}

void Rainbows3D::PushTransform() {
  if (levelDepth >= kTransformLevels - 1) {
    ++refusedPushes;  // no level above the last: its pop must not pop a level
    return;
  }
  ComposeLevelMatrix();
  const float* parent = CurrentLevel().composed;
  ++levelDepth;
  TransformLevel& level = CurrentLevel();
  level.MakeIdentity();
  std::memcpy(level.composed, parent, sizeof level.composed);
}

void Rainbows3D::PopTransform() {
  if (refusedPushes > 0)
    --refusedPushes;
  else if (levelDepth > 0)
    --levelDepth;
  else
    levels[0].MakeIdentity();
}

int32_t Rainbows3D::LookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ) {
  Store3(eye, eyeX, eyeY, eyeZ);
  Store3(target, targetX, targetY, targetZ);
  ::LookAt(eyeX, eyeY, eyeZ, targetX, targetY, targetZ, viewUp[0], viewUp[1], viewUp[2]);
  levelDepth = 0;
  refusedPushes = 0;
  levels[0].MakeIdentity();
  return 1;
}

void Rainbows3D::SetPerspective(float nearValue, float farValue, float fieldOfView) {
  if (frameFlag) frameFlag = 0;
  float a = fieldOfView + 5.0f;
  if (a > 89.0f) a = 89.0f;
  tangent = float(std::tan(double(a * kDegreesToRadians)));
  SetViewUp(0.0f, 1.0f, 0.0f);
  nearPlane = nearValue;
  farPlane = farValue;
  // A screen never set up has no viewport: a square aspect stands in.
  float aspect = 1.0f;
  if (screen && screen->viewportWidth > 0 && screen->viewportHeight > 0)
    aspect = float(screen->viewportWidth) / float(screen->viewportHeight);
  ::SetPerspective(fieldOfView, aspect, nearValue, farValue);
  SetDepthTest(1);
  levelDepth = 0;
  refusedPushes = 0;
  optionB = 0;
  viewFlag = 0;
  levels[0].MakeIdentity();
  cullMode = kCullSettingNone;
  SetCullFace(kCullNoFaces);
  statePair[0] = statePair[1] = 0.0f;
  if (screen) screen->BindSpriteTexture(-1);
}

// ---------------------------------------------------------------- drawing

void Rainbows3D::DrawMeshFrame(const MeshObjectX& mesh, int32_t frame) {
  // Only a frame that has a display list of its own is drawn.
  if (frame < 0 || frame >= mesh.frames.count || frame >= mesh.displayLists.count) return;
  PushMatrix();
  ComposeLevelMatrix();
  MultMatrix(CurrentLevel().composed);
  CallDisplayLists(mesh.displayLists.data[frame], 1);
  PopMatrix();
}

void Rainbows3D::DrawObject(int32_t n, int32_t frame, int32_t secondFrame, float blend, bool flag) {
  (void)secondFrame, (void)blend, (void)flag;  // no frame blending on this console
  ObjectSlot* slot = Slot(n);
  if (!slot) return;
  if (slot->multiMesh) {
    for (int32_t i = 0; i < slot->meshes.count; ++i) {
      if (slot->textureIds.count == 0 && screen) screen->BindSpriteTexture(-1);
      DrawMeshFrame(slot->meshes.data[i], frame);
    }
  } else if (slot->meshes.count > 0) {
    DrawMeshFrame(slot->meshes.data[0], frame);
  }
}

void Rainbows3D::ApplyLevelMatrix() {
  ComposeLevelMatrix();
  MultMatrix(CurrentLevel().composed);
}
