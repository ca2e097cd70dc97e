// The sprite table on a headless screen: loading splits animations into one
// runtime sprite per frame, DrawSprite lands the hotspot where it is asked
// through the command the settings call for, and collisions place each
// picture by its hotspot.
#include <unistd.h>

#include "GameDrawSupport.h"
#include "game/SpriteList.h"
#include "game/Sprites.h"
#include "gfx2d/DrawCommands.h"

namespace {

// Pixels of this colour turn see-through once SETCOLOURKEY has set it as the key.
constexpr uint32_t kKey = 0x8000FF;

class Sprites : public GameDrawTest {
 protected:
  void SetUp() override {
    GameDrawTest::SetUp();
    // Emptying the table and counters makes numbering start again, so the first loaded picture
    // becomes sprite 1.
    SpriteTable = DimArray<SpriteEntry>();
    LastSpriteId = 0;
    SpriteEntryCount = 0;
    SETCOLOURKEY(kKey);
    // An uneven picture with a see-through corner, so turns and flips show.
    WritePicture("img.png", 20, 20, [](int x, int y) -> uint32_t {
      // The corner where x + y < 4 is keyed, so any turn or flip moves the see-through triangle.
      return x + y < 4 ? kKey : (x * 12) << 16 | (y * 12) << 8 | 0x40;
    });
    // Three 20 x 20 frames on two rows (numbered row by row), each with a
    // see-through border.
    WritePicture("strip.png", 40, 40, [](int x, int y) -> uint32_t {
      const int frame = (y / 20) * 2 + x / 20, cx = x % 20, cy = y % 20;
      if (cx < 2 || cy < 2) return kKey;
      // The red part grows with the frame number, so no two frames look alike.
      return uint32_t(0x300000 * (frame + 1)) | (cx * 10) << 8 | cy * 10;
    });
    WritePicture("tiles.png", 32, 16, [](int x, int y) -> uint32_t {
      // The left tile is one flat colour and the right one graded, so drawing the wrong tile
      // shows.
      return x < 16 ? 0x2080C0 : uint32_t(0xC00000 | (x * 7) << 8 | y * 15);
    });
    // Solid but for one see-through pixel inside, so collisions test pixels.
    WritePicture("block.png", 10, 10,
                 [](int x, int y) -> uint32_t { return x == 5 && y == 5 ? kKey : 0xFFFFFF; });
  }
  // Returns the table entry number, not the sprite id.
  static double Load(const char* file) { return LoadSpriteImage(RuntimeString(file)); }
};

// Each field is checked apart, with the entry number in the message, so a failure names the field.
void ExpectEntry(double entry, const SpriteEntry& want) {
  const SpriteEntry& e = SpriteTable.At(int(entry));
  EXPECT_EQ(e.firstId, want.firstId) << entry;
  EXPECT_EQ(e.width, want.width) << entry;
  EXPECT_EQ(e.height, want.height) << entry;
  EXPECT_EQ(e.hotX, want.hotX) << entry;
  EXPECT_EQ(e.hotY, want.hotY) << entry;
  EXPECT_EQ(e.frames, want.frames) << entry;
}

TEST_F(Sprites, AnimationStripBecomesOneSpritePerFrame) {
  // The reserved entry takes entry 0 and one sprite id, so the strip's frames get ids 2 to 4.
  EXPECT_EQ(ReserveSprite(), 0);
  const double anim = LoadAnimStrip(RuntimeString("strip.png"), 20, 20, 3);
  EXPECT_EQ(anim, 1);
  ExpectEntry(anim, {2, 20, 20, 10, 10, 3});
  EXPECT_EQ(LastSpriteId, 4);
  EXPECT_EQ(SpriteEntryCount, 2);
  double w = -1, h = -1;
  QUERYSPRITESIZE(0, w, h);
  EXPECT_EQ(w, 0) << "the scratch sprite is emptied";

  // Each split frame must draw just like the same frame cut by the engine's own strip loader into
  // slot 100.
  for (int k = 0; k < 3; ++k)
    ExpectSameDrawing(
        "frame " + std::to_string(k), [&] { BLITSPRITE(2 + k, 50, 60); },
        [&] {
          LOADFRAMESTRIP(RuntimeString("strip.png"), 100, 20, 20);
          BLITFRAME(100, k, 50, 60);
        });

  // With centred hotspots off the hotspot is 0,0; a strip of zero frames still gets an entry with
  // firstId 0.
  SetCentreHotspots(0);
  const double none = LoadAnimStrip(RuntimeString("strip.png"), 20, 20, 0);
  ExpectEntry(none, {0, 20, 20, 0, 0, 0});
  EXPECT_EQ(LastSpriteId, 4) << "no frames take no sprite number";
}

TEST_F(Sprites, DrawSpritePlacesTheHotspotThroughTheCommandTheSettingsCallFor) {
  const double img = Load("img.png");                                        // sprite 1
  const double anim = LoadAnimStrip(RuntimeString("strip.png"), 20, 20, 3);  // sprites 2..4
  // A tile strip reports 0 frames and a centred 8,8 hotspot for its 16 x 16 tiles.
  const double tiles = LoadTileStrip(RuntimeString("tiles.png"), 16, 16);    // sprite 5
  const double corner = Load("img.png");                                     // sprite 6
  SetHotspot(corner, 0, 0);
  ExpectEntry(img, {1, 20, 20, 10, 10, 1});
  ExpectEntry(tiles, {5, 16, 16, 8, 8, 0});

  const double green = 0x00FF00;
  // At scale 1 a tinted sprite is drawn as a textured quad coloured by the tint, its texture
  // coordinates inset half a texel from each edge (0.5 to 19.5).
  const auto tintedQuad = [] {
    BEGINPOLYGON(1);
    ADDPOLYVERTEX(90, 40, 0.5, 0.5, 0x00FF00);
    ADDPOLYVERTEX(90, 59.5, 0.5, 19.5, 0x00FF00);
    ADDPOLYVERTEX(109.5, 59.5, 19.5, 19.5, 0x00FF00);
    ADDPOLYVERTEX(109.5, 40, 19.5, 0.5, 0x00FF00);
    FINISHPOLYGON();
  };
  struct Case {
    const char* what;
    double scale, angle, tint, entry, x, y, frame;
    std::function<void()> expected;
  };
  // With the 10,10 hotspot, drawing at 100,50 puts the top-left at 90,40; frame 11 of a
  // three-frame strip draws its last frame, sprite 4.
  const Case cases[] = {
      {"plain image", 1, 0, 16777215, img, 100, 50, 0, [] { BLITSPRITE(1, 90, 40); }},
      {"frame past the last", 1, 0, 16777215, anim, 100, 50, 11, [] { BLITSPRITE(4, 90, 40); }},
      {"zoomed from the corner", 2, 0, 16777215, corner, 100, 100, 0,
       [] { BLITZOOMSPRITE(6, 110, 110, 2, 2); }},
      {"turned about its centre", 1, 30, 16777215, img, 100, 50, 0, [] { ROTATESPRITE(1, 90, 40, 30); }},
      {"turned about the corner", 1, 90, 16777215, corner, 100, 100, 0, [] { ROTATESPRITE(6, 100, 80, 90); }},
      {"turned and zoomed about the corner", 2, 90, 16777215, corner, 100, 100, 0,
       [] { ROTATESCALESPRITE(6, 110, 70, 90, 2); }},
      {"tinted at scale 1", 1, 0, green, img, 100, 50, 0, tintedQuad},
      {"tile strip ignores the tint", 1, 0, green, tiles, 40, 30, 1, [] { BLITFRAME(5, 1, 32, 22); }},
      {"tile strip zoomed", 2, 0, 16777215, tiles, 40, 30, 1, [] { ROTATESCALEFRAME(5, 1, 32, 22, 0, 2); }},
  };
  for (const Case& c : cases) {
    // Settings are reset before each case so that the scale, angle or tint of one case never
    // carries into the next.
    ResetDrawSettings();
    SetDrawScale(c.scale);
    SetDrawAngle(c.angle);
    SetDrawTint(c.tint);
    ExpectSameDrawing(
        c.what, [&] { DrawSprite(c.entry, c.x, c.y, c.frame); }, c.expected);
  }
  // The tinted drawing must differ from a plain blit, or the quad comparison above would also pass
  // with no tint at all.
  ResetDrawSettings();
  SetDrawTint(green);
  Paint();
  DrawSprite(img, 100, 50, 0);
  const std::vector<uint16_t> tinted = Pixels();
  Paint();
  BLITSPRITE(1, 90, 40);
  EXPECT_NE(tinted, Pixels()) << "the tint shows";
}

// The corner block covers xb to xb + 9, so 104,104 overlaps the centred block in one pixel and 105
// misses; 86,86 reaches 95,95 while 85 stops at 94.
TEST_F(Sprites, CollisionPlacesEachPictureByItsHotspot) {
  const double centred = Load("block.png");
  const double corner = Load("block.png");
  SetHotspot(corner, 0, 0);
  struct Case {
    double frameA, xb, yb, hit;
  };
  // The centred block covers 95..104 on both axes.
  const Case cases[] = {{0, 104, 104, 1}, {0, 105, 100, 0}, {0, 100, 105, 0},
                        {0, 86, 86, 1},   {0, 85, 90, 0},   {5, 104, 95, 1}};
  // Frame 5 of a single picture still collides like frame 0.
  for (const Case& c : cases)
    EXPECT_EQ(SpritesCollide(centred, c.frameA, 100, 100, corner, 0, c.xb, c.yb), c.hit)
        << c.frameA << " at " << c.xb << "," << c.yb;
}

TEST_F(Sprites, GameSpritesLoadIntoTheirEntries) {
  // The game's art is linked into the working folder under the name the loader opens; its printed
  // output is captured and dropped.
  ASSERT_EQ(symlink(KORVEX_ASSET_DIR "/tarno", "tarno"), 0);
  testing::internal::CaptureStdout();
  LoadGameSprites();
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(SpriteEntryCount, kSpriteLoadCount);
  EXPECT_EQ(sprTiles16, 12);
  double next = 1;
  // Ids are handed out without gaps from 1: a strip takes one id per frame and every other entry
  // one, and a reserved entry's id is never given pixels.
  for (int i = 0; i < kSpriteLoadCount; ++i) {
    const SpriteLoad& s = kSpriteLoads[i];
    const SpriteEntry& e = SpriteTable.At(i);
    EXPECT_EQ(e.firstId, next) << s.name;
    const double count = s.kind == SpriteKind::Strip ? s.frames : 1;
    for (int k = 0; k < count && s.kind != SpriteKind::Reserved; ++k)
      EXPECT_NE(graphics->sprites[int(next) + k].pixels, nullptr) << s.name << " frame " << k;
    next += count;
    // Tile strips report 0 frames whatever the file holds.
    EXPECT_EQ(e.frames, s.kind == SpriteKind::Tiles ? 0 : count) << s.name;
    if (s.kind == SpriteKind::Image) {
      double w = 0, h = 0;
      QUERYSPRITESIZE(e.firstId, w, h);
      EXPECT_GT(w, 0) << s.name;
      EXPECT_EQ(e.width, w) << s.name;
      EXPECT_EQ(e.height, h) << s.name;
    } else if (s.kind != SpriteKind::Reserved) {
      EXPECT_EQ(e.width, s.width) << s.name;
      EXPECT_EQ(e.height, s.height) << s.name;
    }
    // With no hotspot given it is the middle of the picture, width and height halved.
    EXPECT_EQ(e.hotX, s.hotspotGiven ? s.hotX : e.width * 0.5) << s.name;
    EXPECT_EQ(e.hotY, s.hotspotGiven ? s.hotY : e.height * 0.5) << s.name;
  }
  EXPECT_EQ(LastSpriteId, next - 1);
  // Sprite id 0 is never loaded.
  EXPECT_EQ(graphics->sprites[0].pixels, nullptr);
}

}  // namespace
