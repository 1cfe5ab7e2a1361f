#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The C example of docs/capi.md: the guide shows docs/examples/tamrel-list.c verbatim; it builds
# as C99 without a warning against the library and its header, and on a forged container it
# lists the entries, streams the one asked for, and says why a wrong password failed.
# Arguments: the source root, the built libtamrel.so.1, the fixture writer of the Python tests.
set -euo pipefail
root=$1
library=$2
make_fixtures=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The guide's code block is the file.
awk '/^```c$/ {inside = 1; next} /^```$/ {inside = 0} inside' "$root/docs/capi.md" >"$work/from-guide.c"
diff -u "$root/docs/examples/tamrel-list.c" "$work/from-guide.c"

cc -std=c99 -Wall -Wextra -Werror -pedantic -I "$root/include" -o "$work/tamrel-list" \
  "$root/docs/examples/tamrel-list.c" "$library" -Wl,-rpath,"$(dirname "$library")"

"$make_fixtures" "$work/boxes" >/dev/null
"$work/tamrel-list" "$work/boxes/box.tmr" secret 1 >"$work/out" 2>"$work/err"
cmp "$work/out" "$work/boxes/expected/register.txt"
size=$(stat -c %s "$work/boxes/expected/register.txt")
printf '0      20000 data.bin\n1 %10d notes/register.txt\n' "$size" | diff -u - "$work/err"

status=0
"$work/tamrel-list" "$work/boxes/box.tmr" wrong 1 >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 1 ]
[ ! -s "$work/out" ]
echo "unlock: Password is incorrect (wrong-password)" | diff -u - "$work/err"
echo "the C example builds and runs"
