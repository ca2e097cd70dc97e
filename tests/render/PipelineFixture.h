// A geometry pipeline bound to a recording rasterizer, with an identity mvp.
#ifndef KORVEX_TESTS_RENDER_PIPELINEFIXTURE_H
#define KORVEX_TESTS_RENDER_PIPELINEFIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "render/DisplayList.h"
#include "render/RecordingRasterizer.h"
#include "render/RenderState.h"

inline Fixed F(float v) { return fixed_from_float(v); }

// Left at their defaults, the texture coordinates are 0, 0 and the colour is white, 1, 1, 1.
inline FixedVertex MakeVertex(float x, float y, float z, float u = 0, float v = 0, float r = 1, float g = 1,
                              float b = 1) {
  FixedVertex f;
  // Zeroes the whole struct first, so any field not set below, and any padding, is zero.
  std::memset(&f, 0, sizeof(f));
  f.x = F(x);
  f.y = F(y);
  f.z = F(z);
  f.u = F(u);
  f.v = F(v);
  f.r = F(r);
  f.g = F(g);
  f.b = F(b);
  return f;
}

inline void SetIdentityMvp() {
  std::memset(renderState.mvp, 0, sizeof(renderState.mvp));
  // 0x10000 is 1.0 in 16.16. Entries 0, 5, 10 and 15 form the diagonal of the 16-entry matrix;
  // every other entry and the light direction are zero.
  renderState.mvp[0] = renderState.mvp[5] = renderState.mvp[10] = renderState.mvp[15] = 0x10000;
  std::memset(renderState.lightDirection, 0, sizeof(renderState.lightDirection));
}

class PipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetIdentityMvp();
    // The pipeline keeps a pointer to recorder. recorder is declared before pipe, so it outlives
    // the pipeline when the fixture is destroyed.
    pipe.reset(new swr::GeometryPipeline(&recorder));
    pipe->SetViewport(0, 0, 320, 240);
  }
  // renderState is shared by all tests, so it is reset after each one and no matrix carries into
  // the next test.
  void TearDown() override { SetIdentityMvp(); }

  // Binds the vertices and the processor of a vertex format.
  void Use(const std::vector<FixedVertex>& vs, int format) {
    // The vertices are copied into the member first, so the pointer handed to SetAttribArray stays
    // valid until the next Use. Attribute 0 reads with a stride of one FixedVertex.
    vertices = vs;
    pipe->SetAttribArray(0, sizeof(FixedVertex), vertices.data());
    pipe->processVerticesFn = swr::GeometryPipeline::ProcessorOf(format);
  }

  // Position of a recorded vertex in the pipeline's store.
  long Slot(const swr::TransformedVertex* v) const { return v - pipe->vertices; }

  RecordingRasterizer recorder;
  std::unique_ptr<swr::GeometryPipeline> pipe;
  std::vector<FixedVertex> vertices;
};

#endif
