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

# Any bytes: a finding, never a crash.
head -c 200000 /dev/urandom > "$tmp/random.bin"
"$cli" verify "$tmp/random.bin" > /dev/null
[ $? -eq 1 ] || fail "random bytes: status"

exit $((failures > 0))
