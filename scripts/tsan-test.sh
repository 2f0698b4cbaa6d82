#!/usr/bin/env bash
# The search's threads under ThreadSanitizer: the engine, analysis and
# command-line tests, then short runs of `talvoren-cli search` on 2, 3 and 7
# threads and one ended by SIGTERM in mid-run. Any report fails the step.
# Called by `make test`; only what these checks need is built (no windows:
# Qt is not instrumented), and the build tree stays for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

cmake --preset tsan > /dev/null
cmake --build --preset tsan -j "$jobs" --target talvoren_engine_tests talvoren_analysis_tests talvoren-cli \
  talvoren_cli_run_test

# A report ends the process at once with status 66, which no check expects.
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1"
for tests in engine/talvoren_engine_tests analysis/talvoren_analysis_tests cli/talvoren_cli_run_test; do
  (cd "$(mktemp -d)" && "$OLDPWD/build/tsan/$tests" --gtest_brief=1)
done

cli=build/tsan/cli/talvoren-cli
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "tsan: $*"
  sed -n '1,60p' "$tmp/err" 2> /dev/null
  exit 1
}

"$cli" search abc --count 20000 --limit 0x01000000 --threads 1 > "$tmp/one" 2> "$tmp/err" || fail "1 thread: status $?"
for threads in 2 3 7; do
  "$cli" search abc --count 20000 --limit 0x01000000 --threads "$threads" --data-file "$tmp/data$threads.txt" \
    > "$tmp/many" 2> "$tmp/err" || fail "$threads threads: status $?"
  grep -q ThreadSanitizer "$tmp/err" && fail "$threads threads: a report"
  [ "$(cut -c1-31,70- "$tmp/many")" = "$(cut -c1-31,70- "$tmp/one")" ] || fail "$threads threads: records differ"
done

# SIGTERM once the first records are out: the run ends cleanly, status 143.
"$cli" search --limit 0xffffffff --threads 3 --data-file "$tmp/term.txt" > "$tmp/out" 2> "$tmp/err" &
pid=$!
for _ in $(seq 1 300); do [ -s "$tmp/out" ] && break; sleep 0.1; done
[ -s "$tmp/out" ] || { kill -KILL $pid; fail "SIGTERM: no record within 30 s"; }
kill -TERM $pid
status=0
wait $pid || status=$?
[ $status -eq 143 ] || fail "SIGTERM: status $status, want 143"
grep -q ThreadSanitizer "$tmp/err" && fail "SIGTERM: a report"
echo "tsan: engine, analysis and command-line tests and search on 2, 3, 7 threads and SIGTERM: clean"
