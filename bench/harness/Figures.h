// The comparison harness: turns Google Benchmark runs into figure lines.
//
// Every comparison program registers its benchmarks (FIGURE_BENCHMARK), declares the figures
// it reports (one benchmark's time or counter, or the ratio of two figures) and hands control
// to FigureSet::Run. Each benchmark runs one warm-up repetition and then `runs` measured ones,
// and the repetitions of all benchmarks run in one random order, so that both sides of a ratio
// sample the same states of a shared, noisy machine. Figures are printed on standard output,
// one line each, tab-separated:
//
//     FIG  name  median  min  max  unit  runs  note
//
// A ratio is taken run by run (the k-th measured run of one side against the k-th of the
// other), and its median, min and max are those of these per-run ratios.
// Times are CPU time of the whole process: Qt hands some image work to its thread pool, and
// that work is part of what a frame costs. A figure that cannot be measured in this build
// prints "-" for its values, 0 runs and the reason in its note.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// Registers a benchmark whose figures count the CPU time of every thread of the process.
#define FIGURE_BENCHMARK(function) BENCHMARK(function)->MeasureProcessCPUTime()

namespace bench {

// A figure's goal: "the median is at least / below / at most `value`".
struct Goal {
    enum Kind { kNone, kAtLeast, kBelow, kAtMost } kind = kNone;
    double value = 0;
};
inline Goal AtLeast(double v) {
    return {Goal::kAtLeast, v};
}
inline Goal Below(double v) {
    return {Goal::kBelow, v};
}
inline Goal AtMost(double v) {
    return {Goal::kAtMost, v};
}

struct Figure {
    std::string name;
    std::string benchmark; // the benchmark's full name, e.g. "BM_Parse/styled"
    std::string counter;   // a user counter of that benchmark; empty: CPU time per iteration
    std::string unit;      // "ms" for times (the value is then in milliseconds)
    double scale = 1;      // multiplies the counter
    std::string note;
    Goal goal;
};

// A figure of the benchmark's CPU time per iteration, in ms.
inline Figure TimeFigure(std::string name, std::string benchmark, std::string note,
                         Goal goal = {}) {
    return {std::move(name), std::move(benchmark), "", "ms", 1, std::move(note), goal};
}
// A figure of one of the benchmark's counters, multiplied by `scale`.
inline Figure CounterFigure(std::string name, std::string benchmark, std::string counter,
                            std::string unit, double scale, std::string note) {
    return {std::move(name),
            std::move(benchmark),
            std::move(counter),
            std::move(unit),
            scale,
            std::move(note),
            {}};
}

struct Ratio {
    std::string name;
    std::string numerator;   // figure names
    std::string denominator; // declared before the ratio
    std::string note;
    Goal goal;
};

class FigureSet {
public:
    void Add(Figure figure);
    void Add(Ratio ratio);
    // A figure this build cannot measure; printed in its place among the others.
    void Unmeasured(const std::string& name, const std::string& reason);
    // A figure measured outside Google Benchmark (sizes, counts): its values as they are.
    void Measured(const std::string& name, std::vector<double> values, const std::string& unit,
                  const std::string& note, Goal goal);

    // Runs the registered benchmarks (argv may add Google Benchmark flags, such as a filter)
    // and prints every declared figure in the order declared. Returns the process exit code.
    // The number of measured runs is VELLUMORA_BENCH_RUNS (default 5).
    int Run(int argc, char** argv);

private:
    struct Entry {
        enum Kind { kFigure, kRatio, kUnmeasured, kMeasured } kind = kFigure;
        Figure figure;
        Ratio ratio;
        std::string reason;
        std::vector<double> values; // kMeasured
    };
    std::vector<Entry> entries_;
};

// One figure line; `values` are the measured runs (empty: not measured, with `note` the reason).
void PrintFigure(const std::string& name, std::vector<double> values, const std::string& unit,
                 const std::string& note, Goal goal = {});

// Size of a corpus from the environment variable `variable` ("1M", "512K", bytes), or
// `fallback` when it is unset or malformed.
size_t CorpusSize(const char* variable, size_t fallback);

} // namespace bench
