// The console's display controller and blitter: double-buffered 320x240
// RGB565 frame buffers flipped on vertical sync, the renderer's depth buffer,
// a per-pixel writer (copy, blend, additive) and the blitter's fills and
// copies into the drawing buffer. One instance per process: GetScreenDevice().
#pragma once
#include <cstdint>

#include "platform/ConsoleRegisters.h"

// Stores a colour at one pixel in the current blend mode.
typedef void (*PixelWriter)(uint16_t* pixel, uint16_t colour);

void write_pixel_copy(uint16_t* pixel, uint16_t colour);
void write_pixel_blend(uint16_t* pixel, uint16_t colour);  // alpha < 0
void write_pixel_add(uint16_t* pixel, uint16_t colour);    // alpha > 0

// Mapping of the I/O register block (physical 0xC0000000, 0x10000 bytes),
// made by the screen set-up; null until then. Accessed through
// platform/Registers.h; the runtime core reads the I2C controller through it.
// The blitter's words (0xE0020000, 0x100 bytes) are mapped by the same
// set-up and written by this device alone.
extern volatile uint16_t* ioRegisters;

// Physical addresses of the two frame buffers.
constexpr uint32_t kFrameBufferA = 0x3101000;
constexpr uint32_t kFrameBufferB = 0x3381000;
constexpr uint32_t kFrameBufferBytes = 153600;

class ScreenDevice {
 public:
  ScreenDevice();

  uint8_t swapSize;
  int32_t alpha;
  uint16_t* frontBuffer;
  int32_t width, height;
  int32_t originX, originY;
  int32_t viewWidth, viewHeight;
  uint16_t* drawBuffer;
  uint16_t* depthBuffer;
  PixelWriter writer;

  void Init(int32_t width, int32_t height, uint8_t swapSize);
  void Flip();
  void Clear();
  void SetAlpha(int16_t alpha);
  void FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t colour);
  void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colour);
  // The stored pixel at viewport position (x, y); 0 outside the screen.
  uint16_t ReadPixel(int32_t x, int32_t y) const;
  // Completes the interface; nothing calls it and it does nothing.
  void ReservedHook() {}
  void BlitCopy(uint32_t base, int32_t srcX, int32_t srcY, int32_t stride, int32_t dstX, int32_t dstY,
                int32_t w, int32_t h);
  void BlitCopyKeyed(uint32_t base, int32_t srcX, int32_t srcY, int32_t stride, int32_t dstX, int32_t dstY,
                     int32_t w, int32_t h, uint16_t key);
  void ReleaseBuffers();
  // The clean-up at process exit (registered when the device is built).
  void Shutdown();
  void WaitBlitter();
  void SetCpuClock(uint32_t mhz);
  void GetSize(int32_t* outWidth, int32_t* outHeight);
  void RotateBuffer(uint16_t* pixels);
  void FlipDisplayOnly();
  void ShowBufferA();
  void FillRectHardware(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t colour);

 private:
  void SwapAndShow();
  void Copy(uint32_t base, int32_t srcX, int32_t srcY, int32_t stride, int32_t dstX, int32_t dstY, int32_t w,
            int32_t h, console::OperationWord operation);
};

// The one screen device, built during static initialisation with its clean-up
// registered to run at process exit; it is never destroyed.
ScreenDevice& GetScreenDevice();

// Value of the CPU clock register for mhz.
uint16_t CpuClockValue(uint32_t mhz);
