// Recorded geometry: the renderer's input vertex and the display list record.
// Only storage and release live here; recording and drawing belong to the
// display-list code.
#ifndef KORVEX_RENDER_DISPLAYLIST_H
#define KORVEX_RENDER_DISPLAYLIST_H

#include <cstdint>

#include "render/FixedMath.h"

// The stored input vertex: eleven 16.16 values, 44 bytes.
struct FixedVertex {
    Fixed x, y, z;
    Fixed nx, ny, nz;
    Fixed r, g, b;
    Fixed u, v;
};
static_assert(sizeof(FixedVertex) == 44, "FixedVertex is 44 bytes");

struct DisplayList {
    FixedVertex* vertices = nullptr;
    int32_t vertexCount = 0;
    int32_t vertexCapacity = 0;
    int32_t* indices = nullptr;
    int32_t indexCount = 0;
    int32_t indexCapacity = 0;
    int32_t hasTexCoords = 0;
    int32_t hasColours = 0;
    int32_t hasNormals = 0;
};

// All display lists of the render state, addressed by index.
struct DisplayListArray {
    DisplayList* data = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t growStep = 128;
    int32_t minCapacity = 512;
};

// Frees every list and the array: count and capacity 0.
void DestroyDisplayLists(DisplayListArray* lists);

#endif
