/*
 * Turns benchmark results into tab-separated FIG lines with median, minimum, maximum and goal
 * verdict. Entries are queued first; Run then executes Google Benchmark once, with a reporter that
 * stores the repetitions silently, and prints the entries in the order they were added. Values and
 * failure reasons are kept by figure name during that walk, and ratios are computed from them. A
 * ratio must therefore be added after both figures it names.
 */
#include "bench/harness/Figures.h"

#include "bench/corpus/Corpus.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace bench {
namespace {

constexpr int kDefaultRuns = 5;
// Also bounds the values kept per figure, unless a command line flag sets another repetition
// count.
constexpr int kMaxRuns = 100; // a typo in VELLUMORA_BENCH_RUNS must not run for hours

// Keeps every measured repetition of every benchmark, by full name, in the order of their
// repetition index; prints nothing.
class CollectingReporter : public benchmark::BenchmarkReporter {
public:
    // Returning true lets the benchmarks go ahead; false would stop them.
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Aggregate rows such as mean and standard deviation arrive here as well and would
            // otherwise be counted as measurements.
            if (run.run_type != Run::RT_Iteration) continue;
            Series& s = series[run.benchmark_name()];
            // One failed repetition marks the whole series: Run reports its message instead of a
            // figure, even if other repetitions succeeded.
            if (run.error_occurred) {
                s.error = run.error_message;
                continue;
            }
            // The first repetition is the warm-up.
            if (run.repetitions > 1 && run.repetition_index == 0) continue;
            s.runs.push_back(run);
        }
    }

    // The kept repetitions of one benchmark; a non-empty `error` overrides them.
    struct Series {
        std::vector<Run> runs;
        std::string error;
    };
    std::map<std::string, Series> series;

    // The series of `name`, or of the one instance whose name extends it ("BM_X/process_time").
    const Series* Find(const std::string& name) const {
        // An exact name wins. Otherwise the first longer key in map order is taken, and the slash
        // test keeps "BM_X" from matching "BM_XY/2".
        auto it = series.find(name);
        if (it != series.end()) return &it->second;
        for (const auto& [key, s] : series)
            if (key.size() > name.size() && key.compare(0, name.size(), name) == 0 &&
                key[name.size()] == '/')
                return &s;
        return nullptr;
    }
};

std::string Format(double v) {
    char buffer[64];
    const double a = v < 0 ? -v : v;
    std::snprintf(buffer, sizeof buffer, a >= 1000 ? "%.0f" : a >= 10 ? "%.2f" : "%.4g", v);
    return buffer;
}

std::string GoalNumber(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

// Judges the unrounded median, so a value that prints equal to the goal can still miss it. With a
// median of exactly 5, "< 5" is missed and "<= 5" is met.
std::string GoalText(const Goal& goal, double median) {
    if (goal.kind == Goal::kNone) return "";
    const char* op = goal.kind == Goal::kAtLeast ? ">=" : goal.kind == Goal::kBelow ? "<" : "<=";
    const bool met = goal.kind == Goal::kAtLeast ? median >= goal.value
                     : goal.kind == Goal::kBelow ? median < goal.value
                                                 : median <= goal.value;
    return std::string("goal ") + op + " " + GoalNumber(goal.value) + (met ? ": met" : ": MISSED");
}

// Needs at least one value, since an empty vector would be indexed out of range; PrintFigure
// returns before calling it in that case. The copy is sorted, so the caller's order survives. For
// {4, 1, 3, 2} the result is (2 + 3) / 2 = 2.5.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

void FigureSet::Add(Figure figure) {
    Entry& e = entries_.emplace_back();
    e.kind = Entry::kFigure;
    e.figure = std::move(figure);
}

void FigureSet::Add(Ratio ratio) {
    Entry& e = entries_.emplace_back();
    e.kind = Entry::kRatio;
    e.ratio = std::move(ratio);
}

// The reason is printed in place of values, and a later ratio that uses this name reports it too.
void FigureSet::Unmeasured(const std::string& name, const std::string& reason) {
    Entry& e = entries_.emplace_back();
    e.kind = Entry::kUnmeasured;
    e.figure.name = name;
    e.reason = reason;
}

// For values obtained outside Google Benchmark. If `values` is empty, the note is printed as the
// reason for the missing figure.
void FigureSet::Measured(const std::string& name, std::vector<double> values,
                         const std::string& unit, const std::string& note, Goal goal) {
    Entry& e = entries_.emplace_back();
    e.kind = Entry::kMeasured;
    e.figure = Figure{name, "", "", unit, 1, note, goal};
    e.values = std::move(values);
}

void PrintFigure(const std::string& name, std::vector<double> values, const std::string& unit,
                 const std::string& note, Goal goal) {
    // Dashes and a zero count keep the same eight columns as a measured line, so both kinds split
    // alike.
    if (values.empty()) {
        std::printf("FIG\t%s\t-\t-\t-\t-\t0\tnot measured: %s\n", name.c_str(), note.c_str());
        std::fflush(stdout);
        return;
    }
    const double median = Median(values);
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    std::string text = note;
    const std::string goal_text = GoalText(goal, median);
    // A note "warm" with a met goal becomes "warm; goal < 5: met"; without a note the separator is
    // left out.
    if (!goal_text.empty()) text += (text.empty() ? "" : "; ") + goal_text;
    std::printf("FIG\t%s\t%s\t%s\t%s\t%s\t%zu\t%s\n", name.c_str(), Format(median).c_str(),
                Format(*lo).c_str(), Format(*hi).c_str(), unit.c_str(), values.size(),
                text.c_str());
    std::fflush(stdout);
}

// An unset, malformed or zero size gives the fallback; "64K" gives 65536.
size_t CorpusSize(const char* variable, size_t fallback) {
    const char* text = std::getenv(variable);
    const long long size = text ? corpus::ParseSize(text) : -1;
    return size > 0 ? size_t(size) : fallback;
}

// Returns 2 for arguments that Google Benchmark does not recognize, otherwise 0, even when a goal
// is missed or a figure could not be measured.
int FigureSet::Run(int argc, char** argv) {
    int runs = kDefaultRuns;
    if (const char* text = std::getenv("VELLUMORA_BENCH_RUNS"))
        runs = std::clamp(std::atoi(text), 1, kMaxRuns);

    // Our defaults first, so that flags on the command line override them.
    std::string repetitions = "--benchmark_repetitions=" + std::to_string(runs + 1);
    // `args` points into these strings, so they must stay alive while it is in use. One repetition
    // more than `runs` is requested because the reporter drops the first: 5 kept values need 6.
    std::vector<char*> args{argv[0], repetitions.data()};
    // Mixing the repetitions of different benchmarks spreads slow changes in machine speed over
    // all of them, which steadies the ratios.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string min_time = "--benchmark_min_time=0.2";
    args.push_back(interleave.data());
    args.push_back(min_time.data());
    for (int i = 1; i < argc; i++) args.push_back(argv[i]);
    // Counted before the terminating null is added, as with `argc`. Initialize removes the flags
    // it knows and lowers the count, so what remains after the program name is unrecognized.
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;

    CollectingReporter reporter;
    // With only measured or unmeasured entries and ratios, the benchmark run is skipped.
    bool timed = false; // anything for Google Benchmark to run?
    for (const Entry& e : entries_) timed = timed || e.kind == Entry::kFigure;
    if (timed) benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Values of every figure measured, by figure name, in repetition order.
    std::map<std::string, std::vector<double>> values;
    std::map<std::string, std::string> reasons;
    for (const Entry& e : entries_) {
        if (e.kind == Entry::kUnmeasured) {
            PrintFigure(e.figure.name, {}, "", e.reason);
            reasons[e.figure.name] = e.reason;
            continue;
        }
        if (e.kind == Entry::kMeasured) {
            values[e.figure.name] = e.values;
            PrintFigure(e.figure.name, e.values, e.figure.unit, e.figure.note, e.figure.goal);
            continue;
        }
        if (e.kind == Entry::kRatio) {
            const Ratio& r = e.ratio;
            // A name not seen yet inserts an empty vector, giving no ratios. The second lookup may
            // insert as well, but map references stay valid.
            const std::vector<double>& a = values[r.numerator];
            const std::vector<double>& b = values[r.denominator];
            std::vector<double> ratios;
            // Pairs repetitions by index up to the shorter series and skips zero denominators:
            // {10, 12, 9} over {2, 3} gives {5, 4}.
            for (size_t k = 0; k < std::min(a.size(), b.size()); k++)
                if (b[k] != 0) ratios.push_back(a[k] / b[k]);
            std::string reason = !reasons[r.numerator].empty()     ? reasons[r.numerator]
                                 : !reasons[r.denominator].empty() ? reasons[r.denominator]
                                                                   : "no runs";
            PrintFigure(r.name, ratios, "x", ratios.empty() ? reason : r.note, r.goal);
            continue;
        }
        const Figure& f = e.figure;
        const CollectingReporter::Series* s = reporter.Find(f.benchmark);
        std::vector<double>& v = values[f.name];
        std::string reason = !s ? "benchmark " + f.benchmark + " did not run" : s->error;
        if (s && reason.empty()) {
            for (const benchmark::BenchmarkReporter::Run& run : s->runs) {
                if (f.counter.empty()) {
                    // Seconds of CPU time per iteration, turned into milliseconds; `scale` applies
                    // to counters only.
                    v.push_back(run.cpu_accumulated_time / double(run.iterations) * 1000);
                    continue;
                }
                auto it = run.counters.find(f.counter);
                // A counter missing from one run discards the values gathered so far, so no
                // partial figure is printed.
                if (it == run.counters.end()) {
                    reason = "counter " + f.counter + " missing";
                    v.clear();
                    break;
                }
                v.push_back(it->second.value * f.scale);
            }
        }
        if (v.empty() && reason.empty()) reason = "no runs";
        // Stored for later ratios, which prefer the numerator's reason when both sides have one.
        reasons[f.name] = v.empty() ? reason : "";
        PrintFigure(f.name, v, f.unit, v.empty() ? reason : f.note, f.goal);
    }
    return 0;
}

} // namespace bench
