#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The magic(5) entries of packaging/tamrel.magic, read by file(1) through -m: containers under
# names that say nothing are named with their format code, form and cipher, in both forms and
# inside a saved e-mail; other files are not taken for ours. Usage: file-magic-test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
magic=$source_dir/packaging/tamrel.magic
if ! command -v file >/dev/null; then
  echo "file(1) is not installed: the magic entries are not checked"
  exit 77
fi
failed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp "$source_dir/examples/demo-password.tmr" "$work/renamed"
cp "$source_dir/examples/demo-public.asc" "$work/letter.dat"
{
  for i in $(seq 1 150); do echo "Received: by relay$i"; done
  echo
  cat "$source_dir/examples/demo-public.asc"
  echo "-- "
} >"$work/saved.eml"
sed 's/^Begin TMRX0C/Begin TMRX0b/' "$source_dir/examples/demo-public.asc" >"$work/lower-case"
printf 'TMRX\377\000\001' >"$work/unknown-code"
printf 'TMRX' >"$work/four-bytes"
printf 'notes: Begin TMRX07 is how the armor starts\n' >"$work/notes.txt"

# check FILE DESCRIPTION MIME-TYPE: with our entries before the system's.
check() {
  local got_text got_type
  got_text=$(file -b -m "$magic:/usr/share/misc/magic" "$work/$1")
  got_type=$(file -b --mime-type -m "$magic:/usr/share/misc/magic" "$work/$1")
  if [ "$got_text" != "$2" ]; then
    echo "FAIL: $1: file says [$got_text], wanted [$2]" >&2
    failed=1
  fi
  if [ "$got_type" != "$3" ]; then
    echo "FAIL: $1: file --mime-type says [$got_type], wanted [$3]" >&2
    failed=1
  fi
}
check renamed "Tamrel 3 encrypted container, format code 7, password form, 160-bit Blowfish, 2 files" \
  application/x-tamrel-container
check letter.dat "Tamrel 3 encrypted container, ASCII armor, format code 12, public-key form, 288-bit Cascade" \
  application/x-tamrel-armored-container
check saved.eml "text with a Tamrel 3 encrypted container in ASCII armor, format code 12, public-key form, 288-bit Cascade, ASCII text" \
  application/x-tamrel-armored-container
check lower-case "Tamrel 3 encrypted container, ASCII armor, format code 11, public-key form, 160-bit Blowfish" \
  application/x-tamrel-armored-container
check unknown-code data application/octet-stream
check four-bytes "ASCII text, with no line terminators" text/plain
check notes.txt "ASCII text" text/plain

[ "$failed" -eq 0 ] && echo "file-magic: all checks passed"
exit "$failed"
