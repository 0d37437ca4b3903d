# Thin wrapper over CMake. For a newcomer: `make run` plays in local mode, `make test` builds and runs
# every test. `make catalogue` records the regression catalogue of scripted sessions again. For a
# sysop: `make install`, `make dist` and `make deb` build the stripped release.
BUILD     ?= build
RUN_DIR   ?= $(BUILD)/run
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_DEF  = -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The release builds (install, dist, deb): Release, no tests, each form in a tree of its own under
# RELEASE, for the Debian architecture ARCH (amd64, arm64 or armhf; another than the build
# machine's is cross-built with Debian's cross toolchain, cmake/toolchain-ARCH.cmake).
RELEASE   ?= build-release
PREFIX    ?= /usr/local
DESTDIR   ?=
LAYOUT    ?= fhs
DIST_DIR  ?= dist
HOST_ARCH := $(shell dpkg --print-architecture 2>/dev/null || echo amd64)
ARCH      ?= $(HOST_ARCH)
VERSION   := $(shell sed -n 's/^project.trottarine VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
machine_amd64 = x86_64
machine_arm64 = aarch64
machine_armhf = armhf
MACHINE    = $(machine_$(ARCH))
TOOLCHAIN  = $(if $(filter $(ARCH),$(HOST_ARCH)),,-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchain-$(ARCH).cmake)
# Artefacts carry the last commit's time (or, in the source tarball, the time written into it).
SOURCE_DATE_EPOCH ?= $(shell if [ -e .git ]; then git log -1 --format=%ct; \
                       else cat cmake/source_date_epoch 2>/dev/null; fi)
export SOURCE_DATE_EPOCH
# configure_release TREE LAYOUT LINK [TOOLCHAIN TARGET]: configure and build one release tree.
define configure_release
	cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=Release -DTROTT_BUILD_TESTS=OFF -DTROTT_RELEASE=ON \
	  -DTROTT_LAYOUT=$(2) -DTROTT_LINK=$(3) $(if $(5),$(4),$(TOOLCHAIN))
	cmake --build $(1) -j $(JOBS) $(if $(5),--target $(5))
endef

.PHONY: all deps deps-build build run test catalogue race-catalogue format format-check tidy sanitize fuzz \
        bench clean release release-dist release-deb release-trees install dist deb dist-src check-arch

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

# Ends by saying which architectures' unit and install tests ran (foreign ones under qemu-user).
test: build format-check
	sh tools/tidy.sh $(BUILD)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300; status=$$?; \
	  cat foreign_arches.txt 2>/dev/null | tr '|' '\n'; exit $$status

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

check-arch:
	@[ -n "$(MACHINE)" ] || { echo "ARCH must be amd64, arm64 or armhf, not $(ARCH)"; exit 1; }
	@[ -n "$(SOURCE_DATE_EPOCH)" ] || { echo "SOURCE_DATE_EPOCH: no git checkout and no cmake/source_date_epoch"; exit 1; }
	@sh tools/check_deps.sh build $(if $(TOOLCHAIN),$(ARCH))

# make install's tree: the C++ runtime linked in, the C library and libsodium shared.
release: check-arch
	$(call configure_release,$(RELEASE)/$(ARCH)-install,$(LAYOUT),runtime)

# The tarball's tree: fully static, so it runs on any Linux of its architecture.
release-dist: check-arch
	$(call configure_release,$(RELEASE)/$(ARCH)-dist,door,static)

# The package's tree: linked the Debian way, against the shared libraries its Depends names.
release-deb: check-arch
	@command -v dpkg-shlibdeps >/dev/null 2>&1 || { echo "make deb needs dpkg-dev (dpkg-shlibdeps)"; exit 1; }
	$(call configure_release,$(RELEASE)/$(ARCH)-deb,games,default)

# Every tree the tests package, for each of ARCHES.
release-trees:
	for arch in $(ARCHES); do $(MAKE) release-dist release-deb ARCH=$$arch || exit 1; done
	$(MAKE) release

# make install PREFIX=/usr/local DESTDIR=/tmp/stage: stripped programs, shared files, manual pages
# and the guide, laid out as LAYOUT says (fhs, or games for Debian's /usr/games).
install: release
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE)/$(ARCH)-install --prefix "$(PREFIX)" --strip

# dist/trottarine-VERSION-linux-MACHINE.tar.gz: a ready door directory. Its starter stable comes
# from the build machine's make_stable.
dist: release-dist
	$(if $(TOOLCHAIN),$(call configure_release,$(RELEASE)/$(HOST_ARCH)-dist,door,static,,make_stable))
	sh cmake/package.sh tarball $(RELEASE)/$(ARCH)-dist trottarine-$(VERSION)-linux-$(MACHINE) \
	  $(RELEASE)/$(HOST_ARCH)-dist/tools/make_stable $(DIST_DIR)
	sh cmake/package.sh sums $(DIST_DIR)

# dist/trottarine_VERSION_ARCH.deb: the game where Debian puts games.
deb: release-deb
	sh cmake/package.sh deb $(RELEASE)/$(ARCH)-deb $(ARCH) $(DIST_DIR)
	sh cmake/package.sh sums $(DIST_DIR)

# dist/trottarine-VERSION.tar.gz: the source of the last commit; make run builds from it.
dist-src: check-arch
	sh cmake/package.sh source trottarine-$(VERSION) $(DIST_DIR)
	sh cmake/package.sh sums $(DIST_DIR)

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-fuzz $(BUILD)-bench $(RELEASE) $(DIST_DIR)
