#!/usr/bin/env bash
# The files compiled for one instruction set (AVX2, AVX-512, VBMI, BMI2) may
# define their entry points and data, nothing else: a function of theirs the
# linker merged with another file's copy could run on a processor without
# those instructions (an illegal instruction) or the other way round.
# Usage: variant_objects_test.sh NM OBJECT...
set -uo pipefail
nm_tool=$1
shift
failures=0
checked=0
for object in "$@"; do
  case "$(basename "$object")" in
    lanes_avx2.cpp.o | lanes_avx512.cpp.o | lanes_avx512vbmi.cpp.o | single_lane_bmi2.cpp.o | \
      single_lane_vbmi.cpp.o) ;;
    *) continue ;;
  esac
  checked=$((checked + 1))
  # Global or weak code: T (text), W (weak), i (indirect). Data (u, V, R, B)
  # holds no instructions.
  while read -r type name; do
    case "$name" in
      _ZN8talvoren5lanes4avx210HashNonces* | _ZN8talvoren5lanes6avx51210HashNonces* | \
        _ZN8talvoren5lanes4avx213HashNonceList* | _ZN8talvoren5lanes6avx51213HashNonceList* | \
        _ZN8talvoren5lanes10avx512vbmi10HashNonces* | _ZN8talvoren5lanes10avx512vbmi13HashNonceList* | \
        _ZN8talvoren5lanes4avx216HashHeaderNonces* | _ZN8talvoren5lanes6avx51216HashHeaderNonces* | \
        _ZN8talvoren5lanes10avx512vbmi16HashHeaderNonces* | \
        _ZN8talvoren11single_lane12CompressBmi2* | _ZN8talvoren11single_lane12CompressVbmi*)
        [ "$type" = T ] && continue ;;
    esac
    echo "FAIL: $(basename "$object") defines shared code $type $(echo "$name" | c++filt)"
    failures=$((failures + 1))
  done < <("$nm_tool" --defined-only "$object" | awk '$2 ~ /^[TWi]$/ { print $2, $3 }')
done
if [ "$checked" -ne 5 ]; then
  echo "FAIL: expected the 5 variant objects, found $checked"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] && echo "every variant object defines only its entry point"
exit $((failures > 0))
