#!/usr/bin/env bash
# A lane variant's round loop as the compiler emits it for the package (the
# variant's own flags, no -march): its instruction mix, and llvm-mca's view
# of it on each named processor model when llvm-mca is installed (LLVM 19's
# models Zen 4 and 5, Alder Lake and Sapphire Rapids: apt-get install llvm-19).
# Usage: bench/round_loop_mca.sh [VARIANT [MCPU...]]
#   VARIANT portable, avx2, avx512 or avx512vbmi (default avx512); MCPU
#   default znver5.
#   bench/round_loop_mca.sh avx2 alderlake znver3 skylake
# The loop is the longest stretch of the search's compression between a
# label and a jump back to it with no call inside: one round with its schedule step, for each interleaved
# batch (the rounds without a schedule step jump over that part).
set -euo pipefail
cd "$(dirname "$0")/.."
variant=${1:-avx512}
shift || true
[ $# -gt 0 ] || set -- znver5
case "$variant" in
  portable) flags=() ;;
  avx2) flags=(-mavx2) ;;
  avx512) flags=(-mavx512f -mavx512bw) ;;
  avx512vbmi) flags=(-mavx512f -mavx512bw -mavx512vbmi) ;;
  *) echo "unknown variant $variant (portable, avx2, avx512, avx512vbmi)" >&2; exit 2 ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"${CXX:-c++}" -DTALVOREN_X86_64=1 -I. -O3 -DNDEBUG -std=c++20 "${flags[@]}" \
  -S -o "$work/all.s" "engine/lanes_$variant.cpp"
# The search's code only: mining's compression has a loop of its own.
awk '/^_Z[A-Za-z0-9_.]*:$/ { skip = $0 ~ /FixedCompression|HashHeaderNonces/ } !skip' "$work/all.s" > "$work/lanes.s"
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
echo "$variant round loop: $(wc -l < "$work/loop.s") instructions; vector ones by kind:"
grep -E '^\s+v' "$work/loop.s" | awk '{ print $1 }' | sort | uniq -c | sort -rn
mca=$(command -v llvm-mca-19 || command -v llvm-mca || true)
if [ -z "$mca" ]; then
  echo "llvm-mca is not installed (apt-get install llvm-19)"
  exit 0
fi
for mcpu in "$@"; do
  echo "== llvm-mca -mcpu=$mcpu"
  "$mca" -mtriple=x86_64 -mcpu="$mcpu" -iterations=100 -bottleneck-analysis -timeline=false \
    -instruction-info=false "$work/loop.s" 2>&1 | sed -n '1,/^Critical sequence/p' | grep -v '^Critical sequence'
done
