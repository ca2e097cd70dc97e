// A scripted scene through the drawing engine: writes its pictures into the
// folder given as argument, loads them as background and sprites, and
// presents the frames of engine_scene.h. Run headless by the scene test,
// which captures the frames as PNG files.
#include <cstdio>
#include <string>
#include <vector>

#include "engine_scene.h"
#include "gfx2d/OpenGLRainbows.h"
#include "platform/Display.h"

namespace {

std::string Picture(const std::string& folder, const char* name, int w, int h, uint16_t (*at)(int, int)) {
  std::vector<uint16_t> px(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = at(x, y);
  const std::string path = folder + "/" + name;
  if (!platform::WriteRgb565Png(path.c_str(), px.data(), w, h)) fprintf(stderr, "cannot write %s\n", name);
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string folder = argv[1];
  auto* engine = new OpenGLRainbows;
  engine->InitGraphics("scene", 320, 240, 0, 60, 0, 0);
  int loaded = engine->LoadBackground(0, Picture(folder, "bg.png", 320, 240, scene::BackgroundAt).c_str());
  loaded +=
      engine->LoadSprite(1, Picture(folder, "ball.png", 16, 16, scene::BallAt).c_str(), scene::kKeyColour);
  loaded +=
      engine->LoadSprite(2, Picture(folder, "strip.png", 32, 16, scene::StripAt).c_str(), scene::kKeyColour);
  engine->SetFrameSize(2, 16, 16);
  engine->ShowFrame();  // the first frame starts from background 0
  for (int f = 1; f <= scene::kFrames; ++f) {
    engine->BlitSprite(1, float(scene::BallX(f)), float(scene::kBallY));
    engine->DrawFrame(2, f % 2, 200, 50);
    engine->StretchFrame(2, (f + 1) % 2, 100, 150, 32, 32);
    engine->FillRect(10, 200, float(scene::BarWidth(f)), 10, 0xFF00FF);
    engine->ShowFrame();
  }
  delete engine;
  return loaded == 3 ? 0 : 1;
}
