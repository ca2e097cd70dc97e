// Linked into the start-up probe with -Wl,--wrap for each symbol below: every
// call of these engine operations from another unit prints one line "> ..."
// and then runs the real operation. Calls made inside a traced call are the
// engine's own business and are not printed.
#include <cstdarg>
#include <cstdio>

#include "runtime/RuntimeString.h"

// Only declared, since GetPadState forwards a PadState pointer without reading it, and a pointer
// to an incomplete type is enough for that.
struct PadState;

namespace {

// Number of traced calls now on the stack, shared by every wrapper; it is 0 only at the outermost
// call, so a traced call reached from inside another wrapper's real operation prints nothing.
int depth = 0;

// Prints the line when no traced call is running, and marks one as running
// while it lives.
struct Nest {
  // The format index is 2 because argument 1 is the implicit this, so the compiler checks each
  // wrapper's format string against the values it passes.
  __attribute__((format(printf, 2, 3))) explicit Nest(const char* format, ...) {
    // The test comes before the increment: the outermost wrapper sees 0 and prints, and any
    // wrapper reached from its real call sees at least 1 and stays silent.
    if (depth == 0) {
      va_list args;
      va_start(args, format);
      vprintf(format, args);
      va_end(args);
    }
    ++depth;
  }
  // Runs when the wrapper returns, after the real operation has finished, so calls made from
  // inside that operation still see a nonzero depth.
  ~Nest() { --depth; }
};

}  // namespace

extern "C" {

// Declares __real_sym, which the linker binds to the real operation, and opens __wrap_sym with the
// same parameters; extern "C" keeps both names unmangled, so they match the already-mangled symbol
// with the linker's prefix.
#define KORVEX_WRAP(ret, sym, params, ...) \
  ret __real_##sym params;                 \
  ret __wrap_##sym params

KORVEX_WRAP(void, _Z18RegisterExitToMenuv, ()) {
  Nest nest("> RegisterExitToMenu\n");
  __real__Z18RegisterExitToMenuv();
}
// C1 is the complete-object constructor, so only constructions that go through that symbol are
// traced; self is forwarded untouched as void*.
KORVEX_WRAP(void, _ZN14OpenGLRainbowsC1Ev, (void* self)) {
  Nest nest("> OpenGLRainbows\n");
  __real__ZN14OpenGLRainbowsC1Ev(self);
}
KORVEX_WRAP(int, _ZN14OpenGLRainbows12InitGraphicsEPKciiiiii,
            (void* self, const char* host, int w, int h, int reserved, int fps, int option, int full)) {
  // Pointers print only as "host" or "null", so the line does not depend on an address; the six
  // integers print as they arrive.
  Nest nest("> InitGraphics %s %d %d %d %d %d %d\n", host ? "host" : "null", w, h, reserved, fps, option,
            full);
  // The real operation's result is returned unchanged, so callers cannot tell the wrapper is
  // there.
  return __real__ZN14OpenGLRainbows12InitGraphicsEPKciiiiii(self, host, w, h, reserved, fps, option, full);
}
KORVEX_WRAP(void, _ZN11InputDeviceC1Ev, (void* self)) {
  Nest nest("> InputDevice\n");
  __real__ZN11InputDeviceC1Ev(self);
}
KORVEX_WRAP(void, _ZN11SoundSystemC1Ev, (void* self)) {
  Nest nest("> SoundSystem\n");
  __real__ZN11SoundSystemC1Ev(self);
}
KORVEX_WRAP(void, _ZN10NetSessionC1Ev, (void* self)) {
  Nest nest("> NetSession\n");
  __real__ZN10NetSessionC1Ev(self);
}
KORVEX_WRAP(void, _ZN10Rainbows3DC1EP14OpenGLRainbows, (void* self, void* screen)) {
  // The screen pointer only selects one of two fixed texts, which keeps the output free of
  // addresses.
  Nest nest("%s\n", screen ? "> Rainbows3D on the screen" : "> Rainbows3D without a screen");
  __real__ZN10Rainbows3DC1EP14OpenGLRainbows(self, screen);
}
KORVEX_WRAP(void, _Z9IsaacSeedi, (int seed)) {
  Nest nest("> IsaacSeed %d\n", seed);
  __real__Z9IsaacSeedi(seed);
}
KORVEX_WRAP(int, _ZN14OpenGLRainbows13SetScreenFlagEv, (void* self)) {
  Nest nest("> SetScreenFlag\n");
  return __real__ZN14OpenGLRainbows13SetScreenFlagEv(self);
}
KORVEX_WRAP(int, _ZN14OpenGLRainbows15ClearScreenFlagEv, (void* self)) {
  Nest nest("> ClearScreenFlag\n");
  return __real__ZN14OpenGLRainbows15ClearScreenFlagEv(self);
}
KORVEX_WRAP(void, _ZN11InputDevice4OpenEiPvi, (void* self, int mode, void* host, int flag)) {
  // As with InitGraphics, host is reduced to "host" or "null" while mode and flag print as
  // numbers.
  Nest nest("> InputDevice::Open %d %s %d\n", mode, host ? "host" : "null", flag);
  __real__ZN11InputDevice4OpenEiPvi(self, mode, host, flag);
}
KORVEX_WRAP(void, _Z12ASSIGNCRATESRK13RuntimeStringS1_,
            (const RuntimeString& first, const RuntimeString& second)) {
  // Both strings print unquoted through CStr, unlike LOADFONTIMAGE and PRINTTEXT, which quote
  // theirs.
  Nest nest("> ASSIGNCRATES %s %s\n", first.CStr(), second.CStr());
  __real__Z12ASSIGNCRATESRK13RuntimeStringS1_(first, second);
}
KORVEX_WRAP(void, _Z10WIPESCREENv, ()) {
  Nest nest("> WIPESCREEN\n");
  __real__Z10WIPESCREENv();
}
KORVEX_WRAP(double, _ZN14OpenGLRainbows9ShowFrameEv, (void* self)) {
  Nest nest("> ShowFrame\n");
  return __real__ZN14OpenGLRainbows9ShowFrameEv(self);
}
KORVEX_WRAP(void, _ZN14OpenGLRainbows11SetViewportEiiii, (void* self, int x, int y, int w, int h)) {
  Nest nest("> SetViewport %d %d %d %d\n", x, y, w, h);
  __real__ZN14OpenGLRainbows11SetViewportEiiii(self, x, y, w, h);
}
KORVEX_WRAP(void, _Z13LOADFONTIMAGER13RuntimeStringd, (RuntimeString & name, double n)) {
  // %g prints the double in its shortest form: 16.0 prints as 16 and 0.5 as 0.5.
  Nest nest("> LOADFONTIMAGE \"%s\" %g\n", name.CStr(), n);
  __real__Z13LOADFONTIMAGER13RuntimeStringd(name, n);
}
KORVEX_WRAP(void, _Z9PRINTTEXTRK13RuntimeStringdd, (const RuntimeString& text, double x, double y)) {
  Nest nest("> PRINTTEXT \"%s\" %g %g\n", text.CStr(), x, y);
  __real__Z9PRINTTEXTRK13RuntimeStringdd(text, x, y);
}
KORVEX_WRAP(void, _ZN11InputDevice11ReadButtonsEv, (void* self)) {
  Nest nest("> ReadButtons\n");
  __real__ZN11InputDevice11ReadButtonsEv(self);
}
// Only the pad index is printed; the out pointer and whatever the real call writes through it are
// not.
KORVEX_WRAP(int, _ZNK11InputDevice11GetPadStateEP8PadStatei, (const void* self, PadState* out, int pad)) {
  Nest nest("> GetPadState %d\n", pad);
  return __real__ZNK11InputDevice11GetPadStateEP8PadStatei(self, out, pad);
}
// %u matches the unsigned parameter, so a value above INT_MAX prints as a positive number.
KORVEX_WRAP(void, _ZN10Rainbows3D12SetFrameFlagEj, (void* self, unsigned value)) {
  Nest nest("> SetFrameFlag %u\n", value);
  __real__ZN10Rainbows3D12SetFrameFlagEj(self, value);
}
KORVEX_WRAP(void, _Z14SETTEXTUREMODEd, (double mode)) {
  Nest nest("> SETTEXTUREMODE %g\n", mode);
  __real__Z14SETTEXTUREMODEd(mode);
}
KORVEX_WRAP(void, _ZN12ScreenDevice8SetAlphaEs, (void* self, short alpha)) {
  // The short is promoted to int when passed through the variadic constructor, which is why %d
  // matches it.
  Nest nest("> SetAlpha %d\n", alpha);
  __real__ZN12ScreenDevice8SetAlphaEs(self, alpha);
}
KORVEX_WRAP(void, _ZN14OpenGLRainbows14DrawBackgroundEi, (void* self, int n)) {
  Nest nest("> DrawBackground %d\n", n);
  __real__ZN14OpenGLRainbows14DrawBackgroundEi(self, n);
}

}  // extern "C"
