// The editor's whole frames on a headless screen with scripted input under
// the virtual clock, over the game's own files: what is on view around a save.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "editor/LevelEditor.h"
#include "tests/game/GameEngineFixture.h"
#include "game/GameTypes.h"
#include "game/LevelBank.h"
#include "gfx2d/DrawCommands.h"
#include "platform/Display.h"
#include "runtime/FrameCommands.h"
#include "runtime/RuntimeGlobals.h"
#include "tests/FileProbes.h"
#include "tests/ScratchFolder.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

class EditorFrames : public GameEngineTest {
 protected:
  void SetUp() override {
    GameEngineTest::SetUp();
    if (BankCount() == 0) AllocBank(0, kLevelBankBytes);
    ClearBank(0, kLevelBankBytes);
  }

  static std::vector<uint16_t> Shown() {
    const uint16_t* pixels = platform::ShownPixels();
    return std::vector<uint16_t>(pixels, pixels + 320 * 240);
  }
};

// A save that fails shows "SAVE FAILED" for 1.5 s over the editor as it is,
// not over an empty screen: outside the message the frame is the editor's own.
TEST_F(EditorFrames, AFailedSaveIsToldOverTheEditor) {
  EditorLoop loop;
  StartLevelEditor(loop);
  const std::string folder = MakeScratchFolder("korvex-editor-frame");
  ASSERT_FALSE(folder.empty());
  ASSERT_EQ(chdir(folder.c_str()), 0);

  UseScript("0 touch 280 208 40\n40 release\n");  // the save button
  std::string printed;
  {
    FileSizeCeiling ceiling(1000);  // the bank cannot be written whole
    CaptureStdout();
    for (int frame = 0; frame < 100 && loop.activeButton != kButtonSave; ++frame) LevelEditorFrame(loop);
    printed = GetCapturedStdout();
  }
  ASSERT_EQ(loop.activeButton, kButtonSave);
  EXPECT_EQ(printed, "SaveLevelBank: could not write level.dat: File too large\n");

  const uint32_t presented = platform::PresentedFrameCount();
  const double before = GETELAPSEDMS();
  LevelEditorFrame(loop);
  EXPECT_EQ(platform::PresentedFrameCount(), presented + 1);
  EXPECT_GE(GETELAPSEDMS() - before, 1500) << "the message is held on view";
  const std::vector<uint16_t> told = Shown();
  LevelEditorFrame(loop);
  const std::vector<uint16_t> editor = Shown();

  double w = 0, h = 0;
  QUERYFONTSIZE(w, h);
  const int x0 = 48, y0 = 2, x1 = x0 + int(11 * w), y1 = y0 + int(h);
  // The active item's outline blinks with the clock, which the hold moved on.
  const ButtonItem& item = loop.buttons.At(kButtonSave).items.At(int(loop.activeItem));
  auto near = [](int v, double line) { return v >= int(line) - 1 && v <= int(line) + 1; };
  auto onOutline = [&](int x, int y) {
    const bool acrossX = x >= int(item.x) - 1 && x <= int(item.x + item.width) + 1;
    const bool acrossY = y >= int(item.y) - 1 && y <= int(item.y + item.height) + 1;
    return (acrossX && (near(y, item.y) || near(y, item.y + item.height))) ||
           (acrossY && (near(x, item.x) || near(x, item.x + item.width)));
  };
  int outside = 0, inside = 0, editorLit = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const int i = y * 320 + x;
      const bool inMessage = x >= x0 && x < x1 && y >= y0 && y < y1;
      if (onOutline(x, y)) continue;
      (inMessage ? inside : outside) += told[i] != editor[i];
      editorLit += !inMessage && editor[i] != 0;
    }
  EXPECT_EQ(outside, 0) << "pixels outside the message differ from the editor's frame";
  EXPECT_GT(inside, 0) << "no message";
  EXPECT_GT(editorLit, 320 * 240 / 4) << "the editor's frame is mostly empty";

  EXPECT_EQ(chdir(KORVEX_ASSET_DIR), 0);
  EXPECT_EQ(system(("rm -rf '" + folder + "'").c_str()), 0);
}

}  // namespace
