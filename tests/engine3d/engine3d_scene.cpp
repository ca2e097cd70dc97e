// The 3D scene of engine3d_scene.h drawn through the 3D commands and shown
// by the drawing engine; the object file goes into the folder given as
// argument. Run headless by its test, which captures the frames.
#include <string>

#include "engine3d/Commands3D.h"
#include "engine3d/Rainbows3D.h"
#include "engine3d_scene.h"
#include "gfx2d/OpenGLRainbows.h"
#include "platform/Display.h"
#include "runtime/RuntimeGlobals.h"

namespace {

void Square(double n, double x0, double y0, double x1, double y1, double z, double colour) {
  // Strip (x0, y0), (x0, y1), (x1, y0), (x1, y1): both triangles clockwise
  // as seen from the eye.
  BEGINOBJECT(n);
  APPENDVERTEX(x0, y0, z, 0, 0, colour);
  APPENDVERTEX(x0, y1, z, 0, 1, colour);
  APPENDVERTEX(x1, y0, z, 1, 0, colour);
  APPENDVERTEX(x1, y1, z, 1, 1, colour);
  FINISHOBJECT();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string file = std::string(argv[1]) + "/backdrop.vmo";
  graphics = new OpenGLRainbows;
  graphics->InitGraphics("scene", 320, 240, 0, 60, 0, 0);
  engine3D = new Rainbows3D(graphics);
  uint16_t texels[16 * 16];
  for (int i = 0; i < 256; ++i) texels[i] = scene3d::TextureAt(i % 16, i / 16);
  const std::string picture = std::string(argv[1]) + "/texture.png";
  platform::WriteRgb565Png(picture.c_str(), texels, 16, 16);
  const int loaded = graphics->LoadSprite(1, picture.c_str(), 0x8000FF);

  Square(1, -1, -1, 1, 1, 0, 0x0000FF);
  Square(9, -3, -2, 3, 2, -1, 0x00FF00);
  WRITEOBJECTFILE(RuntimeString(file.c_str()), 9);
  READOBJECTFILE(RuntimeString(file.c_str()), 2);
  BEGINOBJECT(3);  // counter-clockwise as seen from the eye
  APPENDVERTEX(-0.5, -0.5, 0, 0, 0, 0xFF0000);
  APPENDVERTEX(0.5, -0.5, 0, 0, 0, 0xFF0000);
  APPENDVERTEX(0, 0.5, 0, 0, 0, 0xFF0000);
  FINISHOBJECT();
  Square(4, -1, 1.6, 1, 2.8, 0, 0xFFFFFF);

  graphics->ShowFrame();
  for (int f = 1; f <= scene3d::kFrames; ++f) {
    START3DVIEW(1, 100, 60);
    PLACEVIEW(0, 0, 6, 0, 0, 0);
    SETFACECULLING(1);
    SETTRANSLATION(scene3d::SquareX(f), 0, 0);
    RENDEROBJECT(1, 0);
    SETTRANSLATION(0, 0, 0);
    RENDEROBJECT(2, 0);
    SETTRANSLATION(scene3d::kHiddenX, 0, 1);
    RENDEROBJECT(3, 0);
    SETTRANSLATION(0, 0, 0);
    BINDTEXTURES(1, -1);
    RENDEROBJECT(4, 0);
    END3DVIEW();
    graphics->ShowFrame();
  }
  const int faces = int(COUNTFACES(1) + COUNTFACES(2) + COUNTFACES(3) + COUNTFACES(4));
  delete graphics;
  graphics = nullptr;
  return faces == 7 && loaded ? 0 : 1;
}
