// The 3D engine object: 4096 numbered object slots, the transform stack, the
// view settings and the collision queries, drawing through the renderer on
// the 2D engine's screen. One instance lives in the runtime's `engine3D`
// until the process ends; main thread only. Every object number is checked
// where it enters: out of range does nothing and answers 0 or a miss.
#pragma once
#include <cstdint>

#include "engine3d/MeshObject.h"
#include "runtime/GrowArray.h"

class OpenGLRainbows;
class ReadBudget;

constexpr int32_t kObjectCount = 4096;
constexpr int32_t kTransformLevels = 16;
constexpr int32_t kLevelEntries = 16;  // rotations and matrices per level

// A mesh of a 3D object: built into one display list per frame.
class MeshObjectX : public MeshObject {
 public:
  MeshObjectX() = default;
  MeshObjectX(const MeshObjectX& other) = default;
  MeshObjectX& operator=(const MeshObjectX& other) = default;
  ~MeshObjectX() { Clear(true); }

  // Expands every frame's packed list into separate triangles (drawVertices),
  // refills frame0Vertices and records one display list per frame.
  void Build() override;
  // The most Build takes of the heap, the renderer's share included.
  uint64_t BuildBytes() const;
  // What the renderer keeps for the mesh's display lists once recorded.
  uint64_t RecordedBytes() const;
  // Centre and radius of every frame's draw vertices.
  void UpdateBounds();
  // Hands the display lists from frame `keep` on back to the renderer,
  // which gives them out again: a dropped mesh or frame leaves nothing behind.
  void HandBackLists(int32_t keep);

  int32_t coloured = 0;  // some colour entry is a real colour other than white
  int32_t textureA = 0, textureB = 0;
};

struct ObjectSlot {
  uint8_t valid = 0;
  uint8_t multiMesh = 0;  // 1: every mesh is drawn; 0: the first only
  GrowArray<MeshObjectX> meshes;
  GrowArray<int32_t> textureIds;

  // Frees every mesh and the texture list; the meshes' display lists go back
  // to the renderer for reuse.
  void Release();
};

// Makes the array able to hold n meshes without changing its count; counts
// beyond the slot store's size are refused (false).
bool ReserveMeshArray(GrowArray<MeshObjectX>& array, int32_t n);
// The most ReserveMeshArray takes for n meshes in an empty array.
uint64_t MeshArrayBytes(int32_t n);

// Object list files (";VMW", engine3d/ObjectList.cpp): one 3D object of
// several meshes, each from its own object file, with a list of texture
// images. Fills the emptied slot from the list file at fileName (a path
// already resolved, read as it is): valid and multi-mesh whatever the file
// holds. colour is the sprite colour key the texture images are read with.
// Returns 1. The list and every mesh it reads and builds take their share
// of budget first: past it ReadBudget::Exceeded goes on to the caller, which
// fails the whole read.
int32_t LoadObjectList(const char* fileName, ObjectSlot& slot, uint32_t colour, ReadBudget& budget);

// One level of the transform stack. Matrices are column-major (element
// 4 * column + row), points are column vectors.
struct TransformLevel {
  int32_t matrixCount = 0;
  int32_t rotationCount = 0;
  float rotations[kLevelEntries][4] = {};  // angle in degrees, axis x, y, z
  float scale[3] = {1, 1, 1};
  float translation[3] = {0, 0, 0};
  float matrices[kLevelEntries][16] = {};
  float composed[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  int32_t composedValid = 1;

  void MakeIdentity();
};

class Rainbows3D {
 public:
  explicit Rainbows3D(OpenGLRainbows* screen);
  virtual ~Rainbows3D();
  Rainbows3D(const Rainbows3D&) = delete;
  Rainbows3D& operator=(const Rainbows3D&) = delete;

  // Slot n, or null when n names no slot.
  ObjectSlot* Slot(int32_t n);

  // --- small methods ---
  void ClearDepthBuffer();
  void SetFrameFlag(uint32_t value);
  void SetStatePair(float a, float b);
  void SetViewUp(float x, float y, float z);
  // The engine's cull setting, as the commands give it: a sign. SetCullMode
  // turns it into the renderer's faces (CullFace, render/RenderState.h), which
  // SetCullFace turns into the pipeline's classes; each step converts once.
  enum CullSetting : int32_t { kCullSettingFront = -1, kCullSettingNone = 0, kCullSettingBack = 1 };
  // Other values are stored and leave the renderer as it was.
  void SetCullMode(int32_t mode);
  int32_t SaveObject(const char* fileName, int32_t n);
  // Hooks with no effect on this console.
  void SetObjectOption(int32_t, uint32_t) {}
  void DefineSource(int32_t, uint32_t, float) {}
  void SetSceneTriple(float, float, float) {}
  void SetSceneQuad(uint32_t, int32_t, float) {}
  void DrawPoint3D(float, float, float, uint32_t, float) {}
  void DrawSegment3D(float, float, float, float, float, float, uint32_t) {}
  void DrawSphere3D(float, float, float, float, uint32_t) {}
  void DrawBox3D(const float*, const float*, const float*, const float*) {}
  void SubmitByteArray(const uint8_t*, int32_t) {}

  // --- object building ---
  void StartObject(int32_t n, int32_t kind);
  void AddVertex(float x, float y, float z, float u, float v, uint32_t colour);
  // Marker kind 0 separate triangles, 2 fan, anything else strip.
  void AddStripMarker(int32_t kind);
  void EndObject();
  // 1 loaded, 0 failed (or the list loader's result for ";VMW" files).
  int32_t LoadObject(const char* fileName, int32_t n);
  int32_t currentObject = -1;  // the object being built, -1 when none

  // --- transform stack and view ---
  void ComposeLevelMatrix();
  TransformLevel& CurrentLevel() { return levels[levelDepth]; }
  void SetTranslation(float x, float y, float z);
  void SetScale(float x, float y, float z);
  void AppendRotation(float angle, float x, float y, float z);
  void AppendMatrix(const float* m);
  void PushTransform();
  void PopTransform();
  int32_t LookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ);
  void SetPerspective(float nearValue, float farValue, float fieldOfView);

  // --- drawing ---
  void DrawMeshFrame(const MeshObjectX& mesh, int32_t frame);
  void DrawObject(int32_t n, int32_t frame, int32_t secondFrame, float blend, bool flag);
  void ApplyLevelMatrix();

  // --- collision queries (object space through the current level) ---
  int32_t TestObjectBox(int32_t n, int32_t f, const float* k, const float* a0, const float* a1,
                        const float* a2);
  int32_t TestObjectSphere(int32_t n, int32_t f, float radius, float x, float y, float z);
  float CastRayObject(int32_t n, int32_t f, float x, float y, float z, float dx, float dy, float dz);
  float TestObjectRay(int32_t n, int32_t f, float x, float y, float z, float dx, float dy, float dz,
                      float halfAngle);
  int32_t TestMeshBox(const MeshObjectX& mesh, int32_t f, const float* k, const float* a0, const float* a1,
                      const float* a2);
  int32_t TestMeshSphere(const MeshObjectX& mesh, int32_t f, float radius, float x, float y, float z);
  float CastRayMesh(const MeshObjectX& mesh, int32_t f, float x, float y, float z, float dx, float dy,
                    float dz);
  float TestMeshRay(const MeshObjectX& mesh, int32_t f, float x, float y, float z, float dx, float dy,
                    float dz, float halfAngle);

  GrowArray<ObjectSlot> objects;
  uint8_t frameFlag = 0;
  int8_t cullMode = 0;
  TransformLevel levels[kTransformLevels];
  int32_t levelDepth = 0;
  int32_t refusedPushes = 0;  // pushes past the last level, undone by pops first
  float statePair[2] = {0, 0};
  uint8_t optionA = 0;
  uint8_t viewFlag = 0;
  OpenGLRainbows* screen;
  uint8_t optionB = 0;
  float viewUp[3] = {0, 0, 0};
  float eye[3] = {0, 0, 0};
  float target[3] = {0, 0, 0};
  float tangent = 0, nearPlane = 0, farPlane = 0;
  int32_t normalMode = 2;  // 1 face normals, 2 smoothed, other none
};

// Rigid inverse of a level matrix (in place), and a point moved by a matrix
// (in place).
void InvertRigidMatrix(float* m);
void TransformVector(const float* m, float* point);
