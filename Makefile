# Thin wrapper over CMake: `make run` plays in local mode, `make test` builds and runs every test,
# `make catalogue` records the regression catalogue of scripted sessions again.
BUILD     ?= build
RUN_DIR   ?= $(BUILD)/run
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_DEF  = -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps build run test catalogue race-catalogue format format-check sanitize fuzz bench clean

all: build

deps:
	@sh tools/check_deps.sh

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_DEF) -DTROTT_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@sh tools/prepare_run_dir.sh $(BUILD) $(RUN_DIR)
	cd $(RUN_DIR) && ../tt_dos local

test: build format-check
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

catalogue: build
	$(BUILD)/tests/catalogue_test --record tests/golden/catalogue

# Records the race catalogue anew; only when a change to the results is meant. Review the diff.
race-catalogue: build
	$(BUILD)/tests/record_race_catalogue tests/golden/race_catalogue.txt

format:
	sh tools/format.sh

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

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-fuzz $(BUILD)-bench
