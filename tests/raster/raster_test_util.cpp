#include "raster/raster_test_util.h"

#include "render/RenderState.h"
#include "render/raster/TriangleRaster.h"

namespace rastertest {

namespace {

template <unsigned V>
void Draw(const swr::TriangleTarget& t, const Vertex& a, const Vertex& b, const Vertex& c) {
    swr::tri::RasterizeTriangle<V>(t, &a, &b, &c);
}

using DrawFn = void (*)(const swr::TriangleTarget&, const Vertex&, const Vertex&, const Vertex&);
constexpr DrawFn kDraw[16] = {Draw<0>, Draw<1>, Draw<2>,  Draw<3>,  Draw<4>,  Draw<5>,  Draw<6>,  Draw<7>,
                              Draw<8>, Draw<9>, Draw<10>, Draw<11>, Draw<12>, Draw<13>, Draw<14>, Draw<15>};

}  // namespace

void DrawVariant(int variant, Canvas& cv, const Vertex& a, const Vertex& b, const Vertex& c) {
    swr::TriangleTarget t{};
    t.colourBuffer = cv.colour.data();
    t.depthBuffer = cv.depth.data();
    t.pitch = cv.pitch;
    t.clipX0 = cv.clipX0, t.clipY0 = cv.clipY0, t.clipX1 = cv.clipX1, t.clipY1 = cv.clipY1;
    t.rowOffset = cv.rowOffset, t.rowMask = cv.rowMask;
    t.useSpanFillers = cv.useSpanFillers;
    t.spanAreaThreshold = cv.spanAreaThreshold;
    t.texels = cv.texels.data();
    t.texWidth = cv.texWidth, t.texHeight = cv.texHeight;
    t.colourKey = cv.key;
    t.colourKeyEnabled = cv.keyEnabled;
    // The span fillers read the render state.
    renderState.colourBuffer = cv.colour.data();
    renderState.depthBuffer = cv.depth.data();
    renderState.pitch = cv.pitch;
    BindTexture(cv.texels.data(), cv.texWidth, cv.texHeight);
    SetTextureColourKey(cv.key, cv.keyEnabled ? 1 : 0);
    kDraw[variant](t, a, b, c);
}

}  // namespace rastertest
