// Scratch files of the tests go where the user's temporary files go:
// $TMPDIR, else /tmp (no gtest here).
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <string>

// The temporary folder: $TMPDIR when set, else /tmp.
inline std::string ScratchBase() {
  const char* tmp = getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

// A path in the temporary folder for name (nothing is made).
inline std::string ScratchPath(const std::string& name) { return ScratchBase() + "/" + name; }

// A new private folder <temporary folder>/<prefix>-XXXXXX; "" when none
// can be made.
inline std::string MakeScratchFolder(const std::string& prefix) {
  std::string templ = ScratchPath(prefix + "-XXXXXX");
  return mkdtemp(templ.data()) ? templ : "";
}

// A new empty file <temporary folder>/<prefix>-XXXXXX; "" when none can be
// made.
inline std::string MakeScratchFile(const std::string& prefix) {
  std::string templ = ScratchPath(prefix + "-XXXXXX");
  const int fd = mkstemp(templ.data());
  if (fd < 0) return "";
  close(fd);
  return templ;
}
