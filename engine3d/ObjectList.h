// Object list files (";VMW"): one 3D object of several meshes, each from its
// own object file, with a list of texture images.
#pragma once
#include <cstdint>

struct ObjectSlot;

// Fills the emptied slot from the list file at fileName (a path already
// resolved, read as it is): valid and multi-mesh whatever the file holds.
// colour is the sprite colour key the texture images are read with. Returns 1.
int32_t LoadObjectList(const char* fileName, ObjectSlot& slot, uint32_t colour);
