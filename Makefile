# Front doors. Each target does all set-up itself (installs what is missing, configures,
# builds) so that it works on a fresh Debian 12 machine.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja

.PHONY: all bootstrap build asan run test test-release test-asan clean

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

run: build
	@if [ -d examples/sysroot/etc ]; then \
	  $(BUILD)/bin/hvxhost --root examples/sysroot; \
	else \
	  $(BUILD)/bin/hvxhost --info; \
	fi

test-release: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: asan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

test: test-release test-asan

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

.PHONY: package install-check

# The Debian package, written into $(BUILD)/.
package: build
	cd $(BUILD) && cpack -G DEB

# Installs into a temporary prefix, builds a consumer project against it and runs the host
# from the unpacked Debian package.
install-check: build
	scripts/check-install $(BUILD) $(CURDIR)
