// Explicit order of static initialisation across units. Units that set up
// global state before main use a constructor priority from here instead of
// relying on link order; exit handlers registered there run in the reverse
// order. Lower numbers run first (GCC priorities 101..65535).
#pragma once

// 1000: the host layer (platform/SystemPaths.cpp), below this header's users:
// its removal of the private host root runs after every exit handler here.
#define KORVEX_INIT_RENDERER 1100  // renderer globals
#define KORVEX_INIT_SCREEN 1200    // 2D engine units, the screen device
#define KORVEX_INIT_ENGINE3D 1300  // 3D engine units
#define KORVEX_INIT_RUNTIME 1400   // runtime globals and their exit handlers
#define KORVEX_INIT_GAME 1500      // the game's global arrays and tables

// Runs fn as a static initialiser at the given priority.
#define KORVEX_STATIC_INIT(priority, fn) __attribute__((constructor(priority))) static void fn()
