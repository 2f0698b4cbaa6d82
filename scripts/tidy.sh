#!/usr/bin/env bash
# clang-tidy with the tree's .clang-tidy on the production sources a change
# touches; any finding fails. All of them take several minutes on two cores,
# too long for every `make test`: TIDY_ALL=1 checks every one.
# Runs after the debug build, whose compile_commands.json and generated
# headers clang-tidy needs.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${TIDY_BUILD:-build/debug}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

tidy=""
for candidate in clang-tidy clang-tidy-14; do
  if command -v "$candidate" >/dev/null 2>&1; then tidy=$candidate; break; fi
done
if [ -z "$tidy" ]; then
  echo "tidy: clang-tidy is not installed, skipped (scripts/install-deps.sh installs it)"
  exit 0
fi
if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy: $build/compile_commands.json is missing; configure with: cmake --preset debug" >&2
  exit 1
fi

# Every production source in the build: no tests, benchmarks, fuzzers,
# test helpers or generated files.
mapfile -t compiled < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" |
  sed "s|^$PWD/||" | grep -v -E '(^|/)(tests|bench|fuzz|testing|build)/' | sort -u)

if [ "${TIDY_ALL:-0}" = 1 ]; then
  files=("${compiled[@]}")
  what="every production source"
else
  # The working tree's changes, new files and the last commit's: what a
  # developer is about to commit, and in CI the change being landed. (A
  # comparison with a remote branch would check a whole session's work at
  # once, minutes of clang-tidy.) A merge commit adds nothing of its own:
  # the commits it merges were checked as they were made.
  changed=()
  mapfile -t changed < <(git diff --name-only HEAD 2>/dev/null || true
    if [ "$(git rev-list --parents -n 1 HEAD 2>/dev/null | wc -w)" -eq 2 ]; then
      git diff --name-only HEAD~1 HEAD 2>/dev/null || true
    fi
    git ls-files --others --exclude-standard)
  # A header is checked through the sources that include it, directly or
  # through other headers.
  declare -A pick=() seen=()
  queue=()
  for f in "${changed[@]}"; do
    [ -f "$f" ] || continue
    case "$f" in
      *.cpp) pick[$f]=1 ;;
      *.h) queue+=("$f") ;;
    esac
  done
  while [ ${#queue[@]} -gt 0 ]; do
    h=${queue[0]}
    queue=("${queue[@]:1}")
    [ -n "${seen[$h]:-}" ] && continue
    seen[$h]=1
    while IFS= read -r includer; do
      case "$includer" in
        *.cpp) pick[$includer]=1 ;;
        *.h) queue+=("$includer") ;;
      esac
    done < <(git grep -l -F "#include \"$h\"" -- '*.h' '*.cpp' || true)
  done
  files=()
  for c in "${compiled[@]}"; do [ -n "${pick[$c]:-}" ] && files+=("$c"); done
  what="the changed production sources"
fi

if [ ${#files[@]} -eq 0 ]; then
  echo "tidy: no changed production source to check"
  exit 0
fi
echo "tidy: $tidy on ${#files[@]} of ${#compiled[@]} files ($what)"
# --warnings-as-errors makes any finding fail; the counts of findings in
# system headers that clang-tidy suppresses anyway are noise.
status=0
printf '%s\n' "${files[@]}" |
  xargs -P "$jobs" -n 2 "$tidy" -p "$build" --quiet --warnings-as-errors='*' 2> >(grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' >&2) ||
  status=$?
if [ "$status" -ne 0 ]; then
  echo "tidy: findings above (fix them, or a narrow NOLINT with its reason)" >&2
  exit 1
fi
echo "tidy: clean"
