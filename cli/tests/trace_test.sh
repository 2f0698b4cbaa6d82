#!/usr/bin/env bash
# talvoren-cli trace: the digests against sha256sum, the digests' differing
# bits against a bit count of their xor, rounds that cannot differ yet, and
# the usage errors.
source "$(dirname "$0")/common.sh" "$1"

sha() { printf '%s' "$1" | sha256sum | cut -d' ' -f1; }
# Bits in which two 64-digit digests differ.
differing_bits() {
  local n=0 i x
  for ((i = 0; i < 64; i += 8)); do
    x=$((16#${1:i:8} ^ 16#${2:i:8}))
    while ((x)); do n=$((n + (x & 1))); x=$((x >> 1)); done
  done
  echo $n
}
# A round line's field: "a", ..., "h" or "total".
field() { awk -v r="$2" -v f="$3" '$1 == "round" && $2 == r { for (i = 3; i < NF; i++) if ($i == f) print $(i + 1) }' "$1"; }

# The nonce's digit lands in W(3): rounds 0 to 2 hash the same words, and
# round 3 changes only the two words it computes.
"$cli" trace --nonce 5 --compare 6 > "$tmp/nonces"; status=$?
[ $status -eq 0 ] || fail "nonces: status $status"
[ "$(sed -n 1p "$tmp/nonces")" = "first  I am Orvantis5" ] || fail "nonces: first line '$(sed -n 1p "$tmp/nonces")'"
[ "$(sed -n 2p "$tmp/nonces")" = "second I am Orvantis6" ] || fail "nonces: second line"
d1=$(sed -n 's/^digest 1 //p' "$tmp/nonces")
d2=$(sed -n 's/^digest 2 //p' "$tmp/nonces")
[ "$d1" = "$(sha 'I am Orvantis5')" ] || fail "digest 1 differs from sha256sum"
[ "$d2" = "$(sha 'I am Orvantis6')" ] || fail "digest 2 differs from sha256sum"
[ "$(tail -n 1 "$tmp/nonces")" = "digests differ in $(differing_bits "$d1" "$d2") of 256 bits" ] ||
  fail "digest bits: '$(tail -n 1 "$tmp/nonces")', xor has $(differing_bits "$d1" "$d2")"
for r in 0 1 2; do
  [ "$(field "$tmp/nonces" $r total)" = 0 ] || fail "round $r differs before the nonce's word is added"
done
for w in b c d f g h; do
  [ "$(field "$tmp/nonces" 3 $w)" = 0 ] || fail "round 3: $w differs, but it only moved over"
done
[ $(($(field "$tmp/nonces" 3 a) + $(field "$tmp/nonces" 3 e))) -gt 0 ] || fail "round 3: neither a nor e differs"
[ "$(grep -c '^round' "$tmp/nonces")" = 64 ] || fail "nonces: not 64 round lines"
awk '$1 == "round" { s = 0; for (i = 3; i < NF - 1; i += 2) s += $(i + 1); if (s != $NF) bad = 1 } END { exit bad }' \
  "$tmp/nonces" || fail "a round's words do not add up to its total"

# The same hash twice: nothing differs anywhere.
"$cli" trace hello --nonce 7 --compare-message hello > "$tmp/same"; status=$?
[ $status -eq 0 ] || fail "same: status $status"
[ "$(awk '$1 == "round" && $NF != 0' "$tmp/same")" = "" ] || fail "same: a round differs"
[ "$(tail -n 1 "$tmp/same")" = "digests differ in 0 of 256 bits" ] || fail "same: digests differ"

# Two blocks each; then one against two, compared where both have a block.
long=$(printf 'x%.0s' {1..60})
"$cli" trace "$long" --compare-message "${long%x}y" > "$tmp/two"; status=$?
[ $status -eq 0 ] || fail "two blocks: status $status"
[ "$(grep -c '^block ' "$tmp/two")" = 2 ] && [ "$(grep -c '^round' "$tmp/two")" = 128 ] ||
  fail "two blocks: not two blocks of 64 rounds"
"$cli" trace short --compare-message "$long" > "$tmp/uneven"; status=$?
[ $status -eq 0 ] || fail "uneven: status $status"
[ "$(grep -c '^block ' "$tmp/uneven")" = 1 ] || fail "uneven: compared more blocks than the first hash has"
grep -qx "blocks: 1 in the first hash, 2 in the second" "$tmp/uneven" || fail "uneven: block counts not said"

# name | arguments (blank-separated) — each must be refused with status 2.
refused=(
  "no second hash|--nonce 5"
  "a nonce with a sign|--nonce -1 --compare 2"
  "a second nonce that is not a number|--compare 12x"
  "a nonce past the last exact one|--nonce 9007199254740993 --compare 1"
)
for row in "${refused[@]}"; do
  IFS='|' read -r name line <<< "$row"
  read -ra words <<< "$line"
  "$cli" trace "${words[@]}" > /dev/null 2> "$tmp/err"; status=$?
  [ $status -eq 2 ] || fail "$name: status $status, want 2"
  [ -s "$tmp/err" ] || fail "$name: no message on stderr"
done

# A bad --nonce is named, with what is wrong with it, before a second hash is
# asked for (it used to say only "give --compare"). Bytes that are not UTF-8
# are shown as "byte ff", never written raw.
check_named() {
  local says=$1; shift
  "$cli" trace "$@" > /dev/null 2> "$tmp/err"; local status=$?
  [ $status -eq 2 ] || fail "trace $*: status $status, want 2"
  [ "$(wc -l < "$tmp/err")" -eq 1 ] || fail "trace $*: not one line: $(cat "$tmp/err")"
  grep -qF -- "$says" "$tmp/err" || fail "trace $*: $(cat "$tmp/err")"
  ! grep -q 'give --compare' "$tmp/err" || fail "trace $*: asks for --compare"
  ! LC_ALL=C grep -q $'\xff' "$tmp/err" || fail "trace $*: a raw byte in the message"
}
check_named "--nonce '-1' is not a whole number: '-' is not a digit" --nonce -1
check_named "--nonce is empty" --nonce ''
check_named "is above 9007199254740992" --nonce 99999999999999999999
check_named "'e' is not a digit" --nonce 1e3
check_named "'x' is not a digit" --nonce 0x10
check_named "--nonce '1' byte ff '2' is not a whole number: byte ff is not a digit" --nonce $'1\xff2'
check_named "--compare '2.5' is not a whole number" --compare 2.5

# Blanks around a nonce are refused, as search and block refuse them.
for nonce in ' 5' '5 ' ' 5 '; do
  for option in --nonce --compare; do
    "$cli" trace "$option" "$nonce" --compare-message x > /dev/null 2> "$tmp/err"; status=$?
    [ $status -eq 2 ] || fail "$option '$nonce': status $status, want 2"
    grep -q "is not a whole number" "$tmp/err" || fail "$option '$nonce': $(cat "$tmp/err")"
  done
done

if [ "$failures" -eq 0 ]; then echo "trace test: all checks passed"; fi
exit $((failures > 0))
