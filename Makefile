# Two commands set everything up: `make run` and `make test`. Both install what is missing first.
JOBS  ?= $(shell nproc)
BUILD ?= build
ASAN  ?= build-asan
CMAKE_FLAGS ?=

.PHONY: all setup build run test test-asan bench clean install

all: build

setup:
	@scripts/setup

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: setup
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DVELLUMORA_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build-release -j $(JOBS) --target vellumora
	scripts/run-viewer build-release/app/vellumora

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) test-asan

test-asan: setup
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DVELLUMORA_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# Installs into PREFIX (default: CMake's, /usr/local); DESTDIR is honoured for staging.
install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

bench: setup
	scripts/bench

# Fuzzing: libFuzzer programs, one per reader, built with clang-14 in a folder of their own.
# `make fuzz` runs each for FUZZ_SECONDS (FUZZ_TARGETS picks some); what they find new goes to
# $(FUZZ)/corpus/<target>, crashing inputs to $(FUZZ)/findings/<target>/. Keep a finding, once
# minimised (-minimize_crash=1) and fixed, in fuzz/regressions/<target>/. `make fuzz-replay`
# runs every seed, saved finding and grown corpus once.
FUZZ         ?= build-libfuzzer
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= $(shell cat $(FUZZ)/fuzz-targets.txt 2>/dev/null)
FUZZ_LIMITS  ?= -malloc_limit_mb=256 -rss_limit_mb=2048 -timeout=10
# Longer inputs are cut when fuzzing: the help topic (60 kB) would slow every run tenfold.
FUZZ_MAX_LEN ?= 16384
FUZZ_ENV     := QT_QPA_PLATFORM=offscreen UBSAN_OPTIONS=print_stacktrace=1 \
                LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp
TESTDATA     ?= $(firstword $(wildcard $(CURDIR)/../shared/testdata) /work/shared/testdata)
FUZZ_SEEDS_png := $(TESTDATA)/pngsuite/png
FUZZ_SEEDS_bmp := $(addprefix $(TESTDATA)/,bmpsuite/g bmpsuite/q bmpsuite/b pngsuite/bmp)
fuzz_inputs = $(wildcard fuzz/corpus/$(1) fuzz/regressions/$(1)) $(FUZZ_SEEDS_$(1))
.PHONY: fuzz fuzz-build fuzz-replay

fuzz-build: setup
	cmake -S . -B $(FUZZ) -DVELLUMORA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 $(CMAKE_FLAGS)
	cmake --build $(FUZZ) -j $(JOBS)

fuzz: fuzz-build
	@failed=; for t in $(FUZZ_TARGETS); do \
	    $(MAKE) --no-print-directory fuzz-run-$$t || failed="$$failed $$t"; done; \
	    if [ -n "$$failed" ]; then echo "findings in:$$failed (see $(FUZZ)/findings)"; exit 1; fi

fuzz-run-%:
	@mkdir -p $(FUZZ)/corpus/$* $(FUZZ)/findings/$*
	$(FUZZ_ENV) $(FUZZ)/fuzz/fuzz_$* $(FUZZ_LIMITS) -max_len=$(FUZZ_MAX_LEN) \
	    -max_total_time=$(FUZZ_SECONDS) \
	    -artifact_prefix=$(FUZZ)/findings/$*/ $(FUZZ)/corpus/$* $(call fuzz_inputs,$*)

fuzz-replay: fuzz-build
	@failed=; for t in $(FUZZ_TARGETS); do \
	    $(MAKE) --no-print-directory fuzz-replay-$$t || failed="$$failed $$t"; done; \
	    if [ -n "$$failed" ]; then echo "failing inputs in:$$failed"; exit 1; fi

fuzz-replay-%:
	@mkdir -p $(FUZZ)/corpus/$*
	$(FUZZ_ENV) $(FUZZ)/fuzz/fuzz_$* $(FUZZ_LIMITS) -runs=0 $(FUZZ)/corpus/$* \
	    $(call fuzz_inputs,$*)

clean:
	rm -rf $(BUILD) $(ASAN) build-release
