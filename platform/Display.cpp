// Stands in for the console's LCD: each presented frame goes to the window or
// headless backend, then to the frame log and the PNG captures. Settings:
//   KORVEX_HEADLESS        1: no window; 0: a window is wanted; unset: a
//                          window when DISPLAY is set and SDL video opens
//   KORVEX_SCALE           window scale, 1..8 (default 2; the largest that
//                          fits a smaller screen is taken instead)
//   KORVEX_CAPTURE_FRAMES  frames to write as PNG: "all" or "0,5,10-20"
//   KORVEX_CAPTURE_DIR     folder of the captures (default: the current
//                          folder when the display opens)
//   KORVEX_FRAME_LOG       file that gets one line per frame: number, CRC-32
//   KORVEX_LAST_FRAME      the program ends (exit(0), as closing the window
//                          does) once this frame is shown and captured
// Relative paths are taken from the folder the program started in. The
// program refuses wrong settings before it starts (platform/Settings.h);
// here a wrong one is reported and left at its default.
// Frames are numbered from 0 (the one shown by the screen set-up). Limits: the
// picture is taken when the frame is selected, not scanned out over time.
#include "platform/Display.h"

#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/DisplayBackend.h"
#include "platform/PngWriter.h"
#include "platform/ReplacingFile.h"
#include "platform/Rgb565.h"
#include "platform/Settings.h"
#include "platform/Signals.h"

namespace platform {

namespace {

constexpr int kPixels = kDisplayWidth * kDisplayHeight;

FrameRanges ParseFrames(const char* text) {
  FrameRanges f;
  const char* rest;
  if (text && !ReadFrameList(text, &f, &rest))
    fprintf(stderr, "korvex: %s: cannot read \"%s\"\n", SettingName(Setting::kCaptureFrames),
            EscapedText(rest).c_str());
  return f;
}

struct Display {
  std::unique_ptr<DisplayBackend> backend;
  FrameRanges capture;
  std::string captureDir;
  FILE* frameLog = nullptr;
  bool lastFrameSet = false;
  uint32_t lastFrame = 0;
  uint32_t frames = 0;
  uint16_t shown[kPixels] = {};
};

void Open(Display& d) {
  CatchEndSignals();  // before SDL, which would take them for the window alone
  OutliveFailedWrites();
  const char* headless = SettingText(Setting::kHeadless);
  int scale = 2;
  if (const char* s = SettingText(Setting::kScale); s && !ReadScale(s, &scale))
    fprintf(stderr, "korvex: %s: \"%s\" is not 1 to 8, using 2\n", SettingName(Setting::kScale),
            EscapedText(s).c_str());
  std::string why, fit;
  if (headless && strcmp(headless, "0") != 0) {
    why = std::string(SettingName(Setting::kHeadless)) + " is set";
  } else {
    d.backend = OpenWindowDisplay(&scale, &why, &fit);
  }
  if (d.backend) {
    fprintf(stderr, "korvex: display in a window, %dx%d (scale %d%s%s)\n", kDisplayWidth * scale,
            kDisplayHeight * scale, scale, fit.empty() ? "" : "; ", fit.c_str());
  } else {
    d.backend = OpenHeadlessDisplay();
    fprintf(stderr, "korvex: display headless (%s): running without a window, Ctrl-C ends it\n", why.c_str());
  }
  d.capture = ParseFrames(SettingText(Setting::kCaptureFrames));
  if (const char* dir = SettingText(Setting::kCaptureDir)) {
    d.captureDir = SettingPath(dir);
  } else {
    char cwd[4096];
    d.captureDir = getcwd(cwd, sizeof cwd) ? cwd : ".";
  }
  if (const char* last = SettingText(Setting::kLastFrame)) {
    d.lastFrameSet = ReadFrameNumber(last, &d.lastFrame);
    if (!d.lastFrameSet)
      fprintf(stderr, "korvex: %s: \"%s\" is no frame number\n", SettingName(Setting::kLastFrame),
              EscapedText(last).c_str());
  }
  if (const char* log = SettingText(Setting::kFrameLog)) {
    std::string path = SettingPath(log);
    d.frameLog = fopen(path.c_str(), "w");
    if (!d.frameLog)
      fprintf(stderr, "korvex: cannot write frame log %s: %s\n", path.c_str(), strerror(errno));
  }
}

Display& TheDisplay() {
  static Display* d = [] {
    auto* disp = new Display;  // immortal
    Open(*disp);
    return disp;
  }();
  return *d;
}

}  // namespace

void PresentFrame(const uint16_t* pixels) {
  EndIfSignalled();
  Display& d = TheDisplay();
  uint32_t n = d.frames++;
  d.backend->Show(pixels, d.shown);
  if (d.frameLog) {
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(d.shown), sizeof d.shown);
    fprintf(d.frameLog, "%u %08lx\n", n, crc);
    fflush(d.frameLog);
  }
  if (d.capture.Has(n)) {
    char name[32];
    snprintf(name, sizeof name, "/frame-%06u.png", n);
    std::string path = d.captureDir + name;
    errno = 0;
    if (!WriteRgb565Png(path.c_str(), d.shown, kDisplayWidth, kDisplayHeight)) {
      fprintf(stderr, "korvex: cannot write capture %s: %s\n", path.c_str(),
              errno ? strerror(errno) : "PNG encoder failed");
    }
  }
  if (d.lastFrameSet && n == d.lastFrame) exit(0);
}

uint32_t PresentedFrameCount() { return TheDisplay().frames; }

const uint16_t* ShownPixels() { return TheDisplay().shown; }

bool WriteRgb565Png(const char* path, const uint16_t* pixels, int width, int height) {
  // Written as saves are: a link planted under the name in a shared folder
  // is replaced, never written through.
  ReplacingFile out(path, ReplacingFile::kUnsynced);
  if (!out.stream()) return false;
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
    const Rgb8 c = Rgb565To8(pixels[i]);
    rgb[i * 3 + 0] = c.red;
    rgb[i * 3 + 1] = c.green;
    rgb[i * 3 + 2] = c.blue;
  }
  return WritePng(out.stream(), rgb.data(), width, height, PngPixels::kRgb) && out.Commit();
}

}  // namespace platform
