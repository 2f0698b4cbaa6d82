#!/usr/bin/env bash
# talvoren-cli search: the records, the summary, the data file, bad arguments
# and Ctrl+C.
source "$(dirname "$0")/common.sh" "$1"

# The first digest word of a text, from sha256sum.
first_word() { printf '%s' "$1" | sha256sum | cut -c1-8; }
# Records without their time columns (clock time, elapsed, per hash, per block).
untimed() { cut -c1-31,70- "$1"; }
# The summary's figure before the word given ("300 hashes" -> 300).
figure() { grep -o "[0-9]* $2," "$1" | cut -d' ' -f1; }

# The first hash is the message alone, then nonces 0, 1 ...; with the largest
# limit every hash is a block.
"$cli" search --count 3 --limit 0xffffffff > "$tmp/out" 2> "$tmp/err" || fail "default message: status $?"
[ "$(cut -c22-29 "$tmp/out" | tr '\n' ' ')" = \
  "$(first_word 'I am Orvantis') $(first_word 'I am Orvantis0') $(first_word 'I am Orvantis1') " ] ||
  fail "default message: first words $(cut -c22-29 "$tmp/out" | tr '\n' ' ')"
[ "$(cut -c1-6 "$tmp/out" | tr '\n' '|')" = " 1    | 2  0 | 3  1 |" ] || fail "default message: nonces $(cat "$tmp/out")"

# --nonce starts there.
"$cli" search abc --nonce 99 --count 2 --limit 0xffffffff > "$tmp/out" 2> "$tmp/err" || fail "--nonce: status $?"
[ "$(cut -c22-29 "$tmp/out" | tr '\n' ' ')" = "$(first_word abc99) $(first_word abc100) " ] ||
  fail "--nonce: $(cat "$tmp/out")"

# --count: the records of "abc" from a fresh start with limit 0, and one
# summary line that agrees with them.
"$cli" search abc --count 300 --threads 1 > "$tmp/one" 2> "$tmp/err" || fail "count: status $?"
[ "$(head -n 3 "$tmp/one" | cut -c1-29 | tr '\n' '|')" = \
  " 1       3128432319  ba7816bf| 2  0    1454111703  56abfbd7| 3  2    1272777663  4bdd0bbf|" ] ||
  fail "count: first records $(head -n 3 "$tmp/one")"
[ "$(wc -l < "$tmp/err")" -eq 1 ] || fail "count: stderr is not one line: $(cat "$tmp/err")"
[ "$(figure "$tmp/err" hashes)" = 300 ] || fail "count: summary $(cat "$tmp/err")"
[ "$(figure "$tmp/err" blocks)" = "$(wc -l < "$tmp/one")" ] || fail "count: block count $(cat "$tmp/err")"
grep -q "lowest first word $(cut -c22-29 "$tmp/one" | sort | head -n 1)\$" "$tmp/err" ||
  fail "count: lowest word $(cat "$tmp/err")"

# More threads: the same records in the same order.
for threads in 2 3; do
  "$cli" search abc --count 300 --threads $threads > "$tmp/many" 2> /dev/null || fail "threads $threads: status $?"
  [ "$(untimed "$tmp/many")" = "$(untimed "$tmp/one")" ] || fail "threads $threads: records differ"
done

# --quiet: no records, the summary still.
"$cli" search abc --count 300 --quiet > "$tmp/out" 2> "$tmp/err" || fail "quiet: status $?"
[ ! -s "$tmp/out" ] || fail "quiet: wrote records"
[ "$(figure "$tmp/err" hashes)" = 300 ] || fail "quiet: summary $(cat "$tmp/err")"

# The limit as a decimal number or a hex word gives the same run; a limit
# beyond a hex word is clamped with a note.
"$cli" search abc --count 400 --limit 268435456 --data-file "$tmp/dec.txt" > "$tmp/dec" 2> /dev/null ||
  fail "decimal limit: status $?"
"$cli" search abc --count 400 --limit 0x10000000 --data-file "$tmp/hex.txt" > "$tmp/hex" 2> /dev/null ||
  fail "hex limit: status $?"
[ "$(untimed "$tmp/dec")" = "$(untimed "$tmp/hex")" ] || fail "limit forms: records differ"
[ "$(wc -l < "$tmp/dec")" -gt "$(wc -l < "$tmp/one")" ] || fail "limit: no more blocks than with limit 0"
[ "$(head -n 1 "$tmp/hex.txt")" = "$(head -n 1 "$tmp/dec.txt")" ] || fail "limit forms: headers differ"
"$cli" search abc --count 5 --limit 5000000000 > "$tmp/out" 2> "$tmp/err" || fail "clamped limit: status $?"
[ "$(wc -l < "$tmp/out")" -eq 5 ] || fail "clamped limit: not every hash a block"
grep -q 'this run uses 4294967295' "$tmp/err" || fail "clamped limit: no note: $(cat "$tmp/err")"

# The data file: the header, every record, CRLF line ends; a second run
# appends with a header of its own.
data=$tmp/dec.txt
[ "$(head -n 1 "$data")" = $'Nonce  Limit 268435456 Msg abc\r' ] || fail "data file: header $(head -n 1 "$data" | od -c)"
[ "$(grep -vc $'\r$' "$data")" -eq 0 ] || fail "data file: a line without CR"
[ "$(tail -n +2 "$data" | tr -d '\r')" = "$(cat "$tmp/dec")" ] || fail "data file: records differ from stdout"
"$cli" search abc --nonce 7 --count 50 --limit 0x10000000 --data-file "$data" > "$tmp/more" 2> /dev/null ||
  fail "data file append: status $?"
[ "$(grep -c '^Nonce ' "$data")" -eq 2 ] && grep -q $'^Nonce  7 Limit 268435456 Msg abc\r$' "$data" ||
  fail "data file append: headers $(grep '^Nonce' "$data")"
[ "$(wc -l < "$data")" -eq $(($(wc -l < "$tmp/dec") + $(wc -l < "$tmp/more") + 2)) ] || fail "data file append: lines"

# A data file that cannot be written: said once, the search goes on, status 1.
"$cli" search abc --count 300 --data-file "$tmp/no-dir/data.txt" > "$tmp/out" 2> "$tmp/err"; status=$?
[ $status -eq 1 ] || fail "unwritable data file: status $status"
[ "$(grep -c 'data.txt' "$tmp/err")" -eq 1 ] || fail "unwritable data file: $(cat "$tmp/err")"
[ "$(untimed "$tmp/out")" = "$(untimed "$tmp/one")" ] || fail "unwritable data file: records differ"

# --seconds ends a run without a count.
"$cli" search --seconds 0.3 --quiet > /dev/null 2> "$tmp/err" || fail "seconds: status $?"
grep -q ' hashes, ' "$tmp/err" || fail "seconds: no summary"

# A stdout that cannot be written ends even a run without an end.
timeout 60 "$cli" search > /dev/full 2> "$tmp/err"; status=$?
[ $status -eq 1 ] && grep -q 'write error' "$tmp/err" || fail "/dev/full: status $status, $(cat "$tmp/err")"

# Bad arguments: status 2, one line on stderr, nothing on stdout.
usage_error() {
  "$cli" search "$@" > "$tmp/out" 2> "$tmp/err"; local status=$?
  [ $status -eq 2 ] || fail "'$*': status $status, want 2"
  [ "$(wc -l < "$tmp/err")" -eq 1 ] || fail "'$*': stderr is not one line: $(cat "$tmp/err")"
  [ ! -s "$tmp/out" ] || fail "'$*': wrote to stdout"
}
usage_error --limit 12ab
usage_error --limit 0x123456789
usage_error --limit 0x
usage_error --limit ''
usage_error --nonce abc
usage_error --nonce -1
usage_error --nonce 9007199254740993
usage_error --count 0
usage_error --count many
usage_error --count 5 --seconds 1
usage_error --seconds 0
usage_error --threads 0
usage_error --bogus
usage_error one two

# Ctrl+C: the run stops, every record on stdout is whole, the summary comes,
# status 130. Job control gives the background run a SIGINT of its own.
set -m
"$cli" search --limit 0xffffffff --threads 2 > "$tmp/out" 2> "$tmp/err" &
pid=$!
for _ in $(seq 1 100); do [ -s "$tmp/out" ] && break; sleep 0.1; done
sleep 0.3
kill -INT $pid
wait $pid; status=$?
set +m
[ $status -eq 130 ] || fail "SIGINT: status $status, want 130"
[ "$(figure "$tmp/err" blocks)" = "$(wc -l < "$tmp/out")" ] || fail "SIGINT: summary $(tail -n 1 "$tmp/err")"
[ -z "$(tail -c 1 "$tmp/out")" ] || fail "SIGINT: last record not ended"
[ "$(grep -cvE '^ [0-9]+  [0-9]* .* +[0-9]+ +[0-9]?\.[0-9]{8}$' "$tmp/out")" -eq 0 ] ||
  fail "SIGINT: a torn record: $(grep -vE '^ [0-9]+  [0-9]* .* +[0-9]+ +[0-9]?\.[0-9]{8}$' "$tmp/out" | head -n 2)"

# On a terminal the progress line rewrites itself and is wiped before the
# summary; elsewhere there is none (the stderr checks above).
script -qec "$cli search --seconds 1.2 --quiet" /dev/null > "$tmp/tty" 2>&1 < /dev/null || fail "terminal: status $?"
grep -q 'hashes/s, [0-9]* hashes, [0-9]* blocks' "$tmp/tty" || fail "terminal: no progress line"
tr '\r' '\n' < "$tmp/tty" | grep -q '^.*hashes, [0-9.]* s, [0-9]* hashes/s' || fail "terminal: no summary"

# Every lane variant the processor runs, forced, finds the same records; one
# it lacks is reported as skipped. (Without TALVOREN_LANES in the
# environment: a caller that forces one runs this file once per variant.)
if [ -z "${TALVOREN_LANES:-}" ]; then
  "$cli" search "lanes" --nonce 9990 --count 3000 --limit 0x0fffffff > "$tmp/best" 2> "$tmp/err" ||
    fail "lanes: status $?"
  for variant in portable avx2 avx512; do
    TALVOREN_LANES=$variant "$cli" search "lanes" --nonce 9990 --count 3000 --limit 0x0fffffff \
      > "$tmp/forced" 2> "$tmp/err"
    status=$?
    if [ $status -eq 2 ] && grep -q 'which this processor lacks' "$tmp/err"; then
      echo "SKIPPED: $variant lanes: $(cat "$tmp/err")"
      continue
    fi
    [ $status -eq 0 ] || fail "TALVOREN_LANES=$variant: status $status, $(cat "$tmp/err")"
    cmp -s <(untimed "$tmp/best") <(untimed "$tmp/forced") ||
      fail "TALVOREN_LANES=$variant: other records than the default lanes"
    [ "$(TALVOREN_LANES=$variant "$cli" --version | sed -n 2p)" = "lanes: $variant, $(
      TALVOREN_LANES=$variant "$cli" --version | sed -n 's/^lanes: [a-z0-9]*, //p')" ] ||
      fail "TALVOREN_LANES=$variant: --version names another variant"
  done
  # An unknown name: one clear line and status 2, before any work.
  TALVOREN_LANES=avx1024 "$cli" search --count 5 > "$tmp/out" 2> "$tmp/err"
  status=$?
  [ $status -eq 2 ] || fail "unknown lanes: status $status, want 2"
  [ ! -s "$tmp/out" ] || fail "unknown lanes: records written"
  [ "$(wc -l < "$tmp/err")" -eq 1 ] && grep -q 'TALVOREN_LANES=avx1024 names no lane variant' "$tmp/err" ||
    fail "unknown lanes: $(cat "$tmp/err")"
fi

[ $failures -eq 0 ] && echo "all search checks passed"
exit $((failures > 0))
