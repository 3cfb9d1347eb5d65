# SPDX-License-Identifier: GPL-3.0-or-later
# Set-up for users and CI: installs the Debian packages that are missing, builds, runs.
# Two sets: what building and running the program needs (make demo, build, install, deb), and
# what the tests add (make check, check-builds). One line per purpose; add a package to the
# line it serves, or a line of its own.
BUILD_PACKAGES := cmake g++ make ninja-build pkg-config
BUILD_PACKAGES += libncurses-dev libcups2-dev
BUILD_PACKAGES += libxlsxwriter-dev libzip-dev libexpat1-dev nlohmann-json3-dev

TEST_PACKAGES := libgtest-dev libgmock-dev
TEST_PACKAGES += clang dpkg-dev clang-format git
TEST_PACKAGES += python3 python3-pexpect tmux groff-base acl attr cups-daemon
# tmux and GNU screen hold a lone Esc back (tests/e2e/test_multiplexers.py).
TEST_PACKAGES += screen
# Terminal types beyond ncurses-base's, st and alacritty (tests/platform/tty_terminal_test.cpp).
TEST_PACKAGES += ncurses-term
TEST_PACKAGES += gnumeric python3-openpyxl python3-pandas libreoffice-calc-nogui
TEST_PACKAGES += chromium poppler-utils
# Radios behind a network serial server (tests/e2e/test_ser2net.py).
TEST_PACKAGES += ser2net
# Printing tests: lpstat, the text filters and the compiler of the Generic Text-Only driver.
TEST_PACKAGES += cups-client cups-filters cups-ppdc

# make deps installs both; a target that needs fewer names its own.
PACKAGES := $(BUILD_PACKAGES) $(TEST_PACKAGES)
SUDO := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)
JOBS := $(shell nproc 2>/dev/null || echo 2)
CTEST_JOBS ?= $(JOBS)

.PHONY: all deps build demo check test clean

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${db:Status-Abbrev}' $$p 2>/dev/null | grep -q '^ii' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing packages:" $$missing; \
	  $(SUDO) apt-get update && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi

# Only what building and running needs, for make demo, build and install.
.PHONY: build-deps
build-deps:
	@$(MAKE) --no-print-directory deps PACKAGES="$(BUILD_PACKAGES)"

build/build.ninja: | build-deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSW7240_TESTS=OFF

build: build-deps build/build.ninja
	cmake --build build -j $(JOBS)

demo: build
	@tools/demo.sh

# The checks: ASan+UBSan build with every test, warnings as errors, the formatting. CI runs
# check-builds as well. check configures every time, so that a folder made before an option
# changed gets it.
CONFIGURE_CHECK := cmake -S . -B build-check -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSW7240_SANITIZE=ON \
                   -DSW7240_WERROR=ON

build-check/build.ninja:
	$(CONFIGURE_CHECK)

check: deps
	$(CONFIGURE_CHECK)
	cmake --build build-check -j $(JOBS)
	tools/check_format.sh
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build-check --output-on-failure -j $(CTEST_JOBS)

# Debian's build flags (hardening, _FORTIFY_SOURCE) as CMake options; CMake reads no CPPFLAGS,
# so the preprocessor flags join the compiler's, as debhelper does.
DEBIAN_FLAGS = -DCMAKE_C_FLAGS="$$(dpkg-buildflags --get CFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)"

# The optimised gcc build with Debian's flags, as a packager builds, and clang; warnings as
# errors, each running the in-process tests (the end-to-end scripts run once, in check). Only
# the test binary and what it starts are built.
.PHONY: check-builds
check-builds: deps
	CC=gcc CXX=g++ cmake -S . -B build-gcc-release -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DSW7240_WERROR=ON $(DEBIAN_FLAGS)
	cmake --build build-gcc-release -j $(JOBS) --target sw7240_tests
	build-gcc-release/tests/sw7240_tests --gtest_brief=1
	CC=clang CXX=clang++ cmake -S . -B build-clang-debug -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DSW7240_WERROR=ON
	cmake --build build-clang-debug -j $(JOBS) --target sw7240_tests
	build-clang-debug/tests/sw7240_tests --gtest_brief=1

test: check

clean:
	rm -rf build build-check build-gcc-release build-clang-debug build-deb build-cross build-repro

# Printing through a real CUPS scheduler of the test's own with PDF queues (texttopdf), the
# program in tmux; about 40 s, as root: every table on one page on A4 and Letter, titles,
# lpoptions and instances, a paused queue, a scheduler that stops answering.
PRINT_PACKAGES := cups-filters cups-client poppler-utils

.PHONY: check-print
check-print: build-check/build.ninja
	@$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGES) $(PRINT_PACKAGES)"
	cmake --build build-check -j $(JOBS) --target sw7240
	python3 tests/e2e/print_through_cups.py --binary build-check/sw7240 --build-dir build-check

# Fuzzing (clang + libFuzzer): each target runs FUZZ_SECONDS; new inputs that add coverage are
# merged into tests/fuzz/corpus/<target>, crashes land in tests/fuzz/crashes/<target>.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= $(patsubst fuzz/%_fuzz.cpp,%,$(wildcard fuzz/*_fuzz.cpp))
FUZZ_PACKAGES := clang libclang-rt-14-dev

.PHONY: fuzz
fuzz:
	@$(MAKE) --no-print-directory deps PACKAGES="$(BUILD_PACKAGES) $(FUZZ_PACKAGES)"
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DSW7240_FUZZ=ON -DSW7240_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS)
	@set -e; for t in $(FUZZ_TARGETS); do \
	  mkdir -p tests/fuzz/corpus/$$t tests/fuzz/crashes/$$t build-fuzz/new-inputs/$$t; \
	  echo "== fuzz $$t for $(FUZZ_SECONDS) s"; \
	  build-fuzz/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=tests/fuzz/crashes/$$t/ build-fuzz/new-inputs/$$t tests/fuzz/corpus/$$t; \
	  build-fuzz/fuzz/fuzz_$$t -merge=1 tests/fuzz/corpus/$$t build-fuzz/new-inputs/$$t >/dev/null 2>&1; \
	done

# Benchmarks: Google Benchmark for the engines, scripts that time the real binary.
BENCH_PACKAGES := libbenchmark-dev python3

.PHONY: bench
bench:
	@$(MAKE) --no-print-directory deps PACKAGES="$(BUILD_PACKAGES) $(BENCH_PACKAGES)"
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSW7240_BENCH=ON -DSW7240_TESTS=OFF
	cmake --build build-bench -j $(JOBS)
	build-bench/bench/sw7240_bench --benchmark_min_time=0.2
	@for s in bench/*.sh bench/*.py; do [ -f "$$s" ] || continue; echo "== $$s"; \
	  case "$$s" in *.py) python3 "$$s" --build-dir build-bench ;; *) bash "$$s" build-bench ;; esac; done

# The program in six terminal emulators under a virtual X display (not part of check), in the
# designed colours and SW7240_COLORS=contrast: PNG screenshots per scene and emulator, a contact
# sheet per scene, the contrast ratios measured from the pixels, whether the shell's cursor came
# back as it was, and the first table against --version in each emulator, in build-look/.
LOOK_PACKAGES := python3 xvfb xterm rxvt-unicode stterm kitty alacritty xfce4-terminal dbus-daemon \
                 imagemagick xdotool fonts-dejavu-core ncurses-term

.PHONY: look
look:
	@$(MAKE) --no-print-directory deps PACKAGES="$(BUILD_PACKAGES) $(LOOK_PACKAGES)"
	@$(MAKE) --no-print-directory build
	python3 tools/look.py --binary build/sw7240 --out build-look

# Installation through CMake's install rules: the program, the simulator as sw7240-radio-sim,
# the manual pages, the bash completion, copyright and change log. `make install` builds first;
# install-files only installs what BUILD_DIR holds (tests use it).
PREFIX ?= /usr/local
BUILD_DIR ?= build

.PHONY: install install-files
install: build
	@$(MAKE) --no-print-directory install-files

install-files:
	DESTDIR="$(DESTDIR)" cmake --install "$(BUILD_DIR)" --prefix "$(PREFIX)"

# The Debian source and binary packages (debian/), built with Debian's hardening flags and the
# in-process tests by tools/make_deb.sh in build-deb/ and checked by lintian; SOURCE_DATE_EPOCH
# is the last commit's time unless set. tests/package/install_test.sh tries it on a clean system.
DEB_PACKAGES := debhelper dpkg-dev lintian git libgtest-dev libgmock-dev

.PHONY: deb
deb:
	@$(MAKE) --no-print-directory deps PACKAGES="$(BUILD_PACKAGES) $(DEB_PACKAGES)"
	tools/make_deb.sh

# The last commit packaged twice in two clones: the packages must be byte-identical.
.PHONY: check-reproducible
check-reproducible:
	@$(MAKE) --no-print-directory deps PACKAGES="$(BUILD_PACKAGES) $(DEB_PACKAGES)"
	tools/check_reproducible.sh

# The Raspberry Pi's Debian architectures, arm64 and armhf, cross-built with Debian's toolchains
# (Release and Debug, warnings as errors), the in-process tests under qemu-user, and --show,
# --export and a Clone In compared with the native build's byte for byte (tools/check_cross.sh).
# Not part of check: about ten minutes; as root or with sudo, since it adds the architectures.
CROSS_ARCHS := arm64 armhf
CROSS_LIBS := $(filter lib%-dev,$(BUILD_PACKAGES)) libgtest-dev libgmock-dev pkgconf
CROSS_PACKAGES := qemu-user python3 \
  $(foreach a,$(CROSS_ARCHS),crossbuild-essential-$(a) $(addsuffix :$(a),$(CROSS_LIBS)))

.PHONY: check-cross
check-cross:
	@for a in $(CROSS_ARCHS); do \
	  dpkg --print-foreign-architectures | grep -qx $$a || $(SUDO) dpkg --add-architecture $$a; done
	@$(MAKE) --no-print-directory deps PACKAGES="$(BUILD_PACKAGES) $(CROSS_PACKAGES)"
	tools/check_cross.sh

# The command line's per-file cost against cat (bench/cli_cost.py) for the arm64 and armhf
# builds of check-cross, under qemu-user, with Debian's cat and cmp of the same architecture.
.PHONY: bench-cross
bench-cross:
	tools/bench_cross.sh
