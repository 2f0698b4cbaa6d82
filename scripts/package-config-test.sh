#!/usr/bin/env bash
# What users get: the package's configuration (release, no -march=native) of
# the engine and the command line, its engine tests and the search shell
# test run once per lane variant the processor supports, each forced; then,
# when lintian is installed, a package of that build checked by lintian.
# Called by `make test`; the build tree stays for the next run. Only what the
# checks need is built (installing does not build everything first).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${PACKAGE_TEST_DIR:-build/package-config}
jobs=${JOBS:-$(nproc)}

launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALVOREN_NATIVE=OFF -DTALVOREN_WERROR=ON \
  -DTALVOREN_BUILD_GUI=OFF -DTALVOREN_BUILD_BENCH=OFF -DTALVOREN_BUILD_TESTS=ON \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "${launcher[@]}" > /dev/null
cmake --build "$build" -j "$jobs" --target talvoren_engine_tests talvoren-cli talvoren_man talvoren_changelog

cli=$build/cli/talvoren-cli
echo "package configuration: $("$cli" --version | tr '\n' ' ')"
engine_tests=$build/engine/talvoren_engine_tests
objects=$(find "$build/engine" -name '*.cpp.o' | sort)
# shellcheck disable=SC2086
bash engine/tests/variant_objects_test.sh nm $objects
"$engine_tests" --gtest_brief=1
bash cli/tests/search_test.sh "$cli"
for variant in portable avx2 avx512 avx512vbmi; do
  if ! TALVOREN_LANES=$variant "$cli" --version > /dev/null 2> "$build/lanes.err"; then
    echo "SKIPPED $variant lanes: $(cat "$build/lanes.err")"
    continue
  fi
  echo "== forced: TALVOREN_LANES=$variant"
  TALVOREN_LANES=$variant "$engine_tests" --gtest_brief=1
  TALVOREN_LANES=$variant bash cli/tests/search_test.sh "$cli"
done

if command -v lintian > /dev/null; then
  (cd "$build" && cpack -G DEB > cpack.log) || { cat "$build/cpack.log"; exit 1; }
  deb=$(ls "$build"/talvoren_*.deb)
  # Errors fail; warnings are shown.
  lintian --fail-on error --tag-display-limit 0 "$deb"
  echo "lintian: no errors on $(basename "$deb")"
else
  echo "SKIPPED lintian: not installed"
fi
