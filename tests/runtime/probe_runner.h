// Runs a probe program (the exit probe unless another is named) copied into a
// fresh temporary folder, with that folder as the host root, and collects its
// standard output and exit status.
#pragma once
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include "tests/ScratchFolder.h"

struct ProbeResult {
  std::string output;
  int status = -1;  // exit status, or -1 when killed by a signal
};

class ProbeFolder {
 public:
  explicit ProbeFolder(const std::string& program = EXIT_PROBE_PATH, const std::string& name = "exit_probe")
      : name_(name) {
    const std::string made = MakeScratchFolder("korvex-probe");
    char real[4096];
    dir_ = !made.empty() && realpath(made.c_str(), real) ? real : "";
    CopyFile(program, name);
  }
  ~ProbeFolder() {
    std::string cmd = "rm -rf '" + dir_ + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }

  const std::string& dir() const { return dir_; }

  // Places the fake menu program at a path relative to the folder.
  void AddMenu(const std::string& relative) { CopyFile(FAKE_MENU_PATH, relative); }

  void CopyFile(const std::string& from, const std::string& relative) {
    std::string to = dir_ + "/" + relative;
    for (size_t i = dir_.size() + 1; i < to.size(); ++i)
      if (to[i] == '/') mkdir(to.substr(0, i).c_str(), 0755);
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    out.close();
    chmod(to.c_str(), 0755);
  }

  // env: further variable settings ("A=1 B=2") for the run.
  ProbeResult Run(const std::string& args, const std::string& env = "") const {
    std::string cmd = "cd / && KORVEX_ROOT='" + dir_ + "' " + env + " '" + dir_ + "/" + name_ + "' " + args +
                      " 2>/dev/null";
    ProbeResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
  }

 private:
  std::string name_;
  std::string dir_;
};
