// The text object file: parsing into a ParsedObject and its conversion into
// frames of triangle fans.
#include "engine3d/TextObjectFile.h"

#include <locale.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine3d/MeshObject.h"
#include "engine3d/ReadBudget.h"
#include "files/FileAccess.h"

namespace {

constexpr int kCommentRun = 512;
// Every frame repeats the whole face list, so a short file can describe a
// huge mesh. The converted entries (a marker and the index pairs of every
// face, for every frame) are held to this many per byte of the file, plus a
// few for small files: a real mesh needs far fewer, since each frame spells
// out the vertices its faces use.
constexpr int64_t kConvertedEntriesPerByte = 2;
constexpr int64_t kConvertedEntriesFree = 4096;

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
  TextReader(FILE* file, char* token, ReadBudget* budget) : file_(file), token_(token), budget_(budget) {
    const long at = ftell(file);
    if (fseek(file, 0, SEEK_END) == 0) size_ = ftell(file);
    fseek(file, at, SEEK_SET);
  }
  float Number() { return read_number_token(token_, file_); }
  int32_t Integer() { return ToInteger(Number()); }
  // A number that must be finite.
  bool Finite(float* out) {
    *out = Number();
    return std::isfinite(*out);
  }
  // A count: 0 for none or negative; false when the bytes after it cannot
  // hold that many entries (each at least one character and a separator,
  // but for the last).
  bool Count(int32_t* out) {
    const int32_t n = Integer();
    *out = n > 0 ? n : 0;
    const long at = ftell(file_);
    return at >= 0 && size_ >= 0 && *out <= (size_ - at + 1) / 2;
  }
  long Size() const { return size_; }
  // The share of a list of n elements of size bytes, before it is reserved.
  void Take(int32_t n, size_t size) {
    if (budget_) budget_->Take(uint64_t(n) * size);
  }

 private:
  FILE* file_;
  char* token_;
  ReadBudget* budget_;
  long size_ = -1;
};

bool ParseBody(TextReader& in, float version, ParsedObject* parsed) {
  // Every list is reserved at its count (checked against the bytes left):
  // the parse holds no more than its entries.
  int32_t texCount;
  if (!in.Count(&texCount)) return false;
  in.Take(texCount, sizeof(TexCoordPair));
  parsed->texCoords.reserve(static_cast<size_t>(texCount));
  for (int32_t i = 0; i < texCount; ++i) {
    TexCoordPair pair;
    if (!in.Finite(&pair.u) || !in.Finite(&pair.v)) return false;
    parsed->texCoords.push_back(pair);
  }
  int32_t faceCount;
  if (!in.Count(&faceCount)) return false;
  in.Take(faceCount, sizeof(ParsedFace));
  parsed->faces.reserve(static_cast<size_t>(faceCount));
  for (int32_t i = 0; i < faceCount; ++i) {
    parsed->faces.emplace_back();
    ParsedFace& face = parsed->faces.back();
    face.red = in.Integer();
    face.green = in.Integer();
    face.blue = in.Integer();
    int32_t n;
    if (!in.Count(&n)) return false;
    in.Take(n, 2 * sizeof(int32_t));
    face.vertexIndices.reserve(static_cast<size_t>(n));
    face.texCoordIndices.reserve(static_cast<size_t>(n));
    for (int32_t m = 0; m < n; ++m) {
      face.vertexIndices.push_back(in.Integer());
      face.texCoordIndices.push_back(in.Integer());
    }
  }
  const bool withNormals = version >= 1.1f;
  int32_t frameCount;
  if (!in.Count(&frameCount)) return false;
  in.Take(frameCount, sizeof(std::vector<ParsedVertex>));
  parsed->frames.reserve(static_cast<size_t>(frameCount));
  for (int32_t f = 0; f < frameCount; ++f) {
    parsed->frames.emplace_back();
    std::vector<ParsedVertex>& list = parsed->frames.back();
    int32_t vertexCount;
    if (!in.Count(&vertexCount)) return false;
    in.Take(vertexCount, sizeof(ParsedVertex));
    list.reserve(static_cast<size_t>(vertexCount));
    for (int32_t i = 0; i < vertexCount; ++i) {
      ParsedVertex v;
      if (!in.Finite(&v.x) || !in.Finite(&v.y) || !in.Finite(&v.z)) return false;
      if (withNormals && (!in.Finite(&v.nx) || !in.Finite(&v.ny) || !in.Finite(&v.nz))) return false;
      list.push_back(v);
    }
  }
  return true;
}

// The entries every frame converts to: a marker and a vertex per index of
// every face.
uint64_t EntriesPerFrame(const ParsedObject& parsed) {
  uint64_t entries = parsed.faces.size();
  for (const ParsedFace& face : parsed.faces) entries += face.vertexIndices.size();
  return entries;
}

// Every face index must name a vertex of every frame and, when the file has
// texture coordinates, one of them; the frames must convert to a mesh of
// a size in proportion to the file's.
bool Convertible(const ParsedObject& parsed, int64_t fileSize) {
  const int64_t perFrame = static_cast<int64_t>(EntriesPerFrame(parsed));
  const int64_t most = kConvertedEntriesPerByte * fileSize + kConvertedEntriesFree;
  if (perFrame > 0 && static_cast<int64_t>(parsed.frames.size()) > most / perFrame) return false;
  int64_t fewestVertices = INT64_MAX;
  for (const auto& frame : parsed.frames)
    if (static_cast<int64_t>(frame.size()) < fewestVertices)
      fewestVertices = static_cast<int64_t>(frame.size());
  const int64_t texCount = static_cast<int64_t>(parsed.texCoords.size());
  for (const ParsedFace& face : parsed.faces) {
    for (size_t m = 0; m < face.vertexIndices.size(); ++m) {
      const int32_t vertex = face.vertexIndices[m], tex = face.texCoordIndices[m];
      if (vertex < 0 || vertex >= fewestVertices) return false;
      if (texCount > 0 && (tex < 0 || tex >= texCount)) return false;
    }
  }
  return true;
}

void Empty(ParsedObject* parsed) {
  std::vector<ParsedFace>().swap(parsed->faces);
  std::vector<std::vector<ParsedVertex>>().swap(parsed->frames);
  std::vector<TexCoordPair>().swap(parsed->texCoords);
}

}  // namespace

bool IsRegularFile(FILE* file) {
  struct stat info;
  return fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
}

uint64_t FileBytes(FILE* file) {
  struct stat info;
  return fstat(fileno(file), &info) == 0 && info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

uint64_t ParsedBytes(const ParsedObject& parsed) {
  uint64_t bytes = sizeof(ParsedObject) + parsed.faces.capacity() * sizeof(ParsedFace) +
                   parsed.texCoords.capacity() * sizeof(TexCoordPair) +
                   parsed.frames.capacity() * sizeof(std::vector<ParsedVertex>);
  for (const ParsedFace& face : parsed.faces)
    bytes += (face.vertexIndices.capacity() + face.texCoordIndices.capacity()) * sizeof(int32_t);
  for (const auto& frame : parsed.frames) bytes += frame.capacity() * sizeof(ParsedVertex);
  return bytes;
}

uint64_t ConversionBytes(const ParsedObject& parsed) {
  // The frames array and every frame's entries, each list reserved at its
  // count with one to spare.
  const uint64_t frames = parsed.frames.size();
  return (frames + 1) * sizeof(MeshFrame) + frames * (EntriesPerFrame(parsed) + 1) * sizeof(MeshVertex);
}

uint64_t PackingBytes(const ParsedObject& parsed) {
  // Every frame's packed entries and frame 0's texture pairs, each reserved
  // at the count with one to spare, and the colour table at its least
  // capacity (it holds at most 256 entries and the markers).
  const uint64_t entries = EntriesPerFrame(parsed) + 1;
  return parsed.frames.size() * entries * sizeof(PackedVertex) + 2 * entries * sizeof(float) +
         uint64_t(GrowArray<uint32_t>().minCapacity) * sizeof(uint32_t);
}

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

int32_t MeshObject::LoadText(ParsedObject* parsed, const char* fileName, ReadBudget* budget) {
  Empty(parsed);
  // Closed however the parse ends (running out of memory included).
  std::unique_ptr<FILE, int (*)(FILE*)> file(fopen_case(fileName, "rb"), fclose);
  if (!file || !IsRegularFile(file.get())) return 0;
  TextReader in(file.get(), parsed->tokenBuffer, budget);
  in.Number();
  bool accepted = strcmp(parsed->tokenBuffer, "VMOA") == 0;
  if (accepted) {
    const float version = in.Number();
    accepted = !(version > 1.1f) && ParseBody(in, version, parsed) && Convertible(*parsed, in.Size());
  }
  if (accepted) return 1;
  Empty(parsed);
  return 0;
}

void MeshObject::ConvertParsedText(const ParsedObject& parsed, MeshObject* mesh) {
  mesh->Clear(true);
  // Every list is reserved once at its count, so the conversion takes time
  // and memory in proportion to what it makes.
  const int32_t entries = static_cast<int32_t>(EntriesPerFrame(parsed));
  mesh->frames.ReserveExact(static_cast<int32_t>(parsed.frames.size()));
  MeshVertex marker;
  marker.colour = kFanMarker;
  marker.red = marker.green = marker.blue = 1.0f;
  const ParsedVertex none;
  const int64_t texCount = static_cast<int64_t>(parsed.texCoords.size());
  for (const std::vector<ParsedVertex>& source : parsed.frames) {
    MeshFrame& frame = mesh->frames.data[mesh->frames.count++];
    frame.vertices.ReserveExact(entries);
    for (const ParsedFace& face : parsed.faces) {
      frame.vertices.Append(marker);
      const uint32_t word = (face.red & 0xFF) | (face.green & 0xFF) << 8 | (face.blue & 0xFF) << 16;
      for (size_t m = 0; m < face.vertexIndices.size(); ++m) {
        // Indices were checked by the parse; one out of range reads as zero.
        const int32_t index = face.vertexIndices[m], tex = face.texCoordIndices[m];
        const ParsedVertex& p = index >= 0 && static_cast<size_t>(index) < source.size()
                                    ? source[static_cast<size_t>(index)]
                                    : none;
        MeshVertex v;
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
        v.nx = p.nx;
        v.ny = p.ny;
        v.nz = p.nz;
        if (tex >= 0 && tex < texCount) {
          v.u = parsed.texCoords[static_cast<size_t>(tex)].u;
          v.v = parsed.texCoords[static_cast<size_t>(tex)].v;
        }
        v.colour = word;
        ColourWordToRgb(word, &v.red, &v.green, &v.blue);
        frame.vertices.Append(v);
      }
    }
  }
}
