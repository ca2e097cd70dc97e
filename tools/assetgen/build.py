"""Makes the game's files under assets/ (or the folder given with --out).

    python3 tools/assetgen/build.py [--out DIR] [family ...]

Families: fonts lang levels sprites backgrounds sounds music (default: all).
Output is the same on every run; "music" needs Debian's lame (tools/setup.sh
installs it). The files are committed, so the game never needs this script.
"""
import argparse
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)

FAMILIES = ["fonts", "lang", "levels", "sprites", "backgrounds", "sounds", "music"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default=os.path.join(here, "..", "..", "assets"))
    ap.add_argument("families", nargs="*", default=FAMILIES)
    args = ap.parse_args()
    for fam in args.families:
        if fam not in FAMILIES:
            ap.error("unknown family " + fam)
        mod = __import__(fam if fam not in ("sounds", "music") else "audio")
        print("assetgen:", fam)
        if fam == "sounds":
            mod.build_sounds(args.out)
        elif fam == "music":
            mod.build_music(args.out)
        else:
            mod.build(args.out)


if __name__ == "__main__":
    main()
