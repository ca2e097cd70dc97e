// Stands in for a player in headless runs: a text file of timed button and
// touch events (format in the README). The whole file is checked with the
// other settings before the program starts, so a typing error ends the run
// at once with its line number instead of being taken as some other input.
// Limits: a touch is one sample repeated
// until the next touch event; nothing models the touchscreen's noise.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/ConsoleRegisters.h"
#include "platform/InputBackend.h"

namespace platform {

namespace {

// The names a script may use for mask bits, in the order the refusal lists them.
struct ButtonName {
  console::Button button;
  const char* name;
};
using B = console::Button;
constexpr ButtonName kButtonNames[] = {
    {B::kUp, "up"},       {B::kUpLeft, "upleft"},
    {B::kLeft, "left"},   {B::kDownLeft, "downleft"},
    {B::kDown, "down"},   {B::kDownRight, "downright"},
    {B::kRight, "right"}, {B::kUpRight, "upright"},
    {B::kStart, "start"}, {B::kSelect, "select"},
    {B::kL, "l"},         {B::kR, "r"},
    {B::kA, "a"},         {B::kB, "b"},
    {B::kX, "x"},         {B::kY, "y"},
    {B::kVolUp, "volup"}, {B::kVolDown, "voldown"},
    {B::kClick, "click"},
};
static_assert(console::KeysEachOnce(kButtonNames, console::kButtonCount,
                                    [](const ButtonName& n) { return n.button; }),
              "every button has one name");

std::string ButtonNameList() {
  std::string list;
  for (const ButtonName& n : kButtonNames) list += (list.empty() ? "" : " ") + std::string(n.name);
  return list;
}

// Null, with what is wrong and on which line (0: the whole file) in problem.
std::unique_ptr<InputScript> Malformed(std::string* problem, int line, const std::string& why) {
  *problem = line > 0 ? "line " + std::to_string(line) + ": " + why : why;
  return nullptr;
}

// A whole unsigned decimal number no larger than limit.
bool ParseUnsigned(const std::string& s, unsigned long long limit, unsigned long long* out) {
  if (s.empty() || s.size() > 19) return false;
  unsigned long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + unsigned(c - '0');
  }
  if (v > limit) return false;
  *out = v;
  return true;
}

// "none", "0x" and one to eight hex digits, or bit names joined by '+'.
bool ParseMask(const std::string& s, uint32_t* mask, std::string* why) {
  if (s == "none") {
    *mask = 0;
    return true;
  }
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    if (s.size() > 10 || s.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos) {
      *why = "\"" + s + "\" is not a mask of one to eight hex digits";
      return false;
    }
    *mask = uint32_t(strtoul(s.c_str() + 2, nullptr, 16));
    return true;
  }
  uint32_t m = 0;
  size_t start = 0;
  for (;;) {
    size_t plus = s.find('+', start);
    std::string name = s.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
    const ButtonName* named = nullptr;
    for (const ButtonName& n : kButtonNames) {
      if (name == n.name) named = &n;
    }
    if (!named) {
      *why = "\"" + name + "\" is no button (names: " + ButtonNameList() + ", or none, or a 0x mask)";
      return false;
    }
    m |= console::MaskOf(named->button);
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  *mask = m;
  return true;
}

}  // namespace

std::unique_ptr<InputScript> InputScript::Load(const char* path) {
  std::string problem;
  std::unique_ptr<InputScript> script = Read(path, &problem);
  if (script) return script;
  fflush(stdout);
  fprintf(stderr, "korvex: input script %s: %s\n", path, problem.c_str());
  fflush(stderr);
  exit(2);  // through the exit handlers, so a private host root goes
}

std::unique_ptr<InputScript> InputScript::Read(const char* path, std::string* problem) {
  std::ifstream file(path);
  if (!file) return Malformed(problem, 0, std::string("cannot be read: ") + strerror(errno));
  auto script = std::make_unique<InputScript>();
  std::string text;
  double previous = 0;
  for (int line = 1; std::getline(file, text); ++line) {
    size_t hash = text.find('#');
    if (hash != std::string::npos) text.erase(hash);
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) continue;

    Event e{};
    unsigned long long ms = 0;
    if (!ParseUnsigned(words[0], 1000000000000ull, &ms)) {
      return Malformed(problem, line, "\"" + words[0] + "\" is not a time in whole milliseconds");
    }
    e.time = double(ms);
    if (e.time < previous) {
      return Malformed(problem, line, "time " + words[0] + " is earlier than the line before");
    }
    previous = e.time;
    if (words.size() < 2) return Malformed(problem, line, "no event after the time");
    const std::string& what = words[1];
    std::string why;
    size_t want = 0;
    if (what == "buttons") {
      want = 3;
      e.kind = Event::kButtons;
      if (words.size() >= 3 && !ParseMask(words[2], &e.mask, &why)) return Malformed(problem, line, why);
    } else if (what == "touch") {
      want = 5;
      e.kind = Event::kTouch;
      unsigned long long v[3] = {};
      for (size_t i = 0; i < 3 && i + 2 < words.size(); ++i) {
        if (!ParseUnsigned(words[i + 2], 65535, &v[i])) {
          return Malformed(problem, line, "\"" + words[i + 2] + "\" is not a touch value 0 to 65535");
        }
      }
      e.touch.x = uint16_t(v[0]);
      e.touch.y = uint16_t(v[1]);
      e.touch.pressure = uint16_t(v[2]);
    } else if (what == "release") {
      want = 2;
      e.kind = Event::kRelease;
    } else {
      return Malformed(problem, line, "\"" + what + "\" is no event (buttons, touch or release)");
    }
    if (words.size() < want) return Malformed(problem, line, what + " is missing a value");
    if (words.size() > want) return Malformed(problem, line, "\"" + words[want] + "\" is one word too many");
    script->events_.push_back(e);
  }
  if (file.bad()) return Malformed(problem, 0, "read failed");
  return script;
}

void InputScript::AdvanceTo(double elapsed) {
  for (; next_ < events_.size() && events_[next_].time <= elapsed; ++next_) {
    const Event& e = events_[next_];
    if (e.kind == Event::kButtons) {
      buttons_ = e.mask;
    } else if (e.kind == Event::kTouch) {
      touch_ = e.touch;
    } else {
      touch_.pressure = 0;  // the pen lifts where it was
    }
  }
}

}  // namespace platform
