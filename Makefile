# Front doors. Each target does all set-up itself (installs what is missing, configures,
# builds) so that it works on a fresh Debian 12 machine.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja

.PHONY: all bootstrap build asan run run-build test test-release test-asan clean format format-check

all: build

bootstrap:
	@scripts/bootstrap

$(BUILD)/build.ninja: | bootstrap
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN_BUILD)/build.ninja: | bootstrap
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DHVX_SANITIZE=ON -DHVX_BENCH=OFF

build: bootstrap $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

asan: bootstrap $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# The demo: builds only what it runs (hvxhost, the host libraries, the plug-in and its schema
# file). Set-up and build messages go to standard error, so that standard output is the demo's
# instances alone.
RUN_TARGETS = hvxhost hvxcore pluginmgr eventlog eventlog_schema

run:
	@$(MAKE) --no-print-directory run-build >&2
	@if [ -d examples/sysroot/etc ]; then \
	  $(BUILD)/bin/hvxhost --root examples/sysroot; \
	else \
	  $(BUILD)/bin/hvxhost --info; \
	fi

run-build: bootstrap $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS)

test-release: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: asan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

test: test-release test-asan

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

# Every C++ file that git tracks, fuzz corpora aside.
FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h' | grep -v '^fuzz/corpus/')

format: bootstrap
	clang-format -i $(FORMAT_FILES)

format-check: bootstrap
	clang-format --dry-run --Werror $(FORMAT_FILES)

# Static analysis over the project's own sources, with the build's compile_commands.json.
# The host interface fixes many parameters as by-value strings; cppcheck's passedByValue
# would ask to change those signatures, so it is off.
# The install test's consumer project builds against installed headers, outside this build's
# compile_commands.json, so it is left out.
LINT_SOURCES = $(shell git ls-files 'src/*.cpp' 'host/*.cpp' 'tests/*.cpp' 'bench/*.cpp' \
                 | grep -v '^tests/install/consumer/')

# clang-tidy runs on every source at once, each with the options of its build; the database is
# copied with C++23 spelt c++2b, the name that clang 14 knows it by.
TIDY_DB = $(BUILD)/tidy
.PHONY: tidy cppcheck lint
tidy: build
	@mkdir -p $(TIDY_DB)
	sed -e 's/-std=gnu++23/-std=gnu++2b/g' -e 's/-std=c++23/-std=c++2b/g' \
	  $(BUILD)/compile_commands.json >$(TIDY_DB)/compile_commands.json
	run-clang-tidy -p $(TIDY_DB) -j $(JOBS) -quiet \
	  -clang-tidy-binary $(CURDIR)/scripts/clang-tidy-strict $(LINT_SOURCES)

cppcheck: bootstrap
	cppcheck --error-exitcode=1 --quiet --enable=warning,performance,portability --std=c++17 \
	  --inline-suppr --suppress=passedByValue --suppress=missingIncludeSystem \
	  -I include -I host/core -I src src host

lint: format-check tidy cppcheck

.PHONY: package install-check

# The Debian package, written into $(BUILD)/.
package: build
	cd $(BUILD) && cpack -G DEB

# Installs into a temporary prefix, builds a consumer project against it and runs the host
# from the unpacked Debian package.
install-check: build
	scripts/check-install $(BUILD) $(CURDIR)

# Benchmarks: a Release build in build-release/, every Google Benchmark there for a short
# while, then the end-to-end runs on generated trees (BENCH_SCALE=0.01 for a smoke run).
BENCH_BUILD ?= build-release
BENCH_SCALE ?= 1
BENCH_MIN_TIME ?= 0.2

.PHONY: bench
bench: bootstrap
	cmake -S . -B $(BENCH_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DHVX_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@set -e; for b in $(BENCH_BUILD)/bench/*_bench; do \
	  [ -x "$$b" ] || continue; \
	  echo "== $$b"; "$$b" --benchmark_min_time=$(BENCH_MIN_TIME); \
	done
	bench/e2e.sh --build $(BENCH_BUILD) --scale $(BENCH_SCALE)

# Fuzzing (clang, build-fuzz/): every fuzz target for FUZZ_SECONDS on a working copy of its
# corpus; inputs that fail are kept in fuzz/corpus/<target>/. fuzz-smoke: the short run that
# the test suite also makes.
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 20

.PHONY: fuzz fuzz-smoke
fuzz: bootstrap
	scripts/fuzz-smoke --seconds $(FUZZ_SECONDS)

fuzz-smoke: bootstrap
	scripts/fuzz-smoke --seconds $(FUZZ_SMOKE_SECONDS)
