#include "game/GameLibrary.h"

#include <cstdint>

#include "runtime/Convert.h"
#include "runtime/TextCommands.h"

RuntimeString RightPart(const RuntimeString& text, double n) {
  const double length = GETTEXTLENGTH(text);
  if (n >= length) return GETSUBTEXT(text, 0, length);
  return GETSUBTEXT(text, length - n, n);
}

RuntimeString LeftPart(const RuntimeString& text, double n) { return GETSUBTEXT(text, 0, n); }

void SplitColour(double colour, double& red, double& green, double& blue) {
  const int32_t c = SaturateToInt(colour);
  red = static_cast<uint8_t>(c % 256);
  green = static_cast<uint8_t>(c / 256 % 256);
  blue = static_cast<uint8_t>(c / 65536 % 256);
}
