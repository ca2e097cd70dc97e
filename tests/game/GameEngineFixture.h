// Tests over the game's engine as the start-up leaves it: set up once per
// program, each test starting with an empty input script and default controls.
#pragma once
#include <gtest/gtest.h>

#include "GameEngineSupport.h"
#include "ScriptedInput.h"

class GameEngineTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(kScriptedInputClock);
    ASSERT_TRUE(StartGameEngine(KORVEX_ASSET_DIR));
  }
  void SetUp() override {
    UseScript("0 buttons none\n");
    Controls = ControlsState();
    SpeedFactor = 1;
  }
  void TearDown() override { platform::UseInputScript(nullptr); }
};
