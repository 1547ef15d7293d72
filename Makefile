# Two commands set everything up: `make run` and `make test`. Both install what is missing first.
JOBS  ?= $(shell nproc)
BUILD ?= build
ASAN  ?= build-asan
CMAKE_FLAGS ?=

.PHONY: all setup build run test test-asan bench scaling clean install

all: build

setup:
	@scripts/setup

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: setup
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DVELLUMORA_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build-release -j $(JOBS) --target vellumora qtf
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

# The cost of every pathological input at its count and twice its count (SCALING_ARGS: names,
# --scale F, --runs N), then the peak memory of `qtf text` and `qtf dump` on each QTF input made
# 128 KB and 1 MB long, against the limit of 64 bytes an input byte + 32 MiB, and of `qtf png`
# and `qtf pdf`, against 128 bytes an input byte + 64 MiB, with the seconds each command took.
scaling: setup
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVELLUMORA_BENCH=ON $(CMAKE_FLAGS)
	cmake --build build-bench -j $(JOBS) --target pathological_scaling
	QT_QPA_PLATFORM=offscreen build-bench/bench/pathological_scaling $(SCALING_ARGS)
	cmake --build build-bench -j $(JOBS) --target qtf
	scripts/memory-limit build-bench/bench/pathological_scaling build-bench/app/qtf/qtf

# Fuzzing: libFuzzer programs, one per reader, built with clang-14 in a folder of their own.
# `make fuzz` runs each for FUZZ_SECONDS (FUZZ_TARGETS picks some); what they find new goes to
# $(FUZZ)/corpus/<target>, crashing inputs to $(FUZZ)/findings/<target>/. Keep a finding, once
# minimised (-minimize_crash=1) and fixed, in fuzz/regressions/<target>/. `make fuzz-replay`
# runs every seed, saved finding and grown corpus once.
FUZZ         ?= build-libfuzzer
FUZZ_SECONDS ?= 60
# FUZZ_JOBS runs that many targets at once (each single-threaded).
FUZZ_JOBS    ?= 1
FUZZ_TARGETS ?= $(shell cat $(FUZZ)/fuzz-targets.txt 2>/dev/null)
FUZZ_LIMITS  ?= -malloc_limit_mb=256 -rss_limit_mb=2048 -timeout=10
# Longer inputs are cut when fuzzing: the help topic (60 kB) would slow every run tenfold.
FUZZ_MAX_LEN ?= 16384
FUZZ_ENV     := QT_QPA_PLATFORM=offscreen UBSAN_OPTIONS=print_stacktrace=1 \
                LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp
TESTDATA     := tests/data
FUZZ_SEEDS_png := $(TESTDATA)/pngsuite/png
FUZZ_SEEDS_bmp := $(addprefix $(TESTDATA)/,bmpsuite/g bmpsuite/q bmpsuite/b pngsuite/bmp)
fuzz_inputs = $(wildcard fuzz/corpus/$(1) fuzz/regressions/$(1)) $(FUZZ_SEEDS_$(1))
.PHONY: fuzz fuzz-build fuzz-replay fuzz-merge

fuzz-build: setup
	cmake -S . -B $(FUZZ) -DVELLUMORA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 $(CMAKE_FLAGS)
	cmake --build $(FUZZ) -j $(JOBS)

fuzz: fuzz-build
	@$(MAKE) --no-print-directory -k -j $(FUZZ_JOBS) $(addprefix fuzz-run-,$(FUZZ_TARGETS)) \
	    || { echo "findings: see $(FUZZ)/findings and $(FUZZ)/logs"; exit 1; }
	@grep -h '^#[0-9].*DONE' $(FUZZ)/logs/*.log | sed 's/^/  /' || true

# Each run's output goes to $(FUZZ)/logs/<target>.log too; with FUZZ_JOBS > 1 only the log has it.
fuzz-run-%:
	@mkdir -p $(FUZZ)/corpus/$* $(FUZZ)/findings/$* $(FUZZ)/logs
	@echo "fuzzing $* for $(FUZZ_SECONDS) s (log: $(FUZZ)/logs/$*.log)"
	@{ $(FUZZ_ENV) $(FUZZ)/fuzz/fuzz_$* $(FUZZ_LIMITS) -max_len=$(FUZZ_MAX_LEN) \
	    -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ)/findings/$*/ $(FUZZ)/corpus/$* $(call fuzz_inputs,$*) \
	    > $(FUZZ)/logs/$*.log 2>&1; rc=$$?; \
	  if [ "$(FUZZ_JOBS)" = 1 ]; then cat $(FUZZ)/logs/$*.log; \
	  elif [ $$rc != 0 ]; then tail -40 $(FUZZ)/logs/$*.log; fi; \
	  echo "$*: exit $$rc"; exit $$rc; }

fuzz-replay: fuzz-build
	@failed=; for t in $(FUZZ_TARGETS); do \
	    $(MAKE) --no-print-directory fuzz-replay-$$t || failed="$$failed $$t"; done; \
	    if [ -n "$$failed" ]; then echo "failing inputs in:$$failed"; exit 1; fi

fuzz-replay-%:
	@mkdir -p $(FUZZ)/corpus/$*
	$(FUZZ_ENV) $(FUZZ)/fuzz/fuzz_$* $(FUZZ_LIMITS) -runs=0 $(FUZZ)/corpus/$* \
	    $(call fuzz_inputs,$*)

# Folds what fuzzing found into the kept corpora, fuzz/corpus/<target> (at most 2 MiB each).
fuzz-merge: fuzz-build
	FUZZ_SEEDS_png="$(FUZZ_SEEDS_png)" FUZZ_SEEDS_bmp="$(FUZZ_SEEDS_bmp)" \
	    scripts/fuzz-merge $(FUZZ) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD) $(ASAN) build-release
