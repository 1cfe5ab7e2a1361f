#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Reading through `t3decrypt-cli mount`: a stored Blowfish container of SIZE MiB (default 1024)
# read in order through the mount (cat to /dev/null) beside `t3decrypt-cli test` on the same
# container, best of RUNS (default 3), mounted afresh for each run so that no cache helps; then
# the time of one 4 KiB read at the end of the file, just after mounting (best of RUNS). Needs
# /dev/fuse. Prints the times and the ratio (test's time / the mount's; 1 or more: the mount
# reads as fast as test decrypts).
#   bench/mount-read.sh [SIZE_MIB] [RUNS]     BUILD_DIR=build-test by default
set -euo pipefail
cd "$(dirname "$0")/.."

size=${1:-1024}
runs=${2:-3}
build=${BUILD_DIR:-build-test}
[ -e /dev/fuse ] || { echo "/dev/fuse does not exist here: nothing to measure" >&2; exit 1; }
cmake --build "$build" --target t3decrypt-cli forge_bench_container >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/t3decrypt-mount-XXXXXX")
cli="$build/src/cli/t3decrypt-cli"
pid=""
unmount() {
  if [ -n "$pid" ]; then
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
  fi
}
trap 'unmount; rm -rf "$work"' EXIT
"$build/bench/forge_bench_container" "$work" "$size"
rm -f "$work/cipher.bin"  # OpenSSL's copy of the data is not needed here
mkdir "$work/mnt"
keys=(--keyring "$work/ring.tpk" --key 0000BE01 --password-file "$work/password")

mount_it() {
  "$cli" mount "$work/big.tmr" "$work/mnt" -f "${keys[@]}" </dev/null 2>"$work/mount.err" &
  pid=$!
  for _ in $(seq 200); do
    grep -q " $work/mnt " /proc/self/mounts && return 0
    sleep 0.05
  done
  cat "$work/mount.err" >&2
  exit 1
}
ms_of() {
  local start end
  start=$(date +%s%N)
  "$@"
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
read_all() { cat "$work/mnt/payload.bin" >/dev/null; }
test_all() { "$cli" test "$work/big.tmr" "${keys[@]}" </dev/null >/dev/null 2>&1; }
# One 4 KiB read at the end of the file, timed inside the reading process, in microseconds.
tail_read() {
  /usr/bin/python3 - "$work/mnt/payload.bin" <<'EOF'
import os, sys, time
fd = os.open(sys.argv[1], os.O_RDONLY)
size = os.fstat(fd).st_size
start = time.perf_counter()
data = os.pread(fd, 4096, size - 4096)
elapsed = time.perf_counter() - start
assert len(data) == 4096
print(int(elapsed * 1e6))
EOF
}

best_mount="" best_test="" best_tail=""
for _ in $(seq "$runs"); do
  mount_it
  t=$(ms_of read_all)
  unmount
  [ -z "$best_mount" ] || [ "$t" -lt "$best_mount" ] && best_mount=$t
  t=$(ms_of test_all)
  [ -z "$best_test" ] || [ "$t" -lt "$best_test" ] && best_test=$t
  mount_it
  t=$(tail_read)
  unmount
  [ -z "$best_tail" ] || [ "$t" -lt "$best_tail" ] && best_tail=$t
done

echo "${size} MiB stored Blowfish container, best of $runs"
echo "read in order through the mount: ${best_mount} ms"
echo "t3decrypt-cli test:              ${best_test} ms"
awk -v m="$best_mount" -v t="$best_test" 'BEGIN { printf "ratio (test / mount): %.2f\n", t / m }'
echo "4 KiB read at the end, just mounted: ${best_tail} us"
