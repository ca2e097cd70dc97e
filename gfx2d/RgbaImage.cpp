#include "gfx2d/RgbaImage.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/FileAccess.h"

namespace {

inline uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The colour value a decoded pixel is compared with.
inline uint32_t ColourOf(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }

// Writes one opaque pixel, or a transparent one when it has the key colour.
inline void PutOpaque(uint8_t* d, uint8_t r, uint8_t g, uint8_t b, uint32_t colour) {
  if (ColourOf(r, g, b) == colour) {
    d[0] = d[1] = d[2] = d[3] = 0;
  } else {
    d[0] = r;
    d[1] = g;
    d[2] = b;
    d[3] = 255;
  }
}

struct BmpPalette {
  uint8_t bgr[256][3];
  int entries = 0;
};

// Reads the palette that sits between the headers and the pixel data.
bool ReadBmpPalette(FileRecord& f, uint32_t infoSize, uint32_t dataOffset, uint16_t bits, BmpPalette& pal) {
  if (int64_t(dataOffset) - 14 <= 40) return true;  // no palette
  uint8_t raw[1024];
  int entrySize;
  int64_t bytes;
  if (infoSize == 12) {
    if (bits > 8) return false;  // 2^bits entries: more than 256
    entrySize = 3;
    bytes = int64_t(3) << bits;
  } else {
    entrySize = 4;
    bytes = int64_t(dataOffset) - 54;
    if (bytes > 1024) return false;
  }
  if (!f.Read(raw, int32_t(bytes))) return false;
  pal.entries = int(bytes / entrySize);
  for (int i = 0; i < pal.entries; ++i) memcpy(pal.bgr[i], raw + i * entrySize, 3);
  return true;
}

// What a BMP's file and info headers say. height is as stored: negative for
// rows stored top-down.
struct BmpHeader {
  uint32_t dataOffset = 0;
  uint32_t infoSize = 0;
  int64_t width = 0;
  int64_t height = 0;
  uint16_t bits = 0;
};

// Reads both headers from the start of f, leaving f just after them; false
// when they are not there or the info header has a form the decoder lacks.
bool ReadBmpHeader(FileRecord& f, BmpHeader& header) {
  uint8_t h[40];
  if (!f.Read(h, 14) || h[0] != 'B' || h[1] != 'M') return false;
  header.dataOffset = U32(h + 10);
  if (!f.Read(h, 4)) return false;
  header.infoSize = U32(h);
  if (header.infoSize == 12) {
    if (!f.Read(h, 8)) return false;
    header.width = U16(h);
    header.height = U16(h + 2);
    header.bits = U16(h + 6);
  } else if (header.infoSize == 40) {
    if (!f.Read(h, 36)) return false;
    header.width = int32_t(U32(h));
    header.height = int32_t(U32(h + 4));
    header.bits = U16(h + 10);
  } else {
    return false;
  }
  return true;
}

// The BMP decoder; false on anything it refuses (the caller empties the image).
bool DecodeBmp(FileRecord& f, RgbaImage& image, uint32_t colour) {
  BmpHeader header;
  if (!ReadBmpHeader(f, header)) return false;
  const uint32_t dataOffset = header.dataOffset, infoSize = header.infoSize;
  int64_t width = header.width, height = header.height;
  const uint16_t bits = header.bits;
  BmpPalette pal;
  if (!ReadBmpPalette(f, infoSize, dataOffset, bits, pal)) return false;

  // Rows are stored bottom-up; a negative height marks a file stored top-down.
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (bits != 8 && bits != 24 && bits != 32) return false;
  if (bits == 8 && pal.entries == 0) return false;
  if (!ImageSizeFits(width, height)) return false;
  const int bpp = bits / 8;
  const int64_t stride = (width * bpp + 3) & ~int64_t(3);
  const int64_t dataBytes = stride * height;
  const int64_t left = int64_t(uint32_t(f.size)) - int64_t(uint32_t(f.position));
  if (dataBytes > left) return false;

  uint8_t* data = static_cast<uint8_t*>(malloc(size_t(dataBytes)));
  if (!data) return false;
  bool ok = f.Read(data, int32_t(dataBytes)) && image.Resize(int32_t(width), int32_t(height));
  const int32_t w = int32_t(width), rows = int32_t(height);
  for (int32_t i = 0; ok && i < rows; ++i) {
    const uint8_t* s = data + (topDown ? i : rows - 1 - i) * stride;
    uint8_t* d = image.PixelAt(0, i);
    if (bpp == 1) {
      for (int32_t j = 0; j < w; ++j, d += 4) {
        const int index = s[j];
        if (index >= pal.entries) {
          ok = false;
          break;
        }
        const uint8_t* e = pal.bgr[index];
        PutOpaque(d, e[2], e[1], e[0], colour);
      }
    } else {
      for (int32_t j = 0; j < w; ++j, s += bpp, d += 4) PutOpaque(d, s[2], s[1], s[0], colour);
    }
  }
  free(data);
  return ok;
}

}  // namespace

bool RgbaImage::Resize(int32_t w, int32_t h) {
  if (!ImageSizeFits(w, h)) return false;
  const int32_t n = w * h * 4;
  if (n > capacity) {
    uint8_t* p = static_cast<uint8_t*>(malloc(size_t(n)));
    if (!p) return false;
    free(pixels);
    pixels = p;
    capacity = n;
  }
  width = w;
  height = h;
  memset(pixels, 0, size_t(n));
  return true;
}

void RgbaImage::Free() {
  free(pixels);
  pixels = nullptr;
  width = height = capacity = 0;
}

bool ReadImageSize(const char* name, int32_t* width, int32_t* height) {
  FileRecord f;
  if (!name || !f.OpenRead(name)) return false;
  int64_t w = 0, ht = 0;
  BmpHeader bmp;
  uint8_t h[24];
  static const uint8_t kPngStart[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                        0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  if (ReadBmpHeader(f, bmp)) {
    w = bmp.width;
    ht = bmp.height < 0 ? -bmp.height : bmp.height;  // stored top-down
  } else {
    f.Seek(0, SEEK_SET);
    if (f.Read(h, sizeof h) && memcmp(h, kPngStart, sizeof kPngStart) == 0) {
      w = int64_t(h[16]) << 24 | h[17] << 16 | h[18] << 8 | h[19];
      ht = int64_t(h[20]) << 24 | h[21] << 16 | h[22] << 8 | h[23];
    }
  }
  if (!ImageSizeFits(w, ht)) return false;
  *width = int32_t(w);
  *height = int32_t(ht);
  return true;
}

int RgbaImage::LoadBmp(const char* name, uint32_t colour) {
  FileRecord f;
  if (!name || !f.OpenRead(name) || !DecodeBmp(f, *this, colour)) {
    Free();
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// PNG reading glue.

namespace {

struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  FileRecord* file = nullptr;
  int32_t height = 0;
  int32_t rowBytes = 0;
};
PngReader reader;

}  // namespace

// libpng's read callback. A short read is a library error, so a truncated
// file ends as a failed load instead of decoding bytes that were never read.
void pngio_read_cb(png_structp png, png_bytep destination, png_size_t length) {
  if (length == 0) return;
  FileRecord* f = static_cast<FileRecord*>(png_get_io_ptr(png));
  if (!f) return;
  if (length > 0x7FFFFFFF || !f->Read(destination, int32_t(length))) png_error(png, "Read Error");
}

void pngio_close() {
  if (reader.png) png_destroy_read_struct(&reader.png, reader.info ? &reader.info : nullptr, nullptr);
  reader.png = nullptr;
  reader.info = nullptr;
  delete reader.file;  // closes the stream
  reader.file = nullptr;
  reader.height = reader.rowBytes = 0;
}

namespace {

// Header read and acceptance; library errors return here through setjmp, so
// nothing with a destructor lives in this frame.
int ReadPngHeader(const char* name, int32_t* width, int32_t* height, int32_t* rowBytes, int32_t* channels) {
  png_structp png = reader.png;
  png_infop info = reader.info;
  if (setjmp(png_jmpbuf(png))) return 0;
  png_set_read_fn(png, reader.file, pngio_read_cb);
  // Only the picture is kept: every chunk but the header, palette,
  // transparency and data is passed over, so texts, profiles and unknown
  // chunks cost no memory (libpng would inflate and keep each compressed
  // text, up to 8 MB apiece, 1,000 of them).
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_read_info(png, info);
  const int type = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_strip_16(png);
  if (depth < 8) png_set_packing(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  const int samples = png_get_channels(png, info);
  if (samples != 1 && samples != 3 && samples != 4) return 0;
  const int newDepth = png_get_bit_depth(png, info);
  if (newDepth != 8) {
    printf("File %s has bit depth %d.\n", name, newDepth);
    puts("Only bit depth of 8 is supported.");
    return 0;
  }
  const int newType = png_get_color_type(png, info);
  if (newType != PNG_COLOR_TYPE_GRAY && newType != PNG_COLOR_TYPE_RGB &&
      newType != PNG_COLOR_TYPE_RGB_ALPHA) {
    printf("File %s has unsupported color type.\n", name);
    puts("Types GRAY, RGB and RGB_ALPHA are supported.");
    return 0;
  }
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  const size_t rb = png_get_rowbytes(png, info);
  if (!ImageSizeFits(w, h) || rb != size_t(w) * samples) return 0;
  *width = int32_t(w);
  *height = int32_t(h);
  *rowBytes = int32_t(rb);
  *channels = samples;
  reader.height = int32_t(h);
  reader.rowBytes = int32_t(rb);
  return 1;
}

}  // namespace

int pngio_open(const char* name, int32_t* width, int32_t* height, int32_t* rowBytes, int32_t* channels) {
  pngio_close();
  if (!name) return 0;
  reader.file = new FileRecord;
  if (!reader.file->OpenRead(name)) return 0;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!reader.png) return 0;
  reader.info = png_create_info_struct(reader.png);
  if (!reader.info) return 0;
  return ReadPngHeader(name, width, height, rowBytes, channels);
}

int pngio_read_rows(uint8_t* buffer, uint8_t** rows) {
  if (!reader.png || !reader.info || reader.height <= 0) return 0;
  for (int32_t i = 0; i < reader.height; ++i) rows[i] = buffer + int64_t(i) * reader.rowBytes;
  if (setjmp(png_jmpbuf(reader.png))) return 0;
  png_read_image(reader.png, rows);
  return 1;
}

int RgbaImage::LoadPng(const char* name, uint32_t colour) {
  int32_t w = 0, h = 0, rowBytes = 0, samples = 0;
  if (!pngio_open(name, &w, &h, &rowBytes, &samples)) {
    pngio_close();
    return 0;
  }
  uint8_t* buffer = static_cast<uint8_t*>(malloc(size_t(rowBytes) * size_t(h)));
  uint8_t** rows = static_cast<uint8_t**>(malloc(sizeof(uint8_t*) * size_t(h)));
  const bool ok = buffer && rows && pngio_read_rows(buffer, rows) && Resize(w, h);
  if (ok) {
    const int64_t count = int64_t(w) * h;
    const uint8_t* s = buffer;
    uint8_t* d = pixels;
    if (samples == 4) {
      memcpy(d, s, size_t(count) * 4);
    } else if (samples == 3) {
      for (int64_t i = 0; i < count; ++i, s += 3, d += 4) PutOpaque(d, s[0], s[1], s[2], colour);
    } else {
      for (int64_t i = 0; i < count; ++i, ++s, d += 4) {
        d[0] = d[1] = d[2] = *s;
        d[3] = 255;
      }
    }
  }
  free(rows);
  free(buffer);
  pngio_close();
  return ok ? 1 : 0;
}
