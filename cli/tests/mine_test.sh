#!/usr/bin/env bash
# talvoren-cli mine: the found header is valid for `block` and for OpenSSL at
# the chosen target, the nonce space runs out into the time field, any
# thread count finds the same header, stops and bad input.
source "$(dirname "$0")/common.sh" "$1"

value() { grep "^$2 " "$1" | head -n 1 | cut -c21-; }
# Double SHA-256 of hex bytes by OpenSSL, as the block hash (bytes reversed).
openssl_block_hash() {
  printf '%s' "$1" | xxd -r -p | openssl dgst -sha256 -binary | openssl dgst -sha256 -binary |
    xxd -p -c 32 | fold -w2 | tac | tr -d '\n'
}

# 16 zero bits from block 277316 with nonce 0 (the default start).
"$cli" mine --zero-bits 16 --threads 2 > "$tmp/found" 2> "$tmp/found-err"; status=$?
[ $status -eq 0 ] || fail "zero bits 16: status $status, want 0: $(cat "$tmp/found-err")"
[ "$(tail -n 1 "$tmp/found")" = valid ] || fail "zero bits 16: last line '$(tail -n 1 "$tmp/found")'"
[ "$(value "$tmp/found" target)" = 0000ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff ] ||
  fail "zero bits 16: target $(value "$tmp/found" target)"
bytes=$(value "$tmp/found" 'header bytes')
hash=$(openssl_block_hash "$bytes")
[ "$hash" = "$(value "$tmp/found" 'block hash')" ] || fail "block hash $(value "$tmp/found" 'block hash'), OpenSSL $hash"
[[ $hash == 0000* ]] || fail "OpenSSL's block hash $hash has fewer than 16 zero bits"
[ "$(value "$tmp/found" time)" = 52be093a ] || fail "time changed without running out of nonces"
nonce=$(value "$tmp/found" nonce)
# The same header typed into `block`, at the same target.
header=$(awk '$1 == "version" || $1 == "previous" || $1 == "merkle" || $1 == "time" || $1 == "bits" { print $NF }' "$tmp/found" | tr -d '\n')
"$cli" block "$header" --nonce "$nonce" --zero-bits 16 --rate 1000 > "$tmp/check"; status=$?
[ $status -eq 0 ] && [ "$(tail -n 1 "$tmp/check")" = valid ] || fail "block calls the mined header '$(tail -n 1 "$tmp/check")'"
grep -q '^difficulty ' "$tmp/found" && grep -q '^expected hashes ' "$tmp/found" || fail "no difficulty lines"

# Any thread count: the same first header.
"$cli" mine --zero-bits 16 --threads 1 > "$tmp/one" 2> /dev/null
"$cli" mine --zero-bits 16 --threads 5 > "$tmp/five" 2> /dev/null
for f in one five; do
  [ "$(value "$tmp/$f" nonce)" = "$nonce" ] || fail "--threads: $f found nonce $(value "$tmp/$f" nonce), want $nonce"
done

# From 1,000 nonces before the end of the nonce space: the time goes up a
# second, the nonce starts again at 0, and the learner is told.
"$cli" mine --nonce 4294966296 --zero-bits 12 --threads 3 > "$tmp/roll" 2> "$tmp/roll-err"; status=$?
[ $status -eq 0 ] || fail "roll: status $status"
grep -qx 'all 4,294,967,296 nonces tried: time 52be093a → 52be093b' "$tmp/roll-err" ||
  fail "roll: not told: $(cat "$tmp/roll-err")"
[ "$(value "$tmp/roll" time)" = 52be093b ] || fail "roll: time $(value "$tmp/roll" time)"
[ "$(value "$tmp/roll" nonce)" -lt 4294966296 ] || fail "roll: nonce $(value "$tmp/roll" nonce) is before the roll"
roll_hash=$(openssl_block_hash "$(value "$tmp/roll" 'header bytes')")
[[ $roll_hash == 000* ]] || fail "roll: OpenSSL's block hash $roll_hash"

# --seconds with a target nothing meets: a summary, status 1, nothing on stdout.
"$cli" mine --bits 03000001 --seconds 0.3 --threads 2 > "$tmp/none" 2> "$tmp/none-err"; status=$?
[ $status -eq 1 ] || fail "--seconds: status $status, want 1"
[ ! -s "$tmp/none" ] || fail "--seconds: wrote to stdout"
grep -q 'nothing found; the next header to try: time 52be093a nonce [0-9]' "$tmp/none-err" ||
  fail "--seconds: summary $(cat "$tmp/none-err")"

# SIGINT, SIGTERM, SIGHUP once the run has begun: the same summary, status
# 128 + the signal's number.
# The run starts with the stop signals at their defaults whatever this
# test was started under: nohup, or a CI runner, may ignore SIGHUP, and the
# program rightly keeps an ignored signal ignored.
for row in "INT 130" "TERM 143" "HUP 129"; do
  read -r signal want <<< "$row"
  set -m
  env --default-signal=INT,TERM,HUP "$cli" mine --bits 03000001 --threads 2 > /dev/null 2> "$tmp/signal-err" &
  pid=$!
  for _ in $(seq 1 100); do grep -q '^mining from' "$tmp/signal-err" && break; sleep 0.1; done
  kill -"$signal" $pid
  wait $pid; status=$?
  set +m
  [ $status -eq "$want" ] || fail "SIG$signal: status $status, want $want"
  grep -q 'nothing found' "$tmp/signal-err" || fail "SIG$signal: no summary: $(cat "$tmp/signal-err")"
done

# Bad input: one line, status 2, nothing on stdout.
bad() {
  local want=$1
  shift
  "$cli" mine "$@" > "$tmp/out" 2> "$tmp/err"; local status=$?
  [ $status -eq 2 ] || fail "'$*': status $status, want 2"
  [ "$(wc -l < "$tmp/err")" -eq 1 ] || fail "'$*': stderr is not one line: $(cat "$tmp/err")"
  grep -q -- "$want" "$tmp/err" || fail "'$*': stderr lacks '$want': $(cat "$tmp/err")"
  [ ! -s "$tmp/out" ] || fail "'$*': wrote to stdout"
}
bad '--zero-bits' --zero-bits 0
bad '--zero-bits' --zero-bits 65
bad '--bits' --bits 1903a30
bad '--bits' --bits xyz0a30c
bad 'gives no target' --bits 04923456
bad 'excludes' --bits 1903a30c --zero-bits 8
bad '--threads' --threads 0
bad '--seconds' --seconds 0
bad 'is above 4294967295' --nonce 4294967296
bad 'is not a whole number' --nonce=-1
bad 'has 3 characters' abc --nonce 1

echo "$failures failures"
[ $failures -eq 0 ]
