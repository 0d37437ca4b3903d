# Thin wrapper over CMake. For a newcomer: `make run` plays in local mode, `make test` builds and runs
# every test. `make catalogue` records the regression catalogue of scripted sessions again. For a
# sysop: `make install`, `make dist` and `make deb` build the stripped release.
BUILD     ?= build
RUN_DIR   ?= $(BUILD)/run
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_DEF  = -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The release build (install, dist, deb): Release, no tests, C++ runtime linked in.
RELEASE   ?= build-release
PREFIX    ?= /usr/local
DESTDIR   ?=
LAYOUT    ?= fhs
DIST_DIR  ?= dist

.PHONY: all deps deps-build build run test catalogue race-catalogue format format-check tidy sanitize fuzz \
        bench clean release install dist deb

all: build

deps:
	@sh tools/check_deps.sh

# What building the program alone needs: no test libraries.
deps-build:
	@sh tools/check_deps.sh build

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_DEF) -DTROTT_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)

# Builds only what it runs: the game and the stable builder for the play directory.
run: deps-build
	cmake -S . -B $(BUILD) $(CMAKE_DEF) -DTROTT_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS) --target tt_dos make_stable
	@sh tools/prepare_run_dir.sh $(BUILD) $(RUN_DIR)
	cd $(RUN_DIR) && ../tt_dos local

test: build format-check
	sh tools/tidy.sh $(BUILD)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

catalogue: build
	$(BUILD)/tests/catalogue_test --record tests/golden/catalogue

# Records the race catalogue anew; only when a change to the results is meant. Review the diff.
race-catalogue: build
	$(BUILD)/tests/record_race_catalogue tests/golden/race_catalogue.txt

format:
	sh tools/format.sh

tidy: build
	sh tools/tidy.sh $(BUILD)

format-check:
	sh tools/format.sh --check

sanitize: deps
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DTROTT_WERROR=ON -DTROTT_SANITIZE=ON
	cmake --build $(BUILD)-asan -j $(JOBS) --target unit_tests
	cd $(BUILD)-asan && ./tests/unit_tests --gtest_brief=1

fuzz: deps
	CXX=clang++ cmake -S . -B $(BUILD)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTROTT_FUZZ=ON -DTROTT_BUILD_TESTS=OFF
	cmake --build $(BUILD)-fuzz -j $(JOBS)
	sh tools/run_fuzzers.sh $(BUILD)-fuzz $${FUZZ_SECONDS:-60}

bench: deps
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DTROTT_BENCH=ON -DTROTT_BUILD_TESTS=OFF
	cmake --build $(BUILD)-bench -j $(JOBS)
	sh tools/run_benchmarks.sh $(BUILD)-bench

release: deps-build
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DTROTT_BUILD_TESTS=OFF -DTROTT_RELEASE=ON \
	  -DTROTT_LAYOUT=$(LAYOUT)
	cmake --build $(RELEASE) -j $(JOBS)

# make install PREFIX=/usr/local DESTDIR=/tmp/stage: stripped programs, shared files, manual pages
# and the guide, laid out as LAYOUT says (fhs, or games for Debian's /usr/games).
install: release
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE) --prefix "$(PREFIX)" --strip

# dist/trottarine-VERSION-linux-x86_64.tar.gz: a ready door directory.
dist:
	$(MAKE) release LAYOUT=door
	rm -rf $(RELEASE)/packages
	cpack -G TGZ --config $(RELEASE)/CPackConfig.cmake -B $(abspath $(RELEASE))/packages
	mkdir -p $(DIST_DIR)
	cp $(RELEASE)/packages/trottarine-*-linux-x86_64.tar.gz $(DIST_DIR)/

# dist/trottarine_VERSION_amd64.deb: the game where Debian puts games.
deb:
	$(MAKE) release LAYOUT=games
	rm -rf $(RELEASE)/packages
	cpack -G DEB --config $(RELEASE)/CPackConfig.cmake -B $(abspath $(RELEASE))/packages
	mkdir -p $(DIST_DIR)
	cp $(RELEASE)/packages/trottarine_*_amd64.deb $(DIST_DIR)/

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-fuzz $(BUILD)-bench $(RELEASE) $(DIST_DIR)
