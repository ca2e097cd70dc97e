// The raster routines of each shader variant (v = 8T + 4C + 2L + Z), as the
// member-function pointers the variant selection stores in the rasterizer.
#pragma once

#include "render/Rasterizer.h"

namespace swr {

RasterizerSubdivAffine::TriangleFn TriangleRoutineOf(int variant);
RasterizerTemplateShaderBase::LineFn LineRoutineOf(int variant);

}  // namespace swr
