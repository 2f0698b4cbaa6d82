#!/usr/bin/env bash
# talvoren-cli against sha256sum, and its exit codes.
source "$(dirname "$0")/common.sh" "$1"

# Compares the digest of a file's bytes through stdin with sha256sum.
check_file() {
  local name=$1 file=$2 want got
  want=$(sha256sum < "$file" | cut -d' ' -f1)
  got=$("$cli" digest < "$file") || { fail "$name: exit status $?"; return; }
  [ "$got" = "$want" ] || fail "$name: got $got, want $want"
}

: > "$tmp/empty"
printf 'abc' > "$tmp/abc"
for i in $(seq 0 255); do printf "\\$(printf '%03o' "$i")"; done > "$tmp/all-bytes"
printf 'I am Orvantis%.0s' $(seq 1 40) > "$tmp/multi-block"      # 520 bytes, 9 blocks
head -c 55 /dev/zero | tr '\0' 'x' > "$tmp/len55"
head -c 56 /dev/zero | tr '\0' 'x' > "$tmp/len56"
printf 'line one\r\nline two\n\0tail' > "$tmp/crlf-and-nul"

for f in empty abc all-bytes multi-block len55 len56 crlf-and-nul; do check_file "$f" "$tmp/$f"; done

got=$("$cli" digest --text abc)
[ "$got" = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" ] || fail "--text abc: $got"

# The trace ends with the digest and shows the known first-round state of "abc".
trace=$("$cli" digest --trace --text abc)
[ "$(printf '%s\n' "$trace" | tail -n 1)" = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" ] ||
  fail "--trace: last line is not the digest"
printf '%s\n' "$trace" | grep -qx 'round 0 a=5d6aebcd b=6a09e667 c=bb67ae85 d=3c6ef372 e=fa2a4622 f=510e527f g=9b05688c h=1f83d9ab' ||
  fail "--trace: round 0 of abc missing"
[ "$(printf '%s\n' "$trace" | grep -c '^W(')" = 64 ] || fail "--trace: not 64 schedule words"

# Standard input is hashed as it comes: after 2 MiB the program's peak memory
# is what it was after the first 64 KiB, and a trace is printed before the
# input ends. Both wait on a FIFO that the test keeps open.
bytes_read() { awk '/^rchar/ {print $2}' "/proc/$1/io"; }
wait_for() {  # wait_for SECONDS CONDITION...
  local end=$((SECONDS + $1)); shift
  until "$@"; do [ $SECONDS -lt $end ] || return 1; sleep 0.1; done
}
has_read() { [ "$(bytes_read "$1")" -ge "$2" ]; }
mkfifo "$tmp/in"
"$cli" digest < "$tmp/in" > "$tmp/streamed" &
pid=$!
exec 3> "$tmp/in"
watch_memory() { [ -r "/proc/$pid/io" ]; }
head -c 65536 /dev/zero >&3
if watch_memory; then
  wait_for 60 has_read $pid 65536 || fail "digest: first 64 KiB not read"
  peak_start=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
fi
head -c 2M /dev/zero >&3
if watch_memory; then
  wait_for 120 has_read $pid $((65536 + 2097152)) || fail "digest: 2 MiB not read"
  peak_end=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
  [ $((peak_end - peak_start)) -lt 1024 ] ||
    fail "digest: peak memory grew by $((peak_end - peak_start)) KiB over 2 MiB of input"
fi
exec 3>&-
wait $pid
want=$( (head -c 65536 /dev/zero; head -c 2M /dev/zero) | sha256sum | cut -d' ' -f1)
[ "$(cat "$tmp/streamed")" = "$want" ] || fail "digest of the streamed input: $(cat "$tmp/streamed")"

has_traced() { grep -q '^block 1$' "$tmp/traced"; }
"$cli" digest --trace < "$tmp/in" > "$tmp/traced" &
pid=$!
exec 3> "$tmp/in"
head -c 65536 /dev/zero >&3
wait_for 120 has_traced || fail "digest --trace: nothing printed before the input ends"
exec 3>&-
wait $pid

calc=$("$cli" calc rotr 12345678 --n 4)
[ "$(printf '%s\n' "$calc" | head -n 1)" = "result        81234567" ] || fail "calc rotr: $calc"
[ "$(printf '%s\n' "$calc" | tail -n 1)" = "result bits    10000001001000110100010101100111" ] || fail "calc rotr bits: $calc"

# Words of 8 hex digits in either case; counts 0 to 32.
calc_out() {
  local want=$1; shift
  local got
  got=$("$cli" calc "$@" | head -n 1) || fail "calc $*: exit status $?"
  [ "$got" = "result        $want" ] || fail "calc $*: got '$got', want '$want'"
}
calc_out a1234567 rotr 1234567A --n 4
calc_out 12345678 rotr 12345678 --n 32
calc_out 00000000 shr ffffffff --n 32

# Anything else is one line naming the value, status 2, nothing on stdout
# (it used to be read as the Test Form reads its fields, silently).
# name | arguments | words of the message
while IFS='|' read -r name args says; do
  read -ra words <<< "$args"
  "$cli" calc "${words[@]}" > "$tmp/out" 2> "$tmp/err"; status=$?
  [ $status -eq 2 ] || fail "calc $name: status $status, want 2"
  [ "$(wc -l < "$tmp/err")" -eq 1 ] || fail "calc $name: stderr is not one line: $(cat "$tmp/err")"
  grep -qF -- "$says" "$tmp/err" || fail "calc $name: $(cat "$tmp/err")"
  [ ! -s "$tmp/out" ] || fail "calc $name: wrote to stdout"
done <<'ROWS'
LettersTakenForZeros|rotr zzzzzzzz|'z' is not a hex digit
SignTakenAsDigit|rotr -1|'-' is not a hex digit
NineDigitWord|xor 123456789 12345678|it has 9 digits, not 8
ShortWord|rotr 1234|it has 4 digits, not 8
FractionalCount|rotr 12345678 --n 4.5|'.' is not a digit
LettersCountedAsZero|rotr 12345678 --n abc|'a' is not a digit
CountAbove32|rotr 12345678 --n 33|from 0 to 32
NegativeCount|shr 12345678 --n -1|'-' is not a digit
ROWS
"$cli" calc rotr $'\xff2345678' > /dev/null 2> "$tmp/err"
grep -qF "byte ff is not a hex digit" "$tmp/err" || fail "calc byte ff: $(cat "$tmp/err")"

# --as-window keeps the Test Form's reading. Counts and operands beyond the
# double range give the digits the rules imply.
calc_out 0000000000 shr 12345678 --n -1024 --as-window
calc_out 0000000000 rotr 12345678 --n -1e6 --as-window
calc_out 00000001 shr "1$(printf '0%.0s' $(seq 1 299))" --n 1196 --as-window
calc_out 80000000 rotr "8$(printf '0%.0s' $(seq 1 255))" --n 1024 --as-window
calc_out 255555553 rotr zzzzzzzz --as-window

# Words that give no result word: status 1 and the reason on stderr.
no_result() {
  "$cli" calc "$@" > "$tmp/out" 2> "$tmp/err"; local status=$?
  [ $status -eq 1 ] || fail "calc $*: status $status, want 1"
  grep -q '^talvoren-cli: calc .*: No result: ' "$tmp/err" || fail "calc $*: no reason: $(cat "$tmp/err")"
  [ ! -s "$tmp/out" ] || fail "calc $*: wrote to stdout"
}
no_result xor 123456789 12345678 --as-window
no_result sum0 123456789abc --as-window

"$cli" --help > "$tmp/help" 2> "$tmp/help-err"; status=$?
[ $status -eq 0 ] && grep -q digest "$tmp/help" && [ ! -s "$tmp/help-err" ] || fail "--help: status $status"
"$cli" --version > "$tmp/version"; status=$?
[ $status -eq 0 ] && grep -q '^talvoren-cli ' "$tmp/version" || fail "--version: status $status"

# Output that cannot be written: status 1 and the reason, as sha256sum gives it.
write_error() {
  "$cli" "$@" > /dev/full 2> "$tmp/err"; local status=$?
  [ $status -eq 1 ] || fail "'$*' > /dev/full: status $status, want 1"
  [ "$(cat "$tmp/err")" = "talvoren-cli: write error: No space left on device" ] ||
    fail "'$*' > /dev/full: $(cat "$tmp/err")"
}
write_error digest --text abc
write_error digest --trace --text abc
write_error calc rotr 12345678 --n 4
write_error --help

# Usage errors: status 2, one line on stderr, nothing on stdout.
usage_error() {
  "$cli" "$@" > "$tmp/out" 2> "$tmp/err"; local status=$?
  [ $status -eq 2 ] || fail "'$*': status $status, want 2"
  [ "$(wc -l < "$tmp/err")" -eq 1 ] || fail "'$*': stderr is not one line: $(cat "$tmp/err")"
  [ ! -s "$tmp/out" ] || fail "'$*': wrote to stdout"
}
usage_error
grep -q '^talvoren-cli: a subcommand is required: .*\bcalc, .*\bdigest\b' "$tmp/err" || fail "no subcommand: $(cat "$tmp/err")"
# A word that names no subcommand is named, with the subcommands there are.
for word in frobnicate DIGEST; do
  usage_error "$word"
  grep -q "unknown subcommand '$word'; the subcommands are .*\\bcalc, .*\\bdigest\\b" "$tmp/err" ||
    fail "$word: $(cat "$tmp/err")"
done
usage_error --bogus
grep -q "unknown option '--bogus'" "$tmp/err" || fail "--bogus: $(cat "$tmp/err")"
usage_error calc rol 12345678
usage_error calc rotr 1 2
usage_error digest --bogus
usage_error digest --terms --text abc  # the terms belong to a trace
grep -q -- '--terms requires --trace' "$tmp/err" || fail "--terms alone: $(cat "$tmp/err")"
usage_error constants extra
usage_error constants ''
grep -q 'constants takes no arguments, but was given an empty one' "$tmp/err" || fail "constants '': $(cat "$tmp/err")"

[ $failures -eq 0 ] && echo "all cli checks passed"
exit $((failures > 0))
