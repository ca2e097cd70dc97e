#include "platform/Settings.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/InputBackend.h"
#include "platform/PathFolder.h"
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

// Why a folder cannot be written into, or "" when it can: a file is made in
// it and removed, since access() says yes to root where nothing can be made
// (/proc, a read-only mount).
std::string FolderProblem(const std::string& folder) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) return strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "not a folder";
  std::string probe = folder + "/.korvex-probe-XXXXXX";
  const int fd = mkstemp(probe.data());
  if (fd < 0) return std::string("cannot be written: ") + strerror(errno);
  close(fd);
  unlink(probe.c_str());
  return "";
}

// Why a file cannot be made or written at path, or "" when it can.
std::string FileProblem(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "a folder";
    return access(path.c_str(), W_OK) == 0 ? "" : strerror(errno);
  }
  const std::string folder = FolderOf(path);
  std::string problem = FolderProblem(folder);
  return problem.empty() ? "" : "folder " + folder + ": " + problem;
}

// True when the path, or one of its names, is longer than a folder to be
// made may be.
bool NameTooLong(const std::string& path) {
  if (path.size() >= PATH_MAX) return true;
  for (size_t start = 0; start < path.size();) {
    size_t next = path.find('/', start);
    if (next == std::string::npos) next = path.size();
    if (next - start > NAME_MAX) return true;
    start = next + 1;
  }
  return false;
}

// The marked private root that folder is or lies in (*inside), by their
// real paths, links resolved; kNone for none. *owner is its process.
PrivateRootKind PrivateRootAbove(const std::string& folder, int* owner, bool* inside) {
  char real[PATH_MAX];
  if (!realpath(folder.c_str(), real)) return PrivateRootKind::kNone;
  const std::string path = real;
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    *inside = end != std::string::npos;
    const PrivateRootKind kind = PrivateRootOf(path.substr(0, end), owner);
    if (kind != PrivateRootKind::kNone) return kind;
    if (end == std::string::npos) return PrivateRootKind::kNone;
  }
}

// Why the host root cannot be used or made at path, or "" when it can;
// *expected names what is accepted when the root lies in another program's
// private root. Nothing is made here: the run makes the folders, once every
// setting is accepted. A missing part is checked by a file made and removed
// in the last folder that exists; a link to nothing cannot be made through.
std::string RootProblem(const std::string& path, const char** expected) {
  std::string existing = "/";
  bool missing = false;
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string part = path.substr(0, end);
    struct stat st;
    if (stat(part.c_str(), &st) != 0) {
      if (errno != ENOENT) return part + ": " + strerror(errno);
      if (lstat(part.c_str(), &st) == 0) return part + ": a link to nothing";
      std::string problem = FolderProblem(existing);
      if (!problem.empty()) return part + " cannot be made: " + existing + " " + problem;
      if (NameTooLong(path)) return strerror(ENAMETOOLONG);
      missing = true;
      break;
    }
    if (!S_ISDIR(st.st_mode)) return part == path ? "not a folder" : part + ": not a folder";
    existing = part;
    if (end == std::string::npos) break;
  }
  // A running program empties its root when it ends; an ended program's
  // root goes whole with the next start beside it, whatever runs in it then.
  // Refused here rather than spared by that start: its mark goes last, after
  // all the root held, so a root accepted once the mark is gone is made
  // afresh and never removed, while a start's look for roots in use would
  // race with runs starting in them. The left root itself may be named: it
  // is then kept.
  int owner = 0;
  bool inside = false;
  const PrivateRootKind kind = PrivateRootAbove(existing, &owner, &inside);
  inside = inside || missing;
  const std::string process = ", process " + std::to_string(owner);
  if (kind == PrivateRootKind::kLive) {
    *expected = "a folder of its own, outside the private host root of a running program";
    return std::string(inside ? "inside " : "") + "the private host root of a program still running" +
           process + ", emptied when it ends";
  }
  if (kind == PrivateRootKind::kLeft && inside) {
    *expected = "a folder of its own, outside the private host root an ended program left (or that root)";
    return "inside the private host root of a program that has ended" + process +
           ", removed by the next start beside it";
  }
  return missing ? "" : FolderProblem(path);
}

struct SettingEntry {
  Setting setting;
  const char* name;
  const char* accepted;  // null: FailableDeviceNames()
  // Sets *right; when it is false, the result may say why ("" for nothing
  // more), and *expected may name what is accepted in place of accepted.
  std::string (*check)(const char* value, bool* right, const char** expected);
};

// Any text: every value but "0" asks for no window.
std::string CheckAnything(const char*, bool* right, const char**) {
  *right = true;
  return "";
}

std::string CheckScale(const char* value, bool* right, const char**) {
  int scale;
  *right = ReadScale(value, &scale);
  return "";
}

std::string CheckFrames(const char* value, bool* right, const char**) {
  FrameRanges frames;
  const char* rest;
  *right = ReadFrameList(value, &frames, &rest);
  return *right ? "" : std::string("cannot read \"") + rest + "\"";
}

std::string CheckFrameNumber(const char* value, bool* right, const char**) {
  uint32_t frame;
  *right = ReadFrameNumber(value, &frame);
  return "";
}

std::string CheckClock(const char* value, bool* right, const char**) {
  double step;
  *right = ReadClockStep(value, &step);
  return "";
}

std::string CheckInputScript(const char* value, bool* right, const char**) {
  std::string problem;
  *right = InputScript::Read(SettingPath(value).c_str(), &problem) != nullptr;
  return problem;
}

// Why this machine cannot take part in sessions on the address, or "" when
// it can: a socket bound to it listens, and another bound to it connects to
// that one. The kernel lets a listener bind a multicast or broadcast address;
// the connection, which never leaves the machine, is refused there.
std::string AddressProblem(uint32_t host) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(host);
  socklen_t size = sizeof address;
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int speaker = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const timeval guard = {1, 0};
  std::string problem;
  if (listener < 0 || speaker < 0) {
    problem = std::string("no socket: ") + strerror(errno);
  } else if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
             bind(speaker, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    problem = std::string("cannot be bound: ") + strerror(errno);
  } else if (listen(listener, 1) != 0 ||
             getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
             setsockopt(speaker, SOL_SOCKET, SO_SNDTIMEO, &guard, sizeof guard) != 0 ||
             connect(speaker, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    problem = std::string("cannot be used: ") + strerror(errno);
  }
  if (listener >= 0) close(listener);
  if (speaker >= 0) close(speaker);
  return problem;
}

std::string CheckAddress(const char* value, bool* right, const char**) {
  uint32_t host;
  *right = ReadBindAddress(value, &host);
  if (!*right) return "";
  std::string problem = AddressProblem(host);
  *right = problem.empty();
  return problem;
}

std::string CheckDevices(const char* value, bool* right, const char**) {
  std::vector<std::string> devices;
  *right = ReadDeviceList(value, &devices);
  return "";
}

// The devices a fail list may name, for its refusal line.
std::string FailableDeviceNames() {
  std::string names = "console device paths separated by commas, of";
  for (const char* device : kFailableDevices) names += std::string(" ") + device;
  return names;
}

std::string CheckWith(std::string (*problemOf)(const std::string&), const char* value, bool* right) {
  std::string problem = problemOf(SettingPath(value));
  *right = problem.empty();
  return problem;
}

std::string CheckCaptureDir(const char* value, bool* right, const char**) {
  return CheckWith(FolderProblem, value, right);
}
std::string CheckLogFile(const char* value, bool* right, const char**) {
  return CheckWith(FileProblem, value, right);
}
std::string CheckRoot(const char* value, bool* right, const char** expected) {
  std::string problem = RootProblem(SettingPath(value), expected);
  *right = problem.empty();
  return problem;
}

constexpr SettingEntry kSettings[] = {
    {Setting::kHeadless, "KORVEX_HEADLESS", "any text", CheckAnything},
    {Setting::kScale, "KORVEX_SCALE", "a whole number from 1 to 8", CheckScale},
    {Setting::kCaptureFrames, "KORVEX_CAPTURE_FRAMES",
     "\"all\" or frame numbers and ranges such as 0,5,10-20", CheckFrames},
    {Setting::kCaptureDir, "KORVEX_CAPTURE_DIR", "a folder that can be written", CheckCaptureDir},
    {Setting::kLastFrame, "KORVEX_LAST_FRAME", "a frame number (a whole number)", CheckFrameNumber},
    {Setting::kFrameLog, "KORVEX_FRAME_LOG", "a file that can be written", CheckLogFile},
    {Setting::kSoundLog, "KORVEX_SOUND_LOG", "a file that can be written", CheckLogFile},
    {Setting::kStateTrace, "KORVEX_STATE_TRACE", "a file that can be written", CheckLogFile},
    {Setting::kRoot, "KORVEX_ROOT", "a folder that can be written, or a path where one can be made",
     CheckRoot},
    {Setting::kVirtualClock, "KORVEX_VIRTUAL_CLOCK",
     "decimal digits with an optional fraction (16.667): milliseconds from 0.001 to 60000", CheckClock},
    {Setting::kInputScript, "KORVEX_INPUT_SCRIPT", "an input script (format in the README)",
     CheckInputScript},
    {Setting::kNetBind, "KORVEX_NET_BIND", "a numeric IPv4 address such as 127.0.0.1", CheckAddress},
    {Setting::kFailDevice, "KORVEX_FAIL_DEVICE", nullptr, CheckDevices},
};

constexpr bool InEnumOrder() {
  for (size_t i = 0; i < sizeof kSettings / sizeof kSettings[0]; ++i) {
    if (static_cast<size_t>(kSettings[i].setting) != i) return false;
  }
  return true;
}
static_assert(sizeof kSettings / sizeof kSettings[0] == static_cast<size_t>(Setting::kCount),
              "every setting has one entry");
static_assert(InEnumOrder(), "entries in the order of Setting");

const SettingEntry& Entry(Setting setting) { return kSettings[static_cast<size_t>(setting)]; }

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
  // Digits, then an optional fraction: strtod alone would also take blanks,
  // signs, exponents, hexadecimal and "inf".
  const char* p = text;
  while (*p >= '0' && *p <= '9') ++p;
  const char* point = p;
  if (*p == '.') {
    ++p;
    while (*p >= '0' && *p <= '9') ++p;
  }
  if (point == text || p == point + 1 || *p) return false;
  double v = strtod(text, nullptr);
  if (!(v >= kClockStepMin && v <= kClockStepMax)) return false;
  *step = v;
  return true;
}

bool ReadBindAddress(const char* text, uint32_t* host) {
  in_addr address;
  if (inet_pton(AF_INET, text, &address) != 1) return false;
  *host = ntohl(address.s_addr);
  return true;
}

bool ReadDeviceList(const char* text, std::vector<std::string>* devices) {
  devices->clear();
  for (const char* p = text;;) {
    const char* end = strchr(p, ',');
    std::string item = end ? std::string(p, end) : std::string(p);
    bool known = false;
    for (const char* device : kFailableDevices) known = known || item == device;
    if (!known) return false;
    devices->push_back(item);
    if (!end) return true;
    p = end + 1;
  }
}

std::string EscapedText(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c == 0x7f) {
      char code[8];
      snprintf(code, sizeof code, "\\x%02x", c);
      out += code;
    } else {
      out += ch;
    }
  }
  return out;
}

const char* SettingName(Setting setting) { return Entry(setting).name; }

const char* SettingText(Setting setting) {
  const char* value = getenv(Entry(setting).name);
  return value && *value ? value : nullptr;
}

std::string SettingPath(const char* text) {
  return text[0] == '/' ? std::string(text) : StartFolder() + "/" + text;
}

// Without a named root, the run makes a private one in the temporary
// folder: a folder that cannot be used there is refused with the settings.
std::string PrivateRootFolderLine() {
  if (SettingText(Setting::kRoot)) return "";
  const std::string problem = FolderProblem(PrivateRootFolder());
  if (problem.empty()) return "";
  const char* tmp = getenv("TMPDIR");
  return std::string("korvex: ") + (tmp && *tmp ? "TMPDIR=\"" + EscapedText(tmp) + "\"" : "/tmp") +
         " is not accepted (" + EscapedText(problem) + "): expected a folder that can be written, for the " +
         "private host root (or KORVEX_ROOT naming the root)";
}

std::vector<std::string> WrongSettings() {
  std::vector<std::string> lines;
  for (const SettingEntry& s : kSettings) {
    const char* value = SettingText(s.setting);
    if (!value) continue;
    bool right = false;
    const char* expected = s.accepted;
    std::string why = s.check(value, &right, &expected);
    if (right) continue;
    std::string line = std::string("korvex: ") + s.name + "=\"" + EscapedText(value) + "\" is not accepted";
    if (!why.empty()) line += " (" + EscapedText(why) + ")";
    line += ": expected ";
    line += expected ? expected : FailableDeviceNames();
    lines.push_back(line);
  }
  if (std::string line = PrivateRootFolderLine(); !line.empty()) lines.push_back(line);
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
