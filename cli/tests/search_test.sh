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
[ "$(wc -l < "$tmp/err")" -eq 3 ] || fail "count: stderr is not three lines: $(cat "$tmp/err")"
[ "$(figure "$tmp/err" hashes)" = 300 ] || fail "count: summary $(cat "$tmp/err")"
[ "$(figure "$tmp/err" blocks)" = "$(wc -l < "$tmp/one")" ] || fail "count: block count $(cat "$tmp/err")"
grep -q "lowest first word $(cut -c22-29 "$tmp/one" | sort | head -n 1)\$" "$tmp/err" ||
  fail "count: lowest word $(cat "$tmp/err")"

# The expectation line counts the records below the limit: 2^32 / 2^24 = 256
# hashes per block.
"$cli" search abc --count 3000 --limit 0x01000000 > "$tmp/out" 2> "$tmp/err" || fail "expectation: status $?"
below=$(awk '$3 < 16777216' "$tmp/out" | wc -l)
grep -qx "expected one block below the limit per 256 hashes; found $below in 3,000" "$tmp/err" ||
  fail "expectation: $(tail -n 1 "$tmp/err") ($below below the limit)"
# The limit in the chain's terms: 65535 / (65536 * 2^24).
grep -qx "limit 01000000: 7 zero bits, difficulty 5.96e-08" "$tmp/err" || fail "limit line: $(cat "$tmp/err")"

# More threads: the same records in the same order.
for threads in 2 3 512; do
  "$cli" search abc --count 300 --threads $threads > "$tmp/many" 2> /dev/null || fail "threads $threads: status $?"
  [ "$(untimed "$tmp/many")" = "$(untimed "$tmp/one")" ] || fail "threads $threads: records differ"
done

# Counts are whole decimal numbers; leading zeros do not make them octal.
for row in "010 10" "08 8" "0000000000000000000000000000000003 3"; do
  read -r text want <<< "$row"
  "$cli" search abc --count "$text" --quiet 2> "$tmp/err" || fail "--count $text: status $?"
  [ "$(figure "$tmp/err" hashes)" = "$want" ] || fail "--count $text: $(cat "$tmp/err")"
done

# A thread that cannot be started: one line, status 1, no crash. A process
# limit of one leaves no room for a second thread. Root is exempt from the
# limit, so as root the run is made under a user id that owns no process,
# from a copy of the program in a folder that user may enter (the clone may
# sit in a private one).
unused_uid() {
  local used
  used=$(stat -c %u /proc/[0-9]* 2> /dev/null | sort -u)
  for uid in $(seq 61000 61999); do
    grep -qx "$uid" <<< "$used" || { echo "$uid"; return; }
  done
}
as_limited() {
  local run=(bash -c 'ulimit -u 1 && exec "$@"' limited)
  if [ "$(id -u)" -ne 0 ]; then "${run[@]}" "$@"; return; fi
  local uid public status
  uid=$(unused_uid)
  public=$(mktemp -d /tmp/talvoren-limited.XXXXXX)
  chmod 755 "$public"
  cp "$1" "$public/program"
  shift
  (cd / && setpriv --reuid="$uid" --regid="$uid" --clear-groups "${run[@]}" "$public/program" "$@")
  status=$?
  rm -rf "$public"
  return $status
}
# (The leak checker at exit needs a thread of its own.)
ASAN_OPTIONS=detect_leaks=0 as_limited "$cli" search abc --count 100 --threads 2 > "$tmp/out" 2> "$tmp/err"
status=$?
[ $status -eq 1 ] || fail "thread limit: status $status, want 1: $(cat "$tmp/err")"
[ "$(cat "$tmp/err")" = \
  "talvoren-cli: search: cannot start hashing thread 1 of 2: Resource temporarily unavailable; try fewer --threads" ] ||
  fail "thread limit: $(cat "$tmp/err")"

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

# The report of a data file that cannot be written names an absolute path as
# given and speaks of stdout, not of a window.
"$cli" search abc --count 30 --data-file "$tmp" > /dev/null 2> "$tmp/err"
grep -qx "talvoren-cli: search: Cannot write the data file $tmp: .*; the block records stay in standard output." \
  "$tmp/err" || fail "data file report: $(head -n 1 "$tmp/err")"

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
# The line names the option and what it takes.
refused() {
  local want=$1; shift
  usage_error "$@"
  grep -q -- "$want" "$tmp/err" || fail "'$*': stderr lacks '$want': $(cat "$tmp/err")"
}
whole() { echo "$1: '$2' is not a whole number from $3"; }
refused "$(whole --count -1 '1 to 18446744073709551615')" --count -1
refused "$(whole --count 18446744073709551616 1)" --count 18446744073709551616
refused "$(whole --count -18446744073709551615 1)" --count -18446744073709551615
refused "$(whole --count 0x10 1)" --count 0x10
refused "$(whole --count +5 1)" --count +5
refused "$(whole --count 1e3 1)" --count 1e3
refused "$(whole --count ' 5' 1)" --count ' 5'
refused "$(whole --count '5 ' 1)" --count '5 '
refused "$(whole --count '' 1)" --count ''
refused "$(whole --threads 513 '1 to 512')" --threads 513
refused "$(whole --threads 02x 1)" --threads 02x
refused "$(whole --threads '' 1)" --threads ''
refused "$(whole --threads -0 1)" --threads -0
refused "$(whole --nonce ' 5' 0)" --nonce ' 5'
refused "$(whole --nonce 0x5 0)" --nonce 0x5
for seconds in nan inf -inf 0 -1 '' 1e10 0x10; do refused "--seconds: '$seconds'" --seconds "$seconds"; done
refused '--data-file: needs a file name' --data-file ''
refused 'MESSAGE: contains a line break' $'one\ntwo'
refused 'MESSAGE: contains a line break' $'one\r'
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

# SIGINT, SIGTERM and SIGHUP: the run stops, every record on stdout is whole
# and the data file holds the same ones, the summary comes, and the status is
# 128 + the signal's number. Job control gives the background run a SIGINT of
# its own.
record='^ [0-9]+  [0-9]* .* +[0-9]+ +[0-9]?\.[0-9]{8}$'
# The run starts with the stop signals at their defaults whatever this
# test was started under: nohup, or a CI runner, may ignore SIGHUP, and the
# program rightly keeps an ignored signal ignored.
for row in "INT 130" "TERM 143" "HUP 129"; do
  read -r signal want <<< "$row"
  rm -f "$tmp/data.txt"
  set -m
  env --default-signal=INT,TERM,HUP "$cli" search --limit 0xffffffff --threads 2 --data-file "$tmp/data.txt" \
    > "$tmp/out" 2> "$tmp/err" &
  pid=$!
  for _ in $(seq 1 100); do [ -s "$tmp/out" ] && break; sleep 0.1; done
  sleep 0.3
  kill -"$signal" $pid
  wait $pid; status=$?
  set +m
  [ $status -eq "$want" ] || fail "SIG$signal: status $status, want $want"
  [ "$(figure "$tmp/err" blocks)" = "$(wc -l < "$tmp/out")" ] || fail "SIG$signal: summary $(tail -n 1 "$tmp/err")"
  [ -z "$(tail -c 1 "$tmp/out")" ] || fail "SIG$signal: last record not ended"
  [ "$(grep -cvE "$record" "$tmp/out")" -eq 0 ] ||
    fail "SIG$signal: a torn record: $(grep -vE "$record" "$tmp/out" | head -n 2)"
  [ "$(tail -n +2 "$tmp/data.txt" | tr -d '\r')" = "$(cat "$tmp/out")" ] ||
    fail "SIG$signal: stdout and the data file differ ($(wc -l < "$tmp/out") and $(wc -l < "$tmp/data.txt") lines)"
done

# Ctrl+C on a pipeline interrupts the reader too: the last records meet a
# closed pipe, which is a write error, not a SIGPIPE death. The summary
# comes, then the write error, and the status is still the interrupt's.
# Both start with SIGINT at its default: a test run that was itself started
# in the background of a shell without job control inherits it ignored.
set -m
{
  env --default-signal=INT,TERM,HUP "$cli" search --limit 0xffffffff --threads 2 2> "$tmp/err"
  echo $? > "$tmp/status"
} | env --default-signal=INT,TERM,HUP cat > "$tmp/out" &
for _ in $(seq 1 100); do [ -s "$tmp/out" ] && break; sleep 0.1; done
sleep 0.3
kill -INT -- -"$(jobs -p %%)"
wait
set +m
[ "$(cat "$tmp/status")" = 130 ] || fail "pipeline Ctrl+C: status $(cat "$tmp/status"), want 130"
grep -q ' hashes, ' "$tmp/err" || fail "pipeline Ctrl+C: no summary: $(cat "$tmp/err")"

# A reader that goes away ends a run that has no record due: "head" takes the
# first three and leaves; the search sees it without writing and ends with
# the write error within a second or so (10 s is room for a loaded machine).
mkfifo "$tmp/fifo"
"$cli" search abc --threads 2 > "$tmp/fifo" 2> "$tmp/err" &
pid=$!
head -n 3 < "$tmp/fifo" > "$tmp/out"
for _ in $(seq 1 100); do kill -0 $pid 2> /dev/null || break; sleep 0.1; done
if kill -0 $pid 2> /dev/null; then
  fail "gone reader: the search still runs"
  kill -INT $pid
fi
wait $pid; status=$?
[ $status -eq 1 ] || fail "gone reader: status $status, want 1"
grep -q ' hashes, ' "$tmp/err" && grep -q 'write error: Broken pipe' "$tmp/err" ||
  fail "gone reader: $(cat "$tmp/err")"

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
  for variant in portable avx2 avx512 avx512vbmi; do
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
