# Kestrune's two set-up commands are `make demo` and `make test`.  `make
# build` needs a C++ compiler, make and CMake alone; the tests need more,
# which `make test` installs first when run as root (scripts/ensure-packages).
PREFIX ?= /usr/local
DESTDIR ?=
BUILD_PACKAGES := cmake g++ make
TEST_PACKAGES := $(BUILD_PACKAGES) pkg-config libgtest-dev libgmock-dev libvterm-dev faketime libfaketime \
  dpkg-dev lintian acl attr strace
# The distribution's default clang and its matching runtime, whatever its version.
FUZZ_PACKAGES := cmake make clang libclang-rt-dev
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

RELEASE := build/release
SANITIZE := build/sanitize
FUZZ := build/fuzz
PACKAGE := build/package

# make fuzz: each fuzz target for FUZZ_SECONDS (the three side by side);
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
  test-build sanitize-build

all: build

build:
	@scripts/ensure-packages $(BUILD_PACKAGES)
	@$(QUIET_BUILD) $(RELEASE) -DCMAKE_BUILD_TYPE=Release
	@for program in kestrune kestrune-check; do \
	  [ -x $(RELEASE)/$$program ] && echo "built $(RELEASE)/$$program"; done; true

test:
	@scripts/ensure-packages $(TEST_PACKAGES) $(FUZZ_PACKAGES)
	@RELEASE=$(RELEASE) SANITIZE=$(SANITIZE) FUZZ=$(FUZZ) JOBS=$(JOBS) \
	  SWEEP_FILES=$(SWEEP_CI_FILES) SWEEP_WORKERS=$(SWEEP_WORKERS) SWEEP_SEED=$(SWEEP_SEED) \
	  FUZZ_SECONDS=$(FUZZ_SMOKE_SECONDS) scripts/test-stages

test-build:
	@scripts/ensure-packages $(TEST_PACKAGES)
	@$(QUIET_BUILD) $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_TESTS=ON

fuzz-build:
	@scripts/ensure-packages $(FUZZ_PACKAGES)
	@$(QUIET_BUILD) $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DKESTRUNE_FUZZ=ON -DKESTRUNE_TESTS=OFF

fuzz: fuzz-build
	@echo "== fuzz targets, $(FUZZ_SECONDS) s each"
	@fuzz/run $(FUZZ) $(FUZZ_SECONDS)

sweep: test-build
	@$(RELEASE)/tests/list_sweep --files $(SWEEP_FILES) --workers $(SWEEP_WORKERS) --seed $(SWEEP_SEED) \
	  --failures $(RELEASE)/sweep-failures

demo: build
	@scripts/demo $(RELEASE)/kestrune

# The programs, their man pages and share/doc/kestrune, below $(DESTDIR)$(PREFIX).
# INSTALL_FROM names another build tree to install as it stands (the tests do).
INSTALL_FROM ?= $(RELEASE)
INSTALL_NEEDS := $(if $(filter $(RELEASE),$(INSTALL_FROM)),build)

install: $(INSTALL_NEEDS)
	@DESTDIR=$(DESTDIR) cmake --install $(INSTALL_FROM) --prefix $(PREFIX) \
	  | sed -n 's/^-- \(Installing\|Up-to-date\): /installed /p'

uninstall: $(INSTALL_NEEDS)
	@DESTDIR=$(DESTDIR) scripts/uninstall $(INSTALL_FROM) $(PREFIX)

package:
	@scripts/ensure-packages $(BUILD_PACKAGES) dpkg-dev
	@$(QUIET_BUILD) $(PACKAGE) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr
	@cd $(PACKAGE) && cpack -G DEB >cpack.log 2>&1 || { cat cpack.log; exit 1; }
	@ls -1 $(CURDIR)/$(PACKAGE)/*.deb

# docs/run.svg, drawn from the terminal harness's screen of two real runs.
pictures: test-build
	@scripts/pictures $(RELEASE)/tests/draw_run docs/run.svg

clean:
	rm -rf build
