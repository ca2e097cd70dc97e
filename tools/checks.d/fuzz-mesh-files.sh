#!/usr/bin/env bash
# Fuzzes the 3D object-file loader (binary and text forms), packing, normals
# and the binary save, and the engine reading, building, drawing and querying
# what loads, object lists of the last few inputs included (textures decoded
# by the image readers, an archive entry extracted), for a fixed time with
# libFuzzer (clang, AddressSanitizer, UndefinedBehaviorSanitizer). A read
# whose heap (every block of the process) grows beyond its budget
# (engine3d/ReadBudget.h), or that writes more than one extraction of each
# archive entry, fails like a crash. Prints one line, or the crash report on
# failure.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/fuzz/fuzz-run.sh
seconds=${FUZZ_SECONDS:-20}
out=build-fuzz/mesh-files
mkdir -p "$out/corpus"

# The 2D screen is a stand-in (tools/fuzz/CMakeLists.txt).
fuzz_build fuzz-mesh-files mesh_files_fuzz

# Seeds: text files with comments, fans of several frames and old versions,
# and a binary file of two frames.
printf 'VMOA 1.1 # texture pairs\n3 0 0 1 0 0 1\n2 255 0 0 4 0 0 1 1 2 2 3 0  0 255 0 3 2 2 1 1 0 0\n2 4 -1 -1 0 0 0 1 1 -1 0 0 0 1 -1 1 0 0 0 1 1 1 0.5 0 0 1\n4 -2 -2 0 0 0 -1 2 -2 0 0 0 -1 -2 2 0 0 0 -1 2 2 1 0 0 -1\n' \
  > "$out/corpus/seed-text.vmo"
printf 'VMOA 1.0 0 1 1 2 3 3 0 0 1 0 2 0 1 3 1 2 3 4 5 6 7 8 9\n' > "$out/corpus/seed-old.vmo"
printf '\x17\xb3\xc6\x00\x52\xb8\x1e\x85\xeb\x51\xf0\x3f\x02\x00\x00\x00\x02\x00\x00\x00\x02\x00\x00\x00\xfe\xff\xff\xff\xff\x00\x00\x00\x00\x00\x00\x3f\x00\x00\x80\x3e\x00\x00\x80\x3f\x00\x00\x00\x00' \
  > "$out/corpus/seed-binary.vmo"
# Long files of a shape that once cost a frame's worth of lists per byte.
{ printf 'VMOA 1 0 1 0 0 0 0 3000'; printf '%6000s' ''; } > "$out/corpus/seed-frames.vmo"
# A face of 1000 vertices over as many one-vertex frames as the text caps
# allow: once 61 MB built, and a list of it multiplied that.
python3 -c "s='VMOA 1 0 1 255 255 255 1000'+' 0 0'*1000+' 135'+' 1 0 0 0'*135;print(s+' '*(65534-len(s)))" \
  > "$out/corpus/seed-fan.vmo"
# A list of many short lines, each an entry of two strings in the INI store.
{ printf ';VMW\n[objects]\n'; for i in $(seq 16000); do printf 'a=b\n'; done; } > "$out/corpus/seed-lines.lst"
# A list naming the kept inputs and the input itself.
printf ';VMW\n[textures]\ncount=1\n1=m1.vmo\n[objects]\ncount=5\n1=m0.vmo\n2=m1.vmo\n3=input.vmo\n4=m0.vmo\n5=m3.vmo\n1ta=1\n' \
  > "$out/corpus/seed-list.lst"
# A torus of 2,048 triangles in one frame, in text.
python3 - > "$out/corpus/seed-torus.vmo" <<'EOF'
import math
around, across = 32, 32
def index(i, j):
    return (i % around) * across + j % across
out = ["VMOA 1.1 %d" % (around * across)]
out += ["%.3f %.3f" % (i / around, j / across) for i in range(around) for j in range(across)]
out.append(str(2 * around * across))
for i in range(around):
    for j in range(across):
        for t in ((index(i, j), index(i + 1, j), index(i + 1, j + 1)),
                  (index(i, j), index(i + 1, j + 1), index(i, j + 1))):
            out.append("200 180 40 3 " + " ".join("%d %d" % (v, v) for v in t))
out.append("1 %d" % (around * across))
for i in range(around):
    for j in range(across):
        a, b = 2 * math.pi * i / around, 2 * math.pi * j / across
        ring = 2 + 0.7 * math.cos(b)
        out.append(" ".join("%.3f" % v for v in (ring * math.cos(a), ring * math.sin(a), 0.7 * math.sin(b),
                                                  math.cos(b) * math.cos(a), math.cos(b) * math.sin(a), math.sin(b))))
print(" ".join(out))
EOF
# Lists naming the archive's entry behind sixteen folders that are not there,
# and one kept input under several spellings, as member and as texture.
{ printf ';VMW\n[objects]\ncount=16\n'; for i in $(seq 16); do printf '%d=%d/c.vmo\n' "$i" "$i"; done; } \
  > "$out/corpus/seed-folders.lst"
printf ';VMW\n[textures]\ncount=4\n1=m0.vmo\n2=./m0.vmo\n3=.//m0.vmo\n4=M0.vmo\n[objects]\ncount=6\n1=m0.vmo\n2=./m0.vmo\n3=.//m0.vmo\n4=m0.vmo\n5=0/c.vmo\n6=./c.vmo\n' \
  > "$out/corpus/seed-spellings.lst"
# A list of 321 members of which only the first six are named: every
# unnamed one is one name, looked up once, its failure told once.
{ printf ';VMW\n; members 7 to 321 are not named\n[textures]\ncount=1\n1=m1.vmo\n[objects]\ncount=321\n'
  printf '1=m0.vmo\n2=m1.vmo\n3=input.vmo\n4=0/c.vmo\n5=missing.vmo\n6=./m0.vmo\n1ta=1\n2tb=2\n'
  printf '; padding to the size found: %s\n' 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'; } \
  > "$out/corpus/seed-unnamed.lst"
# A picture with compressed texts of 8,000,000 bytes each (about 8 KB apiece),
# read as a texture when a later list names it.
python3 -c 'import sys; sys.path.insert(0, "tools/fuzz"); from image_seeds import png, compressed_text
sys.stdout.buffer.write(png(1, 1, 2, 8, [[1, 2, 3]], extra=[compressed_text(7999000)] * 7))' > "$out/corpus/seed-texts.png"
for frame in 1 2; do
  printf '\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3f\x00\x00\x80\x3f\x00\x00\x80\x3f\x00\x00\x00\x00\x00\x01\x02\x03\x05\x01' \
    >> "$out/corpus/seed-binary.vmo"
done

# Every run writes two files: keep them in memory when the system allows.
fuzz_workdir mesh-fuzz
fuzz_run fuzz-mesh-files "$out/fuzz.log" "$seconds" \
  env MESH_FUZZ_DIR="$work" "$bin/mesh_files_fuzz" -close_fd_mask=3 -max_len=131072 \
  -artifact_prefix="$out/" "$out/corpus"
