// The language's file and folder commands; they look at the disk only.
#pragma once
#include <cstdio>

#include "runtime/RuntimeString.h"

double TESTFILE(const RuntimeString& path);
double MEASUREFILE(const RuntimeString& path);
void ERASEFILE(const RuntimeString& path);
double CHANGEDIR(const RuntimeString& path);
// The working folder with '/' separators, always ending in '/'.
RuntimeString QUERYWORKDIR();
void FixPathSlashes(RuntimeString& text);
