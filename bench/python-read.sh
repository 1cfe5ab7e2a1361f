#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Reading through the Python package: one stored entry of SIZE MiB (default 256) read in 1 MiB
# chunks through tamrel (ctypes over libtamrel) and thrown away, beside `t3decrypt-cli test` on
# the same container (every byte decrypted and checked, nothing kept). Best of RUNS (default 3)
# each, run alternately. Prints both times and the ratio (Python / tool; the goal is at most
# 1.2). The container is the end-to-end benchmark's (a recipient's Blowfish container).
#   bench/python-read.sh [SIZE_MIB] [RUNS]     BUILD_DIR=build-test by default
set -euo pipefail
cd "$(dirname "$0")/.."

size=${1:-256}
runs=${2:-3}
build=${BUILD_DIR:-build-test}
cmake --build "$build" --target t3decrypt-cli tamrel forge_bench_container >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/tamrel-python-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/bench/forge_bench_container" "$work" "$size" >/dev/null
cli="$build/src/cli/t3decrypt-cli"

python_read() {
  TAMREL_LIBRARY="$build/src/capi/libtamrel.so.1" PYTHONPATH=python PYTHONDONTWRITEBYTECODE=1 \
    /usr/bin/python3 - "$work" <<'PY'
import pathlib, sys
import tamrel

work = pathlib.Path(sys.argv[1])
password = (work / "password").read_text().strip()
with tamrel.KeyRing(work / "ring.tpk") as ring, tamrel.open(work / "big.tmr") as c:
    c.unlock(recipient="0000BE01", ring=ring, password=password)
    total = 0
    with c.open_entry(0) as f:
        buffer = bytearray(1 << 20)
        while n := f.readinto(buffer):
            total += n
    assert total == c.entries[0].size, total
PY
}
tool_test() {
  "$cli" test "$work/big.tmr" --keyring "$work/ring.tpk" --key 0000BE01 --password-file "$work/password" \
    </dev/null >/dev/null
}
milliseconds() {
  local start end
  start=$(date +%s%N)
  "$@"
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

best_python=""
best_tool=""
for _ in $(seq "$runs"); do
  t=$(milliseconds python_read)
  [ -z "$best_python" ] || [ "$t" -lt "$best_python" ] && best_python=$t
  t=$(milliseconds tool_test)
  [ -z "$best_tool" ] || [ "$t" -lt "$best_tool" ] && best_tool=$t
done

echo "read one ${size} MiB stored entry in 1 MiB chunks, best of $runs"
echo "python (tamrel): ${best_python} ms"
echo "t3decrypt-cli test: ${best_tool} ms"
awk -v a="$best_python" -v b="$best_tool" 'BEGIN { printf "ratio (python / tool): %.2f (goal: at most 1.20)\n", a / b }'
