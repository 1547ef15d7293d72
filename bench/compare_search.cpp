// Finding text: making documents searchable and answering queries, as the find bar, the search
// pane and `qtf search` do.
//
//     compare_search [--benchmark_filter=...]
//
// Figures: search.index, ms to index the five compiled-in topics (fold their text and keep the
// offset maps; the topics already read); search.query, ms for one two-word query over those
// indexes, ranked, with the section and the snippet of every result, as the pane shows them;
// search.index.large, ms to index the styled corpus of VELLUMORA_BENCH_FLOW_SIZE bytes (10M)
// read by ReadQtfDocument; search.query.large, ms for a two-word query over that index, ranked.
#include "bench/corpus/Corpus.h"
#include "bench/harness/Figures.h"
#include "richtext/qtf/Qtf.h"
#include "richtext/search/RichSearch.h"
#include "topics/TopicStore.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// A query a reader types: two words, found in several topics.
constexpr const char* kTopicQuery = "print topic";
// Two words of the corpus's vocabulary that meet in some paragraphs, not in most.
constexpr const char* kLargeQuery = "printer history";

const std::vector<RichText>& Topics() {
    static const std::vector<RichText> topics = [] {
        std::vector<RichText> t;
        for (const TopicListing& l : ListTopics())
            t.push_back(ReadQtfDocument(
                FindTopicPage("topic://" + l.package + "/" + l.group + "/" + l.topic).text));
        return t;
    }();
    return topics;
}

const std::vector<RichSearchIndex>& TopicIndexes() {
    static const std::vector<RichSearchIndex> indexes = [] {
        std::vector<RichSearchIndex> i;
        for (const RichText& t : Topics()) i.emplace_back(t);
        return i;
    }();
    return indexes;
}

const RichText& Large() {
    static const RichText doc = ReadQtfDocument(
        corpus::StyledCorpus(bench::CorpusSize("VELLUMORA_BENCH_FLOW_SIZE", 10 << 20)));
    return doc;
}

const RichSearchIndex& LargeIndex() {
    static const RichSearchIndex index(Large());
    return index;
}

// The ranked results with what the pane shows of each.
size_t Answer(std::span<const RichSearchIndex* const> list, const RichSearchQuery& query) {
    size_t shown = 0;
    for (const RichSearchResult& r : SearchDocuments(list, query)) {
        const RichSearchIndex& index = *list[size_t(r.document)];
        shown += GetSection(index, r.para).text.size();
        shown += MakeSnippet(index, r.para, r.matches.front()).text.size();
    }
    return shown;
}

void BM_IndexTopics(benchmark::State& state) {
    const std::vector<RichText>& topics = Topics();
    for (auto _ : state) {
        std::vector<RichSearchIndex> indexes;
        for (const RichText& t : topics) indexes.emplace_back(t);
        benchmark::DoNotOptimize(indexes.data());
    }
}
FIGURE_BENCHMARK(BM_IndexTopics);

void BM_QueryTopics(benchmark::State& state) {
    std::vector<const RichSearchIndex*> list;
    for (const RichSearchIndex& i : TopicIndexes()) list.push_back(&i);
    for (auto _ : state) benchmark::DoNotOptimize(Answer(list, ParseSearchQuery(kTopicQuery)));
}
FIGURE_BENCHMARK(BM_QueryTopics);

void BM_IndexLarge(benchmark::State& state) {
    const RichText& doc = Large();
    for (auto _ : state) {
        RichSearchIndex index(doc);
        benchmark::DoNotOptimize(index.GetParaCount());
    }
}
FIGURE_BENCHMARK(BM_IndexLarge);

void BM_QueryLarge(benchmark::State& state) {
    const RichSearchIndex* list[] = {&LargeIndex()};
    for (auto _ : state) benchmark::DoNotOptimize(Answer(list, ParseSearchQuery(kLargeQuery)));
}
FIGURE_BENCHMARK(BM_QueryLarge);

} // namespace

int main(int argc, char** argv) {
    std::vector<const RichSearchIndex*> topics;
    size_t topic_paras = 0;
    for (const RichSearchIndex& i : TopicIndexes()) {
        topics.push_back(&i);
        topic_paras += size_t(i.GetParaCount());
    }
    const size_t topic_results = SearchDocuments(topics, ParseSearchQuery(kTopicQuery)).size();
    const RichSearchIndex* large[] = {&LargeIndex()};
    const size_t large_results = SearchDocuments(large, ParseSearchQuery(kLargeQuery)).size();
    const std::string large_note =
        std::to_string(bench::CorpusSize("VELLUMORA_BENCH_FLOW_SIZE", 10 << 20) >> 20) +
        " MiB styled corpus, " + std::to_string(LargeIndex().GetParaCount()) + " paragraphs, " +
        std::to_string(LargeIndex().folded_text().size() >> 10) + " KiB folded";

    bench::FigureSet figures;
    figures.Add(bench::TimeFigure("search.index", "BM_IndexTopics",
                                  "the five compiled-in topics, " + std::to_string(topic_paras) +
                                      " paragraphs",
                                  bench::Below(10)));
    figures.Add(bench::TimeFigure("search.query", "BM_QueryTopics",
                                  std::string("\"") + kTopicQuery + "\" over the five topics, " +
                                      std::to_string(topic_results) +
                                      " results ranked with sections and snippets",
                                  bench::Below(1)));
    figures.Add(bench::TimeFigure("search.index.large", "BM_IndexLarge", large_note));
    figures.Add(bench::TimeFigure("search.query.large", "BM_QueryLarge",
                                  std::string("\"") + kLargeQuery + "\", " +
                                      std::to_string(large_results) +
                                      " results ranked with sections and snippets; " + large_note,
                                  bench::Below(50)));
    return figures.Run(argc, argv);
}
