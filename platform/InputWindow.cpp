// Stands in for the console's buttons and touchscreen with the keyboard and
// mouse of the SDL 1.2 window (map in the README): arrow keys and the keypad
// are the stick, two arrow keys together its diagonal bit; letters, Return,
// Tab, the shift keys, Space, +/- and Escape the other buttons; the left mouse
// button is the pen. A key pressed and released between two reads still
// counts as held until a frame is shown after a read that gave it, so a tap
// however short reaches the frame's own read of the pad even when other
// reads (key tests) come between; in loops that read without showing frames
// it counts for kLatchMs from the first read that gave it. Limits: one pen
// pressure; no key repeat; the mouse is only seen inside the window.
#include <SDL.h>

#include <bitset>
#include <cstdlib>

#include "platform/ConsoleRegisters.h"
#include "platform/InputBackend.h"

namespace platform {

namespace {

using console::Button;
using console::MaskOf;
constexpr uint32_t kStart = MaskOf(Button::kStart), kSelect = MaskOf(Button::kSelect),
                   kL = MaskOf(Button::kL), kR = MaskOf(Button::kR), kA = MaskOf(Button::kA),
                   kB = MaskOf(Button::kB), kX = MaskOf(Button::kX), kY = MaskOf(Button::kY),
                   kVolUp = MaskOf(Button::kVolUp), kVolDown = MaskOf(Button::kVolDown),
                   kClick = MaskOf(Button::kClick);
constexpr uint16_t kPenPressure = 100;

struct KeyMap {
  SDLKey key;
  uint32_t bits;
};
const KeyMap kButtonKeys[] = {
    {SDLK_RETURN, kStart},
    {SDLK_KP_ENTER, kStart},
    {SDLK_TAB, kSelect},
    {SDLK_l, kL},
    {SDLK_LSHIFT, kL},
    {SDLK_r, kR},
    {SDLK_RSHIFT, kR},
    {SDLK_a, kA},
    {SDLK_b, kB},
    {SDLK_x, kX},
    {SDLK_y, kY},
    {SDLK_PLUS, kVolUp},
    {SDLK_EQUALS, kVolUp},
    {SDLK_KP_PLUS, kVolUp},
    {SDLK_MINUS, kVolDown},
    {SDLK_KP_MINUS, kVolDown},
    {SDLK_SPACE, kClick},
    {SDLK_KP5, kClick},
    {SDLK_ESCAPE, kVolUp | kVolDown},  // the exit combination
};

// Stick keys as (right - left, down - up) contributions.
struct StickKey {
  SDLKey key;
  int dx, dy;
};
const StickKey kStickKeys[] = {
    {SDLK_UP, 0, -1},   {SDLK_DOWN, 0, 1}, {SDLK_LEFT, -1, 0}, {SDLK_RIGHT, 1, 0},
    {SDLK_KP8, 0, -1},  {SDLK_KP2, 0, 1},  {SDLK_KP4, -1, 0},  {SDLK_KP6, 1, 0},
    {SDLK_KP7, -1, -1}, {SDLK_KP9, 1, -1}, {SDLK_KP1, -1, 1},  {SDLK_KP3, 1, 1},
};

// The one stick bit of a direction, [dy + 1][dx + 1]; none for the centre.
constexpr uint32_t kStickBit[3][3] = {
    {MaskOf(Button::kUpLeft), MaskOf(Button::kUp), MaskOf(Button::kUpRight)},
    {MaskOf(Button::kLeft), 0, MaskOf(Button::kRight)},
    {MaskOf(Button::kDownLeft), MaskOf(Button::kDown), MaskOf(Button::kDownRight)}};

constexpr Uint32 kLatchMs = 100;

struct WindowInput {
  bool attached = false;
  int scale = 1;
  std::bitset<SDLK_LAST> pressed;      // pressed, not yet through a frame
  std::bitset<SDLK_LAST> delivered;    // of those, given by a mask read
  Uint32 deliveredAt[SDLK_LAST] = {};  // the first such read (SDL ticks)
  bool clicked = false;                // pen down since the last touch read
  int clickX = 0, clickY = 0;
};

WindowInput& Input() {
  static WindowInput* w = new WindowInput;  // immortal, like every stand-in
  return *w;
}

uint16_t Raw(int windowPixel, int scale) {
  int v = windowPixel / scale;
  return uint16_t(v < 0 ? 0 : v > 65535 ? 65535 : v);
}

}  // namespace

void AttachWindowInput(int scale) {
  Input().attached = true;
  Input().scale = scale;
}

bool WindowInputAttached() { return Input().attached && SDL_WasInit(SDL_INIT_VIDEO); }

void PumpWindowEvents() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  WindowInput& in = Input();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) exit(0);
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym < SDLK_LAST) {
      in.pressed.set(e.key.keysym.sym);
      in.delivered.reset(e.key.keysym.sym);  // a new press: it must reach a frame too
    }
    if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
      in.clicked = true;
      in.clickX = e.button.x;
      in.clickY = e.button.y;
    }
  }
}

uint32_t WindowButtonMask() {
  PumpWindowEvents();
  WindowInput& in = Input();
  const Uint32 now = SDL_GetTicks();
  for (int k = 0; k < SDLK_LAST && in.delivered.any(); ++k) {
    if (in.delivered.test(k) && now - in.deliveredAt[k] >= kLatchMs) {
      in.pressed.reset(k);
      in.delivered.reset(k);
    }
  }
  const Uint8* held = SDL_GetKeyState(nullptr);
  auto down = [&](SDLKey k) { return held[k] || in.pressed.test(k); };
  uint32_t mask = 0;
  for (const KeyMap& k : kButtonKeys) {
    if (down(k.key)) mask |= k.bits;
  }
  int left = 0, right = 0, up = 0, dn = 0;
  for (const StickKey& k : kStickKeys) {
    if (!down(k.key)) continue;
    if (k.dx < 0) left = 1;
    if (k.dx > 0) right = 1;
    if (k.dy < 0) up = 1;
    if (k.dy > 0) dn = 1;
  }
  mask |= kStickBit[dn - up + 1][right - left + 1];
  const std::bitset<SDLK_LAST> fresh = in.pressed & ~in.delivered;
  for (int k = 0; k < SDLK_LAST && fresh.any(); ++k) {
    if (fresh.test(k)) in.deliveredAt[k] = now;
  }
  in.delivered |= fresh;
  return mask;
}

void WindowFrameShown() {
  WindowInput& in = Input();
  in.pressed &= ~in.delivered;
  in.delivered.reset();
}

TouchState WindowTouch() {
  PumpWindowEvents();
  WindowInput& in = Input();
  int x = 0, y = 0;
  Uint8 buttons = SDL_GetMouseState(&x, &y);
  TouchState t;
  if (buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) {
    t.pressure = kPenPressure;
  } else if (in.clicked) {
    t.pressure = kPenPressure;
    x = in.clickX;
    y = in.clickY;
  }
  t.x = Raw(x, in.scale);
  t.y = Raw(y, in.scale);
  in.clicked = false;
  return t;
}

}  // namespace platform
