// Pictures written back out as PNG or 24-bit BMP files. A writer builds its
// file under a temporary name beside the target and renames it into place
// only when every byte is written, so a failed save leaves no partial file
// and keeps what was there. Main thread only.
#pragma once
#include <cstdint>

// Writes width x height pixels given as four bytes B, G, R, A, rows top to
// bottom width*4 bytes apart, as an 8-bit RGBA PNG. 1 on success; prints
// "can't write to file: <name>" when the file cannot be created.
int pngio_save(const char* name, const uint8_t* pixels, int32_t width, int32_t height);

// Saves the top-left width x height block of a buffer of three-byte B, G, R
// pixels, rowLength pixels per row: as PNG when the name is longer than four
// characters and ends in ".png" in any case, else as a 24-bit BMP. A pixel
// equal to the quantised key (red in bits 24-31, green 16-23, blue 8-15)
// becomes transparent blue (0, 0, 255, 0) in a PNG and 0x8000FF in a BMP.
int SaveBgrImage(const char* name, const uint8_t* bgr, int32_t width, int32_t height, int32_t rowLength,
                 uint32_t quantisedKey);

// RGB565 pixels as three bytes B, G, R each, the new low bits 0.
void Rgb565ToBgr(const uint16_t* pixels, int64_t count, uint8_t* out);

// True when name is saved as PNG.
bool IsPngName(const char* name);
