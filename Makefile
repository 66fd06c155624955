# smskit — the two set-up commands are `make demo` and `make test`; both install the Debian
# packages they need when they are missing.

JOBS        ?= $(shell nproc)
# Tests mostly wait on pseudo-terminals, child processes and peers: three per core keep it busy.
TEST_JOBS   ?= $(shell echo $$(( $(JOBS) * 3 )))
BUILD       ?= build
FUZZ_SECONDS ?= 60
CMAKE_GEN   := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

BUILD_PKGS := cmake g++ clang ninja-build pkg-config libgtest-dev libgmock-dev libcli11-dev nlohmann-json3-dev libstb-dev
BENCH_PKGS := libbenchmark-dev libgammu-dev libgsmme-dev libosmocore-dev
FUZZ_PKGS  := clang libclang-rt-14-dev
# What the tests drive or read besides the build packages (independent peers, optional views).
TEST_PKGS  := gammu qtbase5-dev fonts-dejavu-core tshark kannel

# Installs whatever of the given packages is missing (apt-get update first, once), without
# recommended packages.
define ensure_pkgs
	@missing=""; for p in $(1); do dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  SUDO=""; [ "$$(id -u)" -eq 0 ] || SUDO=sudo; \
	  $$SUDO apt-get -o DPkg::Lock::Timeout=900 update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends $$missing; \
	fi
endef

test-deps: deps
	$(if $(strip $(TEST_PKGS)),$(call ensure_pkgs,$(TEST_PKGS)))

.PHONY: all deps test-deps bench-deps fuzz-deps demo test bench fuzz install clean

all: demo

deps:
	$(call ensure_pkgs,$(BUILD_PKGS))

bench-deps: deps
	$(call ensure_pkgs,$(BENCH_PKGS))

fuzz-deps: deps
	$(call ensure_pkgs,$(FUZZ_PKGS))

demo: deps
	@test -f $(BUILD)/release/CMakeCache.txt || cmake -S . -B $(BUILD)/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSMSKIT_TESTS=OFF
	cmake --build $(BUILD)/release -j $(JOBS) --target smskit_tool
	$(BUILD)/release/tools/smskit/smskit demo

test: test-deps
	@test -f $(BUILD)/asan/CMakeCache.txt || cmake -S . -B $(BUILD)/asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DSMSKIT_SANITIZE=ON
	cmake --build $(BUILD)/asan -j $(JOBS)
	cd $(BUILD)/asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest -j $(TEST_JOBS) --output-on-failure --timeout 300

# Warnings are not fatal in the benchmark build: g++ 12 reports false -Wrestrict positives on
# std::string at -O3; the debug and sanitizer builds keep -Werror.
bench: bench-deps
	@test -f $(BUILD)/bench/CMakeCache.txt || cmake -S . -B $(BUILD)/bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DSMSKIT_TESTS=OFF -DSMSKIT_TOOL=OFF -DSMSKIT_BENCH=ON
	cmake --build $(BUILD)/bench -j $(JOBS)
	bench/run $(BUILD)/bench

fuzz: fuzz-deps
	@test -f $(BUILD)/fuzz/CMakeCache.txt || CC=clang CXX=clang++ cmake -S . -B $(BUILD)/fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSMSKIT_TESTS=OFF -DSMSKIT_TOOL=OFF -DSMSKIT_FUZZ=ON
	cmake --build $(BUILD)/fuzz -j $(JOBS)
	fuzz/run $(BUILD)/fuzz $(FUZZ_SECONDS)

install: deps
	@test -f $(BUILD)/release/CMakeCache.txt || cmake -S . -B $(BUILD)/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSMSKIT_TESTS=OFF
	cmake --build $(BUILD)/release -j $(JOBS)
	cmake --install $(BUILD)/release $(if $(PREFIX),--prefix $(PREFIX))

clean:
	rm -rf $(BUILD)
