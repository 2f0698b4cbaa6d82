#!/usr/bin/env bash
# Fails with the list of tracked C++ files that clang-format would change,
# so an unformatted change never lands unnoticed.
set -euo pipefail
cd "$(dirname "$0")/.."

format=""
for candidate in clang-format clang-format-14; do
  if command -v "$candidate" >/dev/null 2>&1; then format=$candidate; break; fi
done
if [ -z "$format" ]; then
  echo "format: clang-format is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

mapfile -t files < <(git ls-files '*.cpp' '*.h')
unformatted=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  "$format" --dry-run --Werror "$f" > /dev/null 2>&1 || unformatted+=("$f")
done
if [ ${#unformatted[@]} -ne 0 ]; then
  echo "format: ${#unformatted[@]} files need formatting; run: clang-format -i FILE" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "format: all ${#files[@]} files formatted"
