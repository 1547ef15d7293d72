// Reading speed of the QTF reader, in MB/s of QTF (bytes_per_second; MB = 2^20 bytes):
//   Styled       - 10 MB of styled paragraphs: a style table, then paragraphs of plain words
//                  with bold and italic spans and links, one style reference each. The goal
//                  is at least 100 MB/s.
//   Corpus       - 10 MB of the benchmark corpus (headings, bullets, tables among paragraphs).
//   HelpTopic    - the compiled-in help topic (text, tables and its one picture).
#include "bench/corpus/Corpus.h"
#include "richtext/qtf/Qtf.h"
#include "topics/TopicStore.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

constexpr size_t kSize = size_t(10) << 20;

std::string StyledParagraphs(size_t bytes) {
    static const char* const words[] = {
        "the",        "reader", "turns",  "markup", "into", "a",           "document", "of",
        "paragraphs", "with",   "styles", "and",    "runs", "caf\xC3\xA9", "help",     "viewer"};
    std::string s = "[ $$0,0#00000000000000000000000000000000:Default]"
                    "[*+150 $$1,2#CBCEF44A5C5DE06BC2D26276433A222F:title]"
                    "[+92;a60; $$2,2#A4892C5EA82AA2449AE1FEFED51ABF24:body]"
                    "[{_}%EN-US \n";
    std::mt19937 rng(1);
    while (s.size() < bytes) {
        s += rng() % 20 == 0 ? "[s1; " : "[s2; ";
        int n = 60 + int(rng() % 140);
        for (int i = 0; i < n; i++) {
            const char* w = words[rng() % 16];
            switch (rng() % 25) {
            case 0:
                s += std::string("[* ") + w + "]";
                break;
            case 1:
                s += std::string("[/ ") + w + "]";
                break;
            case 2:
                s += std::string("[^topic://vellumora/app/help$en-us^ ") + w + "]";
                break;
            default:
                s += w;
                break;
            }
            s += i + 1 < n ? (rng() % 12 == 0 ? ", " : " ") : ".";
        }
        s += "&]\n";
    }
    return s + "]";
}

void Read(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        RichText doc = ReadQtfDocument(text);
        benchmark::DoNotOptimize(doc.GetPartCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void Styled(benchmark::State& state) {
    static const std::string text = StyledParagraphs(kSize);
    Read(state, text);
}

void Corpus(benchmark::State& state) {
    static const std::string text = corpus::StyledCorpus(kSize);
    Read(state, text);
}

void HelpTopic(benchmark::State& state) {
    static const std::string text = FindTopicPage("topic://vellumora/app/help$en-us").text;
    Read(state, text);
}

BENCHMARK(Styled)->Unit(benchmark::kMillisecond);
BENCHMARK(Corpus)->Unit(benchmark::kMillisecond);
BENCHMARK(HelpTopic)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
