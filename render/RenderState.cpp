/*
 * Keeps the renderer's single global state and implements the OpenGL-like calls that change it.
 * Target, depth, culling, texture and viewport settings are written into the state or forwarded to
 * its rasterizer and geometry pipeline. The current matrix is the modelview stack entry at
 * stackDepth. Every call that writes it or the projection passes the destination through
 * ChangedMatrix, so mvpStale is set and the combined matrix is rebuilt on the next draw. Matrices
 * are 16 Fixed values in row-major order.
 */
#include "render/RenderState.h"

#include <cstdlib>
#include <cstring>

#include "runtime/InitOrder.h"

#if defined(__clang__)
#define KORVEX_CONSTANT_INIT [[clang::require_constant_initialization]]
#else
#define KORVEX_CONSTANT_INIT
#endif

// Its destructor is registered with the renderer's start-up, so it runs after
// the exit handlers of every later unit; ShutdownRenderState just before it.
KORVEX_CONSTANT_INIT __attribute__((init_priority(KORVEX_INIT_RENDERER))) RenderState renderState;

namespace {

// Guards the atexit registration so a second InitRenderState call cannot queue ShutdownRenderState
// twice.
bool renderStateRegistered = false;

// Registers the exit-time release before the units that start later, so
// that it runs after all their exit handlers (and before the destructor).
KORVEX_STATIC_INIT(KORVEX_INIT_RENDERER + 1, RenderStateStaticInit) { InitRenderState(); }

// PushMatrix and PopMatrix keep stackDepth within 0..kModelviewStackSize - 1, so this always names
// a stack entry.
Fixed* CurrentMatrix() { return renderState.modelviewStack[renderState.stackDepth]; }

// The current matrix or the projection is about to change.
Fixed* ChangedMatrix(Fixed* m) {
  // Returning the pointer lets each writer wrap its destination in one expression, so marking mvp
  // for rebuilding cannot be skipped.
  renderState.mvpStale = true;
  return m;
}

void SetIdentity(Fixed* m) {
  std::memset(m, 0, 16 * sizeof(Fixed));
  m[0] = m[5] = m[10] = m[15] = kFixedOne;
}

// (x << shift) / d in 64 bits, truncating, low 32 bits kept; a zero divisor
// (an empty range the callers must not pass) gives 0 instead of a fault.
Fixed ShiftedQuotient(int64_t x, int shift, int32_t d) {
  if (d == 0) return 0;
  // Multiplying rather than shifting keeps a negative x well defined, as the ortho and frustum
  // translations pass.
  int64_t num = x * (int64_t(1) << shift);
  return fixed_low32(num / d);
}

}  // namespace

void InitRenderState() {
  if (renderStateRegistered) return;
  renderStateRegistered = true;
  std::atexit(ShutdownRenderState);
}

void ShutdownRenderState() { DestroyDisplayLists(&renderState.displayLists); }

void SetRenderTarget(uint16_t* colourBuffer, uint16_t* depthBuffer, int32_t pitch, int32_t rows) {
  RenderState& s = renderState;
  s.texture.colourKey = 0xF810;
  s.texture.colourKeyEnabled = 1;
  s.recordingList = -1;
  s.colourBuffer = colourBuffer;
  s.depthBuffer = depthBuffer;
  s.pitch = pitch;
  s.depthTestEnabled = 0;
  // Display lists recorded before this call are gone afterwards and must be recorded again.
  DestroyDisplayLists(&s.displayLists);
  s.rasterizer.useSpanFillers = 0;
  // The rasterizer is sized from the pitch, with no separate width.
  s.rasterizer.SetTargetSize(pitch, rows);
}

void SetDrawBuffers(uint16_t* colourBuffer, uint16_t* depthBuffer) {
  renderState.colourBuffer = colourBuffer;
  renderState.depthBuffer = depthBuffer;
}

void SetDepthTest(int32_t on) { renderState.depthTestEnabled = on != 0 ? 1 : 0; }

void SetCullFace(int32_t face) {
  // Only the two named values cull; any other value, kCullNoFaces included, draws both classes.
  renderState.pipeline.SetCullMode(face == kCullFrontFaces  ? swr::kSkipClass2
                                   : face == kCullBackFaces ? swr::kSkipClass1
                                                            : swr::kDrawBothClasses);
}

void SetTextureColourKey(uint16_t key, uint8_t enabled) {
  renderState.texture.colourKey = key;
  renderState.texture.colourKeyEnabled = enabled;
}

void BindTexture(uint16_t* texels, int32_t width, int32_t height) {
  renderState.texture.texels = texels;
  renderState.texture.width = width;
  renderState.texture.height = height;
}

void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  // The pipeline and the rasterizer's clip rect receive the same rectangle, so both stages agree
  // on it.
  renderState.pipeline.SetViewport(x, y, width, height);
  renderState.rasterizer.SetClipRect(x, y, width, height);
}

void LoadIdentity() { SetIdentity(ChangedMatrix(CurrentMatrix())); }

void PushMatrix() {
  // The last stack entry has no successor: the push is refused, as the
  // pop is at depth 0.
  if (renderState.stackDepth >= kModelviewStackSize - 1) return;
  // The new top is a copy of the old one, so the current matrix keeps its value and mvpStale needs
  // no update.
  std::memcpy(renderState.modelviewStack[renderState.stackDepth + 1], CurrentMatrix(), 16 * sizeof(Fixed));
  renderState.stackDepth += 1;
}

void PopMatrix() {
  // Only a real pop changes the current matrix, so only then is mvp marked stale; at depth 0 the
  // call does nothing.
  if (renderState.stackDepth > 0) {
    renderState.stackDepth -= 1;
    renderState.mvpStale = true;
  }
}

// Element (i, j) is row i of a times column j of b.
void MultiplyMatrices(Fixed* out, const Fixed* a, const Fixed* b) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      uint64_t sum = 0;
      for (int k = 0; k < 4; ++k) sum += fixed_term(a[4 * i + k], b[4 * k + j]);
      out[4 * i + j] = fixed_sum_shift(sum, 16);
    }
  }
}

void MultMatrix(const float* m) {
  // m is read column-major (element k, j at m[4j + k]) into row-major a, converting each value to
  // fixed point.
  Fixed a[16];
  for (int k = 0; k < 4; ++k)
    for (int j = 0; j < 4; ++j) a[4 * k + j] = fixed_from_float(m[4 * j + k]);
  Fixed product[16];
  // The product goes to a temporary because out may not alias an input; the current matrix becomes
  // current * a.
  MultiplyMatrices(product, CurrentMatrix(), a);
  std::memcpy(ChangedMatrix(CurrentMatrix()), product, sizeof(product));
}

namespace {

// (a*d - b*c) >> 16 with both products summed exactly in 64 bits.
Fixed CrossTerm(Fixed a, Fixed d, Fixed b, Fixed c) {
  return fixed_sum_shift(fixed_term(a, d) - fixed_term(b, c), 16);
}

// Scales v to unit length by the reciprocal square root of its squared length.
void Normalise(Fixed* v) {
  uint64_t sq = fixed_term(v[0], v[0]) + fixed_term(v[1], v[1]) + fixed_term(v[2], v[2]);
  Fixed k = fixed_rsqrt(fixed_sum_shift(sq, 16));
  for (int i = 0; i < 3; ++i) v[i] = fixed_mul(v[i], k);
}

}  // namespace

void LookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ, float upX,
            float upY, float upZ) {
  Fixed eye[3] = {fixed_from_float(eyeX), fixed_from_float(eyeY), fixed_from_float(eyeZ)};
  Fixed centre[3] = {fixed_from_float(centreX), fixed_from_float(centreY), fixed_from_float(centreZ)};
  Fixed up[3] = {fixed_from_float(upX), fixed_from_float(upY), fixed_from_float(upZ)};
  Fixed f[3];
  // f is the normalised view direction, s is f x up normalised, and u is s x f, built from the two
  // unit vectors.
  for (int i = 0; i < 3; ++i) f[i] = wrap_sub(centre[i], eye[i]);
  Normalise(f);
  Fixed s[3] = {CrossTerm(f[1], up[2], f[2], up[1]), CrossTerm(f[2], up[0], f[0], up[2]),
                CrossTerm(f[0], up[1], f[1], up[0])};
  Normalise(s);
  Fixed u[3] = {CrossTerm(s[1], f[2], s[2], f[1]), CrossTerm(s[2], f[0], s[0], f[2]),
                CrossTerm(s[0], f[1], s[1], f[0])};
  // Rows s, u and -f rotate into the eye frame; t moves the eye to the origin, and it applies
  // first because the product is r * t.
  Fixed r[16] = {
      s[0], s[1], s[2], 0, u[0],     u[1], u[2], 0, wrap_sub(0, f[0]), wrap_sub(0, f[1]), wrap_sub(0, f[2]),
      0,    0,    0,    0, kFixedOne};
  Fixed t[16];
  SetIdentity(t);
  t[3] = wrap_sub(0, eye[0]);
  t[7] = wrap_sub(0, eye[1]);
  t[11] = wrap_sub(0, eye[2]);
  // The result overwrites the current matrix instead of multiplying into it, so whatever it held
  // before is discarded.
  MultiplyMatrices(ChangedMatrix(CurrentMatrix()), r, t);
}

void BuildOrthoMatrix(Fixed* m, Fixed l, Fixed r, Fixed b, Fixed t, Fixed n, Fixed f) {
  std::memset(m, 0, 16 * sizeof(Fixed));
  int32_t w = wrap_sub(r, l), h = wrap_sub(t, b), d = wrap_sub(f, n);
  // 2 << 32 over a 16.16 width yields 2 / w in 16.16: w = 4.0 (0x40000) gives 2^33 / 2^18 =
  // 0x8000, which is 0.5.
  m[0] = ShiftedQuotient(2, 32, w);
  m[3] = ShiftedQuotient(-int64_t(wrap_add(l, r)), 16, w);
  m[5] = ShiftedQuotient(2, 32, h);
  m[7] = ShiftedQuotient(-int64_t(wrap_add(b, t)), 16, h);
  m[10] = ShiftedQuotient(-2, 32, d);
  m[11] = ShiftedQuotient(-int64_t(wrap_add(n, f)), 16, d);
  m[15] = kFixedOne;
}

void BuildFrustumMatrix(Fixed* m, Fixed l, Fixed r, Fixed b, Fixed t, Fixed n, Fixed f) {
  std::memset(m, 0, 16 * sizeof(Fixed));
  int32_t w = wrap_sub(r, l), h = wrap_sub(t, b), d = wrap_sub(f, n);
  int32_t twoN = wrap_add(n, n);
  // n = 1.0 and w = 2.0 give (0x20000 << 16) / 0x20000 = 0x10000, which is 1.0.
  m[0] = ShiftedQuotient(twoN, 16, w);
  m[2] = ShiftedQuotient(wrap_add(l, r), 16, w);
  m[5] = ShiftedQuotient(twoN, 16, h);
  m[6] = ShiftedQuotient(wrap_add(b, t), 16, h);
  m[10] = ShiftedQuotient(-int64_t(wrap_add(n, f)), 16, d);
  // (2nf) >> 16 taken as (nf) >> 15: the same value without a 64-bit overflow.
  Fixed p = fixed_low32(fixed_asr64(int64_t(n) * f, 15));
  m[11] = ShiftedQuotient(-int64_t(p), 16, d);
  m[14] = -kFixedOne;
  m[15] = 0;
}

void BuildPerspectiveMatrix(Fixed* m, Fixed fovy, Fixed aspect, Fixed n, Fixed f) {
  // Half the field of view is scaled by 1143 / 65536 to the angle that fixed_sin and fixed_cos
  // take.
  Fixed half = fovy / 2;
  Fixed angle = fixed_mul_shift(half, 1143, 16);
  Fixed s = fixed_sin(angle);
  // A zero depth range, sine or aspect would be a zero divisor below, so identity is written
  // instead.
  if (f == n || s == 0 || aspect == 0) {
    SetIdentity(m);
    return;
  }
  Fixed c = fixed_cos(angle);
  // cot is cos / sin in 16.16; m[5] takes it directly and m[0] divides it by aspect.
  Fixed cot = ShiftedQuotient(c, 16, s);
  std::memset(m, 0, 16 * sizeof(Fixed));
  int32_t d = wrap_sub(f, n);
  m[0] = ShiftedQuotient(cot, 16, aspect);
  m[5] = cot;
  m[10] = ShiftedQuotient(-int64_t(wrap_add(n, f)), 16, d);
  // (-2nf) >> 16 taken as (-nf) >> 15, the same value.
  Fixed q = fixed_low32(fixed_asr64(-(int64_t(n) * f), 15));
  m[11] = ShiftedQuotient(q, 16, d);
  m[14] = -kFixedOne;
  m[15] = 0;
}

void SetOrtho(int32_t left, int32_t right, int32_t bottom, int32_t top, float nearValue, float farValue) {
  // Edges arrive as integers and go through fixed_from_int, while near and far are floats; the
  // projection is replaced, not multiplied.
  BuildOrthoMatrix(ChangedMatrix(renderState.projection), fixed_from_int(left), fixed_from_int(right),
                   fixed_from_int(bottom), fixed_from_int(top), fixed_from_float(nearValue),
                   fixed_from_float(farValue));
}

void SetFrustum(float left, float right, float bottom, float top, float nearValue, float farValue) {
  BuildFrustumMatrix(ChangedMatrix(renderState.projection), fixed_from_float(left), fixed_from_float(right),
                     fixed_from_float(bottom), fixed_from_float(top), fixed_from_float(nearValue),
                     fixed_from_float(farValue));
}

void SetPerspective(float fovyDegrees, float aspect, float nearValue, float farValue) {
  BuildPerspectiveMatrix(ChangedMatrix(renderState.projection), fixed_from_float(fovyDegrees),
                         fixed_from_float(aspect), fixed_from_float(nearValue), fixed_from_float(farValue));
}
