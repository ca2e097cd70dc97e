// Recorded geometry: the renderer's input vertex, the display list record,
// the vertex-array submission and the drawing of lists with the choice of
// the shader variant.
#ifndef KORVEX_RENDER_DISPLAYLIST_H
#define KORVEX_RENDER_DISPLAYLIST_H

#include <cstdint>

#include "render/FixedMath.h"
#include "runtime/GrowArray.h"

// The stored input vertex: eleven 16.16 values, 44 bytes.
struct FixedVertex {
  Fixed x, y, z;
  Fixed nx, ny, nz;
  Fixed r, g, b;
  Fixed u, v;
};
static_assert(sizeof(FixedVertex) == 44, "FixedVertex is 44 bytes");

// A recorded vertex list with its triangles (three vertex numbers each).
// The flags are set by the submission recorded into it.
struct DisplayList {
  GrowArray<FixedVertex> vertices;
  GrowArray<int32_t> indices;
  // Per vertex: the number of an equal vertex (all eleven values) a few
  // places before it, or its own. Lets the pipeline reuse what it shaded for
  // the triangle before by comparing numbers; derived, never stored.
  GrowArray<int32_t> sameVertex;
  // Per triangle: which corners the pipeline shades anew and where it keeps
  // them (swr::GeometryPipeline::PlanSharedCorners, from sameVertex); derived,
  // never stored.
  GrowArray<uint16_t> cornerPlan;
  int32_t hasTexCoords = 0;
  int32_t hasColours = 0;
  int32_t hasNormals = 0;

  // Chooses the shader variant from the flags and the render state, stores
  // its routines in the rasterizer and the pipeline and draws the triangles.
  void Draw() const;
};

// All display lists of the render state, addressed by index.
typedef GrowArray<DisplayList> DisplayListArray;

// Destroys every list and frees the array: count and capacity 0.
void DestroyDisplayLists(DisplayListArray* lists);

// The shader variant number v = 8T + 4C + 2L + Z (0 to 15) and its parts.
typedef int32_t ShaderVariant;
enum ShaderVariantBits { kShaderZ = 1, kShaderL = 2, kShaderC = 4, kShaderT = 8 };
// The T, C, L part of a variant alone, as swr::VertexFormatBits (0 to 7).
typedef int32_t VertexFormat;
VertexFormat VertexFormatOf(ShaderVariant variant);

// n new lists; returns the index of the first (the old list count).
int32_t GenDisplayLists(int32_t n);
// One list: one handed back by DeleteDisplayList when there is one (its
// index is reused), else a new one.
int32_t GenDisplayList();
// Hands list `index` back for reuse: it is emptied, its storage freed, and
// it draws nothing until it is given out again. An index that names no list,
// or one already handed back, is ignored.
void DeleteDisplayList(int32_t index);
// Empties list `index` and records every later submission into it.
void BeginDisplayList(int32_t index);
void EndDisplayList();
// Primitive types of SubmitVertexArray (the OpenGL values).
enum { kPrimitiveTriangles = 4, kPrimitiveTriangleStrip = 5, kPrimitiveTriangleFan = 6 };
// What each vertex of a SubmitVertexArray stream holds, and where: the
// floats x, y, [z], [nx, ny, [nz]], u, v, [r, g, b, a] with no gap. The u, v
// slots are always there and read only with texCoords; the colour slots are
// there with colours or colourSlot and read (r, g, b) only with colours.
struct VertexLayout {
  bool z = false;
  bool normals = false;
  bool texCoords = false;
  bool colours = false;
  bool colourSlot = false;

  constexpr VertexLayout WithZ(bool on = true) const { return With(&VertexLayout::z, on); }
  constexpr VertexLayout WithNormals(bool on = true) const { return With(&VertexLayout::normals, on); }
  constexpr VertexLayout WithTexCoords(bool on = true) const { return With(&VertexLayout::texCoords, on); }
  constexpr VertexLayout WithColours(bool on = true) const { return With(&VertexLayout::colours, on); }
  constexpr VertexLayout WithColourSlot(bool on = true) const { return With(&VertexLayout::colourSlot, on); }

  // Offsets in floats from the vertex's first, and the vertex's length.
  constexpr int32_t NormalAt() const { return z ? 3 : 2; }
  constexpr int32_t TexCoordAt() const { return NormalAt() + (normals ? (z ? 3 : 2) : 0); }
  constexpr int32_t ColourAt() const { return TexCoordAt() + 2; }
  constexpr int32_t Floats() const { return ColourAt() + (colours || colourSlot ? 4 : 0); }

 private:
  constexpr VertexLayout With(bool VertexLayout::*field, bool on) const {
    VertexLayout f = *this;
    f.*field = on;
    return f;
  }
};

// Converts `count` vertices of the stream and their triangles; draws them at
// once, or records them while a list is open.
void SubmitVertexArray(int32_t type, int32_t count, const float* data, VertexLayout format);
// Draws lists first .. first + count - 1.
void CallDisplayLists(int32_t first, int32_t count);
// Frees the submission scratch list (registered at exit by the first submission).
void ReleaseSubmitScratch();
// Bytes the submission scratch holds from one submission to the next; the
// blocks a submission of count vertices makes as it grows the scratch (the
// old ones are held while their content moves): 0 when it has room.
uint64_t SubmitScratchBytes();
uint64_t SubmitScratchGrowthBytes(int32_t count);

#endif
