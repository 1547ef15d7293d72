// Writes the benchmark corpus to standard output.
//
//     bench_corpus plain|qtf|markdown|mixed SIZE [SEED]      # SIZE in bytes, or with K / M
//
// markdown is the qtf corpus's text in Markdown; mixed the mixed-script corpus in QTF.
#include "bench/corpus/Corpus.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    const std::string kind = argc > 1 ? argv[1] : "";
    const long long size = argc > 2 ? corpus::ParseSize(argv[2]) : -1;
    long long seed = argc > 3 ? corpus::ParseSize(argv[3]) : corpus::kDefaultSeed;
    if ((kind != "plain" && kind != "qtf" && kind != "markdown" && kind != "mixed") || size < 0 ||
        seed < 0 || seed > 0xFFFFFFFFLL || argc > 4) {
        std::fprintf(stderr, "usage: bench_corpus plain|qtf|markdown|mixed SIZE [SEED]\n"
                             "  SIZE in bytes, or with K or M (64K, 10M)\n");
        return 2;
    }
    const size_t bytes = size_t(size);
    const uint32_t s = uint32_t(seed);
    const std::string text = kind == "plain"      ? corpus::PlainCorpus(bytes, s)
                             : kind == "qtf"      ? corpus::StyledCorpus(bytes, s)
                             : kind == "markdown" ? corpus::StyledMarkdown(bytes, s)
                                                  : corpus::MixedCorpus(bytes, s);
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
