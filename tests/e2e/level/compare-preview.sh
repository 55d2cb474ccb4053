#!/usr/bin/env bash
# Writes a preview and compares it with a reference that another test owns (so it never updates it).
#   compare-preview.sh IMGDIFF REFERENCE OUTPUT THRESHOLD MAXBAD -- COMMAND...   (OUTPUT is appended)
set -euo pipefail
imgdiff=$1 reference=$2 output=$3 threshold=$4 maxbad=$5
shift 5
[ "$1" = "--" ] && shift
mkdir -p "$(dirname "$output")"
rm -f "$output"
"$@" "$output"
exec "$imgdiff" "$reference" "$output" "$threshold" "$maxbad"
