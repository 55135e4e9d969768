# Thin wrapper over CMake. `make play` starts the game on the sample quizzes,
# `make test` builds and runs every test.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
# More options for every CMake tree made here; CI passes
# CMAKE_OPTIONS=-DGRIDWIT_WERROR=ON (the stricter warnings, as errors).
CMAKE_OPTIONS ?=
# The Debian packages, one list per purpose; `make deps-play`, `make deps-deb`
# and `make deps` install them (scripts/ensure-packages).
# Building and playing (make play, make play-web, make install): the
# compiler, CMake, ncurses, Boost.Beast (header-only) for the web server,
# nlohmann-json (header-only) for the quiz workshop's requests, Nettle for
# the SHA-256 of the pages' scripts, libzip and libxml2 for the spreadsheet
# files (.xlsx, .ods) that quizzes come from, libarchive for the quiz tool's
# backups, and rsvg-convert for the menu icon's PNGs.
PLAY_PACKAGES = g++ cmake pkg-config libncurses-dev libboost-dev nlohmann-json3-dev nettle-dev libzip-dev libxml2-dev libarchive-dev librsvg2-bin
# The Debian package (make deb): its dependencies found by dpkg-shlibdeps.
PACKAGE_PACKAGES = dpkg-dev file
# Only the tests (make test) and the benchmarks: GoogleTest, Google
# Benchmark, tmux, pgrep (procps) for the tests that find the game's process;
# strace for the order in which renames and fsyncs reach the disk;
# clang and its runtime for the fuzz targets (make fuzz; CI runs them
# briefly); Chromium, its driver, Selenium, a WebSocket client and Pillow
# (it reads their screenshots) for the browser tests; python3-dbf to read
# the class results as another program would; nginx and openssl for the
# tests behind a reverse proxy with TLS; lintian, man-db, the menu entry's
# and metadata's checkers, systemd-analyze (systemd) and debootstrap for the
# package tests; systemd-nspawn (systemd-container) to boot the service in a
# container; openpyxl and odfpy to write the spreadsheet files the tests
# read; GlusterFS (server and FUSE client) and iproute2 for the cluster
# test, whose hosts are network namespaces.
TEST_PACKAGES = libgtest-dev libbenchmark-dev tmux procps strace clang libclang-rt-14-dev
TEST_PACKAGES += chromium chromium-driver python3-selenium python3-websockets python3-dbf python3-pil nginx-light openssl
TEST_PACKAGES += lintian man-db desktop-file-utils appstream debootstrap systemd systemd-container
TEST_PACKAGES += python3-openpyxl python3-odf
TEST_PACKAGES += glusterfs-server glusterfs-client iproute2
# Everything, for `make test`.
DEB_PACKAGES = $(PLAY_PACKAGES) $(PACKAGE_PACKAGES) $(TEST_PACKAGES)

.PHONY: all deps deps-play deps-deb build play play-web test test-asan test-cluster bench clean fuzz test-long configure build-all

all: build

# Building and playing take what the packages depend on, not what they only
# recommend.
deps-play:
	@./scripts/ensure-packages --no-install-recommends $(PLAY_PACKAGES)

deps-deb:
	@./scripts/ensure-packages --no-install-recommends $(PLAY_PACKAGES) $(PACKAGE_PACKAGES)

deps:
	@./scripts/ensure-packages $(DEB_PACKAGES)

# The tests and benchmarks are built when their libraries are there, so a
# tree made by `make play` is configured again once `make test` has
# installed them.
$(BUILD)/CMakeCache.txt: | deps-play
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_OPTIONS)

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_OPTIONS)

# Everything, the tests and benchmarks with it.
build-all: configure
	cmake --build $(BUILD) -j $(JOBS)

build: deps-play $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Prints one of the lists above: make print-PLAY_PACKAGES
print-%:
	@echo $($*)

play: build
	@./scripts/play $(BUILD)

# The game in web browsers, on the same scratch data folder as `make play`.
LISTEN ?= 127.0.0.1:8080
play-web: build
	@./scripts/play --web $(LISTEN) $(BUILD)

# The sanitizer stage runs even when the first run fails; `make test` fails
# when either does.
test: build-all
	@status=0; \
	(cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS) --timeout 300) || status=1; \
	$(MAKE) test-asan || status=1; \
	exit $$status

# Only the cluster test (make test runs it too): three storage hosts with a
# GlusterFS volume, two hosts of gridwit-web on it and nginx in front, all
# network namespaces made and removed by the test (root, FUSE and network
# namespaces needed; else it is skipped with a message).
test-cluster: build-all
	cd $(BUILD) && ctest --output-on-failure -L '^cluster$$' --timeout 300

# Every test program again under AddressSanitizer and UBSan (the browser,
# server and package tests run the programs of the normal tree).
ASAN_TESTS = text_tests xbase_tests console_tests screen_tests printer_tests web_tests game_tests
ASAN_TESTS += e2e_tests quizrules_tests quiztool_tests workshop_tests screendemo_tests stress_tests
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DGRIDWIT_SANITIZE=ON -DGRIDWIT_BENCH=OFF $(CMAKE_OPTIONS)
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target $(ASAN_TESTS)
	cd $(ASAN_BUILD) && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp \
	  ctest --output-on-failure -j $(JOBS) --timeout 300 -L '^($(subst $(eval) ,|,$(ASAN_TESTS)))$$'


bench: build-all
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
test-long: build-all
	cd $(BUILD) && GRIDWIT_LONG_TESTS=1 ctest --output-on-failure -L '^long$$'

# Installed like a Debian program: `make play-fresh` plays on a new copy of
# the sample quizzes (`make play` keeps its folder and the scores in it);
# `make install` installs, stripped, under PREFIX (within DESTDIR when given);
# `make deb` builds $(BUILD)/gridwit_<version>_<arch>.deb.
PREFIX  ?= /usr/local
DESTDIR ?=
.PHONY: play-fresh install deb

play-fresh: build
	@./scripts/play --fresh $(BUILD)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

deb: deps-deb build
	cd $(BUILD) && cpack -G DEB
