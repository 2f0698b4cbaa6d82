#!/usr/bin/env bash
# talvoren-cli verify: files written by search pass; each kind of damage is
# found on its line; files that cannot be read get status 2.
source "$(dirname "$0")/common.sh" "$1"

# Two runs into one file: two stretches.
"$cli" search abc --nonce 7 --count 3000 --limit 0x01000000 --threads 2 --data-file "$tmp/good.txt" > /dev/null 2>&1 ||
  fail "search: status $?"
"$cli" search --count 500 --limit 0x00800000 --data-file "$tmp/good.txt" > /dev/null 2>&1 || fail "search: status $?"
records=$(($(wc -l < "$tmp/good.txt") - 2))

"$cli" verify "$tmp/good.txt" > "$tmp/out" 2> "$tmp/err" || fail "good file: status $? $(cat "$tmp/out")"
[ "$(cat "$tmp/out")" = "$tmp/good.txt: $records records in 2 stretches: all match" ] || fail "good file: $(cat "$tmp/out")"
[ ! -s "$tmp/err" ] || fail "good file: stderr $(cat "$tmp/err")"

# Without a name it reads Talvoren.Data.txt in the current directory; LF line
# ends and a last line without its end read the same.
mkdir "$tmp/here"
tr -d '\r' < "$tmp/good.txt" | head -c -1 > "$tmp/here/Talvoren.Data.txt"
(cd "$tmp/here" && "$cli" verify > "$tmp/out") || fail "default name, LF: status $? $(cat "$tmp/out")"
grep -q '^Talvoren.Data.txt: .* all match$' "$tmp/out" || fail "default name: $(cat "$tmp/out")"

# Standard input as "-".
"$cli" verify - < "$tmp/good.txt" > "$tmp/out" || fail "stdin: status $?"
grep -q '^standard input: .* all match$' "$tmp/out" || fail "stdin: $(cat "$tmp/out")"

# One damage per row: name | sed script on the good file | line | words of the finding.
# Line 5 is the fourth record of the first stretch; column 22-29 its first word.
while IFS='|' read -r name script line says; do
  sed "$script" "$tmp/good.txt" > "$tmp/bad.txt"
  "$cli" verify "$tmp/bad.txt" > "$tmp/out" 2>&1
  status=$?
  [ $status -eq 1 ] || fail "$name: status $status"
  grep -q "^$tmp/bad.txt:$line: .*$says" "$tmp/out" || fail "$name: no finding on line $line: $(head -n 3 "$tmp/out")"
  tail -n 1 "$tmp/out" | grep -q 'finding' || fail "$name: summary $(tail -n 1 "$tmp/out")"
done <<'ROWS'
changed digit in the first word|5s/^\(.\{21\}\)./\1x/;5s/x/0/;5{/^.\{21\}0/s/^\(.\{21\}\)0/\1f/}|5|number
record glued to the next|6{N;s/\r\n//}|6|glued line
torn record|7s/^\(.\{50\}\).*/\1\r/|7|torn line
junk line|3i\\x00\x01garbage\r|3|neither a header nor a block record
ROWS

# A single changed digit of the nonce with its hashes column: only the hash
# can tell.
awk 'NR==5 { n=$2; sub(" " n " ", " " n+1 " "); sub(" " n+2 "  ", " " n+3 "  ") } { print }' ORS='\n' \
  "$tmp/good.txt" > "$tmp/nonce.txt"
"$cli" verify "$tmp/nonce.txt" > "$tmp/out"
[ $? -eq 1 ] || fail "changed nonce: status"
grep -q ":5: the record does not match its hash" "$tmp/out" || fail "changed nonce: $(cat "$tmp/out")"

# Files that cannot be read: status 2 and a message, the other files still
# checked.
mkfifo "$tmp/fifo"
for bad in "$tmp/missing.txt" "$tmp" "$tmp/fifo"; do
  "$cli" verify "$bad" "$tmp/good.txt" > "$tmp/out" 2> "$tmp/err"
  status=$?
  [ $status -eq 2 ] || fail "$bad: status $status"
  [ -s "$tmp/err" ] || fail "$bad: no message"
  grep -q 'all match' "$tmp/out" || fail "$bad: the good file was not checked"
done
grep -q 'not a regular file' "$tmp/err" || fail "fifo: $(cat "$tmp/err")"

# An empty name is said in words.
"$cli" verify '' > "$tmp/out" 2> "$tmp/err"
[ $? -eq 2 ] || fail "empty name: status"
grep -q 'a file name is empty' "$tmp/err" || fail "empty name: $(cat "$tmp/err")"

# A report that cannot be written is no finding: status 2, as for a file
# that cannot be read.
"$cli" verify "$tmp/good.txt" > /dev/full 2> "$tmp/err"
[ $? -eq 2 ] || fail "/dev/full: status $?"
grep -q 'write error' "$tmp/err" || fail "/dev/full: $(cat "$tmp/err")"

# Two searches appending to one file at once: each starts its stretch again
# after the other's records, and the file passes.
"$cli" search one --count 30000 --limit 0x20000000 --threads 1 --data-file "$tmp/two.txt" > /dev/null 2>&1 &
first=$!
"$cli" search two --count 30000 --limit 0x20000000 --threads 1 --data-file "$tmp/two.txt" > /dev/null 2>&1 &
second=$!
wait $first || fail "first writer: status $?"
wait $second || fail "second writer: status $?"
"$cli" verify "$tmp/two.txt" > "$tmp/out" || fail "two writers: $(head -n 3 "$tmp/out")"

# SIGINT, SIGTERM, SIGHUP while standard input is still open: the findings
# made so far (one only the hash shows) and a summary saying where it
# stopped; status 128 + the signal. verify is known to have read all that was
# written once it waits in a read of the empty pipe.
waits_on_pipe() { grep -q 'pipe' "/proc/$1/wchan" 2> /dev/null; }
bytes_read() { awk '/^rchar/ {print $2}' "/proc/$1/io"; }
head -n 8 "$tmp/nonce.txt" > "$tmp/partial.txt"
# Where the kernel does not say what a process waits for, the check is skipped.
sleep 60 &
sleeper=$!
shows_wait() { [ "$(cat "/proc/$1/wchan" 2> /dev/null)" != 0 ] && [ -n "$(cat "/proc/$1/wchan" 2> /dev/null)" ]; }
for _ in $(seq 1 50); do shows_wait $sleeper && break; sleep 0.1; done
shows_wait $sleeper && wchan_known=1 || wchan_known=0
kill $sleeper; wait $sleeper 2> /dev/null
if [ $wchan_known -eq 1 ]; then
# The run starts with the stop signals at their defaults whatever this
# test was started under: nohup, or a CI runner, may ignore SIGHUP, and the
# program rightly keeps an ignored signal ignored.
  for row in "INT 130" "TERM 143" "HUP 129"; do
    read -r signal want <<< "$row"
    rm -f "$tmp/feed"
    mkfifo "$tmp/feed"
    set -m
    env --default-signal=INT,TERM,HUP "$cli" verify - < "$tmp/feed" > "$tmp/out" 2> "$tmp/err" &
    pid=$!
    exec 4> "$tmp/feed"
    cat "$tmp/partial.txt" >&4
    size=$(wc -c < "$tmp/partial.txt")
    for _ in $(seq 1 600); do
      waits_on_pipe $pid && [ "$(bytes_read $pid)" -ge "$size" ] && break
      sleep 0.1
    done
    kill -"$signal" $pid
    wait $pid; status=$?
    set +m
    exec 4>&-
    [ $status -eq "$want" ] || fail "SIG$signal: status $status, want $want"
    grep -q '^standard input:5: the record does not match its hash' "$tmp/out" || fail "SIG$signal: $(cat "$tmp/out")"
    tail -n 1 "$tmp/out" | grep -qE "^standard input: stopped at line 8 by SIG$signal: 7 records in 1 stretch: [0-9]+ findings?$" ||
      fail "SIG$signal: summary $(tail -n 1 "$tmp/out")"
  done
else
  echo "verify signals: /proc/PID/wchan says nothing here; skipped"
fi

# Any bytes: a finding, never a crash.
head -c 200000 /dev/urandom > "$tmp/random.bin"
"$cli" verify "$tmp/random.bin" > /dev/null
[ $? -eq 1 ] || fail "random bytes: status"

exit $((failures > 0))
