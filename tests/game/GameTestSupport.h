// Shared set-up of the game's rule tests: a private working folder, bank 0
// of the level bank cleared, and the globals the rules read reset.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "files/FilesTestSupport.h"
#include "game/GameGlobals.h"
#include "game/LevelBank.h"
#include "runtime/RuntimeGlobals.h"

class GameTest : public InTempFolder {
 protected:
  void SetUp() override {
    InTempFolder::SetUp();
    if (BankCount() == 0) AllocBank(0, kLevelBankBytes);
    ClearBank(0, kLevelBankBytes);
    DrawSettings = DrawSettingsRecord();
    CurrentPlayer = 0;
    LastPlayerIndex = 0;
    FloatingTextNext = 0;
    FloatingTexts.Dim(20);
    Players.Dim(2);
    if (FoodPoints.data == nullptr) ReadFoodPoints();
  }

  // Byte `offset` of level record `level` in bank 0.
  static void Poke(int level, int offset, double value) {
    PokeBank(0, level * kLevelRecordBytes + offset, value);
  }
};

// The fatal path ends the process: its report goes where the death test reads it.
inline void PrepareToDie() {
  setenv("KORVEX_ROOT", (testing::TempDir() + "korvex-game-root").c_str(), 1);
  dup2(2, 1);
  debugMode = 1;
}
