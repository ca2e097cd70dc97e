// The game's texts in six languages, read from "lang.dat".
#pragma once
#include "runtime/DimArray.h"
#include "runtime/RuntimeString.h"

constexpr int kLanguageCount = 6;

struct LanguageEntry {
  RuntimeString text[kLanguageCount];
};

extern DimArray<LanguageEntry> LanguageTable;
extern double CurrentLanguage;

// Appends the entries of "lang.dat" (lines of exactly seven comma-separated
// pieces; the first is ignored). False when the file cannot be opened.
bool ReadLanguageFile();

// Text k in the current language (error 9 and program end when k is missing).
const RuntimeString& GameText(int k);
