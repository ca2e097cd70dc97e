/*
 * Exercises the renderer's front end: the calls that act on the global renderState for the render
 * target and draw buffers, culling and depth testing, texture binding, viewport and clip
 * rectangle, the modelview stack and the projection builders. Two tests cover the state's
 * lifetime: it must be ready during other units' static initialisation, and it must stay alive for
 * exit handlers registered after it. Because renderState persists from test to test, the FrontEnd
 * fixture gives each test a fresh 64 x 32 target and an identity matrix at depth 0. Matrices are
 * checked entry by entry in 16.16, row-major, with the translation in entries 3, 7 and 11.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/RenderState.h"
#include "runtime/InitOrder.h"

namespace {

// An exit handler of a unit that starts after the renderer (as the 2D layer
// and the runtime do): it must still find the renderer's lists alive.
bool reportListsAtExit = false;
void ReportListsAtExit() {
  // Reads renderState during exit, so the state must not yet be destroyed; prints nothing unless a
  // test sets the flag.
  if (reportListsAtExit) fprintf(stderr, "lists at exit: %d\n", renderState.displayLists.count);
}
// atexit runs handlers in reverse order of registration, interleaved with static destructors, so a
// handler registered after renderState was built runs while it is still alive.
KORVEX_STATIC_INIT(KORVEX_INIT_SCREEN, RegisterListReport) { atexit(ReportListsAtExit); }

TEST(RenderStateInit, ReleasedAfterTheExitHandlersOfLaterUnits) {
  // Runs in a child process, whose stderr must show the count 3, proving the lists survive until
  // the handler runs.
  EXPECT_EXIT(
      {
        static uint16_t colour[16];
        static uint16_t depth[16];
        SetRenderTarget(colour, depth, 4, 4);
        GenDisplayLists(3);
        reportListsAtExit = true;
        exit(0);
      },
      ::testing::ExitedWithCode(0), "lists at exit: 3");
}

// Read during this file's static initialisation, whose order against the
// renderer's own units is unspecified: the state must be ready already.
struct EarlyLook {
  // Default member initialisers, evaluated when earlyLook is built during this unit's dynamic
  // initialisation; they capture the state's start values.
  bool pipelineBound = renderState.pipeline.rasterizer == &renderState.rasterizer;
  int32_t cullMode = renderState.pipeline.cullMode;
  uint8_t useSpanFillers = renderState.rasterizer.useSpanFillers;
  int32_t recordingList = renderState.recordingList;
} earlyLook;

TEST(RenderStateInit, ReadyBeforeAnyStaticInitialiserRuns) {
  EXPECT_TRUE(earlyLook.pipelineBound);
  EXPECT_EQ(earlyLook.cullMode, 2);
  // Span fillers start on, although SetRenderTarget turns them off, as the reset test below shows.
  EXPECT_EQ(earlyLook.useSpanFillers, 1);
  EXPECT_EQ(earlyLook.recordingList, -1);
}

class FrontEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    colour.assign(64 * 32, 0);
    // Depth is cleared to 0xFFFF, the largest 16-bit value.
    depth.assign(64 * 32, 0xFFFF);
    SetRenderTarget(colour.data(), depth.data(), 64, 32);
    while (renderState.stackDepth > 0) PopMatrix();
    LoadIdentity();
  }
  std::vector<uint16_t> colour, depth;
};

// Compares all 16 entries and names the one that fails.
void ExpectMatrix(const Fixed* m, const Fixed (&expect)[16]) {
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], expect[i]) << "entry " << i;
}

TEST_F(FrontEnd, RenderTargetResetsKeyRecordingDepthListsAndSpanPath) {
  // Dirties every field SetRenderTarget is expected to reset.
  renderState.texture.colourKey = 1;
  renderState.texture.colourKeyEnabled = 0;
  renderState.recordingList = 3;
  renderState.depthTestEnabled = 1;
  renderState.rasterizer.useSpanFillers = 1;
  renderState.displayLists.Reserve(4);
  renderState.displayLists.count = 2;
  uint16_t c[8], d[8];
  SetRenderTarget(c, d, 4, 2);
  // The colour key returns to 0xF810 with keying enabled.
  EXPECT_EQ(renderState.texture.colourKey, 0xF810);
  EXPECT_EQ(renderState.texture.colourKeyEnabled, 1);
  EXPECT_EQ(renderState.recordingList, -1);
  EXPECT_EQ(renderState.depthTestEnabled, 0);
  // Display lists are released, not just emptied: capacity is 0 and data is null.
  EXPECT_EQ(renderState.displayLists.count, 0);
  EXPECT_EQ(renderState.displayLists.capacity, 0);
  EXPECT_EQ(renderState.displayLists.data, nullptr);
  EXPECT_EQ(renderState.rasterizer.useSpanFillers, 0);
  EXPECT_EQ(renderState.colourBuffer, c);
  EXPECT_EQ(renderState.depthBuffer, d);
  // Pitch is the target's width in pixels, 4 here.
  EXPECT_EQ(renderState.pitch, 4);

  uint16_t c2[8], d2[8];
  // SetDrawBuffers swaps only the two pointers; pitch stays that of the last render target.
  SetDrawBuffers(c2, d2);
  EXPECT_EQ(renderState.colourBuffer, c2);
  EXPECT_EQ(renderState.depthBuffer, d2);
  EXPECT_EQ(renderState.pitch, 4);
}

TEST_F(FrontEnd, MissingBuffersAreNotDrawnInto) {
  SetCullFace(0);
  SetViewport(0, 0, 64, 32);
  SetOrtho(0, 64, 32, 0, -1.0f, 1.0f);
  // A quad from (1,1) to (60,30) in pixels under this ortho.
  const float fan[] = {1, 1, 0, 0, 1, 30, 0, 0, 60, 30, 0, 0, 60, 1, 0, 0};  // x, y, u, v
  // Pixel (10,10) must be written only with a colour buffer and, with depth testing on, only with
  // a depth buffer too; with the test off, a missing depth buffer does not stop drawing.
  const struct {
    bool colour, depth;
    int32_t depthTest;
    int drawn;
  } cases[] = {
      {true, true, 1, 1},
      {false, true, 0, 0},
      {true, false, 1, 0},
      {true, false, 0, 1},
  };
  for (const auto& c : cases) {
    // Cleared each round so a pixel from an earlier case cannot pass.
    std::fill(colour.begin(), colour.end(), 0);
    SetDrawBuffers(c.colour ? colour.data() : nullptr, c.depth ? depth.data() : nullptr);
    SetDepthTest(c.depthTest);
    SubmitVertexArray(kPrimitiveTriangleFan, 4, fan, VertexLayout());
    EXPECT_EQ(colour[10 * 64 + 10], c.drawn ? 0xFFFF : 0) << c.colour << c.depth << c.depthTest;
  }
  // Both buffers are restored; SetUp does the same for later tests.
  SetDrawBuffers(colour.data(), depth.data());
}

TEST_F(FrontEnd, CullFaceAndDepthTestMapping) {
  // Only 1028 and 1029 select a culling mode; every other value tried gives mode 0.
  const struct { int32_t face, mode; } cases[] = {{1028, 2}, {1029, 1}, {0, 0}, {1032, 0}, {-1, 0}};
  for (const auto& c : cases) {
    SetCullFace(c.face);
    EXPECT_EQ(renderState.pipeline.cullMode, c.mode) << c.face;
  }
  // Any nonzero value enables the test and is stored as 1.
  SetDepthTest(5);
  EXPECT_EQ(renderState.depthTestEnabled, 1);
  SetDepthTest(0);
  EXPECT_EQ(renderState.depthTestEnabled, 0);
}

TEST_F(FrontEnd, TextureBindingAndKey) {
  uint16_t texels[6] = {};
  BindTexture(texels, 3, 2);
  // Key and enable flag are stored as given, so keying can be turned off.
  SetTextureColourKey(0x1234, 0);
  EXPECT_EQ(renderState.texture.texels, texels);
  EXPECT_EQ(renderState.texture.width, 3);
  EXPECT_EQ(renderState.texture.height, 2);
  EXPECT_EQ(renderState.texture.colourKey, 0x1234);
  EXPECT_EQ(renderState.texture.colourKeyEnabled, 0);
  // A null texture is accepted and stored.
  BindTexture(nullptr, 0, 0);
  EXPECT_EQ(renderState.texture.texels, nullptr);
}

TEST_F(FrontEnd, ViewportSetsPipelineAndClipRect) {
  // The viewport hangs off the top-left: the clip rectangle is clamped to 0..10, while the centre
  // is -10 + 20 / 2 = 0 and the half sizes are 10.
  SetViewport(-10, -10, 20, 20);
  const swr::RasterizerSubdivAffine& r = renderState.rasterizer;
  EXPECT_EQ(r.clipX0, 0);
  EXPECT_EQ(r.clipY0, 0);
  EXPECT_EQ(r.clipX1, 10);
  EXPECT_EQ(r.clipY1, 10);
  const swr::GeometryPipeline& p = renderState.pipeline;
  EXPECT_EQ(p.viewportCenterX, 0);
  EXPECT_EQ(p.viewportCenterY, 0);
  EXPECT_EQ(p.viewportHalfWidth, 10);
  EXPECT_EQ(p.viewportHalfHeight, 10);
}

TEST_F(FrontEnd, ClipRectStaysInsideTheRenderTarget) {
  // Target 64 x 32: a viewport reaching past it is clipped to the buffers.
  SetViewport(50, 20, 100, 100);
  const swr::RasterizerSubdivAffine& r = renderState.rasterizer;
  EXPECT_EQ(r.clipX0, 50);
  EXPECT_EQ(r.clipY0, 20);
  EXPECT_EQ(r.clipX1, 64);
  EXPECT_EQ(r.clipY1, 32);
  // The projection still uses the full requested viewport.
  EXPECT_EQ(renderState.pipeline.viewportHalfWidth, 50);
  // A viewport wholly outside collapses to an empty rectangle on the target's right and bottom
  // edges.
  SetViewport(100, 40, 10, 10);
  EXPECT_EQ(r.clipX0, 64);
  EXPECT_EQ(r.clipX1, 64);
  EXPECT_EQ(r.clipY0, 32);
  EXPECT_EQ(r.clipY1, 32);
  // A smaller new target pulls an existing rectangle in.
  SetViewport(0, 0, 64, 32);
  uint16_t c[16 * 8], d[16 * 8];
  // The requested viewport is kept, so each new target clips it again from the original request.
  SetRenderTarget(c, d, 16, 8);
  EXPECT_EQ(r.clipX1, 16);
  EXPECT_EQ(r.clipY1, 8);
  // ... and a larger one gives back what was asked for.
  SetRenderTarget(colour.data(), depth.data(), 64, 32);
  EXPECT_EQ(r.clipX1, 64);
  EXPECT_EQ(r.clipY1, 32);
}

TEST_F(FrontEnd, MatrixStackPushPopAndLimits) {
  // Popping at depth 0 does nothing.
  PopMatrix();
  EXPECT_EQ(renderState.stackDepth, 0);
  const float translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  MultMatrix(translate);
  Fixed saved[16];
  std::memcpy(saved, renderState.modelviewStack[0], sizeof(saved));
  // Push copies the current matrix up a level; LoadIdentity then changes only the copy, and pop
  // brings back the saved matrix.
  PushMatrix();
  EXPECT_EQ(renderState.stackDepth, 1);
  LoadIdentity();
  PopMatrix();
  EXPECT_EQ(0, std::memcmp(saved, renderState.modelviewStack[0], sizeof(saved)));

  // The sixteenth level is the last: a further push is refused and
  // writes nothing past the stack.
  for (int i = 0; i < 20; ++i) PushMatrix();
  EXPECT_EQ(renderState.stackDepth, kModelviewStackSize - 1);
  // Each accepted push copied the same matrix, so the top level still holds it.
  EXPECT_EQ(0, std::memcmp(saved, renderState.modelviewStack[15], sizeof(saved)));
  for (int i = 0; i < 20; ++i) PopMatrix();
  EXPECT_EQ(renderState.stackDepth, 0);
}

TEST_F(FrontEnd, MultMatrixReadsColumnMajorTranslation) {
  const float translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  MultMatrix(translate);
  const Fixed* m = renderState.modelviewStack[0];
  // The column-major translation in elements 12..14 is stored row-major in 3, 7 and 11.
  EXPECT_EQ(m[3], 0x10000);
  EXPECT_EQ(m[7], 0x20000);
  EXPECT_EQ(m[11], 0x30000);
  EXPECT_EQ(m[0], 0x10000);
  EXPECT_EQ(m[12], 0);
  // current = current x A: a scale after the translation scales the
  // columns, not the translation.
  const float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  MultMatrix(scale);
  EXPECT_EQ(m[0], 0x20000);
  EXPECT_EQ(m[3], 0x10000);
}

TEST_F(FrontEnd, LookAtAlongMinusZ) {
  LookAt(0, 0, 5, 0, 0, 0, 0, 1, 0);
  // The eye sits 5 units up z looking at the origin: the rotation is near identity and the z
  // translation is -327650, about -5.0, with the diagonal a few units short of 65536.
  const Fixed expect[16] = {65535, 0, 0, 0, 0, 65529, 0, 0, 0, 0, 65530, -327650, 0, 0, 0, 65536};
  ExpectMatrix(renderState.modelviewStack[0], expect);
}

TEST_F(FrontEnd, LookAtWithEyeAtCentreGivesZeroRows) {
  // With the eye at the centre there is no viewing direction: the first three rows come out all
  // zero and entry 15 stays 1.0.
  LookAt(1, 2, 3, 1, 2, 3, 0, 1, 0);
  const Fixed* m = renderState.modelviewStack[0];
  for (int i = 0; i < 12; ++i) EXPECT_EQ(m[i], 0) << i;
  EXPECT_EQ(m[15], 0x10000);
}

TEST_F(FrontEnd, OrthoOfThe2DScreen) {
  // Bottom 240 and top 0 flip y. Entry 0 is 2 / 320 * 65536, about 409; entry 5 is 2 / (0 - 240) *
  // 65536, about -546; the y offset in entry 7 is +1.0.
  SetOrtho(0, 320, 240, 0, -1.0f, 1.0f);
  const Fixed expect[16] = {409, 0, 0, -65536, 0, -546, 0, 65536, 0, 0, -65536, 0, 0, 0, 0, 65536};
  ExpectMatrix(renderState.projection, expect);
}

TEST_F(FrontEnd, PerspectiveWorkedValues) {
  // f = 1 / tan(30 deg) = 1.732 gives 113511 in entry 5, and f / aspect = 1.299 gives 85133 in
  // entry 0. Entry 10 is (far + near) / (near - far) = -101/99, entry 11 is 2 * far * near / (near
  // - far) = -200/99, and entry 14 puts -z into w.
  SetPerspective(60, 320.0f / 240.0f, 1, 100);
  const Fixed expect[16] = {85133, 0, 0, 0, 0, 113511, 0, 0, 0, 0, -66859, -132395, 0, 0, -65536, 0};
  ExpectMatrix(renderState.projection, expect);
}

TEST_F(FrontEnd, PerspectiveFallsBackToIdentity) {
  const Fixed identity[16] = {65536, 0, 0, 0, 0, 65536, 0, 0, 0, 0, 65536, 0, 0, 0, 0, 65536};
  // Each degenerate input below gives the identity.
  SetPerspective(60, 1.0f, 5, 5);  // near == far
  ExpectMatrix(renderState.projection, identity);
  SetPerspective(0, 1.0f, 1, 100);  // zero field of view
  ExpectMatrix(renderState.projection, identity);
  SetPerspective(60, 0.0f, 1, 100);  // zero aspect
  ExpectMatrix(renderState.projection, identity);
}

TEST_F(FrontEnd, FrustumValues) {
  // A symmetric frustum at near 1 has 2 * near / (right - left) = 1.0 on the diagonal and the same
  // depth entries as the perspective with near 1, far 100.
  SetFrustum(-1, 1, -1, 1, 1, 100);
  const Fixed expect[16] = {65536, 0, 0, 0, 0, 65536, 0, 0, 0, 0, -66859, -132395, 0, 0, -65536, 0};
  ExpectMatrix(renderState.projection, expect);
}

// The combined matrix is remade once a matrix changes: after each change in
// this list a draw leaves mvp = projection x current modelview.
TEST_F(FrontEnd, DrawsUseTheMatricesAsChanged) {
  SetCullFace(0);
  SetViewport(0, 0, 64, 32);
  const float fan[] = {1, 1, 0, 0, 60, 1, 0, 0, 60, 30, 0, 0, 1, 30, 0, 0};  // x, y, u, v
  static const float translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, -2, 1, 1};
  const struct {
    const char* what;
    void (*change)();
  } changes[] = {
      {"ortho", [] { SetOrtho(0, 64, 32, 0, -1.0f, 1.0f); }},
      {"mult", [] { MultMatrix(translate); }},
      {"push and mult",
       [] {
         PushMatrix();
         MultMatrix(translate);
       }},
      {"pop", [] { PopMatrix(); }},
      {"identity", [] { LoadIdentity(); }},
      {"look at", [] { LookAt(1, 2, 5, 0, 0, 0, 0, 1, 0); }},
      {"frustum", [] { SetFrustum(-1, 1, -1, 1, 1, 100); }},
      {"perspective", [] { SetPerspective(60, 2.0f, 1, 50); }},
      {"push", [] { PushMatrix(); }},
      {"ortho again", [] { SetOrtho(-8, 64, 32, -4, -2.0f, 2.0f); }},
  };
  // A draw follows each change because the check is on the mvp the draw leaves behind.
  for (const auto& c : changes) {
    c.change();
    SubmitVertexArray(kPrimitiveTriangleFan, 4, fan, VertexLayout());
    Fixed expect[16];
    // Expected value: projection times the top of the modelview stack, at whatever depth the
    // pushes and pops left.
    MultiplyMatrices(expect, renderState.projection, renderState.modelviewStack[renderState.stackDepth]);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(renderState.mvp[i], expect[i]) << c.what << ", entry " << i;
  }
}

TEST_F(FrontEnd, EmptyRangesDoNotFault) {
  Fixed m[16];
  // Zero-width ranges give a zero scale rather than a fault; entry 15 stays 1.0, and the frustum
  // keeps -1.0 in entry 14.
  BuildOrthoMatrix(m, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(m[0], 0);
  EXPECT_EQ(m[15], 0x10000);
  BuildFrustumMatrix(m, 5, 5, 5, 5, 5, 5);
  EXPECT_EQ(m[0], 0);
  EXPECT_EQ(m[14], -0x10000);
}

}  // namespace
