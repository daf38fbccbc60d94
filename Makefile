# Kestrune's two set-up commands are `sh scripts/setup demo` and `sh
# scripts/setup test`, which install make where it is missing and run
# `make demo` and `make test`.  Those install the Debian packages they need
# first, as root or through sudo (scripts/ensure-packages); `make build`
# installs nothing: it needs a C++20 compiler, make and CMake alone.
PREFIX ?= /usr/local
DESTDIR ?=
BUILD_PACKAGES := cmake g++ make
# make package builds with Debian's own tools (debian/).
PACKAGE_PACKAGES := $(BUILD_PACKAGES) debhelper dpkg-dev
TEST_PACKAGES := $(PACKAGE_PACKAGES) pkg-config libgtest-dev libgmock-dev libvterm-dev faketime libfaketime \
  lintian mandoc systemd strace acl attr logrotate bindfs
# The distribution's default clang and its matching runtime, whatever its version.
FUZZ_PACKAGES := cmake make clang libclang-rt-dev
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

RELEASE_DIR := build/release
SANITIZE_DIR := build/sanitize
FUZZ_DIR := build/fuzz
PACKAGE_DIR := build/package

# make fuzz: each fuzz target for FUZZ_SECONDS (all side by side);
# make test runs them for FUZZ_SMOKE_SECONDS.  make sweep: SWEEP_FILES bad
# list files through the release binary; make test runs SWEEP_CI_FILES.
FUZZ_SECONDS ?= 300
FUZZ_SMOKE_SECONDS ?= 20
SWEEP_FILES ?= 100000
SWEEP_CI_FILES ?= 10000
SWEEP_WORKERS ?= 4
SWEEP_SEED ?= 1

# Builds print nothing but their errors: no directory changes, no progress.
QUIET_BUILD = JOBS=$(JOBS) scripts/quiet-build

.PHONY: all build test demo package install uninstall pictures clean fuzz fuzz-build sweep \
  test-build sanitize-build fresh

all: build

# The project's own builds treat warnings as errors (KESTRUNE_WERROR); the
# package build leaves them warnings.  A build installs nothing; without
# CMake or a compiler it says what to install.
NEEDS_BUILD_TOOLS = make build needs CMake 3.25 or later and a C++20 compiler: on Debian, \
  sh scripts/setup demo installs them (or, as root, apt-get install $(BUILD_PACKAGES))
build:
	@command -v cmake >/dev/null || { echo "$(NEEDS_BUILD_TOOLS)" >&2; exit 1; }
	@NEEDS_BUILD_TOOLS="$(NEEDS_BUILD_TOOLS)" $(QUIET_BUILD) $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_WERROR=ON
	@for program in kestrune kestrune-check; do \
	  [ -x $(RELEASE_DIR)/$$program ] && echo "built $(RELEASE_DIR)/$$program"; done; true

test:
	@scripts/ensure-packages $(TEST_PACKAGES) $(FUZZ_PACKAGES)
	@RELEASE_DIR=$(RELEASE_DIR) SANITIZE_DIR=$(SANITIZE_DIR) FUZZ_DIR=$(FUZZ_DIR) JOBS=$(JOBS) \
	  SWEEP_FILES=$(SWEEP_CI_FILES) SWEEP_WORKERS=$(SWEEP_WORKERS) SWEEP_SEED=$(SWEEP_SEED) \
	  FUZZ_SECONDS=$(FUZZ_SMOKE_SECONDS) scripts/test-stages

test-build:
	@scripts/ensure-packages $(TEST_PACKAGES)
	@$(QUIET_BUILD) $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_TESTS=ON -DKESTRUNE_WERROR=ON

fuzz-build:
	@scripts/ensure-packages $(FUZZ_PACKAGES)
	@$(QUIET_BUILD) $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DKESTRUNE_FUZZ=ON -DKESTRUNE_TESTS=OFF -DKESTRUNE_WERROR=ON

fuzz: fuzz-build
	@echo "== fuzz targets, $(FUZZ_SECONDS) s each"
	@fuzz/run $(FUZZ_DIR) $(FUZZ_SECONDS)

sweep: test-build
	@$(RELEASE_DIR)/tests/list_sweep --files $(SWEEP_FILES) --workers $(SWEEP_WORKERS) --seed $(SWEEP_SEED) \
	  --failures $(RELEASE_DIR)/sweep-failures

# The demo is a set-up command: it installs what the build needs first.
demo:
	@scripts/ensure-packages $(BUILD_PACKAGES)
	@$(MAKE) --no-print-directory build
	@scripts/demo $(RELEASE_DIR)/kestrune

# The programs, their man pages and share/doc/kestrune, below $(DESTDIR)$(PREFIX),
# from a tree `make build` built: install and uninstall never build, so that
# `sudo make install` leaves no root-owned file in the tree.  INSTALL_FROM
# names another build tree to install as it stands (the tests do).
INSTALL_FROM ?= $(RELEASE_DIR)
BUILT = test -x "$(INSTALL_FROM)/kestrune" -a -x "$(INSTALL_FROM)/kestrune-check" || \
  { echo "$(INSTALL_FROM) holds no built programs: run make build first" >&2; exit 1; }

install:
	@$(BUILT)
	@DESTDIR="$(DESTDIR)" scripts/install install "$(INSTALL_FROM)" "$(PREFIX)"

uninstall:
	@$(BUILT)
	@DESTDIR="$(DESTDIR)" scripts/install uninstall "$(INSTALL_FROM)" "$(PREFIX)"

# The Debian package (debian/), built by dpkg-buildpackage on a copy of the
# tree in build/package, where the .deb is left; the tests are make test's.
package:
	@scripts/ensure-packages $(PACKAGE_PACKAGES)
	@scripts/package $(PACKAGE_DIR)

# docs/run.svg, drawn from the terminal harness's screen of two real runs.
pictures: test-build
	@scripts/pictures $(RELEASE_DIR)/tests/draw_run docs/run.svg

# The two set-up commands in a fresh minimal Debian root, from a clone of
# HEAD in its /root (docs/reliability.md).  Needs root and the registry.
# RELEASE: the root's Debian release, bookworm or trixie; the host's unless given.
RELEASE ?=
fresh:
	@scripts/fresh $(RELEASE)

clean:
	rm -rf build
