// Start-up of the runtime, the call that ends every frame, the display-mode
// and exit-combination commands and the timers on the engine clock.
// Declared on the runtime's floor, so that every drawing loop can end its
// frame; defined on the top floor (start/FrameCommands.cpp), since they reach
// the 2D layer and the 3D engine.
#pragma once
#include <cstdint>

// Stores the console's configuration (320 x 240, 60 frames a second, full
// screen, screen option 2, input option 1, debug mode off) in the runtime
// globals; the start routine does this before start-up.
void StoreConsoleConfiguration();

// Brings the runtime up: every engine object, the random seed, the
// executable's folder as working directory and resource folder, the default
// font and one "Loading..." frame; prints "Init OK". host is handed to the
// screen and input set-up (null on the console); the three numbers in between
// are ignored. Always 0.
int InitRuntime(void* host, int32_t unused1, const char* unused2, int32_t unused3, const char* title);

// Ends a frame: stamps the frame times, reads the buttons (ending the program
// on the exit combination while it is enabled), presents the frame paced to
// the frame rate and resets blending, the background, viewport and texture
// mode for the next one.
void PRESENTFRAME();

// Stores the display mode (read only by start-up) and presents five frames.
void SETDISPLAYMODE(double width, double height, double fullScreen);
// Enables (any value but 0, NaN included) or disables the exit combination.
void SETEXITCOMBO(double value);

// Milliseconds of the engine clock: the drawing engine's clock, counted from
// its start time (the epoch); before start-up, from the epoch directly.
double EngineClockNow();
// Milliseconds between the last two frame stamps; 1.0 when they are equal.
double GETFRAMETIME();
// Milliseconds since the end of start-up.
double GETELAPSEDMS();
// Busy-waits on the engine clock; reads it at least twice.
void WAITMILLIS(double milliseconds);
// One sleep of the given milliseconds.
void SLEEPMILLIS(uint32_t milliseconds);
