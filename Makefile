# Kestrune's two set-up commands are `sh scripts/setup demo` and `sh
# scripts/setup test`, which install make where it is missing and run
# `make demo` and `make test`.  `make build` needs a C++ compiler, make and
# CMake alone; the tests need more, which `make test` installs first, as
# root or through sudo (scripts/ensure-packages).
PREFIX ?= /usr/local
DESTDIR ?=
BUILD_PACKAGES := cmake g++ make
# make package builds with Debian's own tools (debian/).
PACKAGE_PACKAGES := $(BUILD_PACKAGES) debhelper dpkg-dev
TEST_PACKAGES := $(PACKAGE_PACKAGES) pkg-config libgtest-dev libgmock-dev libvterm-dev faketime libfaketime \
  lintian mandoc systemd strace acl attr
# The distribution's default clang and its matching runtime, whatever its version.
FUZZ_PACKAGES := cmake make clang libclang-rt-dev
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

RELEASE := build/release
SANITIZE := build/sanitize
FUZZ := build/fuzz
PACKAGE := build/package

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
# package build leaves them warnings.
build:
	@scripts/ensure-packages $(BUILD_PACKAGES)
	@$(QUIET_BUILD) $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_WERROR=ON
	@for program in kestrune kestrune-check; do \
	  [ -x $(RELEASE)/$$program ] && echo "built $(RELEASE)/$$program"; done; true

test:
	@scripts/ensure-packages $(TEST_PACKAGES) $(FUZZ_PACKAGES)
	@RELEASE=$(RELEASE) SANITIZE=$(SANITIZE) FUZZ=$(FUZZ) JOBS=$(JOBS) \
	  SWEEP_FILES=$(SWEEP_CI_FILES) SWEEP_WORKERS=$(SWEEP_WORKERS) SWEEP_SEED=$(SWEEP_SEED) \
	  FUZZ_SECONDS=$(FUZZ_SMOKE_SECONDS) scripts/test-stages

test-build:
	@scripts/ensure-packages $(TEST_PACKAGES)
	@$(QUIET_BUILD) $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_TESTS=ON -DKESTRUNE_WERROR=ON

fuzz-build:
	@scripts/ensure-packages $(FUZZ_PACKAGES)
	@$(QUIET_BUILD) $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DKESTRUNE_FUZZ=ON -DKESTRUNE_TESTS=OFF -DKESTRUNE_WERROR=ON

fuzz: fuzz-build
	@echo "== fuzz targets, $(FUZZ_SECONDS) s each"
	@fuzz/run $(FUZZ) $(FUZZ_SECONDS)

sweep: test-build
	@$(RELEASE)/tests/list_sweep --files $(SWEEP_FILES) --workers $(SWEEP_WORKERS) --seed $(SWEEP_SEED) \
	  --failures $(RELEASE)/sweep-failures

demo: build
	@scripts/demo $(RELEASE)/kestrune

# The programs, their man pages and share/doc/kestrune, below $(DESTDIR)$(PREFIX),
# from a tree `make build` built: install and uninstall never build, so that
# `sudo make install` leaves no root-owned file in the tree.  INSTALL_FROM
# names another build tree to install as it stands (the tests do).
INSTALL_FROM ?= $(RELEASE)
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
	@scripts/package $(PACKAGE)

# docs/run.svg, drawn from the terminal harness's screen of two real runs.
pictures: test-build
	@scripts/pictures $(RELEASE)/tests/draw_run docs/run.svg

# The two set-up commands in a fresh minimal Debian root, from a clone of
# HEAD in its /root (docs/reliability.md).  Needs root and the registry.
fresh:
	@scripts/fresh

clean:
	rm -rf build
