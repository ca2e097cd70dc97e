// Fonts, the language table and the level bank, read as the game reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "WholeFile.h"
#include "assets/AssetFiles.h"

namespace {

using assets::Font;
using assets::LanguageFile;
using assets::Path;

// The index in this array is the font number the tests use: fonts[i] is loaded from kFontFiles[i],
// so reordering the list changes which checks apply to which picture.
const char* const kFontFiles[] = {"tarno/fnt/00large.png", "tarno/fnt/01white.png", "tarno/fnt/02dkgrey.png",
                                  "tarno/fnt/03Scores.png", "tarno/fnt/04Ed.png"};

// Texts the code prints itself (font 4 for the editor ones and the notice).
const char* const kFixedTexts[] = {"LANG.DAT NOT FOUND ERROR",
                                   " THIS SOFTWARE IS FREE",
                                   "IF YOU HAVE PAID TO GET",
                                   "  IT DEMAND A REFUND",
                                   "SPEED: X1.3",
                                   "1UP",
                                   "2UP",
                                   "*",
                                   "ARGHHH!",
                                   "NO BONUS!",
                                   "STAGE COMPLETE",
                                   "SAVING, PLEASE WAIT...",
                                   "    EXIT - ARE YOU SURE?",
                                   "UNSAVED CHANGES WILL BE LOST.",
                                   "CLICK EXIT AGAIN TO CONFIRM.",
                                   "?",
                                   "20",
                                   "UP",
                                   "DOWN",
                                   "LEFT",
                                   "RIGHT",
                                   "STICKY",
                                   "SLIPPY",
                                   "SOLID",
                                   "SPARE",
                                   "0123456789.-"};

// Each test gets freshly loaded fonts and language table; if any load fails in SetUp, gtest skips
// that test's body.
class TextFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The streamed file name shows which of the five fonts failed to load.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(fonts[i].Load(Path(kFontFiles[i]))) << kFontFiles[i];
    ASSERT_TRUE(lang.Load(Path("lang.dat")));
  }
  Font fonts[5];
  LanguageFile lang;
};

TEST_F(TextFiles, FontCellsFitTheirPlacesOnScreen) {
  // Font 0 is printed one letter at a time at a pitch of width - 16.
  ASSERT_GT(fonts[0].cellWidth, 16);
  // Example: a cell width of 28 gives a pitch of 12, and "STAGE COMPLETE" then needs 14 * 12 = 168
  // pixels.
  int pitch = fonts[0].cellWidth - 16;
  // Codes 33 to 255 are every glyph above space; each must end its ink inside the pitch so that
  // neighbouring letters do not overlap.
  for (int code = 33; code < 256; ++code) EXPECT_LE(fonts[0].InkRight(code), pitch) << "font 0 code " << code;
  // 14 is the length of "STAGE COMPLETE", the text printed in this font.
  EXPECT_LE(14 * pitch, 320);  // STAGE COMPLETE
  // HUD: "1UP" at x 14 with the score at x 47; menu rows 15 apart.
  EXPECT_LE(fonts[1].cellWidth, 11);
  EXPECT_LE(fonts[1].cellHeight, 15);
  // Fonts 1 and 2 must have the same cell size, so a text laid out for one fits the other.
  EXPECT_EQ(fonts[1].cellWidth, fonts[2].cellWidth);
  EXPECT_EQ(fonts[1].cellHeight, fonts[2].cellHeight);
  // Quit button: the '&' glyph of font 3 drawn at x 312.
  EXPECT_GT(fonts[3].Ink('&'), 0);
  // The glyph is drawn at x 312, so ink ending by column 8 stays inside the 320-pixel screen.
  EXPECT_LE(fonts[3].InkRight('&'), 8);
  // Editor font: about 6 px wide, lines 10 px apart.
  EXPECT_GE(fonts[4].cellWidth, 5);
  EXPECT_LE(fonts[4].cellWidth, 7);
  EXPECT_LE(fonts[4].cellHeight, 10);
}

TEST_F(TextFiles, FontsCoverEveryCharacterOfTheirTexts) {
  // The set collects every byte as unsigned char, so codes above 127 in translated texts are
  // checked too.
  std::set<unsigned char> used;
  for (const char* t : kFixedTexts)
    for (unsigned char c : std::string(t)) used.insert(c);
  for (const auto& e : lang.entries)
    for (const auto& t : e)
      for (unsigned char c : t) used.insert(c);
  // Font 3 is left out here; only the digits and the characters '!' and '&' are required of it, at
  // the loop below.
  for (int f : {0, 1, 2, 4}) {
    for (unsigned char c : used) {
      if (c == ' ') continue;
      // The code must lie inside the font's glyph range as well as having ink.
      EXPECT_TRUE(c < fonts[f].glyphCount) << "font " << f << " has no code " << int(c);
      EXPECT_GT(fonts[f].Ink(c), 0) << "font " << f << " code " << int(c);
    }
    // In every font, space must print nothing.
    EXPECT_EQ(fonts[f].Ink(' '), 0);
  }
  for (unsigned char c : std::string("0123456789!&"))
    EXPECT_GT(fonts[3].Ink(c), 0) << "font 3 code " << int(c);

  Font small;
  ASSERT_TRUE(small.Load(Path("smalfont.bmp")));
  // The small font used for "Loading..." holds exactly 128 glyphs.
  EXPECT_EQ(small.glyphCount, 128);
  for (unsigned char c : std::string("Loading...")) EXPECT_GT(small.Ink(c), 0) << int(c);
}

TEST_F(TextFiles, LanguageTableHasEveryEntryInSixLanguages) {
  // The highest entry read by the placement test is 41, so at least 42 entries are needed.
  ASSERT_GE(lang.entries.size(), 42u);
  EXPECT_EQ(lang.skippedLines, 0);  // every line is an entry, so the numbering is plain
  for (const auto& e : lang.entries) {
    ASSERT_EQ(e.size(), 6u);
    for (const auto& t : e) {
      EXPECT_FALSE(t.empty());
      // A carriage return left by CRLF line ends would be counted as one more character of the
      // text.
      EXPECT_EQ(t.find('\r'), std::string::npos);
    }
  }
}

TEST_F(TextFiles, TextsFitWhereTheyAreShown) {
  ASSERT_GE(lang.entries.size(), 42u);
  // These are the horizontal advances per character: the menu cell width, the large font's pitch
  // and the editor cell width.
  int menuW = fonts[1].cellWidth, pitch = fonts[0].cellWidth - 16, edW = fonts[4].cellWidth;
  struct Place {
    int entry;
    int width;  // pixels available
    int glyph;  // advance per character
    int extra;  // characters the game adds
  };
  // Example: {14, 320, pitch, 3} means entry 14 plus the 3 characters the game adds must fit in
  // 320 px; with a pitch of 16, 17 letters give 20 * 16 = 320 and pass, but 18 letters fail.
  std::vector<Place> places = {
      {1, 320, menuW, 0},  {2, 320, menuW, 0},  {3, 320, menuW, 0},  {4, 320, menuW, 0}, {5, 320, menuW, 0},
      {13, 320, pitch, 0}, {14, 320, pitch, 3}, {22, 320, pitch, 0}, {24, 123, edW, 0},  {25, 46, edW, 0},
      {26, 46, edW, 0},    {27, 46, edW, 0},    {28, 73, edW, 0},    {29, 73, edW, 0},   {30, 73, edW, 0},
      {31, 46, edW, 0},    {32, 73, edW, 0},    {33, 73, edW, 0},    {34, 73, edW, 0},   {35, 123, edW, 0},
      {41, 46, edW, 0}};
  for (const Place& p : places)
    for (int l = 0; l < 6; ++l) {
      // The second index is the language, 0 to 5.
      const std::string& t = lang.entries[p.entry][l];
      EXPECT_LE(int(t.size() + p.extra) * p.glyph, p.width)
          << "entry " << p.entry << " language " << l << ": " << t;
    }
  // The food-order button is 10 px high.
  EXPECT_LE(fonts[4].cellHeight, 10);
}

// ---- level bank ----

constexpr int kCols = 17, kRows = 11, kRecord = 642;

// One 642-byte record decoded into ints; each cell array holds 17 * 11 = 187 cells, indexed as row
// * 17 + column.
struct Level {
  int tile[187], food[187], order[187];
  struct {
    int look, x, y, kind;
  } ent[20];
  int timeByte;
};

// Reads level.dat and splits it into whole 642-byte records; any partial record at the end is
// dropped by the integer division. The byte count is returned through size so the caller can check
// the exact length. A failed read is recorded as a test failure, and the function then returns no
// levels.
std::vector<Level> ReadLevels(size_t* size) {
  std::string s;
  EXPECT_TRUE(ReadWholeFile(Path("level.dat"), &s));
  *size = s.size();
  std::vector<Level> out(s.size() / kRecord);
  for (size_t n = 0; n < out.size(); ++n) {
    // Record layout: bytes 0-186 are tiles, bytes 187-560 are food/order pairs, bytes 561-640 are
    // 20 entities of 4 bytes, and byte 641 is the time. For example, cell 20 has its food at byte
    // 227 and its order number at byte 228.
    const unsigned char* r = reinterpret_cast<const unsigned char*>(s.data()) + n * kRecord;
    Level& L = out[n];
    for (int i = 0; i < 187; ++i) {
      L.tile[i] = r[i];
      L.food[i] = r[187 + 2 * i];
      L.order[i] = r[188 + 2 * i];
    }
    for (int k = 0; k < 20; ++k) L.ent[k] = {r[561 + 4 * k], r[562 + 4 * k], r[563 + 4 * k], r[564 + 4 * k]};
    L.timeByte = r[641];
  }
  return out;
}

// Cells reachable from the start, moving between edge neighbours, through
// cells whose tile is not in blocked.
std::vector<bool> Reach(const Level& L, const std::set<int>& blocked) {
  // The search is a depth-first fill using a stack. The caller must make sure entity 0 lies inside
  // the grid, because its cell is used as an index without a check.
  std::vector<bool> seen(187, false);
  std::vector<int> todo = {L.ent[0].y * kCols + L.ent[0].x};
  // The start cell counts as reached whatever its tile is.
  seen[todo[0]] = true;
  while (!todo.empty()) {
    int i = todo.back();
    todo.pop_back();
    int c = i % kCols, r = i / kCols;
    const int dc[] = {1, -1, 0, 0}, dr[] = {0, 0, 1, -1};
    for (int d = 0; d < 4; ++d) {
      int cc = c + dc[d], rr = r + dr[d];
      // Moves stop at the grid edges; they do not wrap to the opposite side.
      if (cc < 0 || cc >= kCols || rr < 0 || rr >= kRows) continue;
      int j = rr * kCols + cc;
      // A cell is marked seen when it is pushed, so each cell enters the stack at most once.
      if (!seen[j] && !blocked.count(L.tile[j])) {
        seen[j] = true;
        todo.push_back(j);
      }
    }
  }
  return seen;
}

TEST(LevelBank, EveryLevelFollowsTheAuthoringRules) {
  size_t size = 0;
  std::vector<Level> levels = ReadLevels(&size);
  // 64200 = 100 * 642: exactly 100 records, with no extra bytes.
  ASSERT_EQ(size, 64200u);
  for (int n = 0; n < 100; ++n) {
    const Level& L = levels[n];
    SCOPED_TRACE("level " + std::to_string(n));
    ASSERT_LT(L.ent[0].x, kCols);
    ASSERT_LT(L.ent[0].y, kRows);
    int start = L.ent[0].y * kCols + L.ent[0].x;
    // The start may not be placed on tile 62.
    EXPECT_NE(L.tile[start], 62);
    int foods = 0;
    std::vector<int> orders;
    // Every food is reachable without crossing a wall or any other special tile.
    std::vector<bool> reach = Reach(L, {56, 57, 58, 59, 60, 61, 62});
    for (int i = 0; i < 187; ++i) {
      EXPECT_LT(L.tile[i], 64) << "cell " << i;
      EXPECT_LE(L.food[i], 127) << "cell " << i;
      if (L.food[i]) {
        ++foods;
        EXPECT_TRUE(reach[i]) << "food at cell " << i << " cannot be reached";
      } else {
        EXPECT_EQ(L.order[i], 0) << "order number without food at cell " << i;
      }
      if (L.order[i]) orders.push_back(L.order[i]);
    }
    // Level 0 is the one level allowed to have no food.
    if (n >= 1) {
      EXPECT_GT(foods, 0);
    }
    std::sort(orders.begin(), orders.end());
    // After sorting, the order numbers must be exactly 1..n with no gaps or repeats. For example,
    // {3,1,2} becomes 1,2,3 and passes; {1,1,3} fails at index 1.
    for (size_t k = 0; k < orders.size(); ++k) EXPECT_EQ(orders[k], int(k + 1)) << "order numbers not 1..n";
    for (int k = 0; k < 20; ++k) {
      EXPECT_LT(L.ent[k].x, kCols) << "entity " << k;
      EXPECT_LT(L.ent[k].y, kRows) << "entity " << k;
      // Slot 0 is the start. A kind of 0 marks an empty slot, and such a slot skips the germ
      // checks.
      if (k > 0 && L.ent[k].kind > 0) {
        EXPECT_LE(L.ent[k].kind, 22) << "entity " << k;
        EXPECT_GE(L.ent[k].look, 1) << "entity " << k;
        EXPECT_LE(L.ent[k].look, 63) << "entity " << k;
        EXPECT_FALSE(L.ent[k].x == L.ent[0].x && L.ent[k].y == L.ent[0].y) << "germ " << k << " on the start";
      }
    }
    // Every fifth level, starting with level 0, is exempt from the time rule.
    if (n % 5 != 0) {
      EXPECT_GE(L.timeByte, 5) << "a stored time below 50 would read back as 800";
    }
  }
}

TEST(LevelBank, EditorRoundTripLeavesEveryLevelUnchanged) {
  // The editor fetches a level with looks 0 of entities 1-19 made 1, the
  // start's look and kind made 0 and a time byte below 5 made 80, and stores
  // it back as fetched; shipped levels are already in that form.
  size_t size = 0;
  std::vector<Level> levels = ReadLevels(&size);
  // Exactly 100 records are required, because the loop indexes levels 0 to 99.
  ASSERT_EQ(levels.size(), 100u);
  for (int n = 0; n < 100; ++n) {
    const Level& L = levels[n];
    EXPECT_EQ(L.ent[0].look, 0) << "level " << n;
    EXPECT_EQ(L.ent[0].kind, 0) << "level " << n;
    EXPECT_GE(L.timeByte, 5) << "level " << n;
    for (int k = 1; k < 20; ++k) EXPECT_GE(L.ent[k].look, 1) << "level " << n << " entity " << k;
  }
}

TEST(LevelBank, DifficultyGrowsThroughTheGermKinds) {
  size_t size = 0;
  std::vector<Level> levels = ReadLevels(&size);
  ASSERT_EQ(levels.size(), 100u);
  // Kinds 14, 15 and 16 are banned from levels 1 to 20.
  const std::set<int> chasers = {14, 15, 16};
  std::set<int> seen;
  int earlyGerms = 0, lateGerms = 0;
  for (int n = 1; n < 100; ++n) {
    int germs = 0, foods = 0;
    // The comparisons add 1 for each food cell and each occupied germ slot.
    for (int i = 0; i < 187; ++i) foods += levels[n].food[i] > 0;
    for (int k = 1; k < 20; ++k) germs += levels[n].ent[k].kind > 0;
    EXPECT_GE(foods, 8) << "level " << n;
    EXPECT_GE(germs, 1) << "level " << n;
    for (int k = 1; k < 20; ++k) {
      int kind = levels[n].ent[k].kind;
      if (!kind) continue;
      seen.insert(kind);
      if (n <= 20) {
        EXPECT_FALSE(chasers.count(kind)) << "chaser on level " << n;
        ++earlyGerms;
      }
      if (n >= 80) ++lateGerms;
    }
  }
  // Every kind from 1 to 21 must appear somewhere; kind 22 is allowed but not required.
  for (int kind = 1; kind <= 21; ++kind)
    EXPECT_TRUE(seen.count(kind)) << "germ kind " << kind << " never used";
  // Levels 80 to 99 together must hold more germs than levels 1 to 20.
  EXPECT_GT(lateGerms, earlyGerms);
}

}  // namespace
