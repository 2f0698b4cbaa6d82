#!/usr/bin/env bash
# The avx512 lanes' round loop as the compiler emits it: its instruction mix,
# and llvm-mca's view of it when llvm-mca is installed (LLVM 19's has Zen 5).
# Usage: bench/round_loop_mca.sh [MCPU]   (default znver5)
# The loop is the longest stretch between a label and a jump back to it with
# no call inside: one round with its schedule step, for both interleaved
# batches (the rounds without a schedule step jump over that part).
set -euo pipefail
cd "$(dirname "$0")/.."
mcpu=${1:-znver5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"${CXX:-c++}" -DTALVOREN_X86_64=1 -I. -O3 -DNDEBUG -march=native -std=c++20 -mavx512f -mavx512bw \
  -S -o "$work/lanes.s" engine/lanes_avx512.cpp
awk 'NR == FNR { if ($0 ~ /^\.L[A-Za-z0-9_]+:/) { sub(":", "", $1); at[$1] = FNR }
                 if ($1 == "call") calls[++ncalls] = FNR
                 next }
     $1 ~ /^j/ && ($2 in at) && at[$2] < FNR { n++; start[n] = at[$2]; stop[n] = FNR }
     END { for (i = 1; i <= n; i++) {
             ok = 1
             for (c = 1; c <= ncalls; c++) if (calls[c] > start[i] && calls[c] < stop[i]) ok = 0
             if (ok && stop[i] - start[i] > best) { best = stop[i] - start[i]; from = start[i]; to = stop[i] }
           }
           print from, to }' "$work/lanes.s" "$work/lanes.s" > "$work/span"
read -r from to < "$work/span"
sed -n "${from},${to}p" "$work/lanes.s" | grep -Ev '^\s*(j[a-z]+\s|\.|#)' | grep -E '^\s+[a-z]' > "$work/loop.s"
echo "round loop: $(wc -l < "$work/loop.s") instructions; vector ones by kind:"
grep -E '^\s+v' "$work/loop.s" | awk '{ print $1 }' | sort | uniq -c | sort -rn
mca=$(command -v llvm-mca-19 || command -v llvm-mca || true)
if [ -n "$mca" ]; then
  "$mca" -mtriple=x86_64 -mcpu="$mcpu" -iterations=100 -bottleneck-analysis -timeline=false \
    -instruction-info=false "$work/loop.s" 2>&1 | sed -n '1,/^Critical sequence/p'
else
  echo "llvm-mca is not installed (apt-get install llvm-19)"
fi
