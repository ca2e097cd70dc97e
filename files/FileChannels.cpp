#include "files/FileChannels.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/Convert.h"
#include "runtime/RuntimeGlobals.h"

namespace {

constexpr int kLinePiece = 64;
constexpr int kLineMax = 1024;

// Channels opened for writing: their close writes what the C library still
// holds, and may fail.
bool channelWrites[kFileChannelCount];

[[noreturn]] void Fail(ErrorNumber number) {
  SetErrorNumber(number);
  ExitToMenu();
}

int ChannelNumber(double channel) {
  if (!(channel >= 0.0 && channel < kFileChannelCount)) Fail(OutOfRange);
  return static_cast<int>(channel);
}

FileRecord& Channel(double channel) { return FileChannelTable()[ChannelNumber(channel)]; }

// Closes channel k; false when a written channel lost bytes at its close.
bool CloseChannel(int k) {
  const bool closed = FileChannelTable()[k].Close();
  const bool wrote = channelWrites[k];
  channelWrites[k] = false;
  return closed || !wrote;
}

void Store(double channel, const void* bytes, size_t n) {
  FileRecord& record = Channel(channel);
  if (!record.stream) Fail(FileIoFailed);
  if (n > 0 && fwrite(bytes, 1, n, record.stream) != n) Fail(FileIoFailed);
}

void Fetch(double channel, void* bytes, int32_t n) {
  FileRecord& record = Channel(channel);
  if (!record.Read(bytes, n)) Fail(FileIoFailed);
}

void StoreLittleEndian(double channel, uint32_t value, int bytes) {
  uint8_t b[4];
  for (int k = 0; k < bytes; ++k) b[k] = static_cast<uint8_t>(value >> (8 * k));
  Store(channel, b, static_cast<size_t>(bytes));
}

uint32_t FetchLittleEndian(double channel, int bytes) {
  uint8_t b[4] = {};
  Fetch(channel, b, bytes);
  uint32_t v = 0;
  for (int k = bytes - 1; k >= 0; --k) v = (v << 8) | b[k];
  return v;
}

void StoreLineBytes(double channel, const char* text, size_t length) {
  std::string line(text, length);
  line += "\r\n";
  Store(channel, line.data(), line.size());
}

// Reads one line of the channel into buffer (room for kLineMax + 1 bytes,
// zeroed): pieces of 64 bytes up to a line feed, the end of the file, or
// kLineMax bytes; the stream is put back just after the line feed.
void ReadLine(FileRecord& record, char* buffer) {
  if (!record.stream) Fail(FileIoFailed);
  int32_t total = 0;
  int32_t end = -1;  // where the line's text ends, once found
  while (total < kLineMax) {
    size_t got = fread(buffer + total, 1, kLinePiece, record.stream);
    record.position = static_cast<int32_t>(static_cast<uint32_t>(record.position) + got);
    if (got == 0) {
      if (total == 0) Fail(FileIoFailed);
      end = total;
      break;
    }
    char* feed = static_cast<char*>(memchr(buffer + total, '\n', got));
    if (feed) {
      int32_t feedIndex = static_cast<int32_t>(feed - buffer);
      int32_t beyond = total + static_cast<int32_t>(got) - (feedIndex + 1);
      if (beyond > 0) {
        fseek(record.stream, -beyond, SEEK_CUR);
        record.position = static_cast<int32_t>(static_cast<uint32_t>(record.position) - beyond);
      }
      total += static_cast<int32_t>(got);
      end = feedIndex;
      break;
    }
    total += static_cast<int32_t>(got);
    if (got < static_cast<size_t>(kLinePiece)) {  // the end of the file ends the line
      end = total;
      break;
    }
  }
  if (end < 0) return;  // kLineMax bytes without a line feed: the text is all of them
  if (end > 0 && buffer[end - 1] == '\r') --end;
  memset(buffer + end, 0, static_cast<size_t>(total - end));
}

}  // namespace

FileRecord* FileChannelTable() {
  // Immortal: the exit handlers close it after other units' statics are gone.
  static FileRecord* table = new FileRecord[kFileChannelCount];
  return table;
}

double OPENCHANNEL(double channel, const RuntimeString& path, double mode) {
  const int k = ChannelNumber(channel);
  FileRecord& record = FileChannelTable()[k];
  if (!CloseChannel(k)) Fail(FileIoFailed);
  if (mode != 0.0) {
    record.OpenRead(path.CStr());
  } else {
    record.stream = CreateFileForWriting(path.CStr());
    channelWrites[k] = record.stream != nullptr;
  }
  return record.stream ? 1.0 : 0.0;
}

void CLOSECHANNEL(double channel) {
  if (!CloseChannel(ChannelNumber(channel))) Fail(FileIoFailed);
}

void CloseAllChannels() {
  // Runs while the program ends: a lost write is recorded, not raised again.
  bool lost = false;
  for (int k = kFileChannelCount - 1; k >= 0; --k) lost = !CloseChannel(k) || lost;
  if (lost) SetErrorNumber(FileIoFailed);
}

double CHANNELATEND(double channel) {
  const FileRecord& record = Channel(channel);
  return static_cast<uint32_t>(record.position) >= static_cast<uint32_t>(record.size) ? 1.0 : 0.0;
}

void STOREBYTE(double channel, double value) { StoreLittleEndian(channel, SaturateToUInt32(value), 1); }
void STOREWORD(double channel, double value) { StoreLittleEndian(channel, SaturateToUInt32(value), 2); }
void STORELONG(double channel, double value) { StoreLittleEndian(channel, SaturateToUInt32(value), 4); }

void STORENUMBER(double channel, double number) {
  uint64_t bits;
  memcpy(&bits, &number, 8);
  uint8_t b[8];
  uint32_t high = static_cast<uint32_t>(bits >> 32), low = static_cast<uint32_t>(bits);
  for (int k = 0; k < 4; ++k) {
    b[k] = static_cast<uint8_t>(high >> (8 * k));
    b[4 + k] = static_cast<uint8_t>(low >> (8 * k));
  }
  Store(channel, b, 8);
}

void STORETEXT(double channel, const RuntimeString& text) { Store(channel, text.CStr(), text.Length()); }

void STORELINE(double channel, const RuntimeString& text) {
  StoreLineBytes(channel, text.CStr(), text.Length());
}

void STORENUMLINE(double channel, double number) {
  RuntimeString text(number);
  StoreLineBytes(channel, text.CStr(), text.Length());
}

double FETCHBYTE(double channel) { return FetchLittleEndian(channel, 1); }
double FETCHWORD(double channel) { return FetchLittleEndian(channel, 2); }
double FETCHLONG(double channel) { return FetchLittleEndian(channel, 4); }

double FETCHNUMBER(double channel) {
  uint8_t b[8];
  Fetch(channel, b, 8);
  uint64_t high = 0, low = 0;
  for (int k = 3; k >= 0; --k) {
    high = (high << 8) | b[k];
    low = (low << 8) | b[4 + k];
  }
  uint64_t bits = (high << 32) | low;
  double number;
  memcpy(&number, &bits, 8);
  return number;
}

void FETCHTEXT(double channel, RuntimeString& text, double count) {
  if (count <= 0.0) {
    text = "";
    return;
  }
  FileRecord& record = Channel(channel);
  // No file a record can hold is longer than this.
  if (!(count <= 2147483647.0)) Fail(OutOfRange);
  int32_t n = SaturateToInt(count);
  if (n == 0) {  // a count below 1 reads nothing, open channel or not
    text = "";
    return;
  }
  if (!record.stream) Fail(FileIoFailed);
  uint32_t left = static_cast<uint32_t>(record.size) > static_cast<uint32_t>(record.position)
                      ? static_cast<uint32_t>(record.size) - static_cast<uint32_t>(record.position)
                      : 0;
  // A read beyond the recorded end cannot complete; refuse it before
  // reserving room for it.
  if (static_cast<uint32_t>(n) > left) Fail(FileIoFailed);
  char* buffer = text.GetBuffer(static_cast<uint32_t>(n) + 1);
  memset(buffer, 0, static_cast<size_t>(n) + 1);
  if (!record.Read(buffer, n)) Fail(FileIoFailed);
  text.UpdateLength();
}

void FETCHLINE(double channel, RuntimeString& text) {
  FileRecord& record = Channel(channel);
  char* buffer = text.GetBuffer(kLineMax + 1);
  memset(buffer, 0, kLineMax + 1);
  ReadLine(record, buffer);
  text.UpdateLength();
}

double FETCHNUMLINE(double channel) {
  FileRecord& record = Channel(channel);
  char buffer[kLineMax + 1] = {};
  ReadLine(record, buffer);
  return strtod(buffer, nullptr);
}

void DUPLICATEFILE(const RuntimeString& source, const RuntimeString& target) {
  FileRecord from;
  if (!from.OpenRead(source.CStr())) return;
  // Creating a target that is the source itself (maybe in another letter
  // case) would empty the source before it is read.
  if (IsSameFile(from.stream, target.CStr())) return;
  FILE* to = CreateFileForWriting(target.CStr());
  if (!to) return;
  char block[4096];
  uint32_t left = static_cast<uint32_t>(from.size);
  while (left > 0) {
    int32_t n = left < sizeof block ? static_cast<int32_t>(left) : static_cast<int32_t>(sizeof block);
    if (!from.Read(block, n) || fwrite(block, 1, static_cast<size_t>(n), to) != static_cast<size_t>(n)) break;
    left -= static_cast<uint32_t>(n);
  }
  // The last bytes reach the disk only at the close.
  if (fclose(to) != 0 || left > 0) remove(target.CStr());
}
