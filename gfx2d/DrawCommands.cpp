#include "gfx2d/DrawCommands.h"

#include "files/CrateCommands.h"
#include "gfx2d/OpenGLRainbows.h"
#include "runtime/Convert.h"
#include "runtime/RuntimeGlobals.h"

namespace {

constexpr int32_t kLastFont = 31;

inline int32_t I(double v) { return SaturateToInt(v); }
inline float F(double v) { return static_cast<float>(v); }

OpenGLRainbows& Engine() { return *graphics; }

// Resolves the name in place through the first archive slot; on failure the
// name keeps its text and length.
bool ResolveLoadName(RuntimeString& name) {
  RuntimeString given(name);
  if (ResolveResourceText(name)) return true;
  name = given;
  return false;
}

}  // namespace

void SELECTFONT(double n) {
  int32_t i = I(n);
  currentFont = i >= kLastFont ? kLastFont : i > 0 ? i : 0;
}

void PRINTTEXT(const RuntimeString& text, double x, double y) {
  Engine().PrintText(currentFont, text.CStr(), F(x), F(y));
}

void PRINTNUMBER(double number, double x, double y) {
  RuntimeString text(number);
  Engine().PrintText(currentFont, text.CStr(), F(x), F(y));
}

void QUERYFONTSIZE(double& w, double& h) {
  int32_t width = 0, height = 0;
  Engine().GetFontSize(currentFont, &width, &height);
  w = width;
  h = height;
}

void LOADFONTIMAGE(RuntimeString& name, double n) {
  SELECTFONT(n);
  if (!ResolveLoadName(name) || !Engine().LoadFont(currentFont, name.CStr()))
    Engine().LoadDefaultFont(currentFont);
}

void QUERYSCREENSIZE(double& w, double& h) {
  w = Engine().screenWidth;
  h = Engine().screenHeight;
}

double QUERYSCREENFLAG() { return Engine().screenFlag ? 1.0 : 0.0; }

void SAVESCREENIMAGE(const RuntimeString& name) { Engine().SaveScreen(name.CStr()); }
