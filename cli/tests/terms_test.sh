#!/usr/bin/env bash
# talvoren-cli digest --trace --terms and constants: every printed term
# recomputed here in shell arithmetic from the words it is made of, the hash
# lines against sha256sum, and the constants against awk's roots.
source "$(dirname "$0")/common.sh" "$1"

# Results land in R: no subshell per operation.
rotr() { R=$(((($1 >> $2) | ($1 << (32 - $2))) & 0xffffffff)); }
sigma() { # word, three counts, last is a shift (1) or a rotation (0)
  local x=$1 r1 r2 r3
  rotr $x $2; r1=$R
  rotr $x $3; r2=$R
  if (($5)); then r3=$((x >> $4)); else rotr $x $4; r3=$R; fi
  R=$((r1 ^ r2 ^ r3))
}
hex() { printf -v R '%08x' $(($1 & 0xffffffff)); }

# The constants: each word is the first 32 bits of its root's fraction, and
# the root shown is the prime's square or cube root.
"$cli" constants > "$tmp/constants"; status=$?
[ $status -eq 0 ] || fail "constants: status $status"
[ "$(grep -c '^H' "$tmp/constants")" = 8 ] && [ "$(grep -c '^K' "$tmp/constants")" = 64 ] ||
  fail "constants: not H0..H7 and K0..K63"
awk '{
  root = $5 == "sqrt" ? sqrt($4) : exp(log($4) / 3)
  if ($5 != ($1 ~ /^H/ ? "sqrt" : "cbrt")) { print "wrong root for " $1; bad = 1 }
  if (($6 - root) > 1e-9 || (root - $6) > 1e-9) { print $1 ": root " $6 " is not " root; bad = 1 }
  if (sprintf("%08x", int((root - int(root)) * 4294967296)) != $2) { print $1 ": word " $2 " is not from " root; bad = 1 }
} END { exit bad }' "$tmp/constants" || fail "constants: a word is not its root's fraction"
grep -qx 'H0 6a09e667 prime 2 sqrt 1.414213562373095' "$tmp/constants" || fail "constants: H0 line"
grep -qx 'K63 c67178f2 prime 311 cbrt 6.7751689522' "$tmp/constants" || fail "constants: K63 line"
declare -A K
while read -r name word _; do [[ $name == K* ]] && K[${name#K}]=$((16#$word)); done < "$tmp/constants"

# Checks one traced hash line by line; $2 is its sha256sum digest.
check_terms() {
  local file=$1 digest=$2 what=$3 line t w H=(0x6a09e667 0xbb67ae85 0x3c6ef372 0xa54ff53a 0x510e527f 0x9b05688c 0x1f83d9ab 0x5be0cd19)
  local -a W v
  local blocks=0 rounds=0 bad=0 last_hash=""
  while read -r line; do
    case $line in
    "block "*) blocks=$((blocks + 1)); v=("${H[@]}") ;;
    W\(*)
      set -- $line; t=${1//[^0-9]/}; W[t]=$((16#$2))
      if ((t >= 16)); then
        sigma ${W[t - 15]} 7 18 3 1; hex $R; [ "s0=$R" = "$3" ] || { fail "$what: W($t) $3, not s0=$R"; bad=1; }
        sigma ${W[t - 2]} 17 19 10 1; hex $R; [ "s1=$R" = "$4" ] || { fail "$what: W($t) $4, not s1=$R"; bad=1; }
      elif [ $# != 2 ]; then fail "$what: W($t) carries terms"; bad=1; fi
      ;;
    "round "*)
      set -- $line; t=$2; rounds=$((rounds + 1))
      local a=${v[0]} b=${v[1]} c=${v[2]} d=${v[3]} e=${v[4]} f=${v[5]} g=${v[6]} h=${v[7]} S1 ch T1 S0 maj T2 want
      sigma $e 6 11 25 0; S1=$R
      ch=$(((e & f) ^ (~e & g) & 0xffffffff))
      T1=$(((h + S1 + ch + K[$t] + W[t]) & 0xffffffff))
      sigma $a 2 13 22 0; S0=$R
      maj=$(((a & b) ^ (a & c) ^ (b & c)))
      T2=$(((S0 + maj) & 0xffffffff))
      v=($(((T1 + T2) & 0xffffffff)) $a $b $c $(((d + T1) & 0xffffffff)) $e $f $g)
      want="round $t"
      local names=(a b c d e f g h) i
      for i in 0 1 2 3 4 5 6 7; do hex ${v[i]}; want+=" ${names[i]}=$R"; done
      for i in S1 ch T1 S0 maj T2; do hex ${!i}; want+=" $i=$R"; done
      [ "$line" = "$want" ] || { fail "$what: '$line', computed '$want'"; bad=1; }
      ;;
    "hash "*)
      want="hash"
      for i in 0 1 2 3 4 5 6 7; do H[i]=$(((H[i] + v[i]) & 0xffffffff)); hex ${H[i]}; want+=" H$i=$R"; done
      [ "$line" = "$want" ] || { fail "$what: '$line', computed '$want'"; bad=1; }
      last_hash=${want//hash /}
      ;;
    esac
    ((bad)) && return
  done < "$file"
  [ "$rounds" = $((64 * blocks)) ] || fail "$what: $rounds round lines for $blocks blocks"
  last_hash=${last_hash// H?=/}
  [ "${last_hash//H0=/}" = "$digest" ] || fail "$what: the last hash line '$last_hash' is not the digest $digest"
  [ "$(tail -n 1 "$file")" = "$digest" ] || fail "$what: the last line is not the digest"
}

# name | text (one block, two blocks, through standard input).
while IFS='|' read -r name text; do
  "$cli" digest --trace --terms --text "$text" > "$tmp/$name"; status=$?
  [ $status -eq 0 ] || fail "$name: status $status"
  check_terms "$tmp/$name" "$(printf '%s' "$text" | sha256sum | cut -d' ' -f1)" "$name"
  # Without --terms the lines are the plain trace's, unchanged.
  "$cli" digest --trace --text "$text" > "$tmp/$name.plain"
  sed -e 's/ s0=.*//' -e 's/ S1=.*//' -e '/^hash /d' "$tmp/$name" | cmp -s - "$tmp/$name.plain" ||
    fail "$name: --terms changed a line of the plain trace"
done <<'ROWS'
one_block|abc
two_blocks_start_from_the_first_hash|the final addition of block 1 is where block 2 starts from, two blocks
ROWS
printf 'from standard input, which is hashed as it comes' | "$cli" digest --trace --terms > "$tmp/stdin"
check_terms "$tmp/stdin" "$(printf 'from standard input, which is hashed as it comes' | sha256sum | cut -d' ' -f1)" stdin

exit $((failures > 0))
