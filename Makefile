# Kestrune's two set-up commands are `make demo` and `make test`; both
# install what they need first (see scripts/ensure-packages).
BUILD_PACKAGES := cmake g++ make pkg-config libgtest-dev libgmock-dev libvterm-dev
TEST_PACKAGES := $(BUILD_PACKAGES) faketime libfaketime
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

RELEASE := build/release
SANITIZE := build/sanitize

.PHONY: all build test demo package install-deps clean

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

demo: build
	@scripts/demo $(RELEASE)/kestrune

package: build
	@cd $(RELEASE) && cpack -G DEB >/dev/null && ls -1 $(CURDIR)/$(RELEASE)/*.deb

clean:
	rm -rf build
