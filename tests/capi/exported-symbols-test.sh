#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The shared library exports the C interface and nothing else, under its soname.
set -euo pipefail
library=$1
others=$(nm -D --defined-only "$library" | awk '$2 != "A" && $3 !~ /^tamrel_/ { print $3 }')
if [ -n "$others" ]; then
  echo "exported besides tamrel_*:" >&2
  echo "$others" >&2
  exit 1
fi
count=$(nm -D --defined-only "$library" | awk '$3 ~ /^tamrel_/' | wc -l)
[ "$count" -ge 20 ] || { echo "only $count tamrel_* symbols exported" >&2; exit 1; }
soname=$(readelf -d "$library" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
[ "$soname" = "libtamrel.so.1" ] || { echo "soname is '$soname'" >&2; exit 1; }
echo "$count tamrel_* symbols, soname $soname"
