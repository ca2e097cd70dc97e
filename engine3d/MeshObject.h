// Meshes: animation frames of packed vertices sharing one vertex structure,
// one texture-coordinate table and one colour table, and the object files
// (binary and text) they are saved to and loaded from.
#pragma once
#include <cstdint>

#include "runtime/GrowArray.h"

// Colour words are 0x00BBGGRR. Words above kLastColourWord are not colours:
// the three markers below set how the vertices after them form triangles,
// and 0xFFFFFFFC draws white but walks like a marker when packing
// (engine3d/MarkerWalk.h).
constexpr uint32_t kLastColourWord = 0xFFFFFFFBu;
constexpr uint32_t kSeparateMarker = 0xFFFFFFFFu;
constexpr uint32_t kStripMarker = 0xFFFFFFFEu;
constexpr uint32_t kFanMarker = 0xFFFFFFFDu;

inline bool IsMarkerWord(uint32_t word) { return word > kLastColourWord; }

// Red, green and blue (0..1) of a colour word; white for every word above
// kLastColourWord.
void ColourWordToRgb(uint32_t word, float* red, float* green, float* blue);

struct PackedVertex {
  uint8_t x = 0, y = 0, z = 0;
  uint8_t normalIndex = 0;
  uint8_t uTangentIndex = 0, vTangentIndex = 0;
  uint8_t colourIndex = 0;
};

struct MeshVertex {
  float x = 0, y = 0, z = 0;
  float nx = 0, ny = 0, nz = 0;
  float u = 0, v = 0;
  float uTangent[3] = {0, 0, 0};
  float vTangent[3] = {0, 0, 0};
  uint32_t colour = 0;
  uint8_t colourIndex = 0;
  float red = 0, green = 0, blue = 0;
};

// One animation frame. Copying (as a list of frames grows) copies everything;
// Assign is the copy of the object-file and building code, which keeps this
// frame's bounds.
struct MeshFrame {
  GrowArray<PackedVertex> packed;
  GrowArray<MeshVertex> vertices;
  GrowArray<MeshVertex> drawVertices;
  float offset[3] = {0, 0, 0};
  float scale[3] = {0, 0, 0};
  float radius = 0;
  float centre[3] = {0, 0, 0};

  void Release();
  void Assign(const MeshFrame& source);
};

// True when offset and scale are finite and every position byte of the frame
// decodes to a finite coordinate.
bool DecodesFinite(const MeshFrame& frame);

// What MeshObject::ComputeNormals computes, or-ed together.
enum NormalJobs : uint32_t {
  kFaceNormals = 1,      // normal indices from the triangles, unless the normals are valid
  kMergeByPosition = 2,  // entries at one position share one summed normal
  kTangents = 4,         // u and v tangent indices, unless the first entry has some
};

struct ParsedObject;
class ReadBudget;

class MeshObject {
 public:
  MeshObject() = default;
  // Deep copy: frames with MeshFrame::Assign, every other list element by element.
  MeshObject(const MeshObject& other);
  MeshObject& operator=(const MeshObject& other);
  ~MeshObject();

  // Empties the mesh; freeMemory false keeps every list's storage for reuse.
  // The display lists named in displayLists stay (they belong to the renderer).
  void Clear(bool freeMemory);
  virtual void Build() {}

  // Appends a deep copy of frame (MeshFrame::Assign), reusing the storage a
  // frame beyond the count kept after Clear(false).
  void AppendFrame(const MeshFrame& frame);

  // Decodes packed entry k of frame into *out (every field set). Entries that
  // name no table entry decode as white, normal entry 0, u = v = 0.
  void DecodeVertex(const MeshFrame& frame, int32_t k, MeshVertex* out) const;

  // Binary object file. SaveBinary: 1 when the whole file was written, 0
  // otherwise (the file under the name is then left as it was). Load reads
  // the binary or the text form: 1 on success; 0 leaves the mesh empty.
  // With a budget, every step takes its share first and what the mesh keeps
  // is counted against it; past it the mesh is emptied and
  // ReadBudget::Exceeded goes on to the caller, which fails the whole read.
  // *end, when given, tells how the load ended, and PrintLoadFailure prints
  // what Load printed for that end.
  enum class LoadEnd { kLoaded, kNotOpened, kReadError, kWrongVersion, kMallocError };
  int32_t SaveBinary(const char* fileName) const;
  int32_t Load(const char* fileName, bool unpack, ReadBudget* budget = nullptr, LoadEnd* end = nullptr);
  static void PrintLoadFailure(LoadEnd end, const char* fileName);

  // The state a load leaves (packed frames, texture and colour tables),
  // copied from source in room for exactly it; LoadedBytes is that room.
  void AssignLoaded(const MeshObject& source);
  uint64_t LoadedBytes() const;

  // Bytes of storage the mesh holds (every list's capacity, the frames'
  // beyond the count included).
  uint64_t HeldBytes() const;

  // Text object file: parse (1 when parsed, 0 refused, prints nothing), and
  // turn a parsed object into frames of triangle fans (the input state).
  // With a budget, every list the parse reserves takes its share first.
  static int32_t LoadText(ParsedObject* parsed, const char* fileName, ReadBudget* budget = nullptr);
  static void ConvertParsedText(const ParsedObject& parsed, MeshObject* mesh);

  // Input state -> packed state; then normal (and tangent) indices from the
  // triangles the packed entries describe, ending with Build().
  void PackVertices();
  void ComputeNormals(uint32_t jobs);

  GrowArray<MeshFrame> frames;
  GrowArray<MeshVertex> frame0Vertices;
  GrowArray<float> texU;
  GrowArray<float> texV;
  GrowArray<uint32_t> colours;
  int32_t normalsValid = 0;
  GrowArray<int32_t> displayLists;
};
