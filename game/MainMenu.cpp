/*
 * Runs the title and main menu loop, one frame per pass: four letters fly in, then the mouth
 * picture grows in with the flags, the menu items, a bouncing figure and the pointer. Items live
 * in the shared MenuItems, rebuilt when the language changes. Keys, stick and pointer all move the
 * same selected index, and the loop ends once an item other than index 3 is chosen after the menu
 * has fully grown in.
 */
#include "game/MainMenu.h"

#include "game/GameFrame.h"
#include "game/GameGlobals.h"
#include "game/GameMath.h"
#include "game/Language.h"
#include "game/ReadControls.h"
#include "game/SpriteList.h"
#include "game/Sprites.h"
#include "gfx2d/DrawCommands.h"
#include "gfx2d/SoundCommands.h"
#include "runtime/FrameCommands.h"
#include "runtime/MathCommands.h"

DimArray<MenuItem> MenuItems;

namespace {

// letter is the base sprite frame, phase drives the bob, speed is the signed pixels per frame and
// targetX the resting x.
struct MenuLetter {
  double letter, x, y, phase, speed, targetX;
};

// The place of each title mouth (0, 3, 6, 9) on the title picture.
void TitleMouthPlace(double m, double& px, double& py) {
  if (m == 0) {
    px = 16, py = 97;
  } else if (m == 3) {
    px = 109, py = 89;
  } else if (m == 6) {
    px = 202, py = 88;
  } else {
    px = 57, py = 87;
  }
}

void Click() { PLAYSAMPLE(0, 0, SoundVolume * 0.75); }

void SetLanguage(double language) {
  CurrentLanguage = language;
  BuildMenuItems();
}

}  // namespace

double BuildMenuItems() {
  double w = 0, h = 0;
  SELECTFONT(1);
  // Sizes come from font 1, the highlight font, so centring uses its character width.
  QUERYFONTSIZE(w, h);
  MenuItems.Dim(0);
  for (int k = 1; k <= 5; ++k) {
    MenuItem item;
    item.text = GameText(k);
    // Centred on x 160: 8 characters 8 pixels wide start at x 128; rows fall at y 120, 135, up to
    // 180.
    item.x = 160 - item.text.length * w / 2;
    item.y = 105 + 15 * k;
    MenuItems.Append(item);
  }
  return 0;
}

double DrawMenuItems(double skip, double& selected, double px, double py, bool pointerLive) {
  double w = 0, h = 0;
  SELECTFONT(1);
  QUERYFONTSIZE(w, h);
  if (skip != 0) return 0;
  const int32_t count = MenuItems.data == nullptr ? 0 : MenuItems.dim0;
  if (count == 0) return -1;
  double result = -1;
  for (int32_t i = 0; i < count; ++i) {
    const MenuItem& item = MenuItems.At(i);
    // The hit box is the text's width in font-1 characters by one character height.
    if (pointerLive && item.x <= px && px <= item.x + item.text.length * w && item.y <= py &&
        py <= item.y + h) {
      if (selected != i) Click();
      selected = i;
      // Only a pointerButton1 value of exactly 1 counts as a click; other non-zero values just
      // move the highlight.
      if (Controls.pointerButton1 == 1) result = i;
    }
    SELECTFONT(selected == i ? 1 : 2);
    PRINTTEXT(item.text, item.x, item.y);
  }
  return result;
}

double MenuFlagAt(double px, double py) {
  if (py < 216 || px < 85 || px > 240) return -1;
  // Flags are 26 pixels apart from x 85: px 150 gives 65 / 26, truncated to 2.
  return static_cast<int>((px - 85) / 26);
}

double RunMainMenu() {
  const double s = SpeedFactor;
  MenuLetter letters[4] = {
      {0, 352, 60, 0, -1.2 * s, 69},
      {3, -32, 60, 240, 1.1 * s, 246},
      {1, -86, 60, 140, s, 162},
      {2, 410, 60, 70, -0.8 * s, 203},
  };
  double selected = 0, choice = -1, zoom = 0;
  double figureY = -10, figureSpeed = 1, bob0 = 0;
  double cameoCountdown = 1000 + RANDOMINT(1000), cameoCounter = 0, cameoMouth = 0;
  double running = 1;
  ControlsState& c = Controls;
  double lastPointerX = 0, lastPointerY = 0;
  bool pointerSeen = false;
  while (running == 1) {
    ReadControls(c);
    // A pointer at rest (a level start leaves it on the mouth's start cell)
    // must not undo the keys' steps: it takes the highlight only when it
    // moves or presses.
    const bool pointerMoved = pointerSeen && (c.pointerX != lastPointerX || c.pointerY != lastPointerY);
    const bool pointerLive = pointerMoved || c.pointerButton1 != 0;
    lastPointerX = c.pointerX;
    lastPointerY = c.pointerY;
    pointerSeen = true;
    // Shoulder presses step SpeedFactor by 0.1, kept within about 1 to 3.
    if (c.hold[kButtonL] == 1 && SpeedFactor > 1) SpeedFactor -= 0.1;
    if (c.hold[kButtonR] == 1 && SpeedFactor < 3) SpeedFactor += 0.1;

    int arrived = 0;
    for (MenuLetter& r : letters) {
      // b runs from 0 to 20; at 6 or below the letter shows its open frame (letter + 4) and pauses
      // its flight.
      const double b = static_cast<int>(10 * FastSin(r.phase)) + 10;
      const double open = b <= 6 ? 4 : 0;
      // Within 4 pixels of its target a letter snaps there and counts as arrived; all four must
      // arrive before the menu appears.
      if (r.targetX - 4 < r.x && r.x < r.targetX + 4) {
        r.x = r.targetX;
        ++arrived;
      } else if (open == 0) {
        r.x += r.speed;
      }
      r.phase += SpeedFactor * 10;
      if (r.letter == 0) bob0 = b;
      DrawSprite(sprZOLT, r.x, r.y - b, r.letter + open);
    }

    if (arrived < 4) {
      if (c.button[kButtonA] != 0 || c.button[kButtonX] != 0 || c.pointerButton1 != 0) {
        for (MenuLetter& r : letters) r.x = r.targetX;
      }
    } else {
      const double cs = FastCos(letters[0].phase * SpeedFactor);
      // At speed 1 the menu takes 50 frames to grow in; until then the trap, flags and items are
      // drawn with a blend of minus the zoom.
      if (zoom < 1) zoom += SpeedFactor * 0.02;
      if (zoom > 1) zoom = 1;

      SetDrawScale(zoom);
      DrawSprite(sprMsBotox, 116, 50 + 3 * cs, INTMOD(AnimClock, 7));
      SetDrawScale(1);
      if (zoom < 1) SETBLENDALPHA(-zoom);
      DrawSprite(sprTrap, 155 + 3 * cs, 91, 0);

      for (int k = 0; k < 6; ++k) {
        if (k == CurrentLanguage) FILLBOX(87 + 26 * k, 214, 26, 26, 16777215);
        DrawSprite(sprFlags, 100 + 26 * k, 227, k);
      }
      SELECTFONT(2);
      PRINTTEXT(RuntimeString("["), 76, 223);
      PRINTTEXT(RuntimeString("]"), 243, 223);
      choice = DrawMenuItems(0, selected, c.pointerX, c.pointerY, pointerLive);
      SETBLENDALPHA(0);

      // The small figure drops onto the first letter and bounces on it.
      figureSpeed += SpeedFactor * 0.1;
      if (figureSpeed > 1) figureSpeed = 1;
      figureY += figureSpeed;
      // The figure is tested against letter 0 at this frame's bobbed height, bouncing up at speed
      // -1.6 on contact.
      if (SpritesCollide(sprMs, 0, 55, figureY, sprZOLT, 0, letters[0].x, 60 - bob0) != 0) {
        figureSpeed = -1.6;
        figureY -= 2 * SpeedFactor;
      }
      DrawSprite(sprMs, 55, figureY, 0);

      // Now and then one of the title mouths opens and shuts.
      cameoCountdown -= SpeedFactor;
      if (cameoCountdown <= 0) {
        if (cameoCounter < 40) cameoCounter += SpeedFactor;
        const double k = INTMOD(cameoCounter / 20, 3);
        double px = 0, py = 0;
        TitleMouthPlace(cameoMouth, px, py);
        DrawSprite(sprTitleMouths, px + 50 + 3 * cs, py, cameoMouth + k);
        if (cameoCountdown < -400) {
          // After the mouth has shown for 400 countdown units, a new wait and one of mouths 0, 3
          // or 6 are picked.
          cameoCountdown = 100 + RANDOMINT(560);
          cameoMouth = 3 * RANDOMINT(3);
          cameoCounter = 0;
        }
      }

      if (zoom < 1) SETBLENDALPHA(-zoom);
      DrawSprite(sprMousePointer, c.pointerX, c.pointerY, 0);
      SETBLENDALPHA(0);

      // The stick steps once per push; Select once per press, by its own
      // hold count, since a press lasts several frames.
      const bool stickFree = c.holdY < 2;
      if (stickFree && c.moveY < 0 && selected > 0) {
        selected -= 1;
        Click();
      } else if (((stickFree && c.moveY > 0) || c.hold[kButtonSelect] == 1) && selected < 4) {
        selected += 1;
        Click();
      }

      // Language changes and choices wait for the full zoom, so nothing is chosen while the menu
      // is still growing.
      if (zoom == 1) {
        if (c.holdX < 2) {
          if (c.moveX < 0 && CurrentLanguage > 0) {
            SetLanguage(CurrentLanguage - 1);
          } else if (c.moveX > 0 && CurrentLanguage < 5) {
            SetLanguage(CurrentLanguage + 1);
          }
        }
        const double flag = MenuFlagAt(c.pointerX, c.pointerY);
        if (flag >= 0 && c.pointerButton1 != 0) SetLanguage(flag);
        // A and X choose on a new press: the press that skipped the fly-in,
        // held while the menu grew in, is no choice.
        if (c.hold[kButtonA] == 1 || c.hold[kButtonX] == 1) choice = selected;
        // Item 3 does not leave the loop; the others map to the returned values below, item 4
        // giving 0.
        if (choice == 0 || choice == 1 || choice == 2 || choice == 4) running = 0;
      }
    }

    CountFrames(0, 0, 0);
    SELECTFONT(4);
    PRINTTEXT(RuntimeString("SPEED: X") + RuntimeString(SpeedFactor), 0, 8);
    EndFrame();
    PRESENTFRAME();
  }
  if (choice == 0) return 1;
  if (choice == 1) return 2;
  if (choice == 2) return 3;
  return 0;
}
