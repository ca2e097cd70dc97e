#!/usr/bin/env bash
# Fuzzes both receive paths for a fixed time each with libFuzzer (clang,
# AddressSanitizer, UndefinedBehaviorSanitizer): the host's, where every
# input is what one client sends over loopback, framing included; and a
# client's, where every input is what a hostile host sends it. Seeds are
# framed sessions of registrations, data, requests, answers and leaves.
# Prints one line per target, or the report.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/fuzz/fuzz-run.sh
seconds=${FUZZ_SECONDS:-25}
out=build-fuzz-net
mkdir -p "$out/corpus" "$out/client-corpus"

fuzz_build fuzz-net-receive net_receive_fuzz net_client_fuzz

python3 - "$out/corpus" "$out/client-corpus" <<'PY'
import struct, sys
def msg(kind, to, sender, payload=b""):
    return b"KVXN" + bytes([kind]) + struct.pack("<iii", len(payload), to, sender) + payload + b"\0\0\0"
def frame(m):
    return struct.pack(">H", len(m)) + m
def reg(name, machine=0):
    return struct.pack("<ii", -1, -1) + bytes([machine, 0]) + name.ljust(128, b"\0") + bytes(14)
def i32(v):
    return struct.pack("<i", v)
host = {
    "register-post-leave": [msg(1, 0, -1, reg(b"ann")), msg(3, 101, 102, b"hi"), msg(3, -1, 102, b"all"),
                            msg(4, 0, 102)],
    "requests": [msg(1, 0, -1, reg(b"m", 1)), msg(101, 0, 102), msg(102, 0, 102, i32(0)),
                 msg(103, 0, 102, i32(101)), msg(104, 0, 102)],
    "two-players": [msg(1, 0, -1, reg(b"a")), msg(1, 0, -1, reg(b"b")), msg(3, 103, 102, b"x" * 1024),
                    msg(4, 0, 103), msg(3, 102, 103, b"y")],
}
client = {
    "id-and-data": [msg(2, 102, 0), msg(3, 102, 105, b"hello"), msg(3, 101, 106, b"to the machine")],
    "answers": [msg(101, 101, 0, i32(3)), msg(102, 101, 0, i32(105)), msg(103, 101, 0, b"ann"),
                msg(104, 101, 0, i32(1))],
    "refusal": [msg(2, 0, 0, i32(0)), msg(2, 103, 0), msg(3, -1, 0, b"all")],
}
for folder, seeds in ((sys.argv[1], host), (sys.argv[2], client)):
    for name, messages in seeds.items():
        with open(f"{folder}/seed-{name}", "wb") as f:
            f.write(b"".join(frame(m) for m in messages))
# A registration and posts, then a stream the host cannot frame: the
# connection breaks in the pass that serves the registration.
with open(f"{sys.argv[1]}/seed-register-post-break", "wb") as f:
    f.write(b"".join(frame(m) for m in host["register-post-leave"][:3]) + b"\x00\x14KVXN\x04" + b"\xd0" * 120)
PY

for pair in net_receive_fuzz:corpus net_client_fuzz:client-corpus; do
  target=${pair%%:*}
  fuzz_run "fuzz-net-receive: $target" "$out/$target.log" "$seconds" \
    "$bin/$target" -max_len=4096 "$out/${pair#*:}"
done
