// cratetool: packs a folder into a crate archive, lists one, or extracts one.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/CratePack.h"

namespace {

// The same text serves --help on standard output and every command-line error on standard error.
const char kUsage[] =
    "usage: cratetool pack <archive> <folder> [--from-end]\n"
    "       cratetool list <archive>\n"
    "       cratetool extract <archive> <folder>\n"
    "\n"
    "  pack      packs every regular file directly inside <folder> into <archive>\n"
    "            (the archive may not lie inside the folder); --from-end counts\n"
    "            the directory and data offsets from the end of the file\n"
    "  list      one line per entry: name, data offset, stored size, decoded\n"
    "            size and ok or BROKEN; status 1 when any entry is broken\n"
    "  extract   writes every entry into <folder>, made when missing\n"
    "  --help    this text\n"
    "Options may stand anywhere. Errors go to standard error; status 1 for a\n"
    "failure, 2 for a wrong command line.\n";

// Status 2 marks a wrong command line, as distinct from 1 for a failed operation.
int Usage(const char* problem) {
  fprintf(stderr, "cratetool: %s\n%s", problem, kUsage);
  return 2;
}

int Finish(bool ok, const std::string& error) {
  if (!ok) fprintf(stderr, "cratetool: %s\n", error.c_str());
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  bool fromEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Help ends the parse when it is reached, before the command is checked, but an unknown option
    // earlier in the line is reported first.
    if (a == "--help" || a == "-h") {
      fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--from-end") {
      fromEnd = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage(("unknown option " + a).c_str());
    } else {
      args.push_back(a);
    }
  }
  if (args.empty()) return Usage("no command");
  const std::string& command = args[0];
  // list takes one operand, while pack and extract take two.
  const size_t operands = command == "list" ? 1 : 2;
  if (command != "pack" && command != "list" && command != "extract")
    return Usage(("unknown command " + command).c_str());
  if (args.size() != operands + 1) return Usage(("wrong number of arguments for " + command).c_str());
  if (fromEnd && command != "pack") return Usage("--from-end is an option of pack");
  std::string error;
  // pack's operands come archive first and then folder, but PackFolder takes the folder first.
  if (command == "pack") return Finish(PackFolder(args[2].c_str(), args[1].c_str(), fromEnd, error), error);
  if (command == "list") return Finish(ListCrate(args[1].c_str(), stdout, error), error);
  return Finish(ExtractCrate(args[1].c_str(), args[2].c_str(), error), error);
}
