// What the display shows, end to end: the driver program sets up the screen
// device, draws through the blitter and flips; run headless it writes the
// frames asked for as PNG files and a frame log, run in a window under Xvfb
// it shows the same pictures (read back from the window's surface).
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Xvfb.h"
#include "driver_frames.h"
#include "tests/ScratchFolder.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Reads an 8-bit RGB PNG back into RGB565; empty on failure.
std::vector<uint16_t> ReadPng(const std::string& path, int* w, int* h) {
  std::vector<uint16_t> out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return out;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return {};
  }
  png_init_io(png, f);
  png_read_info(png, info);
  *w = static_cast<int>(png_get_image_width(png, info));
  *h = static_cast<int>(png_get_image_height(png, info));
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return {};
  }
  std::vector<png_byte> row(size_t(*w) * 3);
  out.resize(size_t(*w) * *h);
  for (int y = 0; y < *h; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (int x = 0; x < *w; ++x) {
      const png_byte* p = &row[x * 3];
      // Widened channels carry zero low bits, so this is exact.
      out[y * *w + x] = uint16_t((p[0] & 0xF8) << 8 | (p[1] & 0xFC) << 3 | p[2] >> 3);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  fclose(f);
  return out;
}

// How a headless start line ends: what runs and how to stop it.
const std::string kHeadlessEnd = ": running without a window, Ctrl-C ends it\n";

struct DriverRun {
  int status = -1;
  std::string out, err, dir;
  ~DriverRun() {
    if (!dir.empty()) system(("rm -rf " + dir).c_str());
  }
};

// Runs the driver for three frames with the given environment in front,
// capturing into a fresh folder unless another is named.
DriverRun RunDriver(const std::string& env, const char* frames, const std::string& captureDir = "") {
  DriverRun r;
  r.dir = MakeScratchFolder("korvex-display");
  std::string cmd = "env " + env + " KORVEX_CAPTURE_DIR=" + (captureDir.empty() ? r.dir : captureDir) +
                    " KORVEX_CAPTURE_FRAMES=" + frames + " KORVEX_FRAME_LOG=" + r.dir + "/frames.log " +
                    SCREEN_DRIVER + " 3 >" + r.dir + "/out 2>" + r.dir + "/err";
  int s = system(cmd.c_str());
  r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  r.out = ReadFile(r.dir + "/out");
  r.err = ReadFile(r.dir + "/err");
  return r;
}

std::string ExpectedLogLine(int frame, const std::vector<uint16_t>& pixels) {
  char line[32];
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(pixels.data()), pixels.size() * 2);
  snprintf(line, sizeof line, "%d %08lx\n", frame, crc);
  return line;
}

enum class Shown { kHeadless, kWindow };

// Frame 0 shows buffer A as the set-up finds it: never-written memory, which
// a window keeps black.
std::vector<uint16_t> Frame(int frame, Shown shown = Shown::kHeadless) {
  std::vector<uint16_t> p(320 * 240, shown == Shown::kWindow ? 0 : 0xF81F);
  if (frame > 0) driver::Expected(frame, p.data());
  return p;
}

void ExpectShownFrames(const DriverRun& r, Shown shown = Shown::kHeadless, bool allCaptured = false) {
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Cleaning up..."), std::string::npos) << r.out;
  std::string log;
  for (int f = 0; f <= 3; ++f) log += ExpectedLogLine(f, Frame(f, shown));
  EXPECT_EQ(ReadFile(r.dir + "/frames.log"), log);
  for (int f : {1, 3}) {
    char name[32];
    snprintf(name, sizeof name, "/frame-%06d.png", f);
    int w = 0, h = 0;
    std::vector<uint16_t> png = ReadPng(r.dir + name, &w, &h);
    ASSERT_EQ(w, 320) << name;
    ASSERT_EQ(h, 240) << name;
    std::vector<uint16_t> want = Frame(f);
    for (int i = 0; i < 320 * 240; ++i) {
      ASSERT_EQ(png[i], want[i]) << name << " at " << i % 320 << "," << i / 320;
    }
  }
  EXPECT_EQ(access((r.dir + "/frame-000002.png").c_str(), F_OK) == 0, allCaptured);
}

TEST(Display, HeadlessRunWritesTheShownFramesAskedFor) {
  DriverRun r = RunDriver("KORVEX_HEADLESS=1", "1,3");
  EXPECT_EQ(r.err, "korvex: display headless (KORVEX_HEADLESS is set)" + kHeadlessEnd);
  ExpectShownFrames(r);
}

TEST(Display, NoDisplayFallsBackToHeadlessSayingWhy) {
  DriverRun r = RunDriver("-u KORVEX_HEADLESS -u DISPLAY", "1,3");
  EXPECT_EQ(r.err, "korvex: display headless (DISPLAY is not set)" + kHeadlessEnd);
  ExpectShownFrames(r);
}

TEST(Display, UnreachableDisplayFallsBackToHeadlessSayingWhy) {
  // Never a display in the terminal: SDL's character-art drivers are no window.
  const std::string display = UnusedDisplay();
  DriverRun r = RunDriver("-u KORVEX_HEADLESS DISPLAY=" + display, "1,3");
  // SDL's own reason follows: a display that opens now and then is told
  // from one that never does.
  const std::string start = "korvex: display headless (the X display \"" + display + "\" cannot be opened: ";
  EXPECT_EQ(r.err.rfind(start, 0), 0u) << r.err;
  const size_t end = r.err.size() - kHeadlessEnd.size();
  EXPECT_EQ(r.err.substr(end), kHeadlessEnd) << r.err;
  EXPECT_GT(end, start.size() + 1) << "no reason in: " << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << "terminal control codes on standard output";
  ExpectShownFrames(r);
}

TEST(Display, CaptureListTakesRangesAndReportsWhatItCannotRead) {
  DriverRun r = RunDriver("KORVEX_HEADLESS=1", "0,2-3,x");
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("KORVEX_CAPTURE_FRAMES: cannot read \"x\""), std::string::npos) << r.err;
  for (int f = 0; f <= 3; ++f) {
    char name[32];
    snprintf(name, sizeof name, "/frame-%06d.png", f);
    EXPECT_EQ(access((r.dir + name).c_str(), F_OK) == 0, f != 1) << name;
  }
}

TEST(Display, UnwritableCaptureFolderIsReported) {
  DriverRun r = RunDriver("KORVEX_HEADLESS=1", "1", "/nonexistent/folder");
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("cannot write capture /nonexistent/folder/frame-000001.png"), std::string::npos)
      << r.err;
}

// Captures are written as saves are: a link planted under a capture's name
// in a shared folder is replaced, never written through (nor is the file it
// names made), and a folder bearing the name is left and reported.
TEST(Display, CapturesNeverWriteThroughALinkUnderTheirName) {
  const std::string shared = MakeScratchFolder("korvex-shared"),
                    outside = MakeScratchFolder("korvex-outside");
  ASSERT_FALSE(shared.empty() || outside.empty());
  std::ofstream(outside + "/victim") << "kept";
  ASSERT_EQ(symlink((outside + "/victim").c_str(), (shared + "/frame-000001.png").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/made").c_str(), (shared + "/frame-000003.png").c_str()), 0);
  ASSERT_EQ(mkdir((shared + "/frame-000002.png").c_str(), 0700), 0);
  DriverRun r = RunDriver("KORVEX_HEADLESS=1", "1-3", shared);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(outside + "/victim"), "kept");
  EXPECT_NE(access((outside + "/made").c_str(), F_OK), 0) << "a capture was written through a dangling link";
  for (int f : {1, 3}) {
    char name[32];
    snprintf(name, sizeof name, "/frame-%06d.png", f);
    struct stat st;
    ASSERT_EQ(lstat((shared + name).c_str(), &st), 0) << name;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
    int w = 0, h = 0;
    EXPECT_EQ(ReadPng(shared + name, &w, &h), Frame(f)) << name;
  }
  struct stat st;
  EXPECT_TRUE(stat((shared + "/frame-000002.png").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  EXPECT_NE(r.err.find("cannot write capture " + shared + "/frame-000002.png"), std::string::npos) << r.err;
  EXPECT_EQ(system(("test -z \"$(ls -A '" + shared + "' | grep -v '^frame-00000[123].png$')\"").c_str()), 0)
      << "a temporary was left";
  EXPECT_EQ(system(("rm -rf '" + shared + "' '" + outside + "' '" + r.dir + "'").c_str()), 0);
}

class WindowDisplay : public WindowTest {};

TEST_F(WindowDisplay, ShowsTheSameFramesAsHeadless) {
  DriverRun r = RunDriver("-u KORVEX_HEADLESS" + Display(), "1,3");
  EXPECT_EQ(r.err, "korvex: display in a window, 640x480 (scale 2)\n");
  ExpectShownFrames(r, Shown::kWindow);
}

// A window larger than the screen (Xvfb's is 800x600) takes the largest
// scale that fits, and the start line says so; the frames are the same.
TEST_F(WindowDisplay, AWindowLargerThanTheScreenTakesTheLargestScaleThatFits) {
  const struct {
    const char* scale;
    const char* line;
  } cases[] = {
      {"8",
       "korvex: display in a window, 640x480 (scale 2; scale 8 would make 2560x1920, larger than the 800x600 "
       "screen)\n"},
      {"3",
       "korvex: display in a window, 640x480 (scale 2; scale 3 would make 960x720, larger than the 800x600 "
       "screen)\n"},
      {"2", "korvex: display in a window, 640x480 (scale 2)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    DriverRun r = RunDriver(std::string("KORVEX_HEADLESS=0 KORVEX_SCALE=") + c.scale + Display(), "1,3");
    EXPECT_EQ(r.err, c.line);
    ExpectShownFrames(r, Shown::kWindow);
  }
}

TEST_F(WindowDisplay, ScaleIsASetting) {
  DriverRun r = RunDriver("KORVEX_HEADLESS=0 KORVEX_SCALE=1" + Display(), "all");
  EXPECT_EQ(r.err, "korvex: display in a window, 320x240 (scale 1)\n");
  ExpectShownFrames(r, Shown::kWindow, true);
  // The window opens black: no flash of the memory the set-up selects.
  int w = 0, h = 0;
  EXPECT_EQ(ReadPng(r.dir + "/frame-000000.png", &w, &h), Frame(0, Shown::kWindow));
}

}  // namespace
