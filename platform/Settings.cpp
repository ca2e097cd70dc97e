#include "platform/Settings.h"

#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/InputBackend.h"
#include "platform/SystemPaths.h"

namespace platform {

namespace {

// A run of decimal digits at p that fits 32 bits; p moves past it.
bool ReadWhole(const char*& p, uint32_t* value) {
  if (*p < '0' || *p > '9') return false;
  uint64_t v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + static_cast<uint64_t>(*p++ - '0');
    if (v > UINT32_MAX) return false;
  }
  *value = static_cast<uint32_t>(v);
  return true;
}

// The nearest folder that exists on the way up from path (path itself when
// it exists).
std::string ExistingAncestor(std::string path) {
  struct stat st;
  while (stat(path.c_str(), &st) != 0) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
  return path;
}

// Why a folder cannot be written into, or "" when it can.
std::string FolderProblem(const std::string& folder) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) return strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "not a folder";
  if (access(folder.c_str(), W_OK | X_OK) != 0) return strerror(errno);
  return "";
}

// Why a file cannot be made or written at path, or "" when it can.
std::string FileProblem(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "a folder";
    return access(path.c_str(), W_OK) == 0 ? "" : strerror(errno);
  }
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string problem = FolderProblem(folder);
  return problem.empty() ? "" : "folder " + folder + ": " + problem;
}

// Why the host root cannot be used or made at path, or "" when it can.
std::string RootProblem(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return FolderProblem(path);
  std::string ancestor = ExistingAncestor(path);
  std::string problem = FolderProblem(ancestor);
  return problem.empty() ? "" : ancestor + ": " + problem;
}

struct Setting {
  const char* name;
  const char* accepted;
  // Sets *right; when it is false, the result may say why ("" for nothing more).
  std::string (*check)(const char* value, bool* right);
};

std::string CheckScale(const char* value, bool* right) {
  int scale;
  *right = ReadScale(value, &scale);
  return "";
}

std::string CheckFrames(const char* value, bool* right) {
  FrameRanges frames;
  const char* rest;
  *right = ReadFrameList(value, &frames, &rest);
  return *right ? "" : std::string("cannot read \"") + rest + "\"";
}

std::string CheckFrameNumber(const char* value, bool* right) {
  uint32_t frame;
  *right = ReadFrameNumber(value, &frame);
  return "";
}

std::string CheckClock(const char* value, bool* right) {
  double step;
  *right = ReadClockStep(value, &step);
  return "";
}

std::string CheckInputScript(const char* value, bool* right) {
  std::string problem;
  *right = InputScript::Read(SettingPath(value).c_str(), &problem) != nullptr;
  return problem;
}

std::string CheckAddress(const char* value, bool* right) {
  in_addr address;
  *right = inet_pton(AF_INET, value, &address) == 1;
  return "";
}

std::string CheckWith(std::string (*problemOf)(const std::string&), const char* value, bool* right) {
  std::string problem = problemOf(SettingPath(value));
  *right = problem.empty();
  return problem;
}

std::string CheckCaptureDir(const char* value, bool* right) { return CheckWith(FolderProblem, value, right); }
std::string CheckLogFile(const char* value, bool* right) { return CheckWith(FileProblem, value, right); }
std::string CheckRoot(const char* value, bool* right) { return CheckWith(RootProblem, value, right); }

const Setting kSettings[] = {
    {"KORVEX_SCALE", "a whole number from 1 to 8", CheckScale},
    {"KORVEX_CAPTURE_FRAMES", "\"all\" or frame numbers and ranges such as 0,5,10-20", CheckFrames},
    {"KORVEX_LAST_FRAME", "a frame number (a whole number)", CheckFrameNumber},
    {"KORVEX_CAPTURE_DIR", "a folder that can be written", CheckCaptureDir},
    {"KORVEX_FRAME_LOG", "a file that can be written", CheckLogFile},
    {"KORVEX_SOUND_LOG", "a file that can be written", CheckLogFile},
    {"KORVEX_STATE_TRACE", "a file that can be written", CheckLogFile},
    {"KORVEX_ROOT", "a folder that can be written, or a path where one can be made", CheckRoot},
    {"KORVEX_VIRTUAL_CLOCK", "a number of milliseconds from 0.001 to 60000", CheckClock},
    {"KORVEX_INPUT_SCRIPT", "an input script (format in the README)", CheckInputScript},
    {"KORVEX_NET_BIND", "a numeric IPv4 address such as 127.0.0.1", CheckAddress},
};

}  // namespace

bool FrameRanges::Has(uint32_t n) const {
  if (all) return true;
  for (const auto& r : ranges) {
    if (n >= r.first && n <= r.second) return true;
  }
  return false;
}

bool ReadScale(const char* text, int* scale) {
  uint32_t v;
  const char* p = text;
  if (!ReadWhole(p, &v) || *p || v < 1 || v > 8) return false;
  *scale = static_cast<int>(v);
  return true;
}

bool ReadFrameList(const char* text, FrameRanges* frames, const char** rest) {
  *frames = FrameRanges();
  const char* p = text;
  if (strcmp(text, "all") == 0) {
    frames->all = true;
    p += 3;
  }
  while (*p) {
    const char* item = p;
    uint32_t first, last;
    bool read = ReadWhole(p, &first);
    last = first;
    if (read && *p == '-') read = ReadWhole(++p, &last) && last >= first;
    if (!read || (*p && *p != ',') || (*p == ',' && !p[1])) {
      *rest = item;
      return false;
    }
    frames->ranges.push_back({first, last});
    if (*p == ',') ++p;
  }
  *rest = p;
  return true;
}

bool ReadFrameNumber(const char* text, uint32_t* frame) {
  const char* p = text;
  return ReadWhole(p, frame) && !*p;
}

bool ReadClockStep(const char* text, double* step) {
  char* end;
  double v = strtod(text, &end);
  if (end == text || *end || !(v >= kClockStepMin && v <= kClockStepMax)) return false;
  *step = v;
  return true;
}

std::string SettingPath(const char* text) {
  return text[0] == '/' ? std::string(text) : StartFolder() + "/" + text;
}

std::vector<std::string> WrongSettings() {
  std::vector<std::string> lines;
  for (const Setting& s : kSettings) {
    const char* value = getenv(s.name);
    if (!value || !*value) continue;
    bool right = false;
    std::string why = s.check(value, &right);
    if (right) continue;
    std::string line = std::string("korvex: ") + s.name + "=\"" + value + "\" is not accepted";
    if (!why.empty()) line += " (" + why + ")";
    line += ": expected ";
    line += s.accepted;
    lines.push_back(line);
  }
  return lines;
}

void CheckSettings() {
  std::vector<std::string> lines = WrongSettings();
  if (lines.empty()) return;
  for (const std::string& line : lines) fprintf(stderr, "%s\n", line.c_str());
  fflush(stdout);
  _exit(2);  // before anything of the program has started
}

}  // namespace platform
