#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a few seconds over its seed corpus (fuzz/corpus/<name>).
set -euo pipefail
dir=$1; secs=$2
shopt -s nullglob
for f in "$dir"/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  work=$(mktemp -d)
  seeds="fuzz/corpus/${name#fuzz_}"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
  echo "fuzz: $name for ${secs}s"
  "$f" -max_total_time="$secs" -print_final_stats=0 -close_fd_mask=3 "$work" > "$work.log" 2>&1 \
    || { tail -n 40 "$work.log"; rm -rf "$work" "$work.log"; exit 1; }
  rm -rf "$work" "$work.log"
done
