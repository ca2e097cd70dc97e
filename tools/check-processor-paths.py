#!/usr/bin/env python3
"""Checks that a KORVEX_PORTABLE build takes no path chosen by the processor
outside the switch of platform/HostFeatures.h, for every translation unit of
every target (the build's compile_commands.json):

 - the project's own preprocessed lines are the same with the compiler's
   processor-feature macros (__SSE2__, __AVX2__, __ARM_NEON, ...) undefined,
   so no code tests them past the switch;
 - no unit includes a header of processor intrinsics (emmintrin.h and the
   like, arm_neon.h), which code under an architecture test would need.

  tools/check-processor-paths.py <portable build dir> [jobs]

Prints each unit that fails and the first project file where it differs;
exit status 1 when any does."""

import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

FEATURE = re.compile(
    r"^__(MMX|SSE|AVX|FMA|F16C|BMI|POPCNT|LZCNT|PCLMUL|AES|SHA|FXSR|XSAVE|ADX|RDRND|RDSEED|"
    r"ARM_NEON|ARM_FEATURE_SIMD|ALTIVEC|VSX|riscv_v)\w*$")
INTRINSICS = re.compile(r"(^|/)(\w*intrin\.h|arm_neon\.h|arm_sve\.h|altivec\.h)$")
MARKER = re.compile(r'^# \d+ "(.*)"')
# Options that write files or name the output; stripped before -E.
WITH_VALUE = {"-o", "-MT", "-MF", "-MQ"}
ALONE = {"-c", "-MD", "-MMD"}


def compile_args(entry):
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    out, skip = [], False
    for a in args:
        if skip:
            skip = False
        elif a in WITH_VALUE:
            skip = True
        elif a not in ALONE:
            out.append(a)
    return out


def feature_macros(entry):
    args = [a for a in compile_args(entry) if a != entry["file"] and not a.endswith(entry["file"])]
    lang = "c" if entry["file"].endswith(".c") else "c++"
    text = subprocess.run(args + ["-dM", "-E", "-x", lang, "/dev/null"], cwd=entry["directory"],
                          capture_output=True, text=True, check=True).stdout
    names = {line.split()[1] for line in text.splitlines() if line.startswith("#define ")}
    return sorted(n for n in names if FEATURE.match(n))


def project_lines(args, directory, root):
    """The preprocessed lines that come from files under root, each with its
    file, and every file the unit includes."""
    text = subprocess.run(args + ["-E", "-o", "-"], cwd=directory, capture_output=True, text=True,
                          check=True).stdout
    lines, files, current, own = [], set(), "", False
    for line in text.splitlines():
        m = MARKER.match(line)
        if m:
            current = os.path.normpath(os.path.join(directory, m.group(1)))
            files.add(current)
            own = current.startswith(root + os.sep)
        elif own and line.strip():
            lines.append((current, line))
    return lines, files


def check(entry, undefine, root):
    args = compile_args(entry)
    try:
        plain, files = project_lines(args, entry["directory"], root)
        bare, _ = project_lines(args + ["-U" + m for m in undefine], entry["directory"], root)
    except subprocess.CalledProcessError as e:
        first = (e.stderr or "").strip().splitlines()
        return "preprocessing failed" + (": " + first[0] if first else "")
    problems = []
    headers = sorted(f for f in files if INTRINSICS.search(f))
    if headers:
        problems.append("includes processor intrinsics " + ", ".join(headers))
    if plain != bare:
        for a, b in zip(plain + [("", "")], bare + [("", "")]):
            if a != b:
                where = a[0] or b[0]
                problems.append("code depends on processor macros in " + os.path.relpath(where, root))
                break
    return "; ".join(problems)


def main():
    build = os.path.abspath(sys.argv[1])
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    entries = json.load(open(os.path.join(build, "compile_commands.json")))
    undefine = feature_macros(entries[0])
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        results = pool.map(lambda e: (e["file"], check(e, undefine, root)), entries)
        for path, problem in results:
            if problem:
                failed += 1
                print(f"{os.path.relpath(path, root)}: {problem}")
    print(f"{len(entries)} units checked against {' '.join(undefine) or 'no processor macros'}: "
          f"{failed} take a processor-chosen path")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
