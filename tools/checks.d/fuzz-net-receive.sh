#!/usr/bin/env bash
# Fuzzes the host's receive path for a fixed time with libFuzzer (clang,
# AddressSanitizer, UndefinedBehaviorSanitizer): every input is what one
# client sends over loopback, framing included. Seeds are framed sessions of
# registrations, data, requests and leaves. Prints one line, or the report.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${FUZZ_SECONDS:-25}
out=build-fuzz-net
mkdir -p "$out/corpus"

sources=(net/HawkNL.cpp net/NetSession.cpp net/NetWorker.cpp net/NetCommands.cpp
         runtime/RuntimeString.cpp runtime/NumberText.cpp
         tools/fuzz/runtime_stand_in.cpp tools/fuzz/net_stand_in.cpp)
clang++-14 -std=c++17 -g -O1 -I. -Itests -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  tools/fuzz/net_receive_fuzz.cpp "${sources[@]}" -o "$out/net_receive_fuzz"

python3 - "$out/corpus" <<'PY'
import struct, sys
def msg(kind, to, sender, payload=b""):
    return b"KVXN" + bytes([kind]) + struct.pack("<iii", len(payload), to, sender) + payload + b"\0\0\0"
def frame(m):
    return struct.pack(">H", len(m)) + m
def reg(name, machine=0):
    return struct.pack("<ii", -1, -1) + bytes([machine, 0]) + name.ljust(128, b"\0") + bytes(14)
seeds = {
    "register-post-leave": [msg(1, 0, -1, reg(b"ann")), msg(3, 101, 102, b"hi"), msg(3, -1, 102, b"all"),
                            msg(4, 0, 102)],
    "requests": [msg(1, 0, -1, reg(b"m", 1)), msg(101, 0, 102), msg(102, 0, 102, struct.pack("<i", 0)),
                 msg(103, 0, 102, struct.pack("<i", 101)), msg(104, 0, 102)],
    "two-players": [msg(1, 0, -1, reg(b"a")), msg(1, 0, -1, reg(b"b")), msg(3, 103, 102, b"x" * 1024),
                    msg(4, 0, 103), msg(3, 102, 103, b"y")],
}
for name, messages in seeds.items():
    with open(f"{sys.argv[1]}/seed-{name}", "wb") as f:
        f.write(b"".join(frame(m) for m in messages))
PY

log="$out/fuzz.log"
if ! "$out/net_receive_fuzz" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
     "$out/corpus" >"$log" 2>&1; then
  tail -n 60 "$log"
  echo "fuzz-net-receive: FAILED (log in $log)"
  exit 1
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
echo "fuzz-net-receive: ${runs:-?} runs in ${seconds}s, no crash"
