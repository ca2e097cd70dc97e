// The language's pad, key and pointer commands and the wait loops, on the
// runtime's one `inputDevice`. The pad commands convert the mask read last
// (the frame call reads it once a frame); TESTKEY, the key-character commands
// and the wait loops read the buttons themselves; the pointer commands read
// the touchscreen on every call.
#pragma once
#include "runtime/RuntimeString.h"

// Pad axes scaled to -1..1; z and ry are always 0 on the console.
double READPADX(double pad);
double READPADY(double pad);
double READPADZ(double pad);
double READPADRX(double pad);
double READPADRY(double pad);
double READPADRZ(double pad);
// 1 while pad button 0..31 is held; 0 for any other number.
double READPADBUTTON(double pad, double button);
double READPADHATX(double pad);
double READPADHATY(double pad);
// Pad 0: the stick as -1, 0 or 1 and buttons 0 and 1.
void GETPADSTATE(double& x, double& y, double& button1, double& button2);
RuntimeString GETPADNAME(double pad);
double QUERYPADCOUNT();
void SETPADOUTPUT(double pad, double a, double b, double c);

// 1 while the pad control standing for the scan code (taken modulo 256) is
// held; reads the buttons first.
double TESTKEY(double code);
// The new character of the emulated keys, or the empty text.
RuntimeString READKEYCHAR();
// Waits for an emulated key that yields a character.
void WAITKEYPRESS();

// Reads the touchscreen; the pointer position clamped to the screen (and
// stored back) and the two pen buttons as 1 or 0.
void GETPOINTERSTATE(double& x, double& y, double& button1, double& button2);
// n 0..2: dx, dy, dz of a reading; 3..5: its buttons; 0 without a reading.
double READPOINTER(double n);
void SETPOINTERPOSITION(double x, double y);
// Waits until the pen is lifted (when down) and then put down. Returns 1.
double WAITPOINTERPRESS();

void SETINPUTOPTION(double value);
void SETRUNTIMEFLAG(double value);
int GetInputHandle();
// Takes a number and does nothing on this console; nothing calls it.
void ReservedInputEntry(double value);

// The short wait of the wait commands: up to 15 passes over buttons, keys,
// pointer and pads, returning as soon as anything is active. Ends the program
// on the exit combination while it is enabled.
void WaitForInput();
