# Set-up for users and CI: installs the Debian packages that are missing, builds, runs.
PACKAGES := cmake g++ make ninja-build pkg-config libncurses-dev libgtest-dev libgmock-dev \
            libbenchmark-dev libcups2-dev python3 python3-pexpect tmux clang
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
