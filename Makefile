# Quick start: `make demo` builds zelko and runs it on the example calculator;
# `make check` builds and runs every test (plain and sanitizer builds);
# `make install PREFIX=$HOME/.local` installs under a prefix of your choice
# (default: the one configured, /usr/local), DESTDIR=/stage stages the tree.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
RELEASE_BUILD ?= build-release
GENERATOR  ?= Ninja
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX     ?=
DESTDIR    ?=

.PHONY: all zelko demo check test asan-test release-build fuzz bench install clean

all: zelko

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DZELKO_SANITIZE=ON

$(RELEASE_BUILD)/build.ninja:
	cmake -S . -B $(RELEASE_BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Release

$(FUZZ_BUILD)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELKO_FUZZ=ON

zelko: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: zelko
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

asan-test: $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

# -O3 brings warnings of its own: the release build must compile too.
release-build: $(RELEASE_BUILD)/build.ninja
	cmake --build $(RELEASE_BUILD) -j $(JOBS)

fuzz: $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target zelko_fuzz
	mkdir -p $(FUZZ_BUILD)/fuzz-work
	cd $(FUZZ_BUILD)/fuzz-work && rm -rf corpus && mkdir corpus && ../zelko_fuzz -runs=20000 -max_len=4096 -seed=1 $$PWD/corpus $(CURDIR)/tests/fuzz/corpus

check: test asan-test release-build
	@if [ -f tests/fuzz/CMakeLists.txt ]; then $(MAKE) fuzz; fi

demo: zelko
	@sh examples/demo.sh $(BUILD)

bench: zelko
	@sh bench/run.sh $(BUILD)

install: zelko
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) $(if $(PREFIX),--prefix "$(PREFIX)")

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(RELEASE_BUILD)
