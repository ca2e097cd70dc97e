// The eight numbered file channels of the language: typed binary reads and
// writes, text and lines. Channels look at the disk only, never the crate.
// A bad channel number ends the program with error 7, a failed read or write
// with error 3.
#pragma once
#include "files/FileAccess.h"
#include "runtime/RuntimeString.h"

constexpr int kFileChannelCount = 8;

// The channel table (all closed at start; closed again by CloseAllChannels).
FileRecord* FileChannelTable();

double OPENCHANNEL(double channel, const RuntimeString& path, double mode);
void CLOSECHANNEL(double channel);
double CHANNELATEND(double channel);

void STOREBYTE(double channel, double value);
void STOREWORD(double channel, double value);
void STORELONG(double channel, double value);
void STORENUMBER(double channel, double number);
void STORETEXT(double channel, const RuntimeString& text);
void STORELINE(double channel, const RuntimeString& text);
void STORENUMLINE(double channel, double number);

double FETCHBYTE(double channel);
double FETCHWORD(double channel);
double FETCHLONG(double channel);
double FETCHNUMBER(double channel);
void FETCHTEXT(double channel, RuntimeString& text, double count);
void FETCHLINE(double channel, RuntimeString& text);
double FETCHNUMLINE(double channel);

void DUPLICATEFILE(const RuntimeString& source, const RuntimeString& target);
