// PNG and 24-bit BMP writers: formats chosen by name, exact headers, pixels
// read back through libpng and through the project's own readers, the key
// colour, the engine's savers and failed saves that keep the old file.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "tests/FileProbes.h"
#include "gfx2d/ImageWriters.h"
#include "gfx2d/OpenGLRainbows.h"
#include "gfx2d/RgbaImage.h"
#include "gfx2d/Surface.h"

// The saves' sync, failed on demand: the flushed bytes are on their way, but
// the disk reports an error when they are made durable.
static int syncFailure = 0;  // errno to fail with; 0 passes through
static int syncCalls = 0;
extern "C" int fsync(int fd) {
  ++syncCalls;
  if (syncFailure) {
    errno = syncFailure;
    return -1;
  }
  static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
  return real(fd);
}

namespace {

using Pixel = std::array<uint8_t, 4>;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

std::vector<Pixel> Pixels(const RgbaImage& im) {
  std::vector<Pixel> v;
  for (int i = 0; i < im.width * im.height; ++i) {
    const uint8_t* p = im.pixels + 4 * i;
    v.push_back({p[0], p[1], p[2], p[3]});
  }
  return v;
}

std::vector<Pixel> Pixels(const Bytes& rgba) {
  std::vector<Pixel> v;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4)
    v.push_back({rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]});
  return v;
}

// Files in the folder other than the given ones (left-over temporaries).
std::vector<std::string> Others(const TempFolder& dir, const std::vector<std::string>& known) {
  std::vector<std::string> out;
  std::string cmd = "ls -A '" + dir.path() + "'";
  FILE* p = popen(cmd.c_str(), "r");
  char line[512];
  while (p && fgets(line, sizeof line, p)) {
    std::string name(line);
    name.pop_back();
    bool k = false;
    for (auto& n : known) k = k || n == name;
    if (!k) out.push_back(name);
  }
  if (p) pclose(p);
  return out;
}

class ImageWriters : public testing::Test {
 protected:
  void SetUp() override { screen = &FreshScreen(); }
  ScreenDevice* screen = nullptr;
  TempFolder dir;
  // 3 x 2 pixels B, G, R with a row length of 4: red, green, key / blue,
  // white, (1, 2, 3); the fourth column lies outside the picture.
  const Bytes bgr = {0, 0, 255, 0, 255, 0, 16, 0, 248, 9, 9, 9, 255, 0, 0, 255, 255, 255, 3, 2, 1, 9, 9, 9};
  const uint32_t key = 0xF8001000;  // red 248, green 0, blue 16
};

TEST_F(ImageWriters, NameEndingChoosesPngOrBmp) {
  struct Case {
    const char* name;
    bool png;
  } cases[] = {{"shot.PNG", true},  {"x.pNg", true}, {".png", false},
               {"shot.bmp", false}, {"shot", false}, {"a.png.bmp", false}};
  // Names as given, so saved from inside the folder.
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  for (auto& c : cases) {
    EXPECT_EQ(IsPngName(c.name), c.png) << c.name;
    ASSERT_EQ(SaveBgrImage(c.name, bgr.data(), 3, 2, 4, key), 1) << c.name;
    const Bytes file = ReadFileBytes(c.name);
    ASSERT_GE(file.size(), 4u) << c.name;
    EXPECT_EQ(file[0], c.png ? 0x89 : 'B') << c.name;
    EXPECT_EQ(file[1], c.png ? 'P' : 'M') << c.name;
  }
  ASSERT_EQ(chdir(here), 0);
  EXPECT_EQ(Others(dir, {"shot.PNG", "x.pNg", ".png", "shot.bmp", "shot", "a.png.bmp"}),
            std::vector<std::string>{});
}

TEST_F(ImageWriters, BmpHasExactHeadersAndReadsBack) {
  const std::string path = dir / "pic.bmp";
  ASSERT_EQ(SaveBgrImage(path.c_str(), bgr.data(), 3, 2, 4, key), 1);
  const Bytes f = ReadFileBytes(path);
  const uint32_t stride = 12;  // 9 bytes of pixels padded to 12
  ASSERT_EQ(f.size(), 54 + 2 * stride);
  EXPECT_EQ(Get32(f, 2), 54 + 2 * stride);
  EXPECT_EQ(Get32(f, 10), 54u);
  EXPECT_EQ(Get32(f, 14), 40u);
  EXPECT_EQ(Get32(f, 18), 3u);
  EXPECT_EQ(Get32(f, 22), 2u);
  EXPECT_EQ(Get32(f, 26), 1u | 24u << 16);
  EXPECT_EQ(Get32(f, 30), 0u);
  EXPECT_EQ(Get32(f, 38), 10000u);
  EXPECT_EQ(Get32(f, 42), 10000u);
  // Bottom row first; the key pixel written as 0x8000FF.
  EXPECT_EQ(Bytes(f.begin() + 54, f.begin() + 63), (Bytes{255, 0, 0, 255, 255, 255, 3, 2, 1}));
  EXPECT_EQ(Bytes(f.begin() + 66, f.begin() + 75), (Bytes{0, 0, 255, 0, 255, 0, 0x80, 0, 0xFF}));

  RgbaImage im;
  ASSERT_EQ(im.LoadBmp(path.c_str(), kNoColourKey), 1);
  EXPECT_EQ(Pixels(im), (std::vector<Pixel>{{255, 0, 0, 255},
                                            {0, 255, 0, 255},
                                            {255, 0, 128, 255},
                                            {0, 0, 255, 255},
                                            {255, 255, 255, 255},
                                            {1, 2, 3, 255}}));

  // Width 1: rows of 4 bytes.
  const Bytes one = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  ASSERT_EQ(SaveBgrImage(path.c_str(), one.data(), 1, 3, 1, 0), 1);
  const Bytes g = ReadFileBytes(path);
  EXPECT_EQ(g.size(), 54u + 4 * 3);
  EXPECT_EQ(Get32(g, 2), 54u + 4 * 3);
}

TEST_F(ImageWriters, PngReadsBackThroughLibpngAndTheOwnReader) {
  const std::string path = dir / "pic.png";
  ASSERT_EQ(SaveBgrImage(path.c_str(), bgr.data(), 3, 2, 4, key), 1);
  const std::vector<Pixel> want = {{255, 0, 0, 255}, {0, 255, 0, 255},     {0, 0, 255, 0},
                                   {0, 0, 255, 255}, {255, 255, 255, 255}, {1, 2, 3, 255}};
  int w = 0, h = 0;
  Bytes rgba;
  ASSERT_TRUE(ReadPngReference(path, &w, &h, &rgba));
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(Pixels(rgba), want);
  RgbaImage im;
  ASSERT_EQ(im.LoadPng(path.c_str(), kNoColourKey), 1);
  EXPECT_EQ(Pixels(im), want);
  // The file carries a suggested palette of 256 entries.
  const Bytes f = ReadFileBytes(path);
  const std::string s(f.begin(), f.end());
  const size_t at = s.find("PLTE");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(f[at - 2] << 8 | f[at - 1], 768);

  // Straight from B, G, R, A pixels.
  const Bytes bgra = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(pngio_save(path.c_str(), bgra.data(), 1, 2), 1);
  ASSERT_TRUE(ReadPngReference(path, &w, &h, &rgba));
  EXPECT_EQ(Pixels(rgba), (std::vector<Pixel>{{3, 2, 1, 4}, {7, 6, 5, 8}}));
}

TEST_F(ImageWriters, SurfaceBmpWidensRgb565WithLowBitsZero) {
  Surface s;
  RgbaImage src;
  ASSERT_TRUE(src.Resize(3, 1));
  const uint8_t px[12] = {255, 255, 255, 255, 0, 0, 0, 0, 8, 4, 16, 255};
  memcpy(src.pixels, px, sizeof px);
  s.SetFromImage(src, 0x8000FF, nullptr);  // the transparent pixel becomes 0xF810
  const std::string path = dir / "s.bmp";
  ASSERT_EQ(s.SaveBmp(path.c_str()), 1);
  RgbaImage im;
  ASSERT_EQ(im.LoadBmp(path.c_str(), kNoColourKey), 1);
  // No colour is replaced: the key pixel is saved as its RGB565 value.
  EXPECT_EQ(Pixels(im), (std::vector<Pixel>{{248, 252, 248, 255}, {248, 0, 128, 255}, {8, 4, 16, 255}}));
  Bytes out(9);
  const uint16_t values[3] = {0xFFFF, 0x0821, 0x001F};
  Rgb565ToBgr(values, 3, out.data());
  EXPECT_EQ(out, (Bytes{248, 252, 248, 8, 4, 8, 248, 0, 0}));
  EXPECT_EQ(s.SaveBmp(nullptr), 0);
}

TEST_F(ImageWriters, EngineSavesTheScreenWithTheQuantisedKey) {
  auto engine = std::make_unique<OpenGLRainbows>();
  engine->screenWidth = 320;
  engine->screenHeight = 240;
  EXPECT_EQ(engine->QuantiseColour(), 0xF8008000u);
  // The probe leaves the screen as it was.
  EXPECT_EQ(screen->drawBuffer[4 * 320 + 4], 0);
  engine->spriteColourKey = 0;
  screen->SetAlpha(-128);
  screen->originX = 400;  // no probe pixel is touched for key 0 anyway
  EXPECT_EQ(engine->QuantiseColour(), 0u);
  screen->SetAlpha(0);
  screen->originX = 0;
  engine->spriteColourKey = 0x8000FF;

  for (int i = 0; i < 320 * 240; ++i) screen->drawBuffer[i] = 0x07E0;
  screen->drawBuffer[0] = 0xF810;  // the key as stored
  screen->drawBuffer[239 * 320 + 319] = 0xFFFF;
  const std::string png = dir / "screen.png", bmp = dir / "screen.bmp";
  ASSERT_EQ(engine->SaveScreen(png.c_str()), 1);
  ASSERT_EQ(engine->SaveScreen(bmp.c_str()), 1);
  RgbaImage a, b;
  ASSERT_EQ(a.LoadPng(png.c_str(), kNoColourKey), 1);
  ASSERT_EQ(b.LoadBmp(bmp.c_str(), kNoColourKey), 1);
  ASSERT_EQ(a.width, 320);
  ASSERT_EQ(a.height, 240);
  const std::vector<Pixel> pa = Pixels(a), pb = Pixels(b);
  EXPECT_EQ(pa[0], (Pixel{0, 0, 255, 0}));
  EXPECT_EQ(pb[0], (Pixel{255, 0, 128, 255}));
  EXPECT_EQ(pa[1], (Pixel{0, 252, 0, 255}));
  EXPECT_EQ(pb[1], (Pixel{0, 252, 0, 255}));
  EXPECT_EQ(pa.back(), (Pixel{248, 252, 248, 255}));
  EXPECT_EQ(pb.back(), (Pixel{248, 252, 248, 255}));
}

TEST_F(ImageWriters, EngineSavesASpriteAtItsImageSize) {
  auto engine = std::make_unique<OpenGLRainbows>();
  // An offscreen's sprite: a 4 x 2 texture holding a 3 x 2 picture, all key.
  engine->CreateOffscreen(0, 9, 3, 2);
  Surface& s = engine->sprites[9];
  ASSERT_EQ(s.width, 4);
  const uint16_t px[8] = {0xF800, 0xFFFF, s.colourKey, 0x07E0, 0x001F, 0x0000, 0x0821, 0x07E0};
  std::copy(px, px + 8, s.pixels);
  const std::string png = dir / "sprite.png", bmp = dir / "sprite.bmp";
  ASSERT_EQ(engine->SaveSprite(9, png.c_str()), 1);
  ASSERT_EQ(engine->SaveSprite(9, bmp.c_str()), 1);
  RgbaImage a, b;
  ASSERT_EQ(a.LoadPng(png.c_str(), kNoColourKey), 1);
  ASSERT_EQ(b.LoadBmp(bmp.c_str(), kNoColourKey), 1);
  ASSERT_EQ(a.width, 3);
  ASSERT_EQ(a.height, 2);
  ASSERT_EQ(b.width, 3);
  ASSERT_EQ(b.height, 2);
  EXPECT_EQ(Pixels(a), (std::vector<Pixel>{{248, 0, 0, 255},
                                           {248, 252, 248, 255},
                                           {0, 0, 255, 0},
                                           {0, 0, 248, 255},
                                           {0, 0, 0, 255},
                                           {8, 4, 8, 255}}));
  EXPECT_EQ(Pixels(b), (std::vector<Pixel>{{248, 0, 0, 255},
                                           {248, 252, 248, 255},
                                           {255, 0, 128, 255},
                                           {0, 0, 248, 255},
                                           {0, 0, 0, 255},
                                           {8, 4, 8, 255}}));

  // Nothing to save, or nowhere to save it: 0 and no file.
  CaptureStdout();
  for (int32_t n : {10, -1, 65536}) EXPECT_EQ(engine->SaveSprite(n, (dir / "x.png").c_str()), 0);
  EXPECT_EQ(engine->SaveSprite(9, (dir / "no/x.bmp").c_str()), 0);
  GetCapturedStdout();
  EXPECT_EQ(Others(dir, {"sprite.png", "sprite.bmp"}), std::vector<std::string>{});
}

TEST_F(ImageWriters, FailedSavesLeaveNoPartialFileAndKeepTheOldOne) {
  // A folder that does not exist: nothing can be created.
  const std::string missing = dir / "no/such.png";
  struct Case {
    const char* what;
    std::function<int()> save;
    std::string say;
  } cases[] = {
      {"PNG", [&] { return SaveBgrImage(missing.c_str(), bgr.data(), 3, 2, 4, key); },
       "can't write to file: " + missing + "\n"},
      {"BMP", [&] { return SaveBgrImage((dir / "no/such.bmp").c_str(), bgr.data(), 3, 2, 4, key); },
       "can't write to file: " + dir / "no/such.bmp" + "\n"},
  };
  for (auto& c : cases) {
    CaptureStdout();
    EXPECT_EQ(c.save(), 0) << c.what;
    EXPECT_EQ(GetCapturedStdout(), c.say) << c.what;
  }
  Surface s;
  s.MakeDefault();
  CaptureStdout();
  EXPECT_EQ(s.SaveBmp((dir / "no/s.bmp").c_str()), 0);
  EXPECT_EQ(GetCapturedStdout(),
            "can't write to file: " + dir / "no/s.bmp" + "\ncan't open out file " + dir / "no/s.bmp" + "\n");

  // A file that cannot be written whole (the file size limit of the
  // process): the save fails and the old file stays as it was.
  const Bytes old = {'o', 'l', 'd'};
  std::vector<uint8_t> big(300 * 200 * 3);
  uint32_t seed = 1;
  for (auto& v : big) v = uint8_t((seed = seed * 1103515245 + 12345) >> 16);  // hard to compress
  for (const char* name : {"big.png", "big.bmp"}) {
    WriteFileBytes(dir / name, old);
    rlimit was;
    getrlimit(RLIMIT_FSIZE, &was);
    rlimit small = was;
    small.rlim_cur = 4096;
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const int result = SaveBgrImage((dir / name).c_str(), big.data(), 300, 200, 300, 0);
    setrlimit(RLIMIT_FSIZE, &was);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, 0) << name;
    EXPECT_EQ(ReadFileBytes(dir / name), old) << name;
  }
  EXPECT_EQ(Others(dir, {"big.png", "big.bmp"}), std::vector<std::string>{});

  // A small picture stays in the stream's buffer until the end: the disk
  // refuses it only when it is flushed, and the save still fails.
  for (const char* name : {"small.png", "small.bmp"}) {
    WriteFileBytes(dir / name, old);
    int result;
    {
      FileSizeCeiling ceiling(16);
      result = SaveBgrImage((dir / name).c_str(), bgr.data(), 3, 2, 4, key);
    }
    EXPECT_EQ(result, 0) << name;
    EXPECT_EQ(ReadFileBytes(dir / name), old) << name;
  }
  EXPECT_EQ(Others(dir, {"big.png", "big.bmp", "small.png", "small.bmp"}), std::vector<std::string>{});
}

// Flushed whole but refused at the sync: the save fails, the old file stays
// and no temporary is left.
TEST_F(ImageWriters, ASaveWhoseSyncFailsKeepsTheOldFile) {
  const Bytes old = {'o', 'l', 'd'};
  for (const char* name : {"synced.png", "synced.bmp"}) {
    WriteFileBytes(dir / name, old);
    syncCalls = 0;
    syncFailure = EIO;
    CaptureStdout();
    const int result = SaveBgrImage((dir / name).c_str(), bgr.data(), 3, 2, 4, key);
    GetCapturedStdout();
    syncFailure = 0;
    EXPECT_EQ(syncCalls, 1) << name;
    EXPECT_EQ(result, 0) << name;
    EXPECT_EQ(ReadFileBytes(dir / name), old) << name;
  }
  EXPECT_EQ(Others(dir, {"synced.png", "synced.bmp"}), std::vector<std::string>{});
  // The same save with a working sync replaces the file.
  EXPECT_EQ(SaveBgrImage((dir / "synced.bmp").c_str(), bgr.data(), 3, 2, 4, key), 1);
  EXPECT_NE(ReadFileBytes(dir / "synced.bmp"), old);
}

}  // namespace
