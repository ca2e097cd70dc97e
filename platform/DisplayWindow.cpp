// Stands in for the console's LCD with an SDL 1.2 window, scaled by a whole
// factor (nearest neighbour): the one asked for, or the largest whose window
// fits a smaller screen. What is on view is read back from the window's
// surface, so the frame log and captures show what the window shows. Limits:
// no tearing or refresh timing; closing the window ends the program as exit(0)
// does; the window is only updated when a frame is presented, and is black
// until the program presents its first. It carries the executable's name.
// An X server that refuses a connection while it resets (one started
// without -noreset) is tried again, a few times with growing pauses.
// Its keyboard and mouse are the buttons and touchscreen (InputWindow.cpp).
#include <SDL.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Display.h"
#include "platform/DisplayBackend.h"
#include "platform/InputBackend.h"
#include "platform/Rgb565.h"
#include "platform/Signals.h"

namespace platform {

namespace {

class WindowDisplay : public DisplayBackend {
 public:
  WindowDisplay(SDL_Surface* screen, int scale) : screen_(screen), scale_(scale) {}

  void Show(const uint16_t* pixels, uint16_t* shown) override {
    PumpWindowEvents();
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {  // SDL was shut down under us
      for (int i = 0; i < kDisplayWidth * kDisplayHeight; ++i) shown[i] = pixels[i];
      return;
    }
    if (SDL_MUSTLOCK(screen_) && SDL_LockSurface(screen_) < 0) return;
    // The first frame is the one the screen set-up selects, memory nothing
    // has drawn yet: the window stays black until the program presents one.
    if (!first_) Draw(pixels);
    first_ = false;
    ReadBack(shown);
    if (SDL_MUSTLOCK(screen_)) SDL_UnlockSurface(screen_);
    SDL_UpdateRect(screen_, 0, 0, 0, 0);
    WindowFrameShown();
  }

 private:
  void Draw(const uint16_t* pixels) {
    const int s = scale_;
    uint8_t* base = static_cast<uint8_t*>(screen_->pixels);
    const int pitch = screen_->pitch;
    if (screen_->format->BytesPerPixel == 2) {
      for (int y = 0; y < kDisplayHeight; ++y) {
        const uint16_t* src = pixels + y * kDisplayWidth;
        uint16_t* row = reinterpret_cast<uint16_t*>(base + y * s * pitch);
        if (s == 1) {
          for (int x = 0; x < kDisplayWidth; ++x) row[x] = src[x];
        } else {
          for (int x = 0; x < kDisplayWidth; ++x) {
            uint16_t c = src[x];
            for (int k = 0; k < s; ++k) row[x * s + k] = c;
          }
        }
        for (int k = 1; k < s; ++k) {
          memcpy(base + (y * s + k) * pitch, row, size_t(kDisplayWidth) * s * 2);
        }
      }
      return;
    }
    // Other depths: map each colour through SDL.
    const int bpp = screen_->format->BytesPerPixel;
    for (int y = 0; y < kDisplayHeight; ++y) {
      for (int x = 0; x < kDisplayWidth; ++x) {
        const Rgb8 c = Rgb565To8(pixels[y * kDisplayWidth + x]);
        Uint32 v = SDL_MapRGB(screen_->format, c.red, c.green, c.blue);
        for (int dy = 0; dy < s; ++dy) {
          uint8_t* p = base + (y * s + dy) * pitch + x * s * bpp;
          for (int dx = 0; dx < s; ++dx, p += bpp) memcpy(p, &v, bpp);
        }
      }
    }
  }

  void ReadBack(uint16_t* shown) {
    const uint8_t* base = static_cast<const uint8_t*>(screen_->pixels);
    const int bpp = screen_->format->BytesPerPixel;
    for (int y = 0; y < kDisplayHeight; ++y) {
      const uint8_t* row = base + y * scale_ * screen_->pitch;
      for (int x = 0; x < kDisplayWidth; ++x) {
        Uint32 v = 0;
        memcpy(&v, row + x * scale_ * bpp, bpp);
        Uint8 r, g, b;
        SDL_GetRGB(v, screen_->format, &r, &g, &b);
        shown[y * kDisplayWidth + x] = uint16_t(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
      }
    }
  }

  SDL_Surface* screen_;
  int scale_;
  bool first_ = true;
};

// The pauses before each further try at an X display that refused SDL:
// growing, since a resetting server (one started without -noreset, whose
// last client has just left) may take a while on a busy machine, and a try
// that fails part-way may set off another reset; 1.5 s in all, short against
// a start-up and bounded for a display that never answers.
constexpr useconds_t kReopenPausesMicros[] = {100000, 200000, 400000, 800000};

// The largest scale up to wanted whose window fits the screen (1 at least);
// fit tells a player what became of a window larger than the screen. A
// screen of unknown size takes the wanted scale.
int FittingScale(int wanted, std::string* fit) {
  const SDL_VideoInfo* info = SDL_GetVideoInfo();
  const int w = info ? info->current_w : 0, h = info ? info->current_h : 0;
  if (w <= 0 || h <= 0) return wanted;
  int scale = wanted;
  while (scale > 1 && (kDisplayWidth * scale > w || kDisplayHeight * scale > h)) --scale;
  const std::string screen = std::to_string(w) + "x" + std::to_string(h) + " screen";
  if (scale != wanted) {
    *fit = "scale " + std::to_string(wanted) + " would make " + std::to_string(kDisplayWidth * wanted) + "x" +
           std::to_string(kDisplayHeight * wanted) + ", larger than the " + screen;
  } else if (kDisplayWidth * scale > w || kDisplayHeight * scale > h) {
    *fit = "larger than the " + screen;
  }
  return scale;
}

}  // namespace

std::unique_ptr<DisplayBackend> OpenWindowDisplay(int* scale, std::string* why, std::string* fit) {
  const char* display = getenv("DISPLAY");
  if (!display || !*display) {
    *why = "DISPLAY is not set";
    return nullptr;
  }
  // Only the X11 driver gives a window: left to itself, SDL falls back to
  // drivers that draw in the terminal and take its keys (Ctrl-C included)
  // when the X display cannot be reached.
  const char* chosen = getenv("SDL_VIDEODRIVER");
  const std::string before = chosen ? chosen : "";
  setenv("SDL_VIDEODRIVER", "x11", 1);
  int up;
  {
    const BrokenPipesIgnored quiet;
    up = SDL_InitSubSystem(SDL_INIT_VIDEO);
    // An X server started without -noreset resets whenever its last client
    // leaves, and refuses connections meanwhile, SDL's first ("No available
    // video device") or second ("Couldn't open X11 display"). It takes them
    // again a moment later. A display that never answers is told from it only
    // by time: it costs the pauses.
    for (const useconds_t pause : kReopenPausesMicros) {
      if (up >= 0) break;
      usleep(pause);
      up = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
  }
  if (chosen) {
    setenv("SDL_VIDEODRIVER", before.c_str(), 1);
  } else {
    unsetenv("SDL_VIDEODRIVER");
  }
  if (up < 0) {
    const char* reason = SDL_GetError();
    *why = std::string("the X display \"") + display +
           "\" cannot be opened: " + (reason && *reason ? reason : "SDL gives no reason");
    return nullptr;
  }
  *scale = FittingScale(*scale, fit);
  SDL_Surface* screen = SDL_SetVideoMode(kDisplayWidth * *scale, kDisplayHeight * *scale, 16, SDL_SWSURFACE);
  if (!screen) {
    *why = std::string("SDL video mode: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_WM_SetCaption(program_invocation_short_name, program_invocation_short_name);
  SDL_FillRect(screen, nullptr, 0);
  SDL_UpdateRect(screen, 0, 0, 0, 0);
  AttachWindowInput(*scale);
  return std::make_unique<WindowDisplay>(screen, *scale);
}

}  // namespace platform
