#!/usr/bin/env python3
"""Checks that the include lines of the program's folders run one way.

The folders stand on floors, bottom first, in FLOORS below. A file may include
files of its own floor and of the floors below it, never of a floor above; and
no two folders may include each other, on one floor or across floors. Tests
and tools stand outside the floors and may include anything.

Fails (status 1) naming every include that breaks a rule; --pairs also lists
the pairs of files within one folder (a header and its source counted as one)
that include each other, which the rules allow but a reader should know of.
"""

# The order of the floors, bottom first; the one place it is written.
FLOORS = [
    ["platform"],
    ["runtime"],  # values, texts, arrays, math, the globals and the error number
    ["files", "render", "render/raster"],
    ["gfx2d", "planner", "net"],
    ["engine3d"],
    ["game"],
    ["editor"],
    ["start"],  # main, start-up, the end road, the frame call, the game's main loop
]

import os
import re
import sys

SOURCE_ENDINGS = (".h", ".cpp", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def main():
    root = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    floor_of = {folder: n for n, floor in enumerate(FLOORS) for folder in floor}
    tops = {folder.split("/")[0] for folder in floor_of}
    errors = []
    folder_edges = {}  # (from folder, to folder) -> first include line seen
    unit_edges = {}  # folder -> {unit: set of units of that folder it includes}

    for top in sorted(tops):
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames.sort()
            folder = os.path.relpath(dirpath, root)
            sources = sorted(f for f in filenames if f.endswith(SOURCE_ENDINGS))
            if sources and folder not in floor_of:
                errors.append(f"{folder}/: a folder of code on no floor (add it to FLOORS in {sys.argv[0]})")
                continue
            for name in sources:
                path = os.path.join(folder, name)
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    lines = f.readlines()
                for number, line in enumerate(lines, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = resolve(root, folder, m.group(1))
                    if target is None:
                        continue  # a library's header
                    where = f"{path}:{number}: #include \"{m.group(1)}\""
                    to = os.path.dirname(target)
                    if to not in floor_of:
                        errors.append(f"{where}: {to}/ stands on no floor")
                        continue
                    if floor_of[to] > floor_of[folder]:
                        errors.append(f"{where}: {folder}/ (floor {floor_of[folder]}) includes {to}/, "
                                      f"a floor above (floor {floor_of[to]})")
                    if to != folder:
                        folder_edges.setdefault((folder, to), where)
                    else:
                        unit = os.path.splitext(path)[0]
                        other = os.path.splitext(target)[0]
                        if other != unit:
                            unit_edges.setdefault(folder, {}).setdefault(unit, set()).add(other)

    for (a, b), where in sorted(folder_edges.items()):
        if a < b and (b, a) in folder_edges:
            errors.append(f"{a}/ and {b}/ include each other: {where} and {folder_edges[(b, a)]}")

    if "--pairs" in sys.argv[1:]:
        for folder, units in sorted(unit_edges.items()):
            for unit, others in sorted(units.items()):
                for other in sorted(others):
                    if unit < other and unit in units.get(other, ()):
                        print(f"within {folder}/: {os.path.basename(unit)} and {os.path.basename(other)} "
                              "include each other")

    for e in errors:
        print(e)
    if errors:
        print(f"check-floors: {len(errors)} problem(s) with the floors")
        return 1
    print(f"check-floors: every include runs down the {len(FLOORS)} floors")
    return 0


def resolve(root, folder, name):
    """The included file relative to the root, or None when it is not ours."""
    for candidate in (name, os.path.join(folder, name)):
        candidate = os.path.normpath(candidate)
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


if __name__ == "__main__":
    sys.exit(main())
