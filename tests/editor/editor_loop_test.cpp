/*
 * Tests of the editor loop driven through the EditorTest fixture: each test scripts frames with
 * Click, ClickCell, ClickItem and Press, then checks the edited LevelState, the loop's flags and
 * the bytes stored in bank 0. The offsets these tests use put level n's record at n * kRecord,
 * with tiles at cell r * 17 + c, food at 187 + 2 * cell, its order number at 188 + 2 * cell, the
 * start's x and y at 562 and 563, and the time divided by ten at 641. The loop's save and testPlay
 * callbacks are replaced by lambdas that record what they see. Pressed buttons act as follows: 1
 * activates the active item, 2 and 4 step the selection forward and back, 3 edits at the cursor,
 * and 5 and 6 take the lower or upper item of a pair.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/editor/EditorTestSupport.h"

namespace {

using EditorLoopTest = EditorTest;

// Record size used to find level n's bytes in bank 0 at n * kRecord.
constexpr int kRecord = kLevelRecordBytes;

TEST_F(EditorLoopTest, StartFetchesLevelOneWithItsCounterAndSelectsTheStart) {
  // Offsets 187 + 60 = 247 and 188 + 60 = 248 are cell 30's food and order; with 6 the only number
  // in use, the fetched counter is expected to be 6.
  Poke(1, 187 + 2 * 30, 3);  // food on cell 30 numbered 6
  Poke(1, 188 + 2 * 30, 6);
  Poke(1, 561, 9);  // the start's stored look is dropped
  Poke(1, 562, 4);
  Poke(1, 563, 7);
  StartEditorLoop(loop);
  const EditorState& e = loop.e;
  EXPECT_EQ(e.levelNumber, 1);
  EXPECT_EQ(e.state.nextOrder, 6);
  EXPECT_EQ(e.state.timeLeft, 800);
  EXPECT_EQ(e.selectedEntity, 0);
  EXPECT_EQ(e.entityX, 4);
  EXPECT_EQ(e.entityY, 7);
  EXPECT_EQ(e.currentLook, 0);
  EXPECT_EQ(e.cursorX + e.cursorY, 0);
  EXPECT_EQ(e.currentFood, 1);
  ASSERT_EQ(e.tileKindNames.dim0, 8);
  EXPECT_STREQ(e.tileKindNames.At(6).CStr(), "SOLID");
}

// Food item 1 raises the current food from 1 to 2. The first placement gets number 1, and a second
// click removes it, bringing the counter back to 0.
TEST_F(EditorLoopTest, FoodClickPlacesHeldPointerKeepsAndSecondClickRemoves) {
  ClickItem(kButtonFood, 1);  // next food: 2
  EXPECT_EQ(loop.e.currentFood, 2);
  Frame(FrameInput{true, CellX(3), CellY(2)});
  EXPECT_EQ(Food(3, 2), 2);
  EXPECT_EQ(Order(3, 2), 1);
  // Pointer x runs from 100 to 102, all inside cell 3 (pixels 95 to 110), so while the touch is
  // held it counts as a single edit.
  for (int i = 0; i < 3; ++i) Frame(FrameInput{true, CellX(3) + i, CellY(2)});
  EXPECT_EQ(Food(3, 2), 2);  // held: edited once
  Release();
  ClickCell(3, 2);
  EXPECT_EQ(Food(3, 2), 0);
  EXPECT_EQ(loop.e.state.nextOrder, 0);
}

// Two activations of tiles item 1 take the current tile from 0 to 2, which the drag then paints
// into cells 2 to 5 of row 4.
TEST_F(EditorLoopTest, DraggingPaintsEachCellOnceAndButton3EditsAtTheCursor) {
  ClickItem(kButtonTiles, 1);
  ClickItem(kButtonTiles, 1);
  for (int c = 2; c < 6; ++c) Frame(FrameInput{true, CellX(c), CellY(4)});
  Release();
  for (int c = 2; c < 6; ++c) EXPECT_EQ(Tile(c, 4), 2) << c;
  EXPECT_EQ(Tile(6, 4), 0);

  // Food: a drag over a cell and back toggles it on the way in only.
  ClickItem(kButtonFood, 0);
  // Cell 8 is entered first, then cell 9; the repeated frame on cell 9 must not toggle it off
  // again.
  Frame(FrameInput{true, CellX(8), CellY(8)});
  Frame(FrameInput{true, CellX(9), CellY(8)});
  Frame(FrameInput{true, CellX(9), CellY(8)});
  Release();
  EXPECT_EQ(Food(8, 8), 1);
  EXPECT_EQ(Food(9, 8), 1);

  // The stick moves the cursor one cell per new press; button 3 edits there.
  FrameInput right;
  // The pointer is kept on cell 9,8, so the cursor starts there. One new stick press moves it to
  // 10, and the food placed there is numbered 3 after 8,8 and 9,8.
  right.stickX = 1;
  right.x = Controls.pointerX;
  right.y = Controls.pointerY;
  Frame(right);
  Frame(right);  // held: no repeat
  EXPECT_EQ(loop.e.cursorX, 10);
  Press(3);
  EXPECT_EQ(Food(10, 8), 1);
  EXPECT_EQ(Order(10, 8), 3);
}

TEST_F(EditorLoopTest, PointerStillHeldFromTheMenuEditsNothingUntilReleased) {
  // Offset 160 is 9 * 17 + 7, so these two bytes are the tiles of cells 7,9 and 8,9.
  Poke(1, 160, 2);  // cells 7,9 and 8,9
  Poke(1, 161, 3);
  // A hold count of 2 makes the first touch a continued hold rather than a new press, as when the
  // pointer is still down from the menu.
  Controls.pointerButton1 = 1;
  Controls.pointerHold1 = 2;
  StartEditorLoop(loop);
  Frame(FrameInput{true, CellX(7), CellY(9)});
  Frame(FrameInput{true, CellX(8), CellY(9)});
  EXPECT_EQ(Tile(7, 9), 2);
  EXPECT_EQ(Tile(8, 9), 3);
  EXPECT_EQ(loop.e.cursorX, 0);
  Release();
  // The current tile is still 0, so the first new click clears the poked tile.
  ClickCell(7, 9);
  EXPECT_EQ(Tile(7, 9), 0);
}

TEST_F(EditorLoopTest, CursorStaysInsideTheField) {
  FrameInput in;
  in.stickX = -1;
  in.stickY = -1;
  Frame(in);
  EXPECT_EQ(loop.e.cursorX + loop.e.cursorY, 0);
  // Cells start at x = 47 + 16c and y = 1 + 16r, so 318.9 and 176.9 fall in column 16 and row 10,
  // the last cell of the 17 by 11 field.
  Frame(FrameInput{true, 318.9, 176.9});
  EXPECT_EQ(loop.e.cursorX, 16);
  EXPECT_EQ(loop.e.cursorY, 10);
  Release();
  in = FrameInput();
  in.stickX = 1;
  in.stickY = 1;
  Frame(in);
  EXPECT_EQ(loop.e.cursorX, 16);
  EXPECT_EQ(loop.e.cursorY, 10);

  // An entity off the field puts the cursor on the nearest cell.
  loop.e.state.entities.At(3).x = 40;
  loop.e.state.entities.At(3).y = -2;
  loop.e.selectedEntity = 3;
  SelectEntity(loop.e);
  EXPECT_EQ(loop.e.cursorX, 16);
  EXPECT_EQ(loop.e.cursorY, 0);
}

// Items 0 to 3 step the value down or up. The cases show that a step which would leave the range
// keeps the old value instead of clamping it: level item 3 takes 93 to 98 but leaves 94 at 94.
TEST_F(EditorLoopTest, LevelAndTimeStepsStopAtTheirLimits) {
  struct Case {
    int button, item;
    double from, to;
  } cases[] = {
      {kButtonLevel, 0, 5, 5},    {kButtonLevel, 0, 6, 1},    {kButtonLevel, 1, 0, 0},
      {kButtonLevel, 2, 99, 99},  {kButtonLevel, 3, 94, 94},  {kButtonLevel, 3, 93, 98},
      {kButtonTime, 0, 100, 100}, {kButtonTime, 0, 150, 100}, {kButtonTime, 1, 60, 50},
      {kButtonTime, 1, 50, 50},   {kButtonTime, 2, 990, 990}, {kButtonTime, 2, 980, 990},
      {kButtonTime, 3, 940, 940}, {kButtonTime, 3, 930, 980},
  };
  for (const Case& c : cases) {
    // A reference to whichever field the button edits, so that one loop can set and check both
    // kinds of case.
    double& value = c.button == kButtonLevel ? loop.e.levelNumber : loop.e.state.timeLeft;
    value = c.from;
    // The level cases fetch first, because a level step stores the edited level before it fetches
    // the next one.
    if (c.button == kButtonLevel) FetchEditedLevel(loop.e);
    ClickItem(c.button, c.item);
    EXPECT_EQ(c.button == kButtonLevel ? loop.e.levelNumber : loop.e.state.timeLeft, c.to)
        << c.button << "/" << c.item << " from " << c.from;
  }
}

TEST_F(EditorLoopTest, LevelStepStoresAndFetchesEvenAtItsLimit) {
  loop.e.levelNumber = 5;
  FetchEditedLevel(loop.e);
  ClickItem(kButtonFood, 0);
  ClickCell(1, 0);
  // Cell 1 already holds number 1 from the click, so the store numbers this food 2.
  loop.e.state.food.At(2) = 4;  // food without a number is numbered on the store
  loop.e.state.timeLeft = 330;
  ClickItem(kButtonLevel, 0);
  EXPECT_EQ(loop.e.levelNumber, 5);
  EXPECT_EQ(PeekBank(0, 5 * kRecord + 187 + 2 * 1), 1);
  EXPECT_EQ(PeekBank(0, 5 * kRecord + 188 + 2 * 2), 2);
  // Time 330 is stored as 33.
  EXPECT_EQ(PeekBank(0, 5 * kRecord + 641), 33);
  EXPECT_EQ(loop.e.state.nextOrder, 2);  // from the fetch
  EXPECT_EQ(loop.e.entityX, 8);          // the fetch placed the start
}

TEST_F(EditorLoopTest, OrderModeRenumbersByClicksAndNumbersTheRestWhenLeft) {
  // The four food cells are numbered 1 to 4 in cell order, so entering order mode is expected to
  // clear real numbers.
  for (int c = 0; c < 4; ++c) loop.e.state.food.At(c) = 1;
  NumberUnorderedFood(loop.e.state);
  ClickItem(kButtonOrder, 0);
  EXPECT_EQ(loop.orderMode, 1);
  EXPECT_EQ(loop.e.state.nextOrder, 0);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(Order(c, 0), 0);
  ClickCell(2, 0);
  ClickCell(0, 0);
  ClickCell(2, 0);  // already numbered: passed over
  EXPECT_EQ(Order(2, 0), 1);
  EXPECT_EQ(Order(0, 0), 2);
  // The assign counter holds the next number to hand out: 3 after two clicks that took 1 and 2.
  EXPECT_EQ(loop.assignCounter, 3);
  EXPECT_EQ(loop.orderMode, 1);  // clicks in the view do not leave it

  // Numbering the rest goes in cell order after the clicked numbers: cell 1 gets 3 and cell 3 gets
  // 4.
  Press(2);  // stepping away ends it
  EXPECT_EQ(loop.orderMode, 0);
  EXPECT_EQ(Order(1, 0), 3);
  EXPECT_EQ(Order(3, 0), 4);
  EXPECT_EQ(loop.e.state.nextOrder, 4);

  // Stepping back onto the order button does not start it again.
  Press(4);
  EXPECT_EQ(loop.activeButton, kButtonOrder);
  EXPECT_EQ(loop.orderMode, 0);
  EXPECT_EQ(Order(1, 0), 3);
  // Button 1 there does: every number cleared.
  Press(1);
  EXPECT_EQ(loop.orderMode, 1);
  EXPECT_EQ(HighestOrder(loop.e.state), 0);
}

TEST_F(EditorLoopTest, LeavingOrderModeBySaveSavesBeforeNumberingTheRest) {
  std::vector<int> savedOrders;
  // Reads the stored order bytes of cells 0 to 2 of level 1 at the moment the save runs.
  loop.save = [&] {
    for (int c = 0; c < 3; ++c) savedOrders.push_back(PeekBank(0, kRecord + 188 + 2 * c));
    return true;
  };
  for (int c = 0; c < 3; ++c) loop.e.state.food.At(c) = 1;
  ClickItem(kButtonOrder, 0);
  ClickCell(1, 0);
  ClickItem(kButtonSave, 0);
  // Only the clicked cell 1 carries a number when the save runs. Cells 0 and 2 are numbered 2 and
  // 3 afterwards.
  EXPECT_EQ(savedOrders, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(Order(0, 0), 2);
  EXPECT_EQ(Order(2, 0), 3);
  EXPECT_EQ(loop.orderMode, 0);
}

TEST_F(EditorLoopTest, PasteTakesOnlyTheLayersAndStoresThem) {
  // Before any copy the buffer is empty.
  loop.e.state.tiles.At(7) = 3;
  // The paste of the empty buffer is expected to overwrite both this stored byte and the tile set
  // above with 0.
  Poke(1, 7, 3);
  ClickItem(kButtonPaste, 0);
  EXPECT_EQ(Tile(7, 0), 0);
  EXPECT_EQ(PeekBank(0, kRecord + 7), 0);

  loop.e.state.tiles.At(7) = 12;
  loop.e.state.food.At(9) = 5;
  loop.e.state.food.At(11) = 6;
  loop.e.state.order.At(11) = 1;
  loop.e.state.entities.At(2) = Entity{4, 3, 3, 9, 0, 0};
  loop.e.state.timeLeft = 300;
  ClickItem(kButtonCopy, 0);
  // Level item 2 steps from level 1 to 2, so the paste lands on a different record.
  ClickItem(kButtonLevel, 2);
  ASSERT_EQ(loop.e.levelNumber, 2);
  ClickItem(kButtonPaste, 0);
  const LevelState& s = loop.e.state;
  EXPECT_EQ(Tile(7, 0), 12);
  EXPECT_EQ(s.order.At(11), 1);
  // Cell 11 keeps its number 1, and unnumbered cell 9 gets the next one, 2.
  EXPECT_EQ(s.order.At(9), 2);  // numbered after the highest
  EXPECT_EQ(s.timeLeft, 800);
  EXPECT_EQ(s.entities.At(2).kind, 0);
  EXPECT_EQ(s.entities.At(0).x, 8);
  EXPECT_EQ(s.entities.At(0).y, 5);
  EXPECT_EQ(PeekBank(0, 2 * kRecord + 7), 12);
  // Time is not pasted: level 2 keeps 800, stored as 80.
  EXPECT_EQ(PeekBank(0, 2 * kRecord + 641), 80);
}

TEST_F(EditorLoopTest, ExitArmsOnFirstActivationAndAnyOtherButtonDisarms) {
  ClickItem(kButtonExit, 0);
  EXPECT_EQ(loop.exitArmed, 1);
  ClickCell(4, 4);  // a click in the view keeps it
  EXPECT_EQ(loop.exitArmed, 1);
  // From the exit button's last item, Press(2) wraps to the first item; stepping alone does not
  // activate it, so the tile stays 0.
  Press(2);  // last item of the last button: to item 0 of button 0, nothing activated
  EXPECT_EQ(loop.activeButton, kButtonTiles);
  EXPECT_EQ(loop.activeItem, 0);
  EXPECT_EQ(loop.e.currentTile, 0);
  EXPECT_EQ(loop.exitArmed, 0);
  Press(4);  // back on exit: not armed again
  EXPECT_EQ(loop.activeButton, kButtonExit);
  EXPECT_EQ(loop.exitArmed, 0);
  // Press(5) activates the exit's item, which arms it again; the click that follows then stops the
  // loop.
  Press(5);
  EXPECT_EQ(loop.exitArmed, 1);
  EXPECT_EQ(loop.running, 1);
  ClickItem(kButtonExit, 0);
  EXPECT_EQ(loop.running, 0);
}

TEST_F(EditorLoopTest, Buttons5And6PickTheLowerOrUpperItemAndActivateIt) {
  // Press(6) on the tiles pair picks item 1, which raises the tile from 0 to 1.
  Press(6);  // tiles: next
  EXPECT_EQ(loop.e.currentTile, 1);
  EXPECT_EQ(loop.activeItem, 1);
  ClickItem(kButtonEntities, 0);
  Press(6);  // the upper item of the entity pair: next entity
  EXPECT_EQ(loop.activeItem, 1);
  EXPECT_EQ(loop.e.selectedEntity, 1);
  loop.activeItem = 5;
  Press(5);  // the kind pair: previous kind
  EXPECT_EQ(loop.activeItem, 4);
  // Time item 3 adds 50 (800 to 850), then Press(5) runs item 1 (-10, giving 840) and Press(6)
  // runs item 2 (+10, giving 850).
  ClickItem(kButtonTime, 3);
  Press(5);
  EXPECT_EQ(loop.activeItem, 1);
  EXPECT_EQ(loop.e.state.timeLeft, 840);
  Press(6);
  EXPECT_EQ(loop.activeItem, 2);
  EXPECT_EQ(loop.e.state.timeLeft, 850);
}

TEST_F(EditorLoopTest, LookAndKindItemsChangeGermsButNeverTheStart) {
  // Items 2 to 5 are the look and kind steps; with the start selected, none of them may give it a
  // look or kind.
  for (int item = 2; item < 6; ++item) ClickItem(kButtonEntities, item);
  const Entity& start = loop.e.state.entities.At(0);
  EXPECT_EQ(start.look + start.kind, 0);

  ClickItem(kButtonEntities, 1);  // entity 1 (look 1 after the fetch)
  // Item 3 raises look 1 to 2, and item 5 twice raises kind 0 to 2.
  ClickItem(kButtonEntities, 3);
  ClickItem(kButtonEntities, 5);
  ClickItem(kButtonEntities, 5);
  const Entity& germ = loop.e.state.entities.At(1);
  EXPECT_EQ(germ.look, 2);
  EXPECT_EQ(germ.kind, 2);
  EXPECT_EQ(loop.e.cursorX, germ.x);  // selecting jumped the cursor there
}

TEST_F(EditorLoopTest, TestPlayRunsOnACopyThatLeavesTheEditorUntouched) {
  ClickItem(kButtonFood, 0);
  ClickCell(2, 2);
  loop.e.state.food.At(0) = 3;  // unnumbered: numbered before the play
  Players.At(0).score = 500;
  Players.At(1).score = 77;
  loop.e.levelNumber = 4;
  double seenLives = 0, seenLevel = 0, seenCurrent = -1;
  // Observes the player record handed to play, then changes that copy so the test can check the
  // editor's level is not affected.
  loop.testPlay = [&] {
    PlayerRecord& p = Players.At(0);
    seenLives = p.lives;
    seenLevel = p.level;
    seenCurrent = CurrentPlayer;
    EXPECT_EQ(p.score, 0);
    // Cell 2,2 was clicked first and took number 1, so the unnumbered food in cell 0 is numbered 2
    // before play.
    EXPECT_EQ(p.state.order.At(0), 2);
    // Play eats the food on its copy.
    p.state.food.At(2 * 17 + 2) = 0;
    p.state.food.At(0) = 0;
    p.state.entities.At(0).x = 1;
  };
  CurrentPlayer = 1;
  ClickItem(kButtonTestPlay, 0);
  EXPECT_EQ(seenLives, 1);
  EXPECT_EQ(seenLevel, 4);
  EXPECT_EQ(seenCurrent, 0);
  EXPECT_EQ(Food(2, 2), 1);
  EXPECT_EQ(loop.e.state.food.At(0), 3);
  EXPECT_EQ(loop.e.state.entities.At(0).x, 8);
  EXPECT_EQ(Players.At(1).score, 77);
  // Offset 4 * kRecord + 187 is cell 0's food in level 4, written before play starts.
  EXPECT_EQ(PeekBank(0, 4 * kRecord + 187), 3);  // stored before the play
}

TEST_F(EditorLoopTest, FoodPlacedAfterATestPlayOrAStepToTheOrderPaletteIsNumberedAfterAllOthers) {
  enum Action { kTestPlay, kNumberByStepping };
  // Food on cells 0..3 of row 0 of level 1 with these numbers (0: none).
  const struct {
    const char* shape;
    double orders[4];
    Action action;
  } cases[] = {
      {"test play of a level without numbers", {0, 0, 0, 0}, kTestPlay},
      {"test play of a level with some numbers", {0, 1, 0, 2}, kTestPlay},
      {"a click on unnumbered food, the order palette reached by stepping", {0, 1, 0, 2}, kNumberByStepping},
  };
  for (const auto& c : cases) {
    // Each case starts from an empty bank and a fresh editor, so numbers from one case cannot leak
    // into the next.
    ClearBank(0, kLevelBankBytes);
    for (int i = 0; i < 4; ++i) {
      Poke(1, 187 + 2 * i, 1);
      Poke(1, 188 + 2 * i, c.orders[i]);
    }
    StartEditorLoop(loop);
    ClickItem(kButtonFood, 1);  // food kind 2
    if (c.action == kTestPlay) {
      ClickItem(kButtonTestPlay, 0);
      ClickItem(kButtonFood, 1);
    } else {
      Press(2);  // onto the order palette without starting the order mode
      ASSERT_EQ(loop.activeButton, kButtonOrder) << c.shape;
      ASSERT_EQ(loop.orderMode, 0) << c.shape;
      ClickCell(0, 0);
      Press(4);  // back on the food palette
    }
    // In the first two cases all four food cells end up numbered, so highest is 4 and the two new
    // cells must get 5 and 6.
    const double highest = HighestOrder(loop.e.state);
    EXPECT_EQ(loop.e.state.nextOrder, highest) << c.shape << ": the counter shows the last number";
    ClickCell(5, 5);
    ClickCell(6, 5);
    EXPECT_EQ(Order(5, 5), highest + 1) << c.shape;
    EXPECT_EQ(Order(6, 5), highest + 2) << c.shape;
    // Every number in use once, as play eats them one by one.
    std::vector<int> uses(188, 0);
    for (int i = 0; i < 187; ++i) {
      if (loop.e.state.food.At(i) != 0) ++uses.at(static_cast<size_t>(loop.e.state.order.At(i)));
    }
    for (int n = 1; n <= highest + 2; ++n) EXPECT_EQ(uses[n], 1) << c.shape << ": number " << n;
  }
}

TEST_F(EditorLoopTest, AClearedLevelIsStoredWithItsStartWhereTheEditorAndPlayReadIt) {
  // Germs left at kind 0 mean no germ is marked, the layout the clear and load tests treat as a
  // start shown at 8,5.
  Poke(1, 562, 4);  // a start placed on 4,7 beside germs of no kind
  Poke(1, 563, 7);
  StartEditorLoop(loop);
  double playedX = -1, playedY = -1;
  loop.testPlay = [&] {
    playedX = Players.At(0).state.entities.At(0).x;
    playedY = Players.At(0).state.entities.At(0).y;
  };
  ClickItem(kButtonClear, 0);
  const Entity& start = loop.e.state.entities.At(0);
  EXPECT_EQ(start.x, 8);
  EXPECT_EQ(start.y, 5);
  EXPECT_EQ(loop.e.entityX, 8);
  EXPECT_EQ(loop.e.entityY, 5);
  ClickItem(kButtonSave, 0);
  EXPECT_EQ(PeekBank(0, kRecord + 562), 8);
  EXPECT_EQ(PeekBank(0, kRecord + 563), 5);
  LevelState fetched, played;
  FetchLevel(fetched, 1);
  ASSERT_TRUE(LoadPlayLevel(played, 1, 0));
  EXPECT_EQ(fetched.entities.At(0).x, 8);
  EXPECT_EQ(fetched.entities.At(0).y, 5);
  EXPECT_EQ(played.entities.At(0).x, 8);
  EXPECT_EQ(played.entities.At(0).y, 5);
  ClickItem(kButtonTestPlay, 0);
  EXPECT_EQ(playedX, 8);
  EXPECT_EQ(playedY, 5);
  // Away and back: the editor shows the start where it was.
  ClickItem(kButtonLevel, 2);
  ClickItem(kButtonLevel, 1);
  EXPECT_EQ(loop.e.state.entities.At(0).x, 8);
  EXPECT_EQ(loop.e.state.entities.At(0).y, 5);
}

TEST_F(EditorLoopTest, LookStaysIn1To63AndKindIn0To21) {
  // Selects entity 1, since the start never takes a look or kind.
  ClickItem(kButtonEntities, 1);  // entity 1
  const struct {
    int item;
    double look, kind, lookAfter, kindAfter;
  } cases[] = {
      {3, 62, 5, 63, 5}, {3, 63, 5, 63, 5}, {2, 2, 5, 1, 5}, {2, 1, 5, 1, 5},
      {5, 7, 20, 7, 21}, {5, 7, 21, 7, 21}, {4, 7, 1, 7, 0}, {4, 7, 0, 7, 0},
  };
  for (const auto& c : cases) {
    loop.e.currentLook = c.look;
    loop.e.currentKind = c.kind;
    ClickItem(kButtonEntities, c.item);
    const Entity& germ = loop.e.state.entities.At(1);
    EXPECT_EQ(germ.look, c.lookAfter) << "item " << c.item << " from " << c.look << ", " << c.kind;
    EXPECT_EQ(germ.kind, c.kindAfter) << "item " << c.item << " from " << c.look << ", " << c.kind;
  }
}

TEST_F(EditorLoopTest, FillEverySecondCellPaintsTheOddCells) {
  loop.e.currentTile = 3;
  // Fills all 187 cells with tile 3 first, so the even cells show that item 3 leaves them alone.
  ClickItem(kButtonTiles, 2);  // every cell
  loop.e.currentTile = 7;
  ClickItem(kButtonTiles, 3);
  // Odd indices 1, 3, ... 185 (93 cells) take tile 7, and the other 94 keep 3.
  for (int i = 0; i < 187; ++i) EXPECT_EQ(loop.e.state.tiles.At(i), i % 2 == 1 ? 7 : 3) << i;
}

}  // namespace
