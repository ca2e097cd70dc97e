// The cull setting: the faces the renderer drops, in OpenGL's values (none,
// those that face the eye, or those turned away from it). The one encoding of
// the setting above the pipeline; the commands convert their numbers to it.
#pragma once
#include <cstdint>

enum class CullFace : int32_t { kNone = 0, kFront = 1028, kBack = 1029 };
