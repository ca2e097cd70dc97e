/*
 * Implements the text commands on RuntimeString. Case changes work on a copy's buffer. Every
 * search goes through FindPosition, which treats null as the empty text and turns a pointer
 * difference into a double position. Extraction, hex output and splitting write into a buffer from
 * GetBuffer and then call UpdateLength. SPLITTEXT and REPLACETEXT take their text by value and cut
 * or patch that copy in place, and REPLACETEXT uses GETSUBTEXT to rebuild the text when the
 * lengths differ.
 */
#include "runtime/TextCommands.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/Convert.h"
#include "runtime/GrowArray.h"

namespace {

// Lets each search accept null as the empty text, so strstr and strchr are never handed a null
// pointer.
const char* OrEmpty(const char* s) { return s != nullptr ? s : ""; }

// Byte offset of the first match: ("abc", "c") gives 2, and an empty part matches at once, giving
// 0.
double FindPosition(const char* text, const char* part) {
  text = OrEmpty(text);
  const char* hit = std::strstr(text, OrEmpty(part));
  return hit != nullptr ? static_cast<double>(hit - text) : -1.0;
}

// The c != 0 test is needed because strchr finds the set's own terminator, so without it the end
// of the text would count as a member.
bool InSet(char c, const char* set) { return c != 0 && std::strchr(set, c) != nullptr; }

}  // namespace

RuntimeString LOWERTEXT(const RuntimeString& text) {
  RuntimeString copy(text);
  for (char* p = copy.data; *p != 0; ++p) {
    // Only ASCII A to Z move, by the 32 between the cases; bytes above 127 stay as they are.
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p + 32);
  }
  return copy;
}

RuntimeString UPPERTEXT(const RuntimeString& text) {
  RuntimeString copy(text);
  for (char* p = copy.data; *p != 0; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 32);
  }
  return copy;
}

RuntimeString CHARFROMCODE(double code) {
  // The code is saturated and then masked: 321 becomes 321 & 255 = 65, the character 'A'.
  const char one[2] = {static_cast<char>(SaturateToUInt32(code) & 0xFFu), 0};
  return RuntimeString(one);
}

// The first byte is read as unsigned, so codes above 127 come out as 128 to 255; an empty text
// gives its terminator, 0.
double CODEOFCHAR(const RuntimeString& text) { return static_cast<unsigned char>(text.CStr()[0]); }

double GETTEXTLENGTH(const RuntimeString& text) { return static_cast<double>(text.length); }

RuntimeString HEXTEXT(const char* bytes, int n) {
  RuntimeString result;
  if (n <= 0 || bytes == nullptr) return result;
  static const char kDigits[] = "0123456789ABCDEF";
  const uint32_t count = static_cast<uint32_t>(n);
  // Two digits per byte, high nibble first: the byte 0x3C gives "3C".
  char* out = result.GetBuffer(2 * count);
  const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes);
  for (uint32_t i = 0; i < count; ++i) {
    out[2 * i] = kDigits[in[i] >> 4];
    out[2 * i + 1] = kDigits[in[i] & 15];
  }
  out[2 * count] = 0;
  // The digits were written straight into the buffer, so the length is only right after this
  // recount.
  result.UpdateLength();
  return result;
}

// Each overload reduces to FindPosition on C strings, so a text with a zero byte inside is
// searched only up to that byte.
double FINDTEXT(const RuntimeString& text, const RuntimeString& part) {
  return FindPosition(text.CStr(), part.CStr());
}
double FINDTEXT(const RuntimeString& text, const char* part) { return FindPosition(text.CStr(), part); }
double FINDTEXT(const char* text, const RuntimeString& part) { return FindPosition(text, part.CStr()); }
double FINDTEXT(const char* text, const char* part) { return FindPosition(text, part); }

RuntimeString GETSUBTEXT(const RuntimeString& text, double start, double count) {
  RuntimeString result;
  // NaN is turned away first because every comparison below is false for it and would let it
  // through.
  if (std::isnan(start) || std::isnan(count)) return result;
  const double length = text.length;
  // Cuts count to what remains: for length 5, start 3 and count 10, start + count is 13 > 5, so
  // count becomes 2.
  if (length < SaturateToUInt32(start + count)) count = length - start;
  // Rejects counts of zero or less, negative starts and starts past the end; a start equal to the
  // length has already had its count cut to 0 here.
  if (!(count > 0.0) || start > length || start < 0.0) return result;
  // A fractional start cuts the count by the same fraction (trunc(count) below).
  const uint32_t from = SaturateToUInt32(start);
  uint32_t n = SaturateToUInt32(count);
  // A second cut in whole numbers, against the truncated start, so the copy stays inside the text.
  if (n > text.length - from) n = text.length - from;
  char* out = result.GetBuffer(n);
  std::memcpy(out, text.data + from, n);
  out[n] = 0;
  result.UpdateLength();
  return result;
}

const char* find_first_in_set(const char* text, const char* set) {
  text = OrEmpty(text);
  set = OrEmpty(set);
  // The loop stops at the text's terminator, so an empty set matches nothing and the result is
  // null.
  for (; *text != 0; ++text) {
    if (std::strchr(set, *text) != nullptr) return text;
  }
  return nullptr;
}

const char* find_first_not_in_set(const char* text, const char* set) {
  text = OrEmpty(text);
  set = OrEmpty(set);
  // With an empty set the first byte is returned at once; null comes back only when every byte is
  // in the set or the text is empty.
  for (; *text != 0; ++text) {
    if (std::strchr(set, *text) == nullptr) return text;
  }
  return nullptr;
}

double SPLITTEXT(RuntimeString text, DimArray<RuntimeString>& array, const char* delimiters) {
  // The delimiters may be an element of array, which the Dim below frees.
  const RuntimeString delimiterCopy(OrEmpty(delimiters));
  const char* set = delimiterCopy.CStr();
  // Emptied before splitting, so an empty text leaves the array with no elements.
  array.Dim(0.0, 0.0, 0.0, 0.0);
  GrowArray<RuntimeString> pieces;
  if (text.length != 0) {
    char* work = text.GetBuffer(text.length);  // the by-value copy is the work area
    // With no delimiters the whole text is one piece.
    if (*set == 0) {
      pieces.Append(RuntimeString(work));
    } else {
      char* cursor = work;
      char* start;
      for (;;) {
        // Skip leading delimiters unless only delimiters remain up to the end.
        start = cursor;
        while (InSet(*start, set)) {
          // A delimiter that is the last byte stops the skip, so "a,,b" gives "a" and "b", while
          // "a,,," gives "a", "" and "".
          if (start[1] == 0) {
            start = cursor;
            break;
          }
          ++start;
        }
        // The cast writes back into work, the buffer of the by-value copy.
        char* cut = const_cast<char*>(find_first_in_set(start, set));
        if (cut == nullptr) break;
        *cut = 0;  // the delimiter is consumed by the piece it ends
        pieces.Append(RuntimeString(start));
        cursor = cut + 1;
      }
      // This is the tail after the last delimiter. It is skipped when the text ended in a
      // delimiter, because the loop already closed that empty piece.
      if (*start != 0) pieces.Append(RuntimeString(start));
    }
  }
  array.Dim(pieces.count, 0.0, 0.0, 0.0);
  // Copies each piece into the first dimension of the freshly sized array.
  for (int32_t i = 0; i < pieces.count; ++i) array.At(i, 0, 0, 0) = pieces.data[i];
  return pieces.count;
}

double SPLITTEXT(RuntimeString text, DimArray<RuntimeString>& array, const RuntimeString& delimiters) {
  return SPLITTEXT(text, array, delimiters.CStr());
}

RuntimeString REPLACETEXT(RuntimeString text, const RuntimeString& find, const RuntimeString& replacement) {
  const uint32_t findLength = find.length;
  const uint32_t replacementLength = replacement.length;
  // An empty find would match at every position without end, so the text comes back unchanged.
  if (findLength == 0) return text;
  uint32_t from = 0;
  for (;;) {
    // base is read again on each pass because assigning joined to text may give it another buffer.
    const char* base = text.CStr();
    const char* hit = std::strstr(base + from, find.CStr());
    if (hit == nullptr) break;
    const uint32_t pos = static_cast<uint32_t>(hit - base);
    // Equal lengths patch the copy in place; otherwise the text is rebuilt from prefix,
    // replacement and suffix.
    if (findLength == replacementLength) {
      std::memcpy(text.data + pos, replacement.CStr(), replacementLength);
    } else {
      RuntimeString joined = GETSUBTEXT(text, 0.0, pos);
      joined += replacement;
      // The count text.length is more than remains, and GETSUBTEXT cuts it to the rest.
      joined += GETSUBTEXT(text, static_cast<double>(pos) + findLength, text.length);
      text = joined;
    }
    // For "aaa" with "a" replaced by "aa", the hits land at 0, 2 and 4, and the result is six a's,
    // not an endless loop.
    from = pos + replacementLength;  // never search inside the inserted text
  }
  return text;
}

RuntimeString& RuntimeString::TrimEnd() {
  // An empty string may sit on the shared read-only buffer: nothing to do.
  while (length != 0 && static_cast<unsigned char>(data[length - 1]) <= 31) {
    // Each stripped byte becomes the terminator, so data stays a zero-ended string that agrees
    // with length.
    data[length - 1] = 0;
    --length;
  }
  return *this;
}

// Printed through %s, so output stops at any zero byte and percent signs in the text print as they
// are.
void PrintToStdout(const RuntimeString& text) { std::printf("%s", text.CStr()); }
