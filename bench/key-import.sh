#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times `t3decrypt-cli keys import RING FILE` of COUNT (1000) 1536-bit key text blocks into an
# empty key ring: RUNS (5) runs, each into a new ring, and prints every time with the best and
# the median. The blocks are real keys from the test-only forge, made once (on both cores) and
# kept in the build folder. Checks that every key arrived.
#
#   bench/key-import.sh            BUILD_DIR (build-test), COUNT, RUNS may be set
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-test}
count=${COUNT:-1000}
runs=${RUNS:-5}

cmake --build "$build" --target forge_key_blocks t3decrypt-cli >/dev/null
cli="$build/src/cli/t3decrypt-cli"
blocks="$build/bench/key-blocks-1536-$count.txt"
if [ ! -s "$blocks" ]; then
  echo "forging $count 1536-bit keys (once) ..." >&2
  half=$((count / 2))
  "$build/bench/forge_key_blocks" "$blocks.1" "$half" 2 0 &
  "$build/bench/forge_key_blocks" "$blocks.2" "$((count - half))" 2 "$half" &
  wait
  cat "$blocks.1" "$blocks.2" >"$blocks.tmp"
  rm -f "$blocks.1" "$blocks.2"
  mv "$blocks.tmp" "$blocks"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
times=()
for run in $(seq "$runs"); do
  rm -f "$work/ring.tpk"
  "$cli" keys create "$work/ring.tpk" >/dev/null
  start=$(date +%s%N)
  "$cli" keys import "$work/ring.tpk" "$blocks" >"$work/out.txt" 2>&1
  end=$(date +%s%N)
  if ! grep -qx "$count keys added to key ring." "$work/out.txt"; then
    echo "run $run: unexpected output:" >&2
    cat "$work/out.txt" >&2
    exit 1
  fi
  size=$(stat -c %s "$work/ring.tpk")
  if [ "$size" -ne $((7 + 676 * count)) ]; then
    echo "run $run: key ring of $size bytes" >&2
    exit 1
  fi
  times+=("$(awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }')")
  echo "run $run: ${times[-1]} s"
done
printf '%s\n' "${times[@]}" | sort -n | awk -v count="$count" '
  { t[NR] = $1 }
  END { printf "import of %d 1536-bit key blocks: best %.3f s, median %.3f s over %d runs\n", count, t[1], t[int((NR + 1) / 2)], NR }'
