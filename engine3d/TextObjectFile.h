// The parsed form of a text object file: texture coordinates, faces that
// index into them and into each frame's vertices, and the frames.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

// Lists that grow by moving their entries: a file's faces and frames are
// many small lists.
struct ParsedFace {
  int32_t red = 0, green = 0, blue = 0;  // low 8 bits used
  std::vector<int32_t> vertexIndices;
  std::vector<int32_t> texCoordIndices;
};

struct ParsedVertex {
  float x = 0, y = 0, z = 0;
  float nx = 0, ny = 0, nz = 0;
};

struct TexCoordPair {
  float u = 0, v = 0;
};

struct ParsedObject {
  static constexpr int kTokenSize = 1024;
  char tokenBuffer[kTokenSize] = {};
  std::vector<ParsedFace> faces;
  std::vector<TexCoordPair> texCoords;
  std::vector<std::vector<ParsedVertex>> frames;
};

// Reads the next token of file into tokenBuffer (kTokenSize bytes, the part
// of a longer token that fits) and returns it as a number read in the "C"
// locale (the longest leading part that forms one; 0 when none does or the
// file ends before a token).
float read_number_token(char* tokenBuffer, FILE* file);

// True for a regular file: only those have an end to read up to.
bool IsRegularFile(FILE* file);
// The size of an open file; 0 when it cannot be told.
uint64_t FileBytes(FILE* file);

// Bytes of storage parsed holds; what the conversion of parsed makes
// (MeshObject::ConvertParsedText), and what the packing after it adds to
// the converted frames (MeshObject::PackVertices).
uint64_t ParsedBytes(const ParsedObject& parsed);
uint64_t ConversionBytes(const ParsedObject& parsed);
uint64_t PackingBytes(const ParsedObject& parsed);
