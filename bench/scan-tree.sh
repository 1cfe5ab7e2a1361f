#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times `t3decrypt-cli scan` over a tree of FILES (100000) small files of which CONTAINERS
# (1000) are containers under names that say nothing (binary, armor, armor inside a saved
# e-mail), against the yardstick of walking the same tree with find(1) and reading each file's
# first 4096-byte block with head(1). RUNS (5) runs of each, in turn, with the tree in the page
# cache (every run reads it as the one before did); prints every time, then the best and the
# median of each and the median ratio. Checks that the scan found every container. The tree
# (about 400 MB on disk, mostly the blocks of small files) is made in $TMPDIR (or /tmp) and
# removed at the end. JOBS sets the scan's -j (default: one thread per core).
#
#   bench/scan-tree.sh             BUILD_DIR (build-test), FILES, CONTAINERS, RUNS, JOBS may be set
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-test}
files=${FILES:-100000}
containers=${CONTAINERS:-1000}
runs=${RUNS:-5}
jobs=${JOBS:-}

cmake --build "$build" --target t3decrypt-cli >/dev/null
cli="$PWD/$build/src/cli/t3decrypt-cli"
tree=$(mktemp -d "${TMPDIR:-/tmp}/scan-tree.XXXXXX")
trap 'rm -rf "$tree" "$tree.out"' EXIT

echo "making $files files, $containers of them containers, in $tree ..." >&2
/usr/bin/python3 - "$tree" "$files" "$containers" examples/demo-password.tmr examples/demo-public.asc <<'PY'
import os, random, sys
tree, files, containers = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
binary = open(sys.argv[4], 'rb').read()
armor = open(sys.argv[5], 'rb').read()
rng = random.Random(7)
words = [b'report', b'minutes', b'budget', b'letter', b'notes', b'draft', b'agenda', b'plan']
every = files // containers
for i in range(files):
    directory = os.path.join(tree, 'd%03d' % (i // 1000), 'e%02d' % (i // 100 % 10))
    os.makedirs(directory, exist_ok=True)
    path = os.path.join(directory, 'f%06d' % i)
    if i % every == 0 and i // every < containers:
        kind = i // every % 3
        if kind == 0:
            data = binary
        elif kind == 1:
            data = armor
        else:
            data = b''.join(b'Received: by relay%d\n' % n for n in range(40)) + b'\n' + armor + b'-- \n'
    elif i % 2 == 0:
        # text: lines of words, as notes and mail are
        data = b'\n'.join(b' '.join(rng.choice(words) for _ in range(8)) for _ in range(rng.randint(2, 40))) + b'\n'
    else:
        data = rng.randbytes(rng.randint(200, 3000))  # binary data
    with open(path, 'wb') as f:
        f.write(data)
PY
echo "tree: $(du -sh "$tree" | cut -f1)" >&2

scan=("$cli" scan --json)
[ -n "$jobs" ] && scan+=(-j "$jobs")
scan_times=()
find_times=()
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }
for run in $(seq "$runs"); do
  start=$(date +%s%N)
  "${scan[@]}" "$tree" >"$tree.out" || [ $? -eq 2 ]
  end=$(date +%s%N)
  found=$(tail -n 1 "$tree.out" | sed -n 's/.*"containers":\([0-9]*\).*/\1/p')
  if [ "$found" != "$containers" ]; then
    echo "run $run: the scan found ${found:-no} containers, not $containers" >&2
    exit 1
  fi
  scan_times+=("$(seconds $((end - start)))")
  start=$(date +%s%N)
  find "$tree" -type f -exec head -q -c 4096 {} + >/dev/null
  end=$(date +%s%N)
  find_times+=("$(seconds $((end - start)))")
  echo "run $run: scan ${scan_times[-1]} s, find + first block ${find_times[-1]} s"
done
rm -f "$tree.out"
median() { printf '%s\n' "$@" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
best() { printf '%s\n' "$@" | sort -n | head -n 1; }
ratios=()
for i in "${!scan_times[@]}"; do ratios+=("$(awk -v a="${scan_times[$i]}" -v b="${find_times[$i]}" 'BEGIN { printf "%.2f", a / b }')"); done
echo "scan of $files files ($containers containers): best $(best "${scan_times[@]}") s, median $(median "${scan_times[@]}") s"
echo "find + first block of each:                best $(best "${find_times[@]}") s, median $(median "${find_times[@]}") s"
echo "scan / find, median of the runs' ratios: $(median "${ratios[@]}") (over $runs runs)"
