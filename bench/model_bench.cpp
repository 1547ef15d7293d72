// Packed paragraph storage: bytes per character for a megabyte of styled text, against its
// UTF-8 size, and the speed of packing and unpacking.
//
//     model_bench                      # all
//     model_bench --benchmark_filter=Storage
#include "richtext/model/RichParagraph.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr size_t kTextUnits = 1 << 20; // a megabyte of text

// Paragraphs of about 600 units of words (mostly ASCII, some accented letters and a few
// symbols), with a run boundary every `spacing` units on average: half of them back to the
// style's format, the others to bold, italic, a link or a colour.
std::vector<RichParagraph> StyledText(int spacing) {
    std::mt19937 rng(1);
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    static const char16_t letters[] = u"etaoinshrdlucmfwypvbgkjqxz";
    static const char16_t accented[] = u"\u00e9\u00e8\u00e0\u00fc\u00f6\u00e7\u00df";
    std::vector<RichParagraph> paras;
    size_t units = 0;
    while (units < kTextUnits) {
        RichParagraph p;
        int length = 300 + pick(600);
        RichRunFormat f;
        std::u16string run;
        for (int i = 0; i < length; i++) {
            int r = pick(1000);
            if (r < 170)
                run += u' ';
            else if (r < 180)
                run += accented[pick(7)];
            else if (r < 182)
                run += u'\u2014';
            else
                run += letters[pick(26)];
            if (pick(spacing) == 0) { // a run boundary
                p.AppendText(run, f);
                run.clear();
                f = RichRunFormat();
                switch (pick(4)) {
                case 0:
                    f.font.Bold();
                    break;
                case 1:
                    f.font.Italic();
                    break;
                case 2:
                    f.link_target = "topic://vellumora/app/help$en-us";
                    break;
                default:
                    f.text_color = Color(128, 0, 0);
                    break;
                }
                if (pick(2)) f = RichRunFormat(); // back to the style's format
            }
        }
        p.AppendText(run, f);
        units += size_t(p.Length());
        paras.push_back(std::move(p));
    }
    return paras;
}

size_t Utf8Size(const std::u16string& s) {
    size_t n = 0;
    for (char16_t c : s) n += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    return n;
}

// Run boundaries every 40 units on average (dense styling) and every 400 (help text).
const std::vector<RichParagraph>& Text(int spacing = 400) {
    static const std::vector<RichParagraph> dense = StyledText(40), sparse = StyledText(400);
    return spacing == 40 ? dense : sparse;
}

void BM_Storage(benchmark::State& state) {
    const RichParaFormat style;
    size_t packed = 0, chars = 0, utf8 = 0;
    for (auto _ : state) {
        packed = chars = utf8 = 0;
        std::vector<RichObject> objects;
        for (const RichParagraph& p : Text(int(state.range(0)))) {
            packed += p.Pack(style, objects).size();
            chars += size_t(p.Length());
            utf8 += Utf8Size(p.GetPlainText());
        }
    }
    state.counters["paragraphs"] = double(Text(int(state.range(0))).size());
    state.counters["characters"] = double(chars);
    state.counters["packed_bytes_per_char"] = double(packed) / double(chars);
    state.counters["utf8_bytes_per_char"] = double(utf8) / double(chars);
    state.counters["packed_over_utf8"] = double(packed) / double(utf8);
}
BENCHMARK(BM_Storage)->Arg(400)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Pack(benchmark::State& state) {
    const RichParaFormat style;
    std::vector<RichObject> objects;
    size_t bytes = 0;
    for (auto _ : state)
        for (const RichParagraph& p : Text()) {
            std::string packed = p.Pack(style, objects);
            bytes += packed.size();
            benchmark::DoNotOptimize(packed.data());
        }
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_Pack)->Unit(benchmark::kMillisecond);

void BM_Unpack(benchmark::State& state) {
    const RichParaFormat style;
    std::vector<RichObject> objects;
    std::vector<std::string> packed;
    for (const RichParagraph& p : Text()) packed.push_back(p.Pack(style, objects));
    size_t bytes = 0;
    for (auto _ : state)
        for (const std::string& s : packed) {
            RichParagraph p;
            p.Unpack(s, objects, style);
            bytes += s.size();
            benchmark::DoNotOptimize(p.runs.data());
        }
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_Unpack)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
