// Listing of the working directory for the language.
#pragma once
#include "runtime/DimArray.h"
#include "runtime/RuntimeString.h"

// Fills array with every subdirectory of "." (with "." and "..") followed by
// the other entries whose names match pattern (MatchWildcard), each group in
// the order the system lists them. Returns files + 65536 x directories.
double LISTFILES(const RuntimeString& pattern, DimArray<RuntimeString>& array);
