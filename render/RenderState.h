// The renderer's one global state and its OpenGL-like front end.
#ifndef KORVEX_RENDER_RENDERSTATE_H
#define KORVEX_RENDER_RENDERSTATE_H

#include <cstdint>

#include "render/DisplayList.h"
#include "render/FixedMath.h"
#include "render/GeometryPipeline.h"
#include "render/Rasterizer.h"

// The bound texture; the texels are owned by the caller.
struct BoundTexture {
  uint16_t* texels = nullptr;  // RGB565, width per row, row 0 first
  uint16_t colourKey = 0;
  uint8_t colourKeyEnabled = 0;
  int32_t width = 0;
  int32_t height = 0;
};

constexpr int kModelviewStackSize = 16;
// Rows of the render target when the caller does not say: the console screen.
constexpr int32_t kDefaultTargetRows = 240;

struct RenderState {
  // Constant-initialised: usable from any static initialiser, whatever the
  // link order.
  constexpr RenderState() : pipeline(&rasterizer) {}

  uint16_t* depthBuffer = nullptr;
  uint16_t* colourBuffer = nullptr;
  int32_t pitch = 0;
  swr::RasterizerSubdivAffine rasterizer;
  swr::GeometryPipeline pipeline;
  Fixed projection[16] = {};
  Fixed modelviewStack[kModelviewStackSize][16] = {};
  Fixed mvp[16] = {};
  // Set by every change of projection or current modelview (the matrices
  // change only through the functions below): DisplayList::Draw remakes
  // mvp only then.
  bool mvpStale = true;
  Fixed lightDirection[3] = {};
  int32_t lightingEnabled = 0;
  int32_t depthTestEnabled = 0;
  int32_t stackDepth = 0;
  int32_t recordingList = -1;
  DisplayListArray displayLists;
  BoundTexture texture;
};

// The one render state.
extern RenderState renderState;

// Registers ShutdownRenderState at exit; runs once from static initialisation
// and may be called again (it does nothing the second time).
void InitRenderState();
// Destroys every display list.
void ShutdownRenderState();

// Display set-up: buffers (rows = pixel rows of both buffers), colour key
// 0xF810 on, recording stopped, depth test off, display lists destroyed,
// span fillers off.
void SetRenderTarget(uint16_t* colourBuffer, uint16_t* depthBuffer, int32_t pitch,
                     int32_t rows = kDefaultTargetRows);
// Replaces the two buffer pointers; the pitch stays.
void SetDrawBuffers(uint16_t* colourBuffer, uint16_t* depthBuffer);
void SetDepthTest(int32_t on);
// The faces SetCullFace drops (the OpenGL values): none, those that face the
// eye, or those turned away from it.
enum CullFace : int32_t { kCullNoFaces = 0, kCullFrontFaces = 1028, kCullBackFaces = 1029 };
void SetCullFace(int32_t face);
void SetTextureColourKey(uint16_t key, uint8_t enabled);
void BindTexture(uint16_t* texels, int32_t width, int32_t height);
void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void LoadIdentity();
void PushMatrix();
void PopMatrix();
void MultMatrix(const float* m);
void LookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ, float upX,
            float upY, float upZ);
void SetOrtho(int32_t left, int32_t right, int32_t bottom, int32_t top, float nearValue, float farValue);
void SetFrustum(float left, float right, float bottom, float top, float nearValue, float farValue);
void SetPerspective(float fovyDegrees, float aspect, float nearValue, float farValue);

// Matrix builders (row-major, column vectors).
void BuildOrthoMatrix(Fixed* m, Fixed l, Fixed r, Fixed b, Fixed t, Fixed n, Fixed f);
void BuildFrustumMatrix(Fixed* m, Fixed l, Fixed r, Fixed b, Fixed t, Fixed n, Fixed f);
void BuildPerspectiveMatrix(Fixed* m, Fixed fovy, Fixed aspect, Fixed n, Fixed f);
// out = a * b, each element summed exactly in 64 bits and shifted once;
// out may alias neither input.
void MultiplyMatrices(Fixed* out, const Fixed* a, const Fixed* b);

#endif
