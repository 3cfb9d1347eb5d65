# Set-up for users and CI: installs the Debian packages that are missing, builds, runs.
PACKAGES := cmake g++ make ninja-build pkg-config libncurses-dev libgtest-dev libgmock-dev \
            libbenchmark-dev libcups2-dev cups-daemon python3 python3-pexpect tmux clang groff-base \
            libxlsxwriter-dev libzip-dev libexpat1-dev gnumeric python3-openpyxl python3-pandas \
            libreoffice-calc-nogui acl attr
SUDO := $(shell [ "$$(id -u)" -eq 0 ] || echo sudo)
JOBS := $(shell nproc 2>/dev/null || echo 2)
CTEST_JOBS ?= $(JOBS)

.PHONY: all deps build demo check test clean

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing packages:" $$missing; \
	  $(SUDO) apt-get update && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi

build/build.ninja:
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSW7240_TESTS=OFF

build: deps build/build.ninja
	cmake --build build -j $(JOBS)

demo: build
	@tools/demo.sh

build-check/build.ninja:
	cmake -S . -B build-check -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSW7240_SANITIZE=ON

check: deps build-check/build.ninja
	cmake --build build-check -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build-check --output-on-failure -j $(CTEST_JOBS)

test: check

clean:
	rm -rf build build-check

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
	@$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGES) $(FUZZ_PACKAGES)"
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
.PHONY: bench
bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSW7240_BENCH=ON -DSW7240_TESTS=OFF
	cmake --build build-bench -j $(JOBS)
	build-bench/bench/sw7240_bench --benchmark_min_time=0.2
	@for s in bench/*.sh bench/*.py; do [ -f "$$s" ] || continue; echo "== $$s"; \
	  case "$$s" in *.py) python3 "$$s" --build-dir build-bench ;; *) bash "$$s" build-bench ;; esac; done

# The program in six terminal emulators under a virtual X display (not part of check): PNG
# screenshots per scene and emulator, a contact sheet per scene and the hot-key contrast
# measured from the pixels, in build-look/.
LOOK_PACKAGES := xvfb xterm rxvt-unicode stterm kitty alacritty xfce4-terminal dbus-daemon \
                 imagemagick xdotool fonts-dejavu-core ncurses-term

.PHONY: look
look:
	@$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGES) $(LOOK_PACKAGES)"
	@$(MAKE) --no-print-directory build
	python3 tools/look.py --binary build/sw7240 --out build-look

# Installation: the program, the radio simulator and the manual page. `make install` builds
# first; install-files only copies what BUILD_DIR holds (packagers and tests use it).
PREFIX ?= /usr/local
BINDIR ?= $(PREFIX)/bin
MANDIR ?= $(PREFIX)/share/man
BUILD_DIR ?= build

.PHONY: install install-files
install: build
	@$(MAKE) --no-print-directory install-files

install-files:
	install -d $(DESTDIR)$(BINDIR) $(DESTDIR)$(MANDIR)/man1
	install -m 755 $(BUILD_DIR)/sw7240 $(DESTDIR)$(BINDIR)/sw7240
	install -m 755 $(BUILD_DIR)/radio_sim $(DESTDIR)$(BINDIR)/sw7240-radio-sim
	install -m 644 man/sw7240.1 $(DESTDIR)$(MANDIR)/man1/sw7240.1
