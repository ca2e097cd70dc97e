#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "gfx2d/RgbaImage.h"
#include "probe_runner.h"

namespace {

// The start-up probe in a folder of its own with the game's small font
// beside it, run headless on the virtual clock.
class StartupProbe {
 public:
  StartupProbe() : folder_(STARTUP_PROBE_PATH, "startup_probe") {
    folder_.CopyFile(SMALL_FONT_PATH, "smalfont.bmp");
  }

  ProbeFolder& folder() { return folder_; }

  ProbeResult Run(const std::string& args, const std::string& env = "") {
    return folder_.Run(args, "KORVEX_HEADLESS=1 KORVEX_VIRTUAL_CLOCK=1 SDL_AUDIODRIVER=dummy " + env);
  }

  std::string WriteScript(const std::string& text) {
    std::string path = folder_.dir() + "/script.txt";
    FILE* f = fopen(path.c_str(), "w");
    if (f) {
      fputs(text.c_str(), f);
      fclose(f);
    }
    return path;
  }

 private:
  ProbeFolder folder_;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The traced engine calls, directory changes and "Init OK" up to start-up's end.
std::vector<std::string> StartTrace(const std::string& output) {
  std::vector<std::string> trace;
  for (const std::string& line : Lines(output)) {
    if (line.rfind("> ", 0) == 0 || line.rfind("chdir(", 0) == 0 || line == "Init OK") {
      trace.push_back(line);
    }
    if (line == "Init OK") break;
  }
  return trace;
}

std::vector<double> FrameTimes(const std::string& output) {
  std::vector<double> times;
  for (const std::string& line : Lines(output)) {
    if (line.rfind("frame ", 0) == 0) times.push_back(atof(line.c_str() + 6));
  }
  return times;
}

// What the frame call does once the frame is drawn, as traced.
const std::vector<std::string> kFrameCall = {
    "> ReadButtons", "> GetPadState 0",    "> SetFrameFlag 0",      "> ShowFrame",
    "> SetAlpha 0",  "> DrawBackground 0", "> SetViewport 0 0 0 0", "> SETTEXTUREMODE 0",
};

}  // namespace

TEST(StartUp, BringsTheEngineUpInOrderAndShowsLoading) {
  StartupProbe p;
  const std::string dir = p.folder().dir();
  ProbeResult r = p.Run("start", "KORVEX_CAPTURE_FRAMES=1,2 KORVEX_CAPTURE_DIR='" + dir + "'");
  std::vector<std::string> expected = {
      "> RegisterExitToMenu",
      "> OpenGLRainbows",
      "> InitGraphics null 320 240 0 60 2 1",
      "> InputDevice",
      "> SoundSystem",
      "> NetSession",
      "> Rainbows3D on the screen",
      "> IsaacSeed 2147483647",
      "> SetScreenFlag",
      "> InputDevice::Open 0 null 1",
      "chdir(\"" + dir + "\") = 1",
      "> ASSIGNCRATES " + dir + " " + dir,
      "> WIPESCREEN",
      "> ShowFrame",
      "> SetViewport 0 0 0 0",
      "> LOADFONTIMAGE \"\" 0",
      "> LOADFONTIMAGE \"smalfont.bmp\" 0",
      "> PRINTTEXT \"Loading...\" 120 116",  // centred in 8 x 8 glyphs
  };
  expected.insert(expected.end(), kFrameCall.begin(), kFrameCall.end());
  expected.push_back("Init OK");
  EXPECT_EQ(StartTrace(r.output), expected) << r.output;
  // Right after start-up both frame stamps and the timer origin are equal.
  EXPECT_NE(r.output.find("Init OK\nstarted: frame time 1.000, elapsed 1.000\n"), std::string::npos);

  // Frame 1 is the cleared screen, frame 2 the "Loading..." text in the small
  // font: every glyph cell lit somewhere, nothing lit outside the text.
  RgbaImage cleared, loading;
  ASSERT_EQ(cleared.LoadPng((dir + "/frame-000001.png").c_str(), kNoColourKey), 1);
  ASSERT_EQ(loading.LoadPng((dir + "/frame-000002.png").c_str(), kNoColourKey), 1);
  ASSERT_EQ(loading.width, 320);
  ASSERT_EQ(loading.height, 240);
  std::vector<int> litPerGlyph(10, 0);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      const uint8_t* c = cleared.PixelAt(x, y);
      ASSERT_EQ(c[0] | c[1] | c[2], 0) << x << "," << y;
      const uint8_t* px = loading.PixelAt(x, y);
      if (!(px[0] | px[1] | px[2])) continue;
      ASSERT_TRUE(x >= 120 && x < 200 && y >= 116 && y < 124) << x << "," << y;
      ++litPerGlyph[(x - 120) / 8];
    }
  }
  for (int g = 0; g < 10; ++g) EXPECT_GT(litPerGlyph[g], 0) << "glyph " << g;
}

TEST(StartUp, FramesArePacedAtSixtyPerSecond) {
  StartupProbe p;
  ProbeResult r = p.Run("frames 61");
  std::vector<double> times = FrameTimes(r.output);
  ASSERT_EQ(times.size(), 61u) << r.output;
  // The first frame follows start-up's own last frame closely; from then on
  // each frame waits for its deadline, 1000/60 ms after the one before.
  double sum = 0;
  for (size_t i = 1; i < times.size(); ++i) {
    EXPECT_GE(times[i], 15.0) << i;
    EXPECT_LE(times[i], 18.0) << i;
    sum += times[i];
  }
  EXPECT_NEAR(sum, 1000.0, 2.0);
  EXPECT_NE(r.output.find("still running\nshutdown\n"), std::string::npos);
}

// Both volume buttons, and only both: either one alone is an ordinary key.
TEST(StartUp, ExitCombinationOfBothVolumeButtonsEndsTheProgramOnlyWhileEnabled) {
  const struct {
    const char* mode;
    const char* held;
    bool ends;
  } cases[] = {{"frames", "volup+voldown", true},
               {"combo-off", "volup+voldown", false},
               {"frames", "volup", false},
               {"frames", "voldown", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.held);
    StartupProbe p;
    std::string script = p.WriteScript(std::string("0 buttons none\n200 buttons ") + c.held + "\n");
    ProbeResult r = p.Run(std::string(c.mode) + " 30", "KORVEX_INPUT_SCRIPT='" + script + "'");
    const size_t frames = FrameTimes(r.output).size();
    const bool ran = r.output.find("still running") != std::string::npos;
    if (c.ends) {
      EXPECT_FALSE(ran) << c.mode;
      EXPECT_GT(frames, 5u) << c.mode;  // the buttons come at 200 ms
      EXPECT_LT(frames, 30u) << c.mode;
    } else {
      EXPECT_TRUE(ran) << c.mode;
      EXPECT_EQ(frames, 30u) << c.mode;
    }
    EXPECT_NE(r.output.find("shutdown\n"), std::string::npos) << c.mode;
    EXPECT_EQ(r.status, 0) << c.mode;
  }
}

TEST(StartUp, DisplayModeIsStoredAndPresentsFiveFrames) {
  StartupProbe p;
  ProbeResult r = p.Run("display");
  const std::string after = r.output.substr(r.output.find("Init OK"));
  size_t shown = 0;
  for (size_t at = after.find("> ShowFrame"); at != std::string::npos; at = after.find("> ShowFrame", at + 1))
    if (at < after.find("mode ")) ++shown;
  EXPECT_EQ(shown, 5u);
  EXPECT_NE(after.find("mode 640 480 1, screen 320 240\n"), std::string::npos) << after;
}

TEST(StartUp, NormalEndBecomesTheMenuProgram) {
  StartupProbe p;
  p.folder().AddMenu("gp2xmenu.pge");
  ProbeResult r = p.Run("start");
  const std::string dir = p.folder().dir();
  const std::string end = "still running\nshutdown\n";
  ASSERT_NE(r.output.find(end), std::string::npos) << r.output;
  const std::string tail = r.output.substr(r.output.find(end));
  EXPECT_NE(tail.find("chdir(\"" + dir + "\") = 1\nmenu argv0=gp2xmenu.gpe cwd=" + dir + "\n"),
            std::string::npos)
      << tail;
  EXPECT_EQ(r.status, 7);
}
