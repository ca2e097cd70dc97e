// The text object file: parsing into a ParsedObject and its conversion into
// frames of triangle fans.
#include "engine3d/TextObjectFile.h"

#include <locale.h>
#include <stdlib.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine3d/MeshObject.h"
#include "files/FileAccess.h"

namespace {

constexpr int kCommentRun = 512;

bool IsSeparator(int c) { return c == '\t' || c == ' ' || c == '\n' || c == '\r'; }

// Skips what follows a '#': up to and including the next line feed, at most
// kCommentRun characters. False when the file ended inside it.
bool SkipComment(FILE* file) {
  for (int i = 0; i < kCommentRun; ++i) {
    const int c = getc(file);
    if (c == EOF) return false;
    if (c == '\n') return true;
  }
  return true;
}

// Numbers read the same whatever locale the process runs in.
double ParseNumber(const char* text) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return cLocale ? strtod_l(text, nullptr, cLocale) : strtod(text, nullptr);
}

float NearestFloat(double value) {
  if (value > FLT_MAX) return INFINITY;
  if (value < -FLT_MAX) return -INFINITY;
  return static_cast<float>(value);
}

// Truncated toward zero, saturating at the ends of int32 (NaN gives 0).
int32_t ToInteger(float value) {
  if (!(value == value)) return 0;
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// The parse of one open file: numbers and counts, with what is left of the
// file known so that no count asks for more entries than the rest could hold.
class TextReader {
 public:
  TextReader(FILE* file, char* token) : file_(file), token_(token) {
    const long at = ftell(file);
    if (fseek(file, 0, SEEK_END) == 0) size_ = ftell(file);
    fseek(file, at, SEEK_SET);
  }
  float Number() { return read_number_token(token_, file_); }
  int32_t Integer() { return ToInteger(Number()); }
  // A count: 0 for none or negative; false when it is more than the bytes
  // after it (every entry holds at least one number of at least one byte).
  bool Count(int32_t* out) {
    const int32_t n = Integer();
    *out = n > 0 ? n : 0;
    const long at = ftell(file_);
    return at < 0 || size_ < 0 || *out <= size_ - at;
  }

 private:
  FILE* file_;
  char* token_;
  long size_ = -1;
};

template <typename T>
T& AppendInPlace(GrowArray<T>& list) {
  if (list.count + 1 >= list.capacity) list.Reserve(list.count + 1);
  T& entry = list.data[list.count++];
  return entry;
}

bool ParseBody(TextReader& in, float version, ParsedObject* parsed) {
  int32_t texCount;
  if (!in.Count(&texCount)) return false;
  for (int32_t i = 0; i < texCount; ++i) {
    TexCoordPair pair;
    pair.u = in.Number();
    pair.v = in.Number();
    parsed->texCoords.Append(pair);
  }
  int32_t faceCount;
  if (!in.Count(&faceCount)) return false;
  for (int32_t i = 0; i < faceCount; ++i) {
    ParsedFace& face = AppendInPlace(parsed->faces);
    face.red = in.Integer();
    face.green = in.Integer();
    face.blue = in.Integer();
    int32_t n;
    if (!in.Count(&n)) return false;
    for (int32_t m = 0; m < n; ++m) {
      face.vertexIndices.Append(in.Integer());
      face.texCoordIndices.Append(in.Integer());
    }
  }
  const bool withNormals = version >= 1.1f;
  int32_t frameCount;
  if (!in.Count(&frameCount)) return false;
  for (int32_t f = 0; f < frameCount; ++f) {
    GrowArray<ParsedVertex>& list = AppendInPlace(parsed->frames);
    int32_t vertexCount;
    if (!in.Count(&vertexCount)) return false;
    for (int32_t i = 0; i < vertexCount; ++i) {
      ParsedVertex v;
      v.x = in.Number();
      v.y = in.Number();
      v.z = in.Number();
      if (withNormals) {
        v.nx = in.Number();
        v.ny = in.Number();
        v.nz = in.Number();
      }
      list.Append(v);
    }
  }
  return true;
}

// Every face index must name a vertex of every frame and, when the file has
// texture coordinates, one of them.
bool IndicesInRange(const ParsedObject& parsed) {
  int32_t fewestVertices = INT32_MAX;
  for (int32_t f = 0; f < parsed.frames.count; ++f)
    if (parsed.frames.data[f].count < fewestVertices) fewestVertices = parsed.frames.data[f].count;
  const int32_t texCount = parsed.texCoords.count;
  for (int32_t i = 0; i < parsed.faces.count; ++i) {
    const ParsedFace& face = parsed.faces.data[i];
    for (int32_t m = 0; m < face.vertexIndices.count; ++m) {
      const int32_t vertex = face.vertexIndices.data[m], tex = face.texCoordIndices.data[m];
      if (vertex < 0 || vertex >= fewestVertices) return false;
      if (texCount > 0 && (tex < 0 || tex >= texCount)) return false;
    }
  }
  return true;
}

}  // namespace

float read_number_token(char* tokenBuffer, FILE* file) {
  memset(tokenBuffer, 0, ParsedObject::kTokenSize);
  int c;
  for (;;) {
    c = getc(file);
    if (c == EOF) return 0.0f;
    if (c == '#') {
      if (!SkipComment(file)) return 0.0f;
      continue;
    }
    if (!IsSeparator(c)) break;
  }
  // A token longer than the buffer keeps its first part; the rest is read
  // and dropped.
  int length = 0;
  while (c != EOF && !IsSeparator(c)) {
    if (c == '#') {
      SkipComment(file);
      break;
    }
    if (length < ParsedObject::kTokenSize - 1) tokenBuffer[length++] = static_cast<char>(c);
    c = getc(file);
  }
  return NearestFloat(ParseNumber(tokenBuffer));
}

int32_t MeshObject::LoadText(ParsedObject* parsed, const char* fileName) {
  parsed->faces.Clear();
  parsed->frames.Clear();
  parsed->texCoords.Clear();
  FILE* file = fopen_case(fileName, "rb");
  if (!file) return 0;
  TextReader in(file, parsed->tokenBuffer);
  in.Number();
  bool accepted = strcmp(parsed->tokenBuffer, "VMOA") == 0;
  if (accepted) {
    const float version = in.Number();
    accepted = !(version > 1.1f) && ParseBody(in, version, parsed) && IndicesInRange(*parsed);
  }
  fclose(file);
  if (accepted) return 1;
  parsed->faces.Clear();
  parsed->frames.Clear();
  parsed->texCoords.Clear();
  return 0;
}

void MeshObject::ConvertParsedText(const ParsedObject& parsed, MeshObject* mesh) {
  mesh->Clear(true);
  MeshVertex marker;
  marker.colour = kFanMarker;
  marker.red = marker.green = marker.blue = 1.0f;
  const ParsedVertex none;
  MeshFrame frame;
  for (int32_t f = 0; f < parsed.frames.count; ++f) {
    const GrowArray<ParsedVertex>& source = parsed.frames.data[f];
    frame.vertices.count = 0;
    for (int32_t i = 0; i < parsed.faces.count; ++i) {
      const ParsedFace& face = parsed.faces.data[i];
      frame.vertices.Append(marker);
      const uint32_t word = (face.red & 0xFF) | (face.green & 0xFF) << 8 | (face.blue & 0xFF) << 16;
      for (int32_t m = 0; m < face.vertexIndices.count; ++m) {
        // Indices were checked by the parse; one out of range reads as zero.
        const int32_t index = face.vertexIndices.data[m], tex = face.texCoordIndices.data[m];
        const ParsedVertex& p = index >= 0 && index < source.count ? source.data[index] : none;
        MeshVertex v;
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
        v.nx = p.nx;
        v.ny = p.ny;
        v.nz = p.nz;
        if (tex >= 0 && tex < parsed.texCoords.count) {
          v.u = parsed.texCoords.data[tex].u;
          v.v = parsed.texCoords.data[tex].v;
        }
        v.colour = word;
        ColourWordToRgb(word, &v.red, &v.green, &v.blue);
        frame.vertices.Append(v);
      }
    }
    mesh->AppendFrame(frame);
  }
}
