// Edge walker and per-triangle gradient record of the triangle routines
// (swr::TriangleEdge, swr::SpanGradients and their inline-path forms) live
// with the rasterizer classes; the span fillers read the span-path layout.
#pragma once

#include "render/Rasterizer.h"
