#!/bin/sh
# Every page of the demo club's year file and of its central file zeroed in turn, each time
# rebuilt as the repair does: rows lost only with their page, none in a wrong table, none set
# aside whose master survived. Runs the sweep test of test_maintenance on the demo club, in
# parts side by side.
#   scripts/page-sweep.sh [build directory] [parts]
set -eu
build=${1:-build}
parts=${2:-3}
program="$build/tests/test_maintenance"
[ -x "$program" ] || { echo "no $program: build the target test_maintenance first" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
i=1
while [ "$i" -le "$parts" ]; do
    VOLARION_PAGE_SWEEP=demo VOLARION_PAGE_SWEEP_SHARD="$i/$parts" QT_QPA_PLATFORM=offscreen \
        "$program" --gtest_filter='PageSweep.EveryPage*' >"$out/part$i.log" 2>&1 &
    i=$((i + 1))
done
status=0
wait || status=1
for f in "$out"/part*.log; do
    grep -q '\[  PASSED  \] 1 test' "$f" || { status=1; grep -E 'Failure|error|Expected|Which is|page [0-9]+ \(' "$f" | head -40; }
done
# The parts' outcome, summed per file.
cat "$out"/part*.log | awk -F'[:,]' '/^page sweep of /{
    n=split($1, path, "/"); file=path[n-1] "/" path[n]
    split($2, a, " "); zeroed[file]+=a[1]; pages[file]=a[3]
    split($3, b, " "); rows[file]+=b[4]
    split($4, c, " "); failed[file]+=c[3]
    split($5, d, " "); unknown[file]+=d[7]
    if ($6 ~ /yes/) bad[file]=1
} END {
    for (f in zeroed)
        printf "%s: %d of %d pages zeroed, rows on them %d, rebuilds failed %d, losses not counted %d, %s\n",
               f, zeroed[f], pages[f], rows[f], failed[f], unknown[f], bad[f] ? "FAILURES" : "every check held"
}'
exit $status
