// Byte banks and the level bank: 100 packed levels of 642 bytes, the exact
// image of "level.dat" (or "custom.dat" for any bank but 0).
#pragma once
#include "game/GameTypes.h"

// A bank number outside the bank list ends the program with error 9.
double AllocBank(double n, double size);
double ClearBank(double n, double size);
double PokeBank(double n, double offset, double value);
double PeekBank(double n, double offset);
double FreeBank(double n);
// Number of entries in the bank list.
int BankCount();

const char* LevelBankFileName(double n);

// Reads the bank file into bank n byte by byte; a short file fills only its
// bytes. False when the file cannot be opened.
bool ReadLevelBankFile(double n);
// Writes bank n through a ReplacingFile: on failure the old file stays as it
// was, and errno says why. True on success.
bool WriteLevelBankFile(double n);
// Shows "SAVING, PLEASE WAIT..." for a frame, then writes bank n to its file.
// 0 when written; 1 when not: the file and the system's reason are printed
// and the old file is kept.
double SaveLevelBank(double n);
// A failed save's message: "SAVE FAILED" over the frame being drawn, which is
// then ended, presented and held on view for 1.5 s.
void ShowSaveFailed();
// Reads the bank file into bank n; a missing file leaves the bank as it was.
double LoadLevelBank(double n);

// The three copies below do nothing for a level number outside 0..99.

// Packs s into record `level` of bank 0.
void StoreLevel(const LevelState& s, double level);
// Unpacks record `level` of bank 0 as the editor sees it: looks of germs at
// least 1, an unplaced start in the middle, entity 0 without look and kind.
void FetchLevel(LevelState& s, double level);
// Unpacks record n of bank 0 for play; entitiesOnly keeps the layers (and the
// entities' headings and counters). False, s untouched, for a level number
// outside the bank.
bool LoadPlayLevel(LevelState& s, double n, double entitiesOnly);

// The heading a germ of this kind starts a level with (0 for kinds without).
double StartHeading(double kind);
