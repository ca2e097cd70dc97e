// Builds and lists crate archives (the asset packer's library; the runtime
// only reads archives).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct CratePackEntry {
  std::string name;  // stored name: no folder part, 1..255 bytes
  std::vector<uint8_t> data;
};

// The whole archive image: each entry's LZO1X data, the directory, the end
// marker and the footer. With fromEnd the directory and data offsets count
// from the end of the file (negative). False with a reason for a bad name or
// an entry too large to store.
bool BuildCrateArchive(const std::vector<CratePackEntry>& entries, bool fromEnd,
                       std::vector<uint8_t>& archive, std::string& error);

// Packs every regular file directly inside folder, in name order. An archive
// that would lie inside the folder is refused. Errors name the full path and
// the system's reason.
bool PackFolder(const char* folder, const char* archivePath, bool fromEnd, std::string& error);

// One line per entry: name, data offset, stored size, decoded size and
// "ok" or "BROKEN" after decoding it. False when the archive is unusable
// (error says why) or any entry is broken.
bool ListCrate(const char* archivePath, FILE* out, std::string& error);

// Writes every entry of the archive into folder (made when missing), under
// its stored base name. False at the first entry that cannot be decoded or
// written, with the reason.
bool ExtractCrate(const char* archivePath, const char* folder, std::string& error);
