# The two commands of the README: `make run` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# ccache (when installed) shares compiled objects between clones: paths are
# taken relative to the clone, and the build folder does not count.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: run test deps package

deps:
	@bash scripts/install-deps.sh

run: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target talvoren talvoren-cli
	bash scripts/start.sh build/release/app/talvoren

test: deps
	bash scripts/format-check.sh
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)
	JOBS=$(JOBS) bash scripts/tidy.sh
	ctest --preset debug -j $(JOBS)
	JOBS=$(JOBS) bash scripts/tsan-test.sh
	JOBS=$(JOBS) bash scripts/package-config-test.sh

# The Debian package (Install section of the README): a release build without
# -march=native (every lane variant is in it, chosen at run time), without
# tests or benchmarks, packed by CPack.
PACKAGE_DIR ?= build/package

package: deps
	cmake -S . -B $(PACKAGE_DIR) -DCMAKE_BUILD_TYPE=Release -DTALVOREN_NATIVE=OFF \
	  -DTALVOREN_BUILD_TESTS=OFF -DTALVOREN_BUILD_BENCH=OFF
	cmake --build $(PACKAGE_DIR) -j $(JOBS)
	cd $(PACKAGE_DIR) && cpack -G DEB
