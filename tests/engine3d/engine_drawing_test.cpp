// Objects drawn through their display lists into the screen's colour and
// depth buffers under a perspective view: depth test, culling, levels,
// textures and multi-mesh objects.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "Engine3DFixture.h"

namespace {

constexpr uint32_t kRedWord = 0x000000FF, kGreenWord = 0x0000FF00, kBlueWord = 0x00FF0000;
constexpr uint16_t kRed = 0xF800, kGreen = 0x07E0, kBlue = 0x001F;

class Drawing : public Engine3D {
 protected:
  void SetUp() override {
    Engine3D::SetUp();
    SETNORMALMODE(0);
    START3DVIEW(1, 100, 60);
    PLACEVIEW(0, 0, 5, 0, 0, 0);
    CLEARDEPTHBUFFER();
    ClearColour();
  }
  void TearDown() override {
    END3DVIEW();
    Engine3D::TearDown();
  }
  // A triangle at depth z around the view axis, one colour, counter-clockwise
  // as seen from the eye when ccw.
  void Triangle(int n, float z, uint32_t colour, bool ccw = true, float size = 1) {
    std::vector<Corner> c = {{-size, -size, z, colour}, {size, -size, z, colour}, {0, size, z, colour}};
    if (!ccw) std::swap(c[1], c[2]);
    Build(n, c);
  }
};

TEST_F(Drawing, ObjectsFillColourAndDepthWithTheNearestSurface) {
  Triangle(1, 0, kRedWord);
  Triangle(2, -1, kGreenWord, true, 2);   // behind, larger
  Triangle(3, 1, kBlueWord, true, 0.2f);  // in front, small
  EXPECT_EQ(Depth(160, 125), 0xFFFF);
  RENDEROBJECT(1, 0);
  EXPECT_EQ(Pixel(160, 125), kRed);
  const uint16_t redDepth = Depth(160, 125);
  EXPECT_LT(redDepth, 0xFFFF);
  EXPECT_EQ(Pixel(5, 5), 0);

  RENDEROBJECT(2, 0);  // hidden where red lies, seen beside it
  EXPECT_EQ(Pixel(160, 125), kRed);
  EXPECT_EQ(Depth(160, 125), redDepth);
  EXPECT_EQ(Pixel(160, 175), kGreen);

  RENDEROBJECT(3, 0);
  EXPECT_EQ(Pixel(160, 122), kBlue);
  EXPECT_LT(Depth(160, 122), redDepth);

  CLEARDEPTHBUFFER();
  RENDEROBJECT(2, 0);  // every pixel passes a cleared depth buffer
  EXPECT_EQ(Pixel(160, 125), kGreen);
}

TEST_F(Drawing, CullModesDropOneSideOfTheTriangle) {
  Triangle(1, 0, kRedWord, true);
  Triangle(2, 0, kGreenWord, false);
  auto drawn = [&](int n) {
    ClearColour();
    CLEARDEPTHBUFFER();
    RENDEROBJECT(n, 0);
    return Pixel(160, 125) != 0;
  };
  struct Case {
    double setting;
    int mode, pipelineMode;  // the renderer's: 1 back faces (1029), 2 front faces (1028)
  };
  bool backDrawn[3] = {};
  const Case cases[] = {{0, 0, 0}, {0.5, 1, 1}, {1e300, 1, 1}, {std::nan(""), 0, 0}, {-3, -1, 2}};
  for (const Case& c : cases) {
    SETFACECULLING(c.setting);
    EXPECT_EQ(engine->cullMode, c.mode);
    EXPECT_EQ(renderState.pipeline.cullMode, c.pipelineMode);
    backDrawn[c.mode + 1] = drawn(2);
    if (c.mode == 0)
      EXPECT_TRUE(drawn(1) && drawn(2));
    else
      EXPECT_NE(drawn(1), drawn(2)) << "one side dropped, " << c.setting;
  }
  EXPECT_NE(backDrawn[0], backDrawn[2]);  // the two modes drop opposite sides
  // Other values are stored and leave the renderer as it was.
  engine->SetCullMode(2);
  EXPECT_EQ(engine->cullMode, 2);
  EXPECT_EQ(renderState.pipeline.cullMode, 2);
  // DRAWITEM3D restores the cull mode SETFACECULLING chose.
  DRAWITEM3D(1, 0, 0, 0, 1);
  EXPECT_EQ(engine->cullMode, -1);
  EXPECT_EQ(renderState.pipeline.cullMode, 2);
}

TEST_F(Drawing, LevelsPlaceTheObjectAndTheModelviewIsKept) {
  Triangle(1, 0, kRedWord, true, 0.3f);
  const Fixed before = renderState.modelviewStack[renderState.stackDepth][3];
  PUSHTRANSFORM();
  SETTRANSLATION(1.5, 0, 0);
  RENDEROBJECT(1, 0);
  POPTRANSFORM();
  RENDEROBJECT(1, 0);
  EXPECT_EQ(Pixel(160, 121), kRed);  // parent's place
  int right = 0;
  for (int x = 200; x < 320; ++x) right += Pixel(x, 121) == kRed;
  EXPECT_GT(right, 0);  // pushed level's place, to the right
  EXPECT_EQ(renderState.modelviewStack[renderState.stackDepth][3], before);
}

TEST_F(Drawing, FramesWithoutListsAndEmptySlotsDrawNothing) {
  Triangle(1, 0, kRedWord);
  RENDEROBJECT(1, 1);
  RENDEROBJECT(1, -1);
  RENDEROBJECT(9, 0);  // never held an object
  RENDEROBJECTBLEND(1, 2, 5, 0.5, 1);
  for (int y = 0; y < 240; y += 4)
    for (int x = 0; x < 320; x += 4) ASSERT_EQ(Pixel(x, y), 0) << x << "," << y;
  RENDEROBJECTBLEND(1, 0, 5, 0.5, 1);  // the first frame only
  EXPECT_EQ(Pixel(160, 125), kRed);

  // Drawing an object being rebuilt reads only lists it has.
  BEGINOBJECT(2);
  RENDEROBJECT(2, 0);
  FINISHOBJECT();
}

TEST_F(Drawing, MultiMeshObjectsDrawEveryMeshUntextured) {
  Triangle(1, 0, kRedWord, true, 0.3f);
  std::vector<Corner> right = {
      {1, -0.3f, 0, kGreenWord}, {1.6f, -0.3f, 0, kGreenWord}, {1.3f, 0.3f, 0, kGreenWord}};
  Build(2, right);
  WRITEOBJECTFILE(RuntimeString("a.vmo"), 1);
  WRITEOBJECTFILE(RuntimeString("b.vmo"), 2);
  WriteFile("pair.lst", ";VMW\n[objects]\ncount=2\n1=a.vmo\n2=b.vmo\n");
  READOBJECTFILE(RuntimeString("pair.lst"), 3);
  // Sprite 5 is a real picture: bound, it would be drawn with.
  ASSERT_EQ(graphics->GrabSprite(5, 0, 0, 16, 16), 1);
  BINDTEXTURES(5, -1);
  ASSERT_NE(renderState.texture.texels, nullptr);
  RENDEROBJECT(3, 0);
  graphics->ResetSprite(5);
  EXPECT_EQ(Pixel(160, 121), kRed);
  int green = 0;
  for (int x = 161; x < 320; ++x) green += Pixel(x, 121) == kGreen;
  EXPECT_GT(green, 0);
  EXPECT_EQ(renderState.texture.texels, nullptr);  // left unbound
}

// RENDEROBJECT and RENDEROBJECTBLEND bind the textures BINDTEXTURES chose
// before they draw, whatever the 2D layer bound in between.
TEST_F(Drawing, ObjectsDrawWithTheTexturesChosenForThem) {
  Triangle(1, 0, 0x00FFFFFF);  // white: the texel shows as it is
  // Two sprites of one colour each, grabbed from the screen.
  ScreenDevice& screen = GetScreenDevice();
  for (const auto& [sprite, colour] : {std::pair<int, uint16_t>{5, kRed}, {6, kGreen}}) {
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) screen.drawBuffer[y * 320 + x] = colour;
    ASSERT_EQ(graphics->GrabSprite(sprite, 0, 0, 16, 16), 1);
  }
  struct Case {
    const char* draw;
    int chosen;  // BINDTEXTURES' first texture
    uint16_t shown;
  } cases[] = {
      {"RENDEROBJECT", 5, kRed},
      {"RENDEROBJECTBLEND", 5, kRed},
      {"RENDEROBJECT", -1, 0xFFFF},
      {"RENDEROBJECTBLEND", -1, 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.draw) + " with " + std::to_string(c.chosen));
    ClearColour();
    CLEARDEPTHBUFFER();
    BINDTEXTURES(c.chosen, -1);
    graphics->BindSpriteTexture(6);  // as drawing sprite 6 in 2D would
    if (std::string(c.draw) == "RENDEROBJECT")
      RENDEROBJECT(1, 0);
    else
      RENDEROBJECTBLEND(1, 0, 0, 0.5, 0);
    EXPECT_EQ(Pixel(160, 125), c.shown);
  }
  graphics->ResetSprite(5);
  graphics->ResetSprite(6);
}

// The word 0xFFFFFFFC is no marker when drawing: a binary file (the one way
// to hold it in a colour table) whose third corner has it draws the triangle,
// white at that corner.
TEST_F(Drawing, ColourWordFFFFFFFCDrawsAsAWhiteCorner) {
  auto u32 = [](uint32_t v) {
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
    return out;
  };
  auto f32 = [&](float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return u32(bits);
  };
  const double version = 1.02;
  uint64_t bits;
  std::memcpy(&bits, &version, 8);
  // One frame: bytes 0..200 decode to -1..1 (offset 100, scale 0.01).
  std::string file = u32(0x00C6B317) + u32(uint32_t(bits)) + u32(uint32_t(bits >> 32));
  file += u32(1) + u32(2) + u32(3) + u32(kRedWord) + u32(0xFFFFFFFCu) + std::string(24, '\0');
  file += u32(3) + f32(100) + f32(100) + f32(100) + f32(0.01f) + f32(0.01f) + f32(0.01f);
  file += std::string("\x00\x00\x64\x00\x00", 5) + std::string("\xC8\x00\x64\x00\x00", 5) +
          std::string("\x64\xC8\x64\x00\x01", 5);
  WriteFile("corner.vmo", file);
  READOBJECTFILE(RuntimeString("corner.vmo"), 1);
  ASSERT_EQ(engine->Slot(1)->valid, 1);
  EXPECT_EQ(DrawColours(1), (std::vector<uint32_t>{kRedWord, kRedWord, 0xFFFFFFFCu}));
  EXPECT_EQ(COUNTFACES(1), 1.0);
  RENDEROBJECT(1, 0);
  EXPECT_EQ(Pixel(160, 155) & 0xF800, 0xF800);  // red throughout
  int top = -1;
  for (int y = 0; y < 240 && top < 0; ++y)
    if (Pixel(160, y) != 0) top = y;
  ASSERT_GE(top, 0);
  // Green and blue grow towards the white corner.
  EXPECT_GT(Pixel(160, top + 1) & 0x07E0, Pixel(160, 155) & 0x07E0);
  EXPECT_GT(Pixel(160, top + 1) & 0x001F, Pixel(160, 155) & 0x001F);
}

}  // namespace

// Commands whose engine methods do nothing on this console, with ordinary,
// huge and NaN numbers, and the hit queries whose debug mode adds such a
// method: the drawn scene, the view and the answers stay as they were.
TEST_F(Drawing, CommandsWithoutEffectLeaveTheSceneAsItWas) {
  Triangle(1, 0, kRedWord);
  RENDEROBJECT(1, 0);
  const ScreenDevice& s = GetScreenDevice();
  const std::vector<uint16_t> colour(s.drawBuffer, s.drawBuffer + 320 * 240);
  const std::vector<uint16_t> depth(s.depthBuffer, s.depthBuffer + 320 * 240);
  const int cull = engine->cullMode;
  const Fixed view = renderState.modelviewStack[renderState.stackDepth][3];
  const double nan = std::nan("");
  for (double v : {1.0, -1.0, 1e30, nan}) {
    SETOBJECTOPTION(v, v);
    DEFINESOURCE(v, v, v, v, v, v, v, v, v);
    SETSCENETRIPLE(v, v, v);
    SETSCENEQUAD(v, v, v, v);
    DRAWSEGMENT3D(-v, 0, 0, v, 0, 0, v, 0xFFFFFFFF);
    DRAWPOINT3D(0, 0, 0, v, 0xFFFFFFFF);
    DRAWTEXT3D(RuntimeString("abc"), v, v, v, v);
  }
  auto hits = [] {
    return std::vector<double>{TESTSPHEREHIT(1, 0, 0.5, 0, 0, 0), TESTBOXHIT(1, 0, 0, 0, 0, 1, 1),
                               MEASURERAYHIT(1, 0, 0, 0, 3, 0, 0, -1)};
  };
  const std::vector<double> plain = hits();
  EXPECT_EQ(plain[0], 1.0);
  debugMode = 1;
  EXPECT_EQ(hits(), plain);
  debugMode = 0;
  EXPECT_TRUE(std::equal(colour.begin(), colour.end(), s.drawBuffer));
  EXPECT_TRUE(std::equal(depth.begin(), depth.end(), s.depthBuffer));
  EXPECT_EQ(engine->cullMode, cull);
  EXPECT_EQ(renderState.modelviewStack[renderState.stackDepth][3], view);
}
