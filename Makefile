# The commands of the README:
#   make run      install what the app needs, build, start the app
#   make test     install what the tests need too, build with the sanitizers, run every test
#   make install  build and install the app under PREFIX (default /usr/local)
#   make package  build the Debian package (build/release/vude_<version>_amd64.deb)
# Every build runs JOBS compilers at a time (default: one per core).
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
CMAKE_GENERATE = cmake -S . -G Ninja -Wno-dev --log-level=WARNING
RUN_PACKAGES = scripts/packages.txt
TEST_PACKAGES = $(RUN_PACKAGES) scripts/test-packages.txt
RELEASE_DIR = $(BUILD_DIR)/release

# Recipes are bash with pipefail, so a filtered build still fails when it fails.
SHELL := /bin/bash
.SHELLFLAGS := -o pipefail -c

.PHONY: setup setup-test build run test bench install package clean

setup:
	@scripts/setup $(RUN_PACKAGES)

setup-test:
	@scripts/setup $(TEST_PACKAGES)

# Quiet when nothing changed: configured once (ninja reruns CMake itself when a
# CMake file changes), and ninja's lines for an empty build left out.
QUIET_NINJA = { grep -vxE 'ninja: no work to do\.|\[0/[0-9]+\] Re-checking globbed directories\.\.\.' || true; }
# The release is built with Debian's hardening flags, as dpkg-buildflags gives
# them to a package's build (bind-now included); configured again only when
# they are not the ones its cache holds.
BUILD_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
build: setup
	@cxxflags="$$($(BUILD_FLAGS) CPPFLAGS) $$($(BUILD_FLAGS) CXXFLAGS)"; ldflags="$$($(BUILD_FLAGS) LDFLAGS)"; \
	grep -qxF "CMAKE_CXX_FLAGS:STRING=$$cxxflags" $(RELEASE_DIR)/CMakeCache.txt 2>/dev/null || \
		$(CMAKE_GENERATE) -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DVUDE_BUILD_TESTS=OFF -DVUDE_BUILD_BENCHMARKS=OFF -DCMAKE_CXX_FLAGS="$$cxxflags" \
		-DCMAKE_EXE_LINKER_FLAGS="$$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$$ldflags" \
		-DCMAKE_MODULE_LINKER_FLAGS="$$ldflags"
	@cmake --build $(RELEASE_DIR) -j $(JOBS) | $(QUIET_NINJA)

run: build
	@scripts/run-app $(RELEASE_DIR)/Vude/vude

# The benchmarks are built here too (never run), so they cannot rot unseen.
test: setup-test
	@$(CMAKE_GENERATE) -B $(BUILD_DIR)/test -DCMAKE_BUILD_TYPE=Debug -DVUDE_SANITIZE=ON \
		-DVUDE_BUILD_BENCHMARKS=ON
	@cmake --build $(BUILD_DIR)/test -j $(JOBS)
	@ctest --test-dir $(BUILD_DIR)/test --output-on-failure --no-tests=error -j $(JOBS)

# Benchmarks are not tests: built optimised, run on demand, never under ctest.
bench: setup-test
	@scripts/setup scripts/bench-packages.txt
	@$(CMAKE_GENERATE) -B $(BUILD_DIR)/bench -DCMAKE_BUILD_TYPE=Release -DVUDE_BUILD_TESTS=OFF
	@cmake --build $(BUILD_DIR)/bench -j $(JOBS)
	@for program in $(BUILD_DIR)/bench/bench/*Bench; do echo "== $$program"; "$$program"; done

install: build
	cmake --install $(RELEASE_DIR) --prefix $(PREFIX)

package: build
	@rm -f $(RELEASE_DIR)/vude_*.deb
	cd $(RELEASE_DIR) && cpack
	@scripts/check-package $(RELEASE_DIR)/vude_*.deb

clean:
	rm -rf $(BUILD_DIR)
