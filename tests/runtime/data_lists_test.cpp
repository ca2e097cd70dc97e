/*
 * Tests the runtime's data lists. A DataBlock holds an item array, its count and a read position.
 * RESTOREDATA selects a block as currentData and rewinds it, and each READDATANUMBER or
 * READDATATEXT takes the next item of the selected block, converting between numbers and text as
 * needed. Reading past the end, from a corrupt position or with no block selected ends the process
 * with error 20, which the death tests catch in the report.
 */
#include "runtime/DataLists.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "runtime/RuntimeGlobals.h"

namespace {

// Items with a null text are numbers; the first item here counts the eight names after it.
const DataItem kTiles[] = {
    {8, nullptr},  {0, "UP"},     {0, "DOWN"},  {0, "LEFT"},  {0, "RIGHT"},
    {0, "STICKY"}, {0, "SLIPPY"}, {0, "SOLID"}, {0, "SPARE"},
};
// Text items read as numbers by their leading number, so " 12.5x" gives 12.5. Number items read as
// text use the runtime's number text, so 0.5 becomes ".5".
const DataItem kMixed[] = {{0.5, nullptr}, {0, " 12.5x"}, {1e20, nullptr}, {-3, nullptr}};

// A fatal read ends the program; its debug report (on standard output, sent to
// standard error here so the death test can see it) carries the error number.
void PrepareToDie() {
  dup2(2, 1);
  debugMode = 1;
}

// Runs inside EXPECT_EXIT's child: it optionally selects a block, then reads one item of the
// chosen kind.
void FatalRead(DataBlock* select, bool asText) {
  PrepareToDie();
  if (select) RESTOREDATA(select);
  if (asText) {
    RuntimeString t;
    READDATATEXT(&t);
  } else {
    double v;
    READDATANUMBER(&v);
  }
}

}  // namespace

TEST(DataLists, ReadsEveryItemOnceInOrder) {
  DataBlock tiles = {kTiles, 9, 0};
  EXPECT_EQ(RESTOREDATA(&tiles), &tiles);
  EXPECT_EQ(currentData, &tiles);
  double count;
  READDATANUMBER(&count);
  EXPECT_EQ(count, 8);
  const char* names[] = {"UP", "DOWN", "LEFT", "RIGHT", "STICKY", "SLIPPY", "SOLID", "SPARE"};
  for (const char* name : names) {
    // The target starts non-empty to show that a read replaces the text instead of appending to
    // it.
    RuntimeString s("old contents");
    READDATATEXT(&s);
    EXPECT_STREQ(s.CStr(), name);
  }
  EXPECT_EQ(tiles.readIndex, 9);
}

TEST(DataLists, ItemsConvertToTheKindRead) {
  DataBlock mixed = {kMixed, 4, 0};
  RESTOREDATA(&mixed);
  RuntimeString text;
  READDATATEXT(&text);
  EXPECT_STREQ(text.CStr(), ".5");
  double number;
  READDATANUMBER(&number);
  EXPECT_EQ(number, 12.5);
  READDATATEXT(&text);
  EXPECT_STREQ(text.CStr(), "1.000000000e+20");
  READDATANUMBER(&number);
  EXPECT_EQ(number, -3);

  DataBlock tiles = {kTiles, 9, 0};
  RESTOREDATA(&tiles);
  READDATANUMBER(&number);
  READDATANUMBER(&number);  // "UP" as a number
  EXPECT_EQ(number, 0);
}

TEST(DataLists, RestoreStartsAgainAndEachListKeepsItsPosition) {
  DataBlock a = {kMixed, 4, 0};
  DataBlock b = {kTiles, 9, 0};
  double v;
  RESTOREDATA(&a);
  for (int i = 0; i < 4; ++i) READDATANUMBER(&v);
  RESTOREDATA(&b);
  READDATANUMBER(&v);
  EXPECT_EQ(v, 8);
  RESTOREDATA(&a);  // read to its end before: readable again from item 0
  READDATANUMBER(&v);
  EXPECT_EQ(v, 0.5);
  // Selecting a again rewound only a, so b still sits after its first item.
  EXPECT_EQ(b.readIndex, 1);
}

using DataListsDeathTest = testing::Test;

TEST_F(DataListsDeathTest, ReadingPastTheEndEndsWithError20) {
  static DataBlock one = {kMixed, 1, 0};
  auto readTwice = [] {
    PrepareToDie();
    RESTOREDATA(&one);
    double v;
    READDATANUMBER(&v);
    READDATANUMBER(&v);
  };
  // The process still exits with code 0; only the report, ending in the line marker and error
  // number 20, shows the failed read.
  EXPECT_EXIT(readTwice(), testing::ExitedWithCode(0), "shutdown\n-End On Line\n20\n");
  static DataBlock tiles = {kTiles, 9, 9};  // already at its end
  tiles.readIndex = 9;
  currentData = &tiles;
  EXPECT_EXIT(FatalRead(nullptr, true), testing::ExitedWithCode(0), "-End On Line\n20\n");
  static DataBlock broken = {kTiles, 9, -4};  // a corrupt position is not read
  currentData = &broken;
  EXPECT_EXIT(FatalRead(nullptr, false), testing::ExitedWithCode(0), "-End On Line\n20\n");
}

TEST_F(DataListsDeathTest, ReadingWithNoListSelectedEndsWithError20) {
  currentData = nullptr;
  EXPECT_EXIT(FatalRead(nullptr, false), testing::ExitedWithCode(0), "-End On Line\n20\n");
  EXPECT_EXIT(FatalRead(nullptr, true), testing::ExitedWithCode(0), "-End On Line\n20\n");
  static DataBlock empty = {kTiles, 0, 0};
  EXPECT_EXIT(FatalRead(&empty, false), testing::ExitedWithCode(0), "-End On Line\n20\n");
}
