#!/usr/bin/env bash
# Fuzzes the text-file readers (INI store, line-file cache, channel line and
# text reads) for a fixed time with libFuzzer (clang, AddressSanitizer,
# UndefinedBehaviorSanitizer). A run whose heap (every block of the process)
# grows beyond its share of the file fails like a crash. Prints one line, or
# the crash report on failure.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/fuzz/fuzz-run.sh
seconds=${FUZZ_SECONDS:-30}
out=build-fuzz/text-files
mkdir -p "$out/corpus"

# The engine is not linked: a stand-in supplies the runtime globals the file
# layer calls.
fuzz_build fuzz-text-files text_files_fuzz

printf '[Video]\r\nWidth = 320\r\n; comment\r\nDepth=16\t\r\n[Empty]\n[Next]\nk=v\n=x\n' \
  > "$out/corpus/seed.ini"
printf 'first line\r\nsecond\n\n42\nlast' > "$out/corpus/seed.txt"
# Files beyond the line slots: 300 lines, and one line of 1100 bytes.
seq 300 > "$out/corpus/seed-many.txt"
{ printf '[s]\nk='; head -c 1100 /dev/zero | tr '\0' v; printf '\nz=1\n'; } > "$out/corpus/seed-long.txt"
# INI files of every shape at the largest length: a section per entry, one
# section name over and over, empty headers, one key over and over, long
# keys and values, comments and blank lines, empty headers after a long name
# (each copying it); no line feed at the end.
python3 - "$out/corpus" <<'EOF'
import sys
shapes = {
    "sections": lambda i: "[s%d]\nk=v\n" % i,
    "repeated-section": lambda i: "[s]\nk=v\n",
    "empty-headers": lambda i: "=v\n[\n",
    "repeated-key": lambda i: "key=%d\n" % (i % 10),
    "long-entries": lambda i: "k" * 400 + "=" + "v" * 600 + "\r\n",
    "comments": lambda i: "; note\n\n\t\r\n a=b\n",
    "copied-name": lambda i: "[" + "n" * 1000 + "]\n=v\n" if i == 0 else "[\n=v\n",
}
for name, piece in shapes.items():
    text, i = "", 0
    while len(text) < 8192:
        text += piece(i)
        i += 1
    open("%s/seed-ini-%s.ini" % (sys.argv[1], name), "w").write(text[:8191])
EOF

# Every run writes and rewrites the input file: keep it in memory when the
# system allows.
fuzz_workdir text-fuzz
fuzz_run fuzz-text-files "$out/fuzz.log" "$seconds" \
  env TEXT_FUZZ_DIR="$work" "$bin/text_files_fuzz" -close_fd_mask=1 -max_len=8192 \
  -artifact_prefix="$out/" "$out/corpus"
