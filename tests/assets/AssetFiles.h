// Independent readers for the game's files, used by the asset checks: PNG
// through libpng's simplified API, BMP and WAV headers by hand, and the level
// and language formats as the game reads them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace assets {

// Folder holding the game's files (the source tree's assets/).
std::string Path(const std::string& relative);

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4
  const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

// Reads a PNG as RGBA; false when libpng refuses it. hasAlpha tells whether
// the file itself carries an alpha channel (otherwise alpha is 255 everywhere).
bool ReadPng(const std::string& path, Image* out, bool* hasAlpha);

// Reads an uncompressed 24-bit BMP with a 40-byte info header.
bool ReadBmp24(const std::string& path, Image* out);

// A pixel the sprite loader would make transparent: alpha 0, or (for files
// without alpha) exactly R 255, G 0, B 128.
bool SpriteClear(const uint8_t* p, bool hasAlpha);

// An opaque pixel that the screen capture's key (RGB565 0xF810) would swallow.
bool InKeyRange(const uint8_t* p);

// A glyph pixel that the font loader keeps: not alpha 0 and not RGB565 black.
bool FontInk(const uint8_t* p);

struct Font {
  Image image;
  int glyphCount = 0;  // 128 or 256, by the loader's shape rule
  int cellWidth = 0;
  int cellHeight = 0;
  bool Load(const std::string& path);
  // Opaque pixels of glyph code (taken modulo the glyph count).
  int Ink(int code) const;
  // One past the rightmost inked column of the glyph (0 when empty).
  int InkRight(int code) const;
};

struct WavInfo {
  int format = 0;
  int channels = 0;
  int rate = 0;
  int bits = 0;
  uint32_t dataBytes = 0;
  std::vector<int16_t> samples;  // interleaved
};
bool ReadWav(const std::string& path, WavInfo* out);

// Walks the MPEG audio frames of an MP3 (after any ID3v2 tag): frame count,
// sample rate and the length in seconds. False when no valid frame chain.
struct Mp3Info {
  int frames = 0;
  int rate = 0;
  int channels = 0;
  double seconds = 0;
};
bool ReadMp3Frames(const std::string& path, Mp3Info* out);

// lang.dat read as the game reads it: each line split at commas with empty
// pieces dropped; a line of exactly 7 pieces is an entry of 6 texts.
struct LanguageFile {
  std::vector<std::vector<std::string>> entries;
  int skippedLines = 0;
  bool Load(const std::string& path);
};

}  // namespace assets
