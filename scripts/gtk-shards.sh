#!/usr/bin/env bash
# The GTK session's shards, balanced by the tests' measured times.
#
#   gtk-shards.sh run <test binary> <times> <shard, from 0> <shards>
#     Runs the binary's tests that fall to that shard: every test the binary holds is given to the
#     shard whose tests add up to the least time so far, the longest first (the times are read from
#     the table <times>), so that each shard of the session takes about as long as the others and
#     the session lasts about its longest test or its share, whichever is more. A test that the
#     table does not hold yet counts as long as the table's median test and is spread with the
#     others. Every shard works the split out alike, from the same list and table.
#   gtk-shards.sh times
#     Reads the output of a run of the session (`ctest -V`, or the test binary's own) on its input
#     and writes the table of its tests' times: "<test> <milliseconds>" a line, the longest first.
#
# The table is tests/platform/gtk/session_times.txt; measure it again with the normal build, as the
# session runs with the machine's cores kept busy (what counts is how the tests' times compare):
#   ctest --test-dir build -L program -j "$(nproc)" -V | bash scripts/gtk-shards.sh times \
#     > tests/platform/gtk/session_times.txt
set -euo pipefail

case "${1:-}" in
times)
  # "[       OK ] Suite.Test (1234 ms)", and the same for a test that failed: its time counts too.
  sed -nE 's/^([0-9]+: )?\[ *(OK|FAILED) *\] ([A-Za-z0-9_./]+) \(([0-9]+) ms\)$/\3 \4/p' |
    sort -k2,2nr -k1,1
  ;;
run)
  if [ $# -ne 5 ]; then
    echo "usage: $0 run <test binary> <times> <shard, from 0> <shards>" >&2
    exit 2
  fi
  binary=$2 table=$3 shard=$4 shards=$5
  # The binary's tests by their full names ("Suite.Test", "Prefix/Suite.Test/0").
  names=$("$binary" --gtest_list_tests | awk '
    /^[^ ]/ { suite = $1; next }
    /^  [^ ]/ { print suite $1 }')
  filter=$(awk -v shard="$shard" -v shards="$shards" '
    FNR == NR {
      if ($0 !~ /^#/ && NF == 2) { known[$1] = $2; times[++n] = $2 }
      next
    }
    { tests[++m] = $1 }
    END {
      # The median of the measured times stands for a test not measured yet.
      if (n > 0) {
        for (i = 2; i <= n; ++i)
          for (j = i; j > 1 && times[j - 1] > times[j]; --j) { t = times[j]; times[j] = times[j - 1]; times[j - 1] = t }
        median = times[int((n + 1) / 2)]
      } else {
        median = 1
      }
      for (i = 1; i <= m; ++i) cost[i] = (tests[i] in known) ? known[tests[i]] : median
      # The longest first (names break ties, so that every shard orders them alike), each to the
      # shard that has the least so far (the lowest of equals).
      for (i = 1; i <= m; ++i) order[i] = i
      for (i = 2; i <= m; ++i)
        for (j = i; j > 1; --j) {
          a = order[j - 1]; b = order[j]
          if (cost[a] > cost[b] || (cost[a] == cost[b] && tests[a] < tests[b])) break
          order[j - 1] = b; order[j] = a
        }
      for (s = 0; s < shards; ++s) load[s] = 0
      out = ""
      for (i = 1; i <= m; ++i) {
        k = order[i]; best = 0
        for (s = 1; s < shards; ++s) if (load[s] < load[best]) best = s
        load[best] += cost[k]
        if (best == shard) out = out (out == "" ? "" : ":") tests[k]
      }
      print out
    }' "$table" - <<<"$names")
  if [ -z "$filter" ]; then
    echo "no test falls to shard $shard of $shards"
    exit 0
  fi
  exec "$binary" --gtest_filter="$filter"
  ;;
*)
  echo "usage: $0 run <test binary> <times> <shard, from 0> <shards> | $0 times" >&2
  exit 2
  ;;
esac
