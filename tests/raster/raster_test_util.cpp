/*
 * Points the shared renderState and its rasterizer at a test Canvas before every draw, so each
 * helper call takes all of its clip, row, span, buffer and texture settings from that canvas
 * alone; DrawVariant then draws one triangle directly, while DrawPrepared fills a sink through
 * PrepareTriangles and feeds it consecutive corner triples.
 */
#include "raster/raster_test_util.h"

#include "render/RenderState.h"
#include "render/RoutineTables.h"

namespace rastertest {

namespace {

swr::RasterizerSubdivAffine& PointAt(int variant, Canvas& cv) {
  swr::RasterizerSubdivAffine& rz = renderState.rasterizer;
  rz.clipX0 = cv.clipX0, rz.clipY0 = cv.clipY0, rz.clipX1 = cv.clipX1, rz.clipY1 = cv.clipY1;
  rz.rowOffset = cv.rowOffset, rz.rowMask = cv.rowMask;
  rz.useSpanFillers = cv.useSpanFillers ? 1 : 0;
  rz.spanAreaThreshold = cv.spanAreaThreshold;
  renderState.colourBuffer = cv.colour.data();
  renderState.depthBuffer = cv.depth.data();
  renderState.pitch = cv.pitch;
  BindTexture(cv.texels.data(), cv.texWidth, cv.texHeight);
  SetTextureColourKey(cv.key, cv.keyEnabled ? 1 : 0);
  rz.drawTriangleFn = variant < 0 ? nullptr : swr::TriangleRoutineOf(variant);
  return rz;
}

}  // namespace

void DrawVariant(int variant, Canvas& cv, const Vertex& a, const Vertex& b, const Vertex& c) {
  PointAt(variant, cv).DrawTriangle(&a, &b, &c);
}

void DrawPrepared(int variant, Canvas& cv, const std::vector<Vertex>& corners) {
  swr::TriangleSink sink;
  PointAt(variant, cv).PrepareTriangles(&sink);
  // Corners past the last full triple are ignored, so seven corners draw two triangles.
  for (size_t k = 0; k + 3 <= corners.size(); k += 3)
    sink.draw(sink, &corners[k], &corners[k + 1], &corners[k + 2]);
}

}  // namespace rastertest
