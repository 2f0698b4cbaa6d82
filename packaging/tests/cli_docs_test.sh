#!/usr/bin/env bash
# talvoren-cli's bash completion: what it offers at each point of a command
# line; and that completion and man page know every command and option the
# program itself reports.
set -u
packaging=$(realpath "$1") cli=$(realpath "$2")   # the cases run in a scratch directory
export LC_ALL=C
# shellcheck source=../completion/talvoren-cli
source "$packaging/completion/talvoren-cli"
man_source=$packaging/man/talvoren-cli.1.scd
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Prints what the completion offers for a line of words (the last one is under
# the cursor), sorted and joined by blanks.
offered() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _talvoren_cli
  if [ ${#COMPREPLY[@]} -gt 0 ]; then printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' '; else echo; fi
}

ops="add and rotr shr sigma0 sigma1 sum0 sum1 xor"
search_options="--count --data-file --help --limit --nonce --quiet --seconds --threads"

# name | command line, cursor at its end (a trailing blank: an empty word) | offered
cases=(
  "commands first|talvoren-cli |block calc constants digest exercises mine retarget search trace verify"
  "a command's prefix|talvoren-cli di|digest"
  "options before a command|talvoren-cli -|--help --version -h"
  "a global option does not count as the command|talvoren-cli --version di|digest"
  "digest's options|talvoren-cli digest -|--help --terms --text --trace"
  "an option given is not offered again|talvoren-cli digest --trace -|--help --terms --text"
  "nothing offered for --text's value|talvoren-cli digest --text |"
  "an option after a valued option is still an option|talvoren-cli digest --text --tr|--trace"
  "calc's operation|talvoren-cli calc |$ops"
  "calc's operation by prefix|talvoren-cli calc s|shr sigma0 sigma1 sum0 sum1"
  "the value of --n is not the operation|talvoren-cli calc --n 4 |$ops"
  "after the operation, options|talvoren-cli calc rotr |--as-window --help --n"
  "search's options|talvoren-cli search -|$search_options"
  "--count rules out --seconds|talvoren-cli search --count 5 -|--data-file --help --limit --nonce --quiet --threads"
  "--seconds=S rules out --count|talvoren-cli search --seconds = 2 --|--data-file --help --limit --nonce --quiet --threads"
  "the message and a value are not options|talvoren-cli search hello --threads 2 |--count --data-file --help --limit --nonce --quiet --seconds"
  "--data-file takes a file|talvoren-cli search --data-file pa|path-a.txt"
  "--data-file=PATH takes a file|talvoren-cli search --data-file = pa|path-a.txt"
  "block's options|talvoren-cli block -|--bits --help --nonce --rate --zero-bits"
  "mine's options|talvoren-cli mine -|--bits --help --nonce --seconds --threads --zero-bits"
  "retarget's options|talvoren-cli retarget -|--csv --help --seed --steps"
  "--zero-bits rules out --bits|talvoren-cli mine --zero-bits 8 -|--help --nonce --seconds --threads"
  "trace's options|talvoren-cli trace -|--compare --compare-message --help --nonce"
  "verify takes files|talvoren-cli verify pa|path-a.txt"
  "verify's files after a file|talvoren-cli verify pb pa|path-a.txt"
  "verify's options|talvoren-cli verify -|--help"
  "exercises' options|talvoren-cli exercises -|--answers --count --help --json --set --student"
  "nothing offered for --student's value|talvoren-cli exercises --student |"
  "an unknown command gets nothing|talvoren-cli bogus -|"
)

touch "$tmp/path-a.txt" "$tmp/pb"
cd "$tmp" || exit 1
for row in "${cases[@]}"; do
  IFS='|' read -r name line want <<< "$row"
  read -ra words <<< "$line"
  [[ $line == *" " ]] && words+=("")
  got=$(offered "${words[@]}")
  [ "$got" = "$want" ] || fail "$name: '$line' offers '$got', want '$want'"
done

# Every command and long option the program lists is completed and in the man page.
commands=$("$cli" --help | sed -n '/^Subcommands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p')
[ -n "$commands" ] || fail "no commands found in talvoren-cli --help"
all_commands=" $(offered talvoren-cli '') "
for command in $commands; do
  [[ $all_commands == *" $command "* ]] || fail "completion lacks the command $command"
  grep -q "^\*$command\*" "$man_source" || fail "man page lacks the command $command"
  options=$("$cli" "$command" --help | sed -n 's/^  \(-[^ ]*\).*/\1/p' | tr ',' '\n' | grep '^--' | grep -vx -- --help)
  completed=" $(offered talvoren-cli "$command" -) "
  for option in $options; do
    [[ $completed == *" $option "* ]] || fail "completion of $command lacks $option"
    grep -q -- "\*$option\*" "$man_source" || fail "man page lacks $command's $option"
  done
done

# calc's operations are exactly the program's.
program_ops=$("$cli" calc --help | sed -n 's/.*OP [A-Z]*:{\([^}]*\)}.*/\1/p' | tr ',' '\n' | sort | paste -sd' ')
[ "$program_ops" = "$ops" ] || fail "talvoren-cli calc takes '$program_ops', completion offers '$ops'"

if [ "$failures" -eq 0 ]; then echo "cli docs test: all checks passed"; fi
exit $((failures > 0))
