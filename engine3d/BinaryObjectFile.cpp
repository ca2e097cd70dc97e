// The binary object file, and Load, which tells it from the text form.
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine3d/MeshObject.h"
#include "engine3d/NormalTable.h"
#include "engine3d/ReadBudget.h"
#include "engine3d/TextObjectFile.h"
#include "files/FileAccess.h"

namespace {

constexpr uint32_t kMagic = 0x00C6B317u;
constexpr double kVersion = 1.02;
constexpr size_t kFrameHeaderSize = 28;  // packedCount, offset, scale
constexpr size_t kPackedSize = 5;
// What reading takes besides the lists it reserves (each charged as it is
// reserved, at the count it was checked for): the file's buffers, the
// parse's own record.
constexpr uint64_t kReadingFixedBytes = 64 << 10;

class ImageWriter {
 public:
  void U32(uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
  void F32(float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    U32(bits);
  }
  void F64(double value) {
    uint64_t bits;
    memcpy(&bits, &value, 8);
    U32(static_cast<uint32_t>(bits));
    U32(static_cast<uint32_t>(bits >> 32));
  }
  void U8(uint8_t value) { bytes.push_back(value); }
  std::vector<uint8_t> bytes;
};

// Reads of the rest of an open file, each checked, counting what is left.
class FileReader {
 public:
  FileReader(FILE* file, uint64_t left) : file_(file), left_(left) {}
  uint64_t Left() const { return left_; }
  bool Bytes(uint8_t* out, size_t n) {
    if (n > left_ || fread(out, 1, n, file_) != n) return false;
    left_ -= n;
    return true;
  }
  bool U32(uint32_t* out) {
    uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    *out = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    return true;
  }
  bool I32(int32_t* out) {
    uint32_t bits;
    if (!U32(&bits)) return false;
    *out = static_cast<int32_t>(bits);
    return true;
  }
  bool F32(float* out) {
    uint32_t bits;
    if (!U32(&bits)) return false;
    memcpy(out, &bits, 4);
    return true;
  }
  bool F64(double* out) {
    uint32_t low, high;
    if (!U32(&low) || !U32(&high)) return false;
    const uint64_t bits = low | static_cast<uint64_t>(high) << 32;
    memcpy(out, &bits, 8);
    return true;
  }

 private:
  FILE* file_;
  uint64_t left_;
};

uint64_t BytesLeft(FILE* file) {
  const long at = ftell(file);
  if (at < 0 || fseek(file, 0, SEEK_END) != 0) return 0;
  const long end = ftell(file);
  fseek(file, at, SEEK_SET);
  return end > at ? static_cast<uint64_t>(end - at) : 0;
}

enum class BinaryResult { kLoaded, kReadError, kWrongVersion };

// The file after its magic. Every count is checked against the bytes the rest
// of the file holds before storage is reserved for it; every packed entry
// must name a colour of the table and an entry of the normal table, every
// frame must have as many entries as the first, with a texture pair each, and
// every number must be finite, positions once decoded included.
BinaryResult ReadBinaryBody(FileReader& in, MeshObject& mesh, bool unpack, ReadBudget* budget) {
  const auto take = [budget](uint64_t elements, uint64_t size) {
    if (budget) budget->Take(elements * size);
  };
  double version;
  if (!in.F64(&version) || version != kVersion) return BinaryResult::kWrongVersion;
  int32_t frameCount, colourCount, texCoordCount;
  if (!in.I32(&frameCount) || !in.I32(&colourCount) || !in.I32(&texCoordCount))
    return BinaryResult::kReadError;
  if (frameCount < 0 || colourCount < 0 || texCoordCount < 0) return BinaryResult::kReadError;
  const uint64_t tables = 4 * uint64_t(colourCount) + 8 * uint64_t(texCoordCount);
  if (tables + kFrameHeaderSize * uint64_t(frameCount) > in.Left()) return BinaryResult::kReadError;

  take(uint64_t(colourCount) + 1, sizeof(uint32_t));
  take(2 * (uint64_t(texCoordCount) + 1), sizeof(float));
  take(uint64_t(frameCount) + 1, sizeof(MeshFrame));
  mesh.colours.ReserveExact(colourCount);
  for (int32_t i = 0; i < colourCount; ++i) {
    uint32_t word;
    if (!in.U32(&word)) return BinaryResult::kReadError;
    mesh.colours.Append(word);
  }
  mesh.texU.ReserveExact(texCoordCount);
  mesh.texV.ReserveExact(texCoordCount);
  for (int32_t i = 0; i < texCoordCount; ++i) {
    float u, v;
    if (!in.F32(&u) || !in.F32(&v) || !std::isfinite(u) || !std::isfinite(v)) return BinaryResult::kReadError;
    mesh.texU.Append(u);
    mesh.texV.Append(v);
  }

  mesh.frames.ReserveExact(frameCount);
  MeshFrame frame;
  for (int32_t f = 0; f < frameCount; ++f) {
    int32_t packedCount;
    if (!in.I32(&packedCount) || packedCount < 0) return BinaryResult::kReadError;
    if (f == 0 && packedCount > texCoordCount) return BinaryResult::kReadError;
    if (f > 0 && packedCount != mesh.frames.data[0].packed.count) return BinaryResult::kReadError;
    for (int axis = 0; axis < 3; ++axis)
      if (!in.F32(&frame.offset[axis])) return BinaryResult::kReadError;
    for (int axis = 0; axis < 3; ++axis)
      if (!in.F32(&frame.scale[axis])) return BinaryResult::kReadError;
    if (!DecodesFinite(frame)) return BinaryResult::kReadError;
    if (kPackedSize * uint64_t(packedCount) > in.Left()) return BinaryResult::kReadError;
    // The frame read into, once (every frame has the first's count); its
    // copy in the mesh and, unpacked, its vertices.
    take((f == 0 ? 2 : 1) * (uint64_t(packedCount) + 1), sizeof(PackedVertex));
    if (unpack) take(uint64_t(packedCount) + 1, sizeof(MeshVertex));
    frame.packed.count = 0;
    frame.packed.ReserveExact(packedCount);
    for (int32_t k = 0; k < packedCount; ++k) {
      uint8_t b[kPackedSize];
      if (!in.Bytes(b, kPackedSize)) return BinaryResult::kReadError;
      if (b[3] >= kNormalCount || b[4] >= colourCount) return BinaryResult::kReadError;
      PackedVertex p;
      p.x = b[0];
      p.y = b[1];
      p.z = b[2];
      p.normalIndex = b[3];
      p.colourIndex = b[4];
      frame.packed.Append(p);
    }
    mesh.AppendFrame(frame);
    if (unpack) {
      MeshFrame& added = mesh.frames.data[mesh.frames.count - 1];
      added.vertices.Clear();
      added.vertices.ReserveExact(packedCount);
      MeshVertex vertex;
      for (int32_t k = 0; k < packedCount; ++k) {
        mesh.DecodeVertex(added, k, &vertex);
        added.vertices.Append(vertex);
      }
    }
  }
  mesh.normalsValid = 1;
  return BinaryResult::kLoaded;
}

}  // namespace

int32_t MeshObject::SaveBinary(const char* fileName) const {
  const int32_t pairs = texU.count < texV.count ? texU.count : texV.count;
  ImageWriter out;
  out.U32(kMagic);
  out.F64(kVersion);
  out.I32(frames.count);
  out.I32(colours.count);
  out.I32(pairs);
  for (int32_t i = 0; i < colours.count; ++i) out.U32(colours.data[i]);
  for (int32_t i = 0; i < pairs; ++i) {
    out.F32(texU.data[i]);
    out.F32(texV.data[i]);
  }
  for (int32_t f = 0; f < frames.count; ++f) {
    const MeshFrame& frame = frames.data[f];
    out.I32(frame.packed.count);
    for (float value : frame.offset) out.F32(value);
    for (float value : frame.scale) out.F32(value);
    for (int32_t k = 0; k < frame.packed.count; ++k) {
      const PackedVertex& p = frame.packed.data[k];
      for (uint8_t b : {p.x, p.y, p.z, p.normalIndex, p.colourIndex}) out.U8(b);
    }
  }
  return SaveWholeFile(fileName, out.bytes.data(), out.bytes.size());
}

void MeshObject::PrintLoadFailure(LoadEnd end, const char* fileName) {
  if (end == LoadEnd::kLoaded || end == LoadEnd::kNotOpened) return;
  if (end == LoadEnd::kWrongVersion) puts("Wrong .vmo version.");
  printf("%s\n%s\n", end == LoadEnd::kMallocError ? "# malloc error" : "# read error", fileName);
}

int32_t MeshObject::Load(const char* fileName, bool unpack, ReadBudget* budget, LoadEnd* end) {
  LoadEnd ended = LoadEnd::kReadError;
  if (!end) end = &ended;
  *end = LoadEnd::kReadError;
  Clear(true);
  bool loaded = false;
  const uint64_t mark = budget ? budget->Taken() : 0;
  try {
    std::unique_ptr<FILE, int (*)(FILE*)> file(fopen_case(fileName, "rb"), fclose);
    if (!file) {
      *end = LoadEnd::kNotOpened;
      return 0;
    }
    uint8_t head[4];
    const bool regular = IsRegularFile(file.get());
    if (regular && budget) {
      budget->AddFile(FileBytes(file.get()));
      budget->Take(kReadingFixedBytes);
    }
    const bool binary =
        regular && fread(head, 1, 4, file.get()) == 4 &&
        (head[0] | head[1] << 8 | head[2] << 16 | static_cast<uint32_t>(head[3]) << 24) == kMagic;
    if (binary) {
      FileReader in(file.get(), BytesLeft(file.get()));
      const BinaryResult result = ReadBinaryBody(in, *this, unpack, budget);
      if (result == BinaryResult::kWrongVersion) *end = LoadEnd::kWrongVersion;
      loaded = result == BinaryResult::kLoaded;
    } else if (regular) {
      file.reset();
      if (budget) budget->Take(sizeof(ParsedObject));
      std::unique_ptr<ParsedObject> parsed(new ParsedObject);
      loaded = LoadText(parsed.get(), fileName, budget) == 1;
      if (loaded) {
        // Each step is charged what it makes, and settled to what is held
        // once the parse is dropped.
        if (budget) {
          budget->Settle(mark, ParsedBytes(*parsed));
          budget->Take(ConversionBytes(*parsed));
        }
        ConvertParsedText(*parsed, this);
        const uint64_t packing = PackingBytes(*parsed);
        parsed.reset();
        if (budget) {
          budget->Settle(mark, HeldBytes());
          budget->Take(packing);
        }
        PackVertices();
        // The input lists are spent once packed.
        for (int32_t f = 0; f < frames.count; ++f) frames.data[f].vertices.Clear();
        // Coordinates too far apart for a float scale decode to infinities.
        for (int32_t f = 0; f < frames.count && loaded; ++f) loaded = DecodesFinite(frames.data[f]);
      }
    }
    if (loaded && budget) budget->Settle(mark, HeldBytes());
  } catch (const ReadBudget::Exceeded&) {
    Clear(true);
    throw;
  } catch (const std::bad_alloc&) {
    *end = LoadEnd::kMallocError;
    loaded = false;
  }
  if (loaded) {
    *end = LoadEnd::kLoaded;
    return 1;
  }
  PrintLoadFailure(*end, fileName);
  Clear(true);
  if (budget) budget->Settle(mark, 0);
  return 0;
}
