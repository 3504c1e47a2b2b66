#!/usr/bin/env bash
# `make run` builds the program and what it finds beside it, and nothing else: no test, benchmark
# or fuzz target. Reads the build commands that `make run` would give (without running them) and
# asks Ninja for every command that building their targets takes.
# Arguments: the source tree and a configured build tree. Exits 77 (skipped) for other generators.
set -eu
src=$1
build=$2
if [ ! -f "$build/build.ninja" ] || ! command -v ninja >/dev/null 2>&1; then
  echo "not a Ninja build tree: skipped"
  exit 77
fi
builds=$(make -s -n -C "$src" run BUILD="$build" JOBS=1 | grep '^cmake --build' || true)
if [ -z "$builds" ]; then
  echo "make run builds nothing"
  exit 1
fi
targets=()
while read -r line; do
  case "$line" in
    *--target*) read -r -a words <<<"${line#*--target }"
                for w in "${words[@]}"; do
                  case "$w" in -*) break ;; *) targets+=("$w") ;; esac
                done ;;
    *) targets+=(all) ;;
  esac
done <<<"$builds"
commands=$(ninja -C "$build" -t commands "${targets[@]}")
status=0
if grep -qE ' -o (tests|bench|fuzz)/' <<<"$commands"; then
  echo "make run builds tests, benchmarks or fuzz targets:"
  grep -oE ' -o (tests|bench|fuzz)/[^ ]*' <<<"$commands" | head -5
  status=1
fi
for needed in ' -o src/brenik( |$)' 'mkpcx ' 'mksampledb '; do
  if ! grep -qE "$needed" <<<"$commands"; then
    echo "make run does not build what the program needs: $needed"
    status=1
  fi
done
exit $status
