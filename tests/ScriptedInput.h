// Drives the stand-in's button device and touchscreen from input script text.
// Including this turns on the virtual clock at 1 ms a read, so the n-th
// device read after UseScript sees the script at millisecond n.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Input.h"
#include "platform/SystemPaths.h"

inline const bool kScriptedInputClock = (setenv("KORVEX_VIRTUAL_CLOCK", "1", 1), true);

inline std::string WriteInputScript(const std::string& text) {
  std::string path = platform::HostRoot() + "/input-script.txt";
  FILE* f = fopen(path.c_str(), "w");
  if (f) {
    fputs(text.c_str(), f);
    fclose(f);
  }
  return path;
}

inline void UseScript(const std::string& text) { platform::UseInputScript(WriteInputScript(text).c_str()); }
