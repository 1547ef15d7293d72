// The check of a fuzz target's body: a broken promise of the code under test is reported and
// aborts, in every build, so that libFuzzer, the corpus replay test and `make fuzz-replay` all
// see it as a finding (assert would check nothing in a release build).
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
