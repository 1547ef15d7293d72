// Writes the benchmark corpus to standard output.
//
//     bench_corpus plain|qtf SIZE [SEED]      # SIZE in bytes, or with K / M: 64K, 10M
#include "bench/corpus/Corpus.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    const std::string kind = argc > 1 ? argv[1] : "";
    const long long size = argc > 2 ? corpus::ParseSize(argv[2]) : -1;
    long long seed = argc > 3 ? corpus::ParseSize(argv[3]) : corpus::kDefaultSeed;
    if ((kind != "plain" && kind != "qtf") || size < 0 || seed < 0 || seed > 0xFFFFFFFFLL ||
        argc > 4) {
        std::fprintf(stderr, "usage: bench_corpus plain|qtf SIZE [SEED]\n"
                             "  SIZE in bytes, or with K or M (64K, 10M)\n");
        return 2;
    }
    const std::string text = kind == "plain" ? corpus::PlainCorpus(size_t(size), uint32_t(seed))
                                             : corpus::StyledCorpus(size_t(size), uint32_t(seed));
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
