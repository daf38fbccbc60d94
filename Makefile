# Kestrune's two set-up commands are `make demo` and `make test`; both
# install what they need first (see scripts/ensure-packages).
BUILD_PACKAGES := cmake g++ make pkg-config libgtest-dev libgmock-dev libvterm-dev
FUZZ_PACKAGES := cmake make clang libclang-rt-14-dev
TEST_PACKAGES := $(BUILD_PACKAGES) faketime libfaketime clang libclang-rt-14-dev
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

RELEASE := build/release
SANITIZE := build/sanitize
FUZZ := build/fuzz

# make fuzz: each fuzz target for FUZZ_SECONDS (the three side by side);
# make test runs them for FUZZ_SMOKE_SECONDS.  make sweep: SWEEP_FILES bad
# list files through the release binary; make test runs SWEEP_CI_FILES.
FUZZ_SECONDS ?= 300
FUZZ_SMOKE_SECONDS ?= 20
SWEEP_FILES ?= 100000
SWEEP_CI_FILES ?= 10000
SWEEP_WORKERS ?= 4
SWEEP_SEED ?= 1

.PHONY: all build test demo package install-deps clean fuzz fuzz-build sweep

all: build

build:
	@scripts/ensure-packages $(BUILD_PACKAGES)
	@cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)

test:
	@scripts/ensure-packages $(TEST_PACKAGES)
	@cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)
	@cmake -S . -B $(SANITIZE) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUNE_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE) -j $(JOBS)
	@echo "== test suite (release build)"
	@cd $(RELEASE) && ctest --output-on-failure -j $(JOBS)
	@echo "== test suite (address and undefined-behaviour sanitizers)"
	@cd $(SANITIZE) && ctest --output-on-failure -j $(JOBS)
	@echo "== sweep of bad list files (release build)"
	@$(RELEASE)/tests/list_sweep --files $(SWEEP_CI_FILES) --workers $(SWEEP_WORKERS) --seed $(SWEEP_SEED) \
	  --failures $(RELEASE)/sweep-failures
	@$(MAKE) --no-print-directory fuzz-build
	@echo "== fuzz targets, smoke run of $(FUZZ_SMOKE_SECONDS) s each"
	@fuzz/run $(FUZZ) $(FUZZ_SMOKE_SECONDS)

fuzz-build:
	@scripts/ensure-packages $(FUZZ_PACKAGES)
	@cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DKESTRUNE_FUZZ=ON -DKESTRUNE_TESTS=OFF >/dev/null
	@cmake --build $(FUZZ) -j $(JOBS) --target fuzz_field_reader fuzz_dos_names fuzz_rotation_list

fuzz: fuzz-build
	@echo "== fuzz targets, $(FUZZ_SECONDS) s each"
	@fuzz/run $(FUZZ) $(FUZZ_SECONDS)

sweep: build
	@scripts/ensure-packages faketime libfaketime
	@$(RELEASE)/tests/list_sweep --files $(SWEEP_FILES) --workers $(SWEEP_WORKERS) --seed $(SWEEP_SEED) \
	  --failures $(RELEASE)/sweep-failures

demo: build
	@scripts/demo $(RELEASE)/kestrune

package: build
	@cd $(RELEASE) && cpack -G DEB >/dev/null && ls -1 $(CURDIR)/$(RELEASE)/*.deb

clean:
	rm -rf build
