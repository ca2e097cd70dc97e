// The runtime's one string type: bytes followed by a 0, value semantics, and
// one shared read-only empty buffer for strings never written.
#pragma once
#include <cstdint>

// The one static 0 byte every unwritten empty string points at.
inline constexpr char kSharedEmptyByte[1] = {0};
// Points into read-only storage. Reserve, the destructor and AssignExact compare against it, so it
// is never deleted, and a string must be reserved before anything is written through data.
inline constexpr const char* sharedEmptyBuffer = kSharedEmptyByte;

// After Reserve(n), capacity is greater than n, so n bytes plus the closing 0 fit.
class RuntimeString {
 public:
  // Either the shared empty buffer or a new[] block owned by this string, freed by the destructor,
  // Reserve and AssignExact.
  char* data;
  // Is 0 for the shared buffer, a multiple of 512 after Reserve, and exactly length+1 after
  // AssignExact.
  uint32_t capacity;
  // Holds the recorded text length; the counted copies and equality use it, while UpdateLength and
  // += const char* measure with strnlen instead.
  uint32_t length;

  // Allocates nothing, so a default string can be constant-initialised, as NoDestroy's constexpr
  // constructor does.
  constexpr RuntimeString() : data(const_cast<char*>(sharedEmptyBuffer)), capacity(0), length(0) {}
  // Not explicit, so a C string converts implicitly wherever a RuntimeString is expected.
  RuntimeString(const char* s);
  RuntimeString(const RuntimeString& other);
  // Number texts in the runtime's style (see runtime/NumberText.h).
  explicit RuntimeString(double value);
  // The float widens to double and formats exactly as a double does.
  explicit RuntimeString(float value);
  // Writes the value with "%d", outside the 10-digit style: 42 gives "42".
  explicit RuntimeString(int value);
  ~RuntimeString();

  // Does nothing when capacity is already above n. Otherwise it allocates (n rounded down to
  // 512)+512 bytes, so 0 gives 512, 511 gives 512 and 512 gives 1024, and keeps the text up to its
  // first 0 byte; length is not touched.
  void Reserve(uint32_t n);
  // Trades buffers and fields with other; allocates nothing.
  void Swap(RuntimeString& other) noexcept {
    char* d = data;
    const uint32_t c = capacity, n = length;
    data = other.data, capacity = other.capacity, length = other.length;
    other.data = d, other.capacity = c, other.length = n;
  }
  RuntimeString& operator=(const RuntimeString& other);
  RuntimeString& operator=(const char* s);
  RuntimeString& operator=(double value);
  RuntimeString& operator=(float value);
  RuntimeString& operator=(int value);
  RuntimeString& operator+=(const char* s);
  RuntimeString& operator+=(const RuntimeString& other);
  RuntimeString& operator+=(double value);
  RuntimeString& operator+=(float value);
  RuntimeString& operator+=(int value);

  // Whenever length is 0 this returns a separate empty text, even if data holds bytes.
  const char* CStr() const;
  uint32_t Length() const { return length; }
  // Leaves length unchanged; after writing into the buffer, call UpdateLength, as FORMATFIXED
  // does.
  char* GetBuffer(uint32_t n);
  RuntimeString& UpdateLength();
  // pos must lie below capacity, because the 0 is written before the text is measured again.
  RuntimeString& Truncate(uint32_t pos);
  // Allocates exactly strlen+1 bytes, without the 512 rounding, and s may be this string's own
  // text.
  void AssignExact(const char* s);
  // Returns the byte as 0..255 and 0 for an empty string; i must lie within the text.
  int CharAt(int i) const;
  RuntimeString& SetCharAt(int i, unsigned char c);
  int Compare(const char* s) const;
  // Drops trailing control characters (bytes 0..31); defined with the text commands.
  RuntimeString& TrimEnd();

  // Uses strtod: leading blanks are skipped, reading stops at the first character that cannot
  // continue a number, and "3.5kg" gives 3.5, "abc" 0.0.
  double ToNumber() const;
  // -1, 0 or 1 for the text read as a number against number (0 with a NaN).
  int CompareNumber(const double& number) const;

 private:
  // When src lies inside this string's block, it is copied out first, because growing the block
  // would free it.
  void AppendCounted(const char* src, uint32_t count);
  void AssignNumber(double value);
};

// Comparisons give the language's truth values 1.0 and 0.0. A text meeting a
// number is read as a number first (strtod), so it compares by value.
double operator==(const RuntimeString& a, const RuntimeString& b);
double operator==(const RuntimeString& a, const char* b);
double operator==(const char* a, const RuntimeString& b);
double operator!=(const RuntimeString& a, const RuntimeString& b);
double operator!=(const RuntimeString& a, const char* b);
double operator!=(const char* a, const RuntimeString& b);
double operator<(const RuntimeString& a, const RuntimeString& b);
double operator<(const RuntimeString& a, const char* b);
double operator<(const char* a, const RuntimeString& b);
double operator>(const RuntimeString& a, const RuntimeString& b);
double operator>(const RuntimeString& a, const char* b);
double operator>(const char* a, const RuntimeString& b);
double operator<=(const RuntimeString& a, const RuntimeString& b);
double operator<=(const RuntimeString& a, const char* b);
double operator<=(const char* a, const RuntimeString& b);
double operator>=(const RuntimeString& a, const RuntimeString& b);
double operator>=(const RuntimeString& a, const char* b);
double operator>=(const char* a, const RuntimeString& b);

double TextEqual(const char* a, const char* b);
double TextNotEqual(const char* a, const char* b);
double TextLess(const char* a, const char* b);
double TextGreater(const char* a, const char* b);
double TextLessEqual(const char* a, const char* b);
double TextGreaterEqual(const char* a, const char* b);

// For each relation this declares the mixed text-and-number forms, which compare by value: "10" <
// 9 gives 0.0, while TextLess("10","9") compares bytes and gives 1.0.
#define KORVEX_TEXT_NUMBER_COMPARE(OP, NAME)   \
  double OP(const RuntimeString& a, double b); \
  double OP(const RuntimeString& a, float b);  \
  double OP(const RuntimeString& a, int b);    \
  double OP(double a, const RuntimeString& b); \
  double OP(float a, const RuntimeString& b);  \
  double OP(int a, const RuntimeString& b);    \
  double NAME(const char* a, double b);        \
  double NAME(const char* a, float b);         \
  double NAME(const char* a, int b);           \
  double NAME(double a, const char* b);        \
  double NAME(float a, const char* b);         \
  double NAME(int a, const char* b);
KORVEX_TEXT_NUMBER_COMPARE(operator==, TextEqual)
KORVEX_TEXT_NUMBER_COMPARE(operator!=, TextNotEqual)
KORVEX_TEXT_NUMBER_COMPARE(operator<, TextLess)
KORVEX_TEXT_NUMBER_COMPARE(operator>, TextGreater)
KORVEX_TEXT_NUMBER_COMPARE(operator<=, TextLessEqual)
KORVEX_TEXT_NUMBER_COMPARE(operator>=, TextGreaterEqual)
#undef KORVEX_TEXT_NUMBER_COMPARE

RuntimeString operator+(const RuntimeString& a, const RuntimeString& b);
// Each form returns a new string, with numbers in their text style: "x" + 0.5 gives "x.5".
RuntimeString operator+(const RuntimeString& a, const char* b);
RuntimeString operator+(const RuntimeString& a, double b);
RuntimeString operator+(const RuntimeString& a, float b);
RuntimeString operator+(const RuntimeString& a, int b);
RuntimeString operator+(const char* a, const RuntimeString& b);
RuntimeString operator+(double a, const RuntimeString& b);
RuntimeString operator+(float a, const RuntimeString& b);
RuntimeString operator+(int a, const RuntimeString& b);
// C++ cannot overload operators on two non-class operands, so a C string joined with a C string or
// a number goes through these named functions.
RuntimeString TextConcat(const char* a, const char* b);
RuntimeString TextConcat(const char* a, double b);
RuntimeString TextConcat(const char* a, float b);
RuntimeString TextConcat(const char* a, int b);
RuntimeString TextConcat(double a, const char* b);
RuntimeString TextConcat(float a, const char* b);
RuntimeString TextConcat(int a, const char* b);
