// What the program runs on, and the way out to the operating system: platform
// queries, the command line, shell commands, debug lines and functions of
// shared libraries bound by name.
#pragma once
#include <cstdint>

#include "runtime/RuntimeString.h"

// Answers a platform question; the query is turned to upper case in place.
// "" -> "GP2X", "GLEXT:..." -> "0", "ID" -> the device identity, "DEVICE" ->
// "F200" with a touchscreen else "F100", "TIME" -> the local time, anything
// else "NO_DATA".
RuntimeString QUERYPLATFORM(RuntimeString& query);
// Reads the 24-byte identity from the I2C chip into buffer (32 bytes, which
// the caller has zeroed). 1 when every byte came, else 0. Needs the I/O block
// the screen set-up maps; 0 without it.
int ReadDeviceId(uint8_t* buffer);
// 1 once the I2C controller's pending flag is seen, 0 after 10,000,000 reads.
int WaitI2CPending();
RuntimeString QUERYCOMMANDLINE();
// Runs command with the shell; wait 0 appends " &" to the caller's string so
// it runs in the background. out gets the shell's status. Always 1.0.
double RUNSHELLCOMMAND(RuntimeString& command, double wait, double ignored, double* out);
// The text and one line end on standard output.
void DEBUGPRINT(const char* text);
// out = the named function of a library in libraryNames, or null (reported
// in debug mode). The library name is turned to lower case in place.
void BindLibraryFunction(RuntimeString& library, const RuntimeString& function, void** out);
