#!/usr/bin/env bash
# talvoren-cli retarget: a sentence per retarget, CSV per block, the seed
# repeats a run, bad steps.
source "$(dirname "$0")/common.sh" "$1"

"$cli" retarget > "$tmp/default"; status=$?
[ $status -eq 0 ] || fail "default: status $status"
[ "$(wc -l < "$tmp/default")" -eq 4 ] || fail "default: $(wc -l < "$tmp/default") retargets, want 4 in 8,064 blocks"
# The third retarget ends the first interval at four times the hash rate.
sed -n 3p "$tmp/default" | grep -q '^block 6048: the last 2,016 blocks took [0-9.]* days instead of 14.0 ([0-9.]*x too fast); the target goes down' ||
  fail "default: third retarget '$(sed -n 3p "$tmp/default")'"

"$cli" retarget --seed 5 --steps 1x2016,2x2016 --csv > "$tmp/a"; status=$?
[ $status -eq 0 ] || fail "csv: status $status"
[ "$(head -n 1 "$tmp/a")" = "height,block seconds,difficulty,hash rate,target seconds" ] || fail "csv: heading"
[ "$(wc -l < "$tmp/a")" -eq 4033 ] || fail "csv: $(wc -l < "$tmp/a") lines"
"$cli" retarget --seed 5 --steps 1x2016,2x2016 --csv > "$tmp/b"
cmp -s "$tmp/a" "$tmp/b" || fail "the same seed gave another chain"
"$cli" retarget --seed 6 --steps 1x2016,2x2016 --csv > "$tmp/c"
! cmp -s "$tmp/a" "$tmp/c" || fail "another seed gave the same chain"

for steps in "" 4032 1x0 1x2016, abc 1x1000000,1x1; do
  "$cli" retarget --steps "$steps" > "$tmp/out" 2> "$tmp/err"; status=$?
  [ $status -eq 2 ] || fail "--steps '$steps': status $status, want 2"
  [ "$(wc -l < "$tmp/err")" -eq 1 ] && grep -q FACTORxBLOCKS "$tmp/err" || fail "--steps '$steps': $(cat "$tmp/err")"
done

echo "$failures failures"
[ $failures -eq 0 ]
