# The two commands: `make run` and `make test`. The rest serves CI and
# developers.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60
FUZZ_WORKERS ?= 4
# A test that hangs fails after this many seconds instead of holding the run
# (the end-to-end tests set their own).
TEST_TIMEOUT ?= 300

.PHONY: all deps configure configure-program build test run deb test-asan test-tsan fuzz-build fuzz-smoke fuzz-long ci clean format

all: build

# What each goal needs: `scripts/install-deps run|deb|test`.
deps:
	./scripts/install-deps test

# The tests and benchmarks are configured only for the goals that build them,
# so the program alone needs none of their packages.
configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVANTOREL_TESTS=ON -DVANTOREL_BENCH=ON

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout $(TEST_TIMEOUT)

# The package set of the goal asking (deb asks for its own, once).
PROGRAM_DEPS = run
configure-program:
	./scripts/install-deps $(PROGRAM_DEPS)
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVANTOREL_TESTS=OFF -DVANTOREL_BENCH=OFF

run: configure-program
	cmake --build $(BUILD) -j $(JOBS) --target vantorel
	./scripts/run-vantorel $(BUILD)

# The Debian package, in $(BUILD): vantorel_VERSION_ARCH.deb.
deb: PROGRAM_DEPS = deb
deb: configure-program
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && cpack -G DEB

# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer
# (the desktop end-to-end tests need the normal build).
test-asan: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVANTOREL_SANITIZE=ON -DVANTOREL_BENCH=OFF
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j $(JOBS) --timeout $(TEST_TIMEOUT) -LE e2e

# The reader, writer and control tests under ThreadSanitizer: a load or an
# encode spreads its frames over worker threads.
TSAN_FLAGS = -fsanitize=thread -fno-omit-frame-pointer
test-tsan: deps
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_FLAGS="$(TSAN_FLAGS)" -DCMAKE_CXX_FLAGS="$(TSAN_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DVANTOREL_QT=OFF -DVANTOREL_BENCH=OFF
	cmake --build build-tsan -j $(JOBS) --target reader_tests writer_tests gif_control_tests \
	  gifframes gifrecode
	for t in reader writer gif_control; do \
	  TSAN_OPTIONS="halt_on_error=1 exitcode=66" \
	    ctest --test-dir build-tsan/tests/$$t --output-on-failure -j $(JOBS) --timeout $(TEST_TIMEOUT) || exit 1; \
	done

fuzz-build: deps
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DVANTOREL_FUZZ=ON -DVANTOREL_TESTS=OFF -DVANTOREL_BENCH=OFF -DVANTOREL_QT=OFF
	cmake --build build-fuzz -j $(JOBS)

# A short run of every fuzz target.
fuzz-smoke: fuzz-build
	./scripts/fuzz-smoke build-fuzz $(FUZZ_SECONDS)

# A longer run of one target: make fuzz-long TARGET=parse FUZZ_WORKERS=8 FUZZ_SECONDS=3600
fuzz-long: fuzz-build
	./scripts/fuzz-long build-fuzz $(TARGET) $(FUZZ_WORKERS) $(FUZZ_SECONDS)

ci: test test-asan test-tsan fuzz-smoke

format:
	find platform gif shell tests bench fuzz tools -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz
