/*
 * Reads the game's image, sound, music and language files without the game's own code: PNG through
 * libpng's simplified API, and BMP, WAV, MP3 frame headers and lang.dat by hand from a whole-file
 * read. Each reader fills a struct the caller owns and returns false on any layout it does not
 * accept; the struct may then be partly filled. Both image readers yield RGBA bytes, which the
 * pixel predicates test. Font::Load picks a reader by file extension, and Ink and InkRight then
 * index glyph cells in that image.
 */
#include "assets/AssetFiles.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "WholeFile.h"

namespace assets {

std::string Path(const std::string& relative) { return std::string(KORVEX_ASSET_DIR) + "/" + relative; }

bool ReadPng(const std::string& path, Image* out, bool* hasAlpha) {
  png_image img;
  memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  *hasAlpha = (img.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  img.format = PNG_FORMAT_RGBA;
  out->width = int(img.width);
  out->height = int(img.height);
  // PNG_IMAGE_SIZE assumes the default row stride, which is what the stride of 0 below asks for,
  // so the buffer is exactly width*height*4.
  out->rgba.assign(PNG_IMAGE_SIZE(img), 0);
  if (!png_image_finish_read(&img, nullptr, out->rgba.data(), 0, nullptr)) {
    png_image_free(&img);
    return false;
  }
  return true;
}

// Little-endian; the caller must keep at+3 (at+1 for Le16) inside s.
static uint32_t Le32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}
static uint16_t Le16(const std::string& s, size_t at) {
  return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8);
}

bool ReadBmp24(const std::string& path, Image* out) {
  std::string s;
  // 54 bytes are the 14-byte file header plus the 40-byte info header, which holds every field
  // read below.
  if (!ReadWholeFile(path, &s) || s.size() < 54 || s[0] != 'B' || s[1] != 'M') return false;
  // Offset 14 is the info-header size and 28 the bits per pixel, so other header versions and
  // depths are refused.
  if (Le32(s, 14) != 40 || Le16(s, 28) != 24) return false;
  int w = int(Le32(s, 18)), h = int(Le32(s, 22));
  uint32_t offset = Le32(s, 10);
  // A negative height (top-down rows) is refused, so rows are always bottom-up.
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return false;
  // Rows are padded to 4 bytes: w 5 gives 15 bytes, and (15+3)&~3 = 16.
  size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
  // This is computed in size_t, so it covers every row the loop reads.
  if (s.size() < offset + stride * h) return false;
  out->width = w;
  out->height = h;
  // It is filled with 255 so alpha stays opaque, because the loop writes only R, G and B.
  out->rgba.assign(size_t(w) * h * 4, 255);
  for (int y = 0; y < h; ++y) {
    const char* row = s.data() + offset + stride * (h - 1 - y);
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &out->rgba[(size_t(y) * w + x) * 4];
      // File pixels are stored B, G, R.
      p[0] = uint8_t(row[x * 3 + 2]);
      p[1] = uint8_t(row[x * 3 + 1]);
      p[2] = uint8_t(row[x * 3]);
    }
  }
  return true;
}

bool SpriteClear(const uint8_t* p, bool hasAlpha) {
  if (hasAlpha) return p[3] == 0;
  return p[0] == 255 && p[1] == 0 && p[2] == 128;
}

// These are the 8-bit values that truncate to the key's 5-6-5 fields: R 248–255 gives 31, G 0–3
// gives 0, B 128–135 gives 16.
bool InKeyRange(const uint8_t* p) {
  return p[3] != 0 && p[0] >= 248 && p[1] <= 3 && p[2] >= 128 && p[2] <= 135;
}

// RGB565 black means R and B are below 8 and G below 4, so any channel at or above those marks
// ink.
bool FontInk(const uint8_t* p) { return p[3] != 0 && (p[0] >= 8 || p[1] >= 4 || p[2] >= 8); }

bool Font::Load(const std::string& path) {
  bool alpha = false;
  bool ok = path.size() > 4 && path.compare(path.size() - 4, 4, ".bmp") == 0 ? ReadBmp24(path, &image)
                                                                             : ReadPng(path, &image, &alpha);
  if (!ok) return false;
  // A taller-than-wide image holds 256 glyphs in 16 rows; otherwise it holds 128 in 8 rows. Both
  // have 16 columns, so 128 x 256 gives 8 x 16 cells.
  glyphCount = image.width < image.height ? 256 : 128;
  cellWidth = image.width / 16;
  cellHeight = image.height / (glyphCount / 16);
  return cellWidth > 0 && cellHeight > 0;
}

int Font::Ink(int code) const {
  // Glyph k sits at column k%16 and row k/16: code 65 is column 1, row 4.
  int k = code % glyphCount;
  int x0 = (k % 16) * cellWidth, y0 = (k / 16) * cellHeight, n = 0;
  for (int y = 0; y < cellHeight; ++y)
    for (int x = 0; x < cellWidth; ++x) n += FontInk(image.At(x0 + x, y0 + y));
  return n;
}

int Font::InkRight(int code) const {
  int k = code % glyphCount;
  int x0 = (k % 16) * cellWidth, y0 = (k / 16) * cellHeight, right = 0;
  for (int y = 0; y < cellHeight; ++y)
    for (int x = 0; x < cellWidth; ++x)
      if (FontInk(image.At(x0 + x, y0 + y)) && x + 1 > right) right = x + 1;
  return right;
}

bool ReadWav(const std::string& path, WavInfo* out) {
  std::string s;
  if (!ReadWholeFile(path, &s) || s.size() < 12 || s.compare(0, 4, "RIFF") != 0 ||
      s.compare(8, 4, "WAVE") != 0)
    return false;
  size_t at = 12;
  bool haveFormat = false;
  while (at + 8 <= s.size()) {
    std::string id = s.substr(at, 4);
    uint32_t size = Le32(s, at + 4);
    size_t body = at + 8;
    // A chunk claiming more bytes than the file holds makes the whole file invalid.
    if (body + size > s.size()) return false;
    if (id == "fmt " && size >= 16) {
      out->format = Le16(s, body);
      out->channels = Le16(s, body + 2);
      out->rate = int(Le32(s, body + 4));
      out->bits = Le16(s, body + 14);
      haveFormat = true;
    } else if (id == "data") {
      out->dataBytes = size;
      // Samples are taken as 16-bit whatever bits says. A later data chunk replaces an earlier
      // one.
      out->samples.resize(size / 2);
      for (size_t i = 0; i < size / 2; ++i) out->samples[i] = int16_t(Le16(s, body + 2 * i));
    }
    // An odd-sized chunk is followed by one pad byte.
    at = body + size + (size & 1);
  }
  return haveFormat && out->dataBytes > 0;
}

bool ReadMp3Frames(const std::string& path, Mp3Info* out) {
  std::string s;
  if (!ReadWholeFile(path, &s)) return false;
  size_t at = 0;
  if (s.size() >= 10 && s.compare(0, 3, "ID3") == 0) {
    // ID3v2 sizes use 7 bits per byte: bytes 00 00 02 01 give 257, so audio starts at 10 + 257.
    size_t tag = (size_t(s[6] & 0x7f) << 21) | (size_t(s[7] & 0x7f) << 14) | (size_t(s[8] & 0x7f) << 7) |
                 size_t(s[9] & 0x7f);
    at = 10 + tag;
  }
  static const int kBitrates[2][16] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1},
                                       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1}};
  static const int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
  long samples = 0;
  *out = Mp3Info();
  while (at + 4 <= s.size()) {
    const uint8_t* h = reinterpret_cast<const uint8_t*>(s.data() + at);
    // The walk stops at the first missing frame sync, so trailing tags end it without failing.
    if (h[0] != 0xff || (h[1] & 0xe0) != 0xe0) break;
    int version = (h[1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int layer = (h[1] >> 1) & 3;    // 1 = layer III
    int bitrateIndex = h[2] >> 4, rateIndex = (h[2] >> 2) & 3, padding = (h[2] >> 1) & 1;
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) break;
    bool mpeg1 = version == 3;
    int rate = kRates[mpeg1 ? 0 : (version == 2 ? 1 : 2)][rateIndex];
    int kbps = kBitrates[mpeg1 ? 0 : 1][bitrateIndex];
    int perFrame = mpeg1 ? 1152 : 576;
    // MPEG-1 at 128 kbps and 44100 Hz: 144*128000/44100 = 417 bytes, or 418 when padded.
    size_t length = size_t(perFrame / 8 * kbps * 1000 / rate + padding);
    if (out->frames == 0) {
      out->rate = rate;
      out->channels = (h[3] >> 6) == 3 ? 1 : 2;
    } else if (rate != out->rate) {
      return false;
    }
    ++out->frames;
    samples += perFrame;
    at += length;
  }
  if (out->frames == 0) return false;
  // 100 MPEG-1 frames at 44100 Hz give 115200/44100 ≈ 2.61 s.
  out->seconds = double(samples) / out->rate;
  return true;
}

bool LanguageFile::Load(const std::string& path) {
  std::string s;
  if (!ReadWholeFile(path, &s)) return false;
  size_t at = 0;
  // A trailing newline ends the loop without adding an empty line, so it is not counted as
  // skipped.
  while (at < s.size()) {
    size_t end = s.find('\n', at);
    if (end == std::string::npos) end = s.size();
    std::string line = s.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> pieces;
    size_t p = 0;
    while (p <= line.size()) {
      size_t c = line.find(',', p);
      if (c == std::string::npos) c = line.size();
      // Empty pieces are dropped, so "a,,b," yields a and b, and a blank line yields none and is
      // skipped.
      if (c > p) pieces.push_back(line.substr(p, c - p));
      p = c + 1;
    }
    if (pieces.size() == 7) {
      // The first of the seven pieces is dropped.
      entries.emplace_back(pieces.begin() + 1, pieces.end());
    } else {
      ++skippedLines;
    }
  }
  // The result is true whenever the file could be read, even if every line was skipped.
  return true;
}

}  // namespace assets
