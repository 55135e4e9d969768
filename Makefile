# Thin wrapper over CMake. `make play` starts the game on the sample quizzes,
# `make test` builds and runs every test.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
DEB_PACKAGES = g++ cmake pkg-config libncurses-dev libgtest-dev libbenchmark-dev tmux
# pgrep, for the tests that find the game's process.
DEB_PACKAGES += procps
# clang and its runtime for the fuzz targets (make fuzz; CI runs them briefly).
DEB_PACKAGES += clang libclang-rt-14-dev
# The browser front end: Boost.Beast (header-only) for the server; Chromium,
# its driver, Selenium and a WebSocket client for its tests.
DEB_PACKAGES += libboost-dev chromium chromium-driver python3-selenium python3-websockets

.PHONY: all deps build play play-web test test-asan bench clean fuzz test-long

all: build

deps:
	@./scripts/ensure-packages $(DEB_PACKAGES)

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

play: build
	@./scripts/play $(BUILD)

# The game in web browsers, on the same scratch data folder as `make play`.
LISTEN ?= 127.0.0.1:8080
play-web: build
	@./scripts/play --web $(LISTEN) $(BUILD)

# The sanitizer stage runs even when the first run fails; `make test` fails
# when either does.
test: build
	@status=0; \
	(cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300) || status=1; \
	$(MAKE) test-asan || status=1; \
	exit $$status

# The table kit's and the text codec's tests again under AddressSanitizer and UBSan.
ASAN_TESTS = text_tests xbase_tests
# And the whole program on damaged folders and failing disks.
ASAN_TESTS += stress_tests
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DGRIDWIT_SANITIZE=ON -DGRIDWIT_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target $(ASAN_TESTS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300 -L '^($(subst $(eval) ,|,$(ASAN_TESTS)))$$'


bench: build
	@for b in $(BUILD)/bench/*_bench; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

# Every fuzz target for FUZZ_SECONDS seconds (all at once) under ASan and
# UBSan, in its own clang tree; see fuzz/run.
FUZZ_SECONDS ?= 60
FUZZ_BUILD   ?= build-fuzz
fuzz:
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_BUILD=$(FUZZ_BUILD) JOBS=$(JOBS) ./fuzz/run

# The long stress runs (a hundred and more kill -9 trials of the real
# binary), which `make test` skips.
test-long: build
	cd $(BUILD) && GRIDWIT_LONG_TESTS=1 ctest --output-on-failure -L '^long$$'

# Installed like a Debian program: `make play-fresh` plays on a new copy of
# the sample quizzes (`make play` keeps its folder and the scores in it);
# `make install` installs, stripped, under PREFIX (within DESTDIR when given);
# `make deb` builds $(BUILD)/gridwit_<version>_<arch>.deb.
PREFIX  ?= /usr/local
DESTDIR ?=
DEB_PACKAGES += dpkg-dev file lintian man-db
.PHONY: play-fresh install deb

play-fresh: build
	@./scripts/play --fresh $(BUILD)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

deb: build
	cd $(BUILD) && cpack -G DEB
