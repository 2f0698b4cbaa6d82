#!/usr/bin/env bash
# talvoren-cli block: block 277316 against its known hash and sha256sum, a
# wrong nonce, the two header forms, and undecodable input.
source "$(dirname "$0")/common.sh" "$1"

header152=020000000000000000000002a7bbd25a417c0374cc55261021e8a9ca74442b01284f0569c91c008c26e50763e9f548bb8b2fc323735f73577effbc55502c51eb4cc7cf2e52be093a1903a30c
block_hash=0000000000000001b6b9a13b095e96db41c4a928b97ef2d944a9b31b2cc7bdc4

# The value printed after a line's 20-column name.
value() { grep "^$2 " "$1" | head -n 1 | cut -c21-; }
sha256_of_hex() { printf "$(printf '%s' "$1" | sed 's/../\\x&/g')" | sha256sum | cut -d' ' -f1; }

"$cli" block --rate 1000000 > "$tmp/default" 2> "$tmp/default-err"; status=$?
[ $status -eq 0 ] || fail "default: status $status, want 0"
[ ! -s "$tmp/default-err" ] || fail "default: wrote to stderr: $(cat "$tmp/default-err")"
[ "$(tail -n 1 "$tmp/default")" = valid ] || fail "default: last line is not 'valid'"
[ "$(value "$tmp/default" 'block hash')" = "$block_hash" ] || fail "default: block hash $(value "$tmp/default" 'block hash')"
[ "$(value "$tmp/default" 'leading zero bits')" = 63 ] || fail "default: leading zero bits"
[ "$(value "$tmp/default" target)" = 0000000000000003a30c00000000000000000000000000000000000000000000 ] ||
  fail "default: target $(value "$tmp/default" target)"
[ "$(value "$tmp/default" nonce)" = 924591752 ] || fail "default: nonce field"

# What the target means in work: 65535 * 2^208 / (238348 * 2^176) and
# 2^256 / (238348 * 2^176 + 1), worked out apart (difficulty_test checks the
# arithmetic against libcrypto's long division); the verdict stays last.
[ "$(value "$tmp/default" difficulty)" = 1180923195.26 ] || fail "difficulty $(value "$tmp/default" difficulty)"
[ "$(value "$tmp/default" 'expected hashes')" = 5.072104e+18 ] ||
  fail "expected hashes $(value "$tmp/default" 'expected hashes')"
grep -qx 'expected time at 1,000,000 hashes/s: 160,725 years' "$tmp/default" || fail "no expected time at --rate"
# Measured: one line for one core, one for every core when there are more.
"$cli" block > "$tmp/measured"; status=$?
[ $status -eq 0 ] || fail "measured rate: status $status"
grep -q '^expected time at [0-9,]* hashes/s: [0-9,.e+]* years (one core)$' "$tmp/measured" ||
  fail "measured rate: $(grep '^expected time' "$tmp/measured")"
[ "$(tail -n 1 "$tmp/measured")" = valid ] || fail "measured rate: the verdict is not last"
# A chosen target: 24 zero bits, which the block's 63 meet easily.
"$cli" block --zero-bits 24 --rate 1 > "$tmp/bits24"; status=$?
[ $status -eq 0 ] || fail "--zero-bits 24: status $status"
[ "$(value "$tmp/bits24" target)" = 000000ffffffffffffffffffffffffffffffffffffffffffffffffffffffffff ] ||
  fail "--zero-bits 24: target $(value "$tmp/bits24" target)"
[ "$(value "$tmp/bits24" 'expected hashes')" = 1.677722e+07 ] || fail "--zero-bits 24: expected hashes"
"$cli" block --bits 1d00ffff --rate 1 > "$tmp/one"
[ "$(value "$tmp/one" difficulty)" = 1.00 ] || fail "--bits 1d00ffff: difficulty $(value "$tmp/one" difficulty)"

# Both digests against sha256sum of the same bytes.
bytes=$(value "$tmp/default" 'header bytes')
first=$(value "$tmp/default" 'first digest')
[ ${#bytes} -eq 160 ] || fail "header bytes: ${#bytes} digits"
[ "$first" = "$(sha256_of_hex "$bytes")" ] || fail "first digest differs from sha256sum"
[ "$(value "$tmp/default" 'second digest')" = "$(sha256_of_hex "$first")" ] || fail "second digest differs from sha256sum"

# The same header typed in, with the nonce apart or as its last eight digits.
"$cli" block "$header152" --nonce 924591752 --rate 1000000 > "$tmp/typed"; status=$?
[ $status -eq 0 ] && cmp -s "$tmp/default" "$tmp/typed" || fail "152 digits + --nonce: status $status or output differs"
"$cli" block "${header152}371c2688" --rate 1000000 > "$tmp/joined"; status=$?
[ $status -eq 0 ] || fail "160 digits: status $status"
diff <(grep -v '^nonce ' "$tmp/default") <(grep -v '^nonce ' "$tmp/joined") > /dev/null ||
  fail "160 digits: output differs beyond the nonce's text"

# A wrong nonce hashes but is not valid; the reason names hash and target.
"$cli" block --nonce 924591753 > "$tmp/wrong" 2> "$tmp/wrong-err"; status=$?
[ $status -eq 1 ] || fail "wrong nonce: status $status, want 1"
[ ! -s "$tmp/wrong-err" ] || fail "wrong nonce: wrote to stderr"
tail -n 1 "$tmp/wrong" | grep -q '^not valid: the block hash [0-9a-f]\{64\} is above the target 0000000000000003a30c0*$' ||
  fail "wrong nonce: verdict '$(tail -n 1 "$tmp/wrong")'"

# Undecodable input: status 2, one line on stderr, nothing on stdout.
undecodable() {
  local want=$1
  shift
  "$cli" block "$@" > "$tmp/out" 2> "$tmp/err"; local status=$?
  [ $status -eq 2 ] || fail "'$*': status $status, want 2"
  [ "$(wc -l < "$tmp/err")" -eq 1 ] || fail "'$*': stderr is not one line: $(cat "$tmp/err")"
  grep -q -- "$want" "$tmp/err" || fail "'$*': stderr lacks '$want': $(cat "$tmp/err")"
  [ ! -s "$tmp/out" ] || fail "'$*': wrote to stdout"
}
undecodable 'has 151 characters' "${header152:1}" --nonce 1
undecodable 'has 3 characters' abc --nonce 1
undecodable "character 1 ('x') is not a hex digit" "x${header152:1}" --nonce 1
undecodable 'needs a nonce' "$header152"
undecodable 'carries its own nonce' "${header152}371c2688" --nonce 1
undecodable 'is above 4294967295' --nonce 4294967296
undecodable 'is not a whole number' --nonce=-1
undecodable 'is not a whole number' --nonce abc
undecodable 'not expected' "$header152" "$header152"
undecodable '--zero-bits' --zero-bits 65
undecodable 'gives no target' --bits 04923456
undecodable '--rate' --rate 0
# Blanks around a nonce are refused, as search and trace refuse them.
undecodable "the nonce ' 924591752' is not a whole number" --nonce ' 924591752'
undecodable "the nonce '924591752 ' is not a whole number" "$header152" --nonce '924591752 '

# Bits 01803456: the exponent 1 shifts the mantissa's bytes out before the
# sign bit counts, so the target is 0, not "negative"; no hash meets it.
"$cli" block "${header152%1903a30c}01803456" --nonce 924591752 > "$tmp/zero" 2> /dev/null; status=$?
[ $status -eq 1 ] || fail "bits 01803456: status $status, want 1"
[ "$(value "$tmp/zero" target)" = "$(printf '0%.0s' {1..64})" ] || fail "bits 01803456: target $(value "$tmp/zero" target)"
tail -n 1 "$tmp/zero" | grep -q '^not valid: the block hash [0-9a-f]\{64\} is above the target 0\{64\}$' ||
  fail "bits 01803456: verdict '$(tail -n 1 "$tmp/zero")'"

echo "$failures failures"
[ $failures -eq 0 ]
