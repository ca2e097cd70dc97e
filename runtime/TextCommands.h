// The language's text commands: case, characters and codes, length, search,
// extraction, splitting and replacement. Texts are bytes; positions are
// 0-based; counts and positions given as doubles are truncated toward zero.
#pragma once
#include <cstdint>

#include "runtime/DimArray.h"
#include "runtime/RuntimeString.h"

RuntimeString LOWERTEXT(const RuntimeString& text);
RuntimeString UPPERTEXT(const RuntimeString& text);
// One character of the code's low 8 bits; the empty text for character 0.
RuntimeString CHARFROMCODE(double code);
double CODEOFCHAR(const RuntimeString& text);
double GETTEXTLENGTH(const RuntimeString& text);
// n bytes as 2n upper-case hexadecimal digits.
RuntimeString HEXTEXT(const char* bytes, int n);

// Position of the first occurrence of part in text; -1 when there is none.
double FINDTEXT(const RuntimeString& text, const RuntimeString& part);
double FINDTEXT(const RuntimeString& text, const char* part);
double FINDTEXT(const char* text, const RuntimeString& part);
double FINDTEXT(const char* text, const char* part);

// The count characters from position start, count cut to what remains.
RuntimeString GETSUBTEXT(const RuntimeString& text, double start, double count);

// Cuts text at the characters of delimiters into array; returns the number of
// pieces. Leading delimiter runs are skipped, except that delimiters up to the
// end of the text each close one empty piece.
double SPLITTEXT(RuntimeString text, DimArray<RuntimeString>& array, const char* delimiters);
double SPLITTEXT(RuntimeString text, DimArray<RuntimeString>& array, const RuntimeString& delimiters);

// text with every occurrence of find replaced; the search goes on after each
// inserted replacement.
RuntimeString REPLACETEXT(RuntimeString text, const RuntimeString& find, const RuntimeString& replacement);

void PrintToStdout(const RuntimeString& text);

// First character of text that is (is not) one of the characters of set, or null.
const char* find_first_in_set(const char* text, const char* set);
const char* find_first_not_in_set(const char* text, const char* set);
