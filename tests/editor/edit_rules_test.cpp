#include <gtest/gtest.h>

#include <vector>

#include "editor/EditorButtons.h"
#include "editor/EditorState.h"
#include "tests/editor/EditorTestSupport.h"

namespace {

using EditRulesTest = EditorTest;

int Cell(int c, int r) { return r * 17 + c; }

TEST(EditRules, ToggleFoodNumbersNewFoodLastAndClosesUpOnRemoval) {
  LevelState s;
  struct Step {
    int c, r;
    double value;
    double food, order, nextOrder;
  } steps[] = {
      {1, 0, 5, 5, 1, 1},                                          // empty cell: numbered after all others
      {2, 0, 5, 5, 2, 2}, {3, 0, 7, 7, 3, 3}, {2, 0, 9, 9, 2, 3},  // another kind keeps its number
      {2, 0, 9, 0, 0, 2},                                          // same kind removes it
  };
  for (const Step& st : steps) {
    ToggleFood(s, st.c, st.r, st.value);
    EXPECT_EQ(s.food.At(Cell(st.c, st.r)), st.food) << st.c;
    EXPECT_EQ(s.order.At(Cell(st.c, st.r)), st.order) << st.c;
    EXPECT_EQ(s.nextOrder, st.nextOrder) << st.c;
  }
  EXPECT_EQ(s.order.At(Cell(1, 0)), 1);  // below the removed number: kept
  EXPECT_EQ(s.order.At(Cell(3, 0)), 2);  // above it: closed up

  // Food without a number leaves every number and the counter alone.
  s.food.At(Cell(5, 5)) = 4;
  ToggleFood(s, 5, 5, 4);
  EXPECT_EQ(s.food.At(Cell(5, 5)), 0);
  EXPECT_EQ(s.order.At(Cell(1, 0)), 1);
  EXPECT_EQ(s.order.At(Cell(3, 0)), 2);
  EXPECT_EQ(s.nextOrder, 2);
}

TEST(EditRules, NewFoodIsNumberedAboveEveryNumberInUseWhateverTheCounter) {
  // Food in cells 0.. with these numbers and the counter as left; the last
  // two are the counters honest edits leave.
  const struct {
    const char* shape;
    std::vector<double> orders;
    double counter, placed;
  } cases[] = {
      {"counter left below the numbers by a test play", {3, 1, 4, 2}, 2, 5},
      {"a 2 removed from a stored level with twins 1, 1, 2, 2", {1, 1, 2}, 1, 3},
      {"counter at the highest number", {1, 2}, 2, 3},
      {"counter above a gap left by a removal", {1}, 4, 5},
  };
  for (const auto& c : cases) {
    LevelState s;
    for (int i = 0; i < static_cast<int>(c.orders.size()); ++i) {
      s.food.At(i) = 1;
      s.order.At(i) = c.orders[i];
    }
    s.nextOrder = c.counter;
    ToggleFood(s, 5, 5, 3);
    EXPECT_EQ(s.order.At(Cell(5, 5)), c.placed) << c.shape;
    EXPECT_EQ(s.nextOrder, c.placed) << c.shape;
  }
}

TEST(EditRules, OrderAssignmentPassesOverNumberedOrEmptyCells) {
  LevelState s;
  s.food.At(Cell(0, 0)) = 1;
  s.food.At(Cell(1, 0)) = 1;
  s.order.At(Cell(1, 0)) = 7;
  double counter = 3;
  AssignOrder(s, 2, 0, counter);  // no food
  AssignOrder(s, 1, 0, counter);  // numbered
  EXPECT_EQ(counter, 3);
  EXPECT_EQ(s.order.At(Cell(1, 0)), 7);
  AssignOrder(s, 0, 0, counter);
  EXPECT_EQ(s.order.At(Cell(0, 0)), 3);
  EXPECT_EQ(counter, 4);
}

TEST(EditRules, UnorderedFoodIsNumberedAfterTheHighestInCellOrder) {
  LevelState s;
  s.food.At(20) = 1;
  s.order.At(20) = 4;
  s.food.At(10) = 2;
  s.food.At(3) = 3;
  s.order.At(50) = 2;  // a number on a cell without food still counts
  s.nextOrder = 9;
  NumberUnorderedFood(s);
  EXPECT_EQ(s.order.At(3), 5);
  EXPECT_EQ(s.order.At(10), 6);
  EXPECT_EQ(s.order.At(20), 4);
  EXPECT_EQ(s.nextOrder, 9);
  EXPECT_EQ(HighestOrder(s), 6);
}

TEST_F(EditRulesTest, ClearLevelEmptiesTheLevelAndKeepsCursorAndLevelNumber) {
  EditorState& e = loop.e;
  e.state.tiles.At(4) = 9;
  e.state.food.At(4) = 9;
  e.state.order.At(4) = 9;
  e.state.entities.At(3) = Entity{5, 2, 3, 4, 6, 7};
  e.cursorX = 5;
  e.cursorY = 6;
  e.levelNumber = 12;
  e.currentTile = 30;
  e.selectedEntity = 3;
  ClearLevel(e);
  EXPECT_EQ(e.state.timeLeft, 800);
  EXPECT_EQ(e.state.nextOrder, 0);
  EXPECT_EQ(e.state.tiles.At(4) + e.state.food.At(4) + e.state.order.At(4), 0);
  const Entity& n = e.state.entities.At(3);
  EXPECT_EQ(n.look, 1);
  EXPECT_EQ(n.kind + n.x + n.y, 0);
  EXPECT_EQ(n.heading, 6);  // motion state is not touched
  EXPECT_EQ(e.state.entities.At(0).look, 0);
  // The start where the editor's load shows a start that nothing marks, so
  // that play reads it in the same cell; the selection is on it.
  EXPECT_EQ(e.state.entities.At(0).x, 8);
  EXPECT_EQ(e.state.entities.At(0).y, 5);
  EXPECT_EQ(e.entityX, 8);
  EXPECT_EQ(e.entityY, 5);
  EXPECT_EQ(e.currentTile, 0);
  EXPECT_EQ(e.selectedEntity, 0);
  EXPECT_EQ(e.cursorX, 5);
  EXPECT_EQ(e.cursorY, 6);
  EXPECT_EQ(e.levelNumber, 12);
}

TEST_F(EditRulesTest, SelectingAtTheCursorPicksTheEntityThereOrMovesTheSelectedOne) {
  EditorState& e = loop.e;
  ClearLevel(e);
  // Every germ lies on 0,0: the lowest index is taken.
  e.selectedEntity = 5;
  e.cursorX = e.cursorY = 0;
  SelectEntityAtCursor(e);
  EXPECT_EQ(e.selectedEntity, 1);
  // The start lies in the middle.
  e.cursorX = 8;
  e.cursorY = 5;
  SelectEntityAtCursor(e);
  EXPECT_EQ(e.selectedEntity, 0);

  // The player's start moves and stays look 0, kind 0.
  e.cursorX = 4;
  e.cursorY = 2;
  SelectEntityAtCursor(e);
  const Entity& start = e.state.entities.At(0);
  EXPECT_EQ(start.x, 4);
  EXPECT_EQ(start.y, 2);
  EXPECT_EQ(start.look + start.kind, 0);

  // A kind-0 entity moved to an empty cell becomes a kind-1 germ.
  e.selectedEntity = 7;
  SelectEntity(e);
  e.cursorX = 9;
  e.cursorY = 9;
  SelectEntityAtCursor(e);
  const Entity& germ = e.state.entities.At(7);
  EXPECT_EQ(germ.kind, 1);
  EXPECT_EQ(germ.look, 1);
  EXPECT_EQ(e.entityX, 9);
  EXPECT_EQ(e.entityY, 9);

  // A click on the start stores the germ's choices and selects the start.
  e.currentKind = 6;
  e.cursorX = 4;
  e.cursorY = 2;
  SelectEntityAtCursor(e);
  EXPECT_EQ(germ.kind, 6);
  EXPECT_EQ(e.selectedEntity, 0);
  EXPECT_EQ(e.currentKind, 0);
}

TEST_F(EditRulesTest, StoredStartIsReadInTheCellTheEditorShowsByBothLoads) {
  const struct {
    const char* shape;
    double startX, startY, germKind, selected;
    double wantX, wantY;
  } cases[] = {
      {"start on 0,0 and no entity of any kind", 0, 0, 0, 0, 8, 5},
      {"the same with a germ selected", 0, 0, 0, 4, 8, 5},
      {"start on 0,0 beside a germ with a kind", 0, 0, 2, 0, 0, 0},
      {"start on 3,0 and no entity of any kind", 3, 0, 0, 0, 3, 0},
      {"start on 0,1 and no entity of any kind", 0, 1, 0, 0, 0, 1},
  };
  for (const auto& c : cases) {
    EditorState& e = loop.e;
    ClearLevel(e);
    e.levelNumber = 7;
    Entity& start = e.state.entities.At(0);
    start.x = c.startX;
    start.y = c.startY;
    e.state.entities.At(4).kind = c.germKind;
    e.selectedEntity = c.selected;
    SelectEntity(e);
    const double selectedX = e.entityX, selectedY = e.entityY;
    StoreEditedLevel(e);
    EXPECT_EQ(start.x, c.wantX) << c.shape;
    EXPECT_EQ(start.y, c.wantY) << c.shape;
    if (c.selected == 0) {
      EXPECT_EQ(e.entityX, c.wantX) << c.shape;
      EXPECT_EQ(e.entityY, c.wantY) << c.shape;
    } else {
      EXPECT_EQ(e.entityX, selectedX) << c.shape;
      EXPECT_EQ(e.entityY, selectedY) << c.shape;
    }
    LevelState fetched, played;
    FetchLevel(fetched, 7);
    ASSERT_TRUE(LoadPlayLevel(played, 7, 0));
    EXPECT_EQ(fetched.entities.At(0).x, c.wantX) << c.shape;
    EXPECT_EQ(fetched.entities.At(0).y, c.wantY) << c.shape;
    EXPECT_EQ(played.entities.At(0).x, c.wantX) << c.shape;
    EXPECT_EQ(played.entities.At(0).y, c.wantY) << c.shape;
  }
}

TEST_F(EditRulesTest, PlacingMovesTheSelectedEntityAndSetTileAddressesRowsOf17) {
  EditorState& e = loop.e;
  ClearLevel(e);
  e.selectedEntity = 3;
  e.currentKind = 4;
  e.currentLook = 2;
  e.cursorX = 16;
  e.cursorY = 10;
  PlaceEntity(e);
  const Entity& s = e.state.entities.At(3);
  EXPECT_EQ(s.x, 16);
  EXPECT_EQ(s.y, 10);
  EXPECT_EQ(s.kind, 4);
  EXPECT_EQ(s.look, 2);
  EXPECT_EQ(e.entityX, 16);
  EXPECT_EQ(e.entityY, 10);

  SetTile(e.state.tiles, 3, 2, 7);
  SetTile(e.state.food, 16, 10, 5);
  EXPECT_EQ(e.state.tiles.At(37), 7);
  EXPECT_EQ(e.state.food.At(186), 5);
}

TEST(EditorButtons, StepSelectionWrapsAcrossButtons) {
  DimArray<EditorButton> buttons;
  const int itemCounts[] = {4, 2, 1};
  for (int n : itemCounts) {
    EditorButton b;
    for (int k = 0; k < n; ++k) b.items.Append(ButtonItem());
    buttons.Append(b);
  }
  struct Case {
    double button, item, direction, wantButton, wantItem;
  } cases[] = {
      {0, 3, 1, 1, 0}, {2, 0, 1, 0, 0}, {0, 0, -1, 2, 0}, {1, 0, 0, 0, 3}, {0, 1, 1, 0, 2}, {1, 1, -1, 1, 0},
  };
  for (const Case& c : cases) {
    double button = c.button, item = c.item;
    StepSelection(buttons, button, item, c.direction);
    EXPECT_EQ(button, c.wantButton) << c.button << "/" << c.item << " " << c.direction;
    EXPECT_EQ(item, c.wantItem) << c.button << "/" << c.item << " " << c.direction;
  }
}

TEST_F(EditRulesTest, PickButtonTakesNewPressesOnButtonsAndItems) {
  struct Case {
    double x, y, hold;
    double button, item;  // before
    double result, wantButton, wantItem;
  } cases[] = {
      {38, 120, 1, 0, 0, 1, 2, 1},     // food palette's next item
      {23, 17, 1, 4, 5, 0, 0, 3},      // label strip of button 0: item kept, brought into range
      {38, 120, 2, 0, 0, 0, 0, 0},     // held pointer changes nothing
      {45, 41, 1, 4, 0, 1, 0, 1},      // right and bottom edges of an item are inside
      {320, 239, 1, 12, 0, 1, 12, 0},  // bottom-right corner of the exit button
      {200, 100, 1, 3, 0, 0, 3, 0},    // the view is not a button
  };
  for (const Case& c : cases) {
    Controls.pointerX = c.x;
    Controls.pointerY = c.y;
    Controls.pointerHold1 = c.hold;
    double button = c.button, item = c.item;
    EXPECT_EQ(PickButton(loop.buttons, button, item), c.result) << c.x << "," << c.y;
    EXPECT_EQ(button, c.wantButton) << c.x << "," << c.y;
    EXPECT_EQ(item, c.wantItem) << c.x << "," << c.y;
  }
}

TEST_F(EditRulesTest, ButtonsCarryTheirLabelsAndLabelsArePlacedByMode) {
  ASSERT_EQ(loop.buttons.dim0, 13);
  EXPECT_STREQ(loop.buttons.At(3).label.CStr(), "LABEL41");
  EXPECT_STREQ(loop.buttons.At(12).label.CStr(), "LABEL28");
  struct Case {
    int button;
    double n, wantX, wantY;
  } cases[] = {
      {5, 5, 47 + 36.5 - 15, 185},   // centred both ways
      {0, 4, 23 - 12, 18},           // top
      {8, 5, 122 + 61.5 - 15, 180},  // near the top
  };
  for (const Case& c : cases) {
    double x = 0, y = 0;
    LabelPosition(loop.buttons.At(c.button), c.n, 6, 8, x, y);
    EXPECT_EQ(x, c.wantX) << c.button;
    EXPECT_EQ(y, c.wantY) << c.button;
  }
  EditorButton odd = loop.buttons.At(0);
  odd.labelMode = 7;
  double x = 0, y = 0;
  LabelPosition(odd, 4, 6, 8, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 15);
}

}  // namespace
