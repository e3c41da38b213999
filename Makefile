# The two set-up commands of the README: `make run` and `make test`. `make bench` runs the
# benchmarks: the in-process ones, then the Release binary in a pseudo-terminal against cp, then
# its command line on PDF and PostScript against qpdf and psselect.
# Everything else is CMake's.
JOBS ?= $(shell nproc)
CONFIGURE = cmake -S . -G Ninja -Wno-dev

.PHONY: run run-build run-deps build test bench deps includes format unit asan tsan fuzz fuzz-check fuzz-build clean install deb screenshots

# What building and running need (`make run`), and the rest that testing needs besides.
deps:
	@scripts/install-deps.sh

run-deps:
	@scripts/install-deps.sh run

run-build: run-deps
	@$(CONFIGURE) -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
	@cmake --build build --target morvane

run: run-build
	@./build/morvane

# The rooms' includes checked against scripts/rooms.txt; warnings are errors here; then the unit
# tests again under AddressSanitizer and UndefinedBehaviorSanitizer, and the sound, screen, split
# and flow tests (the tone player's thread, the presenter's sender of held frames, the split's
# reader and two writers) under ThreadSanitizer; then
# every fuzzer over its corpus and a few seconds more. Each stage's output goes to
# build-logs/STAGE.log; the terminal gets a line for each stage and a line of totals.
test:
	@scripts/run-tests.sh

includes:
	scripts/check-includes.sh

# The quick loop: `make build` builds only, `make unit` builds and runs every ctest test of the
# plain build (no sanitizer runs). The benchmarks are built too, so that they keep compiling.
build: deps
	$(CONFIGURE) -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_WERROR=ON -DMORVANE_BENCH=ON \
	  -DBUILD_TESTING=ON
	cmake --build build -j $(JOBS)

unit: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

asan: deps
	$(CONFIGURE) -B build-asan -DCMAKE_BUILD_TYPE=Debug -DMORVANE_WERROR=ON \
	  -DMORVANE_SANITIZE=address,undefined -DMORVANE_E2E=OFF
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

tsan: deps
	$(CONFIGURE) -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DMORVANE_WERROR=ON \
	  -DMORVANE_SANITIZE=thread -DMORVANE_E2E=OFF
	cmake --build build-tsan -j $(JOBS) --target sound_tests screen_tests split_tests flow_tests
	ctest --test-dir build-tsan --output-on-failure -j $(JOBS) -L 'sound|screen|split|flow'

# The libFuzzer targets of tests/fuzz, built by clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, all running at once: `make fuzz` for FUZZ_SECONDS each,
# `make test` for FUZZ_CHECK_SECONDS after their corpus.
FUZZ_SECONDS ?= 60
FUZZ_CHECK_SECONDS ?= 10

fuzz-build: deps
	CC=clang-14 CXX=clang++-14 $(CONFIGURE) -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DMORVANE_WERROR=ON -DMORVANE_FUZZ=ON -DBUILD_TESTING=OFF
	cmake --build build-fuzz -j $(JOBS) --target fuzzers

fuzz-check: fuzz-build
	scripts/run-fuzzers.sh $(FUZZ_CHECK_SECONDS)

fuzz: fuzz-build
	scripts/run-fuzzers.sh $(FUZZ_SECONDS)

bench: deps
	$(CONFIGURE) -B build-bench -DCMAKE_BUILD_TYPE=Release -DMORVANE_BENCH=ON -DBUILD_TESTING=OFF
	cmake --build build-bench -j $(JOBS) --target morvane morvane_bench morvane_binary_bench \
	  morvane_documents_bench
	./build-bench/morvane_bench
	./build-bench/morvane_binary_bench ./build-bench/morvane
	./build-bench/morvane_documents_bench ./build-bench/morvane

# `make install` copies the program, its PDF module, its manual page and its documents under
# PREFIX, staged under DESTDIR when that is given, the binaries stripped as the package has them.
# What is missing of them is built first, in whatever build `make run` or `make build` left (or a
# new one).
PREFIX ?= /usr/local
BUILD ?= build
install:
	@test -f $(BUILD)/CMakeCache.txt || $(MAKE) run-build
	@cmake --build $(BUILD) --target morvane manual >/dev/null
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# The Debian package, built with Debian's own compiler and linker flags (hardening included) and
# left in this directory as morvane_VERSION_ARCH.deb.
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
deb: deps
	$(CONFIGURE) -B build-deb -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	  -DCMAKE_CXX_FLAGS="$$($(DEB_FLAGS) CXXFLAGS) $$($(DEB_FLAGS) CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)" \
	  -DCMAKE_MODULE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)"
	cmake --build build-deb -j $(JOBS)
	cd build-deb && cpack
	cp build-deb/morvane_*.deb .

# The README's pictures of the four screens, taken from the real program (docs/screen-*.png);
# `make test` fails while they differ from what the program shows.
screenshots: build
	./build/morvane_screenshots docs

# Every C++ file laid out by .clang-format.
format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf build build-asan build-tsan build-bench build-deb build-fuzz build-logs
