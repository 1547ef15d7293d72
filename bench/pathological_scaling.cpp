// Times every pathological input at its count and at twice its count and prints one line each:
//
//     SCALE  name  count  ms(count)  ms(2 count)  ratio  peak/byte  resident/byte  verdict
//
// The times are processor time of the process (not wall time, so that other work on the machine
// counts less), the fastest of a few runs after a warm-up, the two sizes taking turns, on one
// processor (a move to another one would start the run with cold caches). The C library serves
// large blocks from fresh mappings above a threshold that moves with use, so the same code would
// pay page faults at one size and not at the other; the program fixes the threshold, so both sizes
// are served alike. A cost that grows linearly gives a ratio near 2; the verdict is "over" when the
// ratio passes 2.5, and the program then exits with status 1.
//
// Memory, both at the count: "peak/byte" is the most held through operator new while the input
// is read and shown, over the input's size; "resident/byte" the growth of the resident set
// (VmHWM over VmRSS before the run) in a fresh process of this program that has run the input
// once at a tiny count first, with the C library's own settings, as qtf and the viewer run.
//
// Usage: pathological_scaling [--scale F] [--runs N] [--once] [name...]
//   --scale F  multiplies every base count by F (default 1)
//   --runs N   measured runs of each size (default 7)
//   --once     runs each input once at its count, after a run at a tiny count, and reports
//              nothing: for profilers (callgrind --toggle-collect='*Measured*' counts the
//              instructions of that one run)
//   --resident NAME COUNT  (internal) the child's run: prints the resident growth in bytes
//   --qtf               lists the inputs that are QTF text, one name a line
//   --write NAME BYTES  writes input NAME, made about BYTES long, to standard output (for
//                       measuring a whole program on it: scripts/memory-limit)

#include "fuzz/AllocationCounter.h"
#include "fuzz/Pathological.h"

#include <malloc.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <time.h>
#include <vector>

namespace {

constexpr double kMaxRatio = 2.5;

double ProcessorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

[[gnu::noinline]] void Measured(const PathologicalInput& input, const std::string& text) {
    input.run(text);
}

double Seconds(const PathologicalInput& input, const std::string& text) {
    const double start = ProcessorSeconds();
    Measured(input, text);
    return ProcessorSeconds() - start;
}

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM"); -1 when missing.
int64_t StatusBytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
            return std::atoll(line.c_str() + n + 1) * 1024;
    return -1;
}

// The child's side of the resident figure: the input run once small, the peak reset, the input
// run at `count`; prints the growth of the resident set.
int RunResident(const char* name, int count) {
    for (const PathologicalInput& input : GetPathologicalInputs()) {
        if (std::strcmp(input.name, name) != 0) continue;
        const std::string text = input.make(count);
        input.run(input.make(2));
        std::ofstream("/proc/self/clear_refs") << "5"; // resets VmHWM to VmRSS
        const int64_t before = StatusBytes("VmRSS");
        Measured(input, text);
        const int64_t peak = StatusBytes("VmHWM");
        if (before < 0 || peak < 0) return 1;
        std::printf("%lld\n", static_cast<long long>(peak - before));
        return 0;
    }
    return 1;
}

// Writes input `name` at the count that makes it about `bytes` long.
int WriteInput(const char* name, long long bytes) {
    for (const PathologicalInput& input : GetPathologicalInputs()) {
        if (std::strcmp(input.name, name)) continue;
        const double unit =
            double(input.make(input.base_count).size()) / double(std::max(input.base_count, 1));
        const int count = int(std::clamp(double(bytes) / std::max(unit, 1e-9), 1.0, 1e9));
        const std::string text = input.make(count);
        return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
    }
    std::fprintf(stderr, "no input named %s\n", name);
    return 2;
}

// The resident growth per input byte of one input at `count`, from a fresh process of this
// program; -1 when it could not be measured.
double ResidentPerByte(const PathologicalInput& input, int count, size_t bytes) {
    int out[2];
    if (pipe(out) != 0) return -1;
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        const std::string n = std::to_string(count);
        execl("/proc/self/exe", "pathological_scaling", "--resident", input.name, n.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string reply;
    char buffer[64];
    ssize_t got;
    while ((got = read(out[0], buffer, sizeof buffer)) > 0) reply.append(buffer, size_t(got));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || reply.empty()) return -1;
    return double(std::atoll(reply.c_str())) / double(std::max<size_t>(bytes, 1));
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && !std::strcmp(argv[1], "--resident"))
        return RunResident(argv[2], std::atoi(argv[3]));
    if (argc == 2 && !std::strcmp(argv[1], "--qtf")) {
        for (const PathologicalInput& input : GetPathologicalInputs())
            if (IsQtfInput(input)) std::printf("%s\n", input.name);
        return 0;
    }
    if (argc == 4 && !std::strcmp(argv[1], "--write"))
        return WriteInput(argv[2], std::atoll(argv[3]));
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    if (const int cpu = sched_getcpu(); cpu >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    double scale = 1;
    int runs = 7;
    bool once_only = false;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--scale") && i + 1 < argc)
            scale = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--once"))
            once_only = true;
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            names.push_back(argv[i]);
    }
    std::printf("# SCALE\tname\tcount\tms(count)\tms(2 count)\tratio\tpeak/byte\t"
                "resident/byte\tverdict\n");
    bool over = false;
    for (const PathologicalInput& input : GetPathologicalInputs()) {
        if (!names.empty() && std::find(names.begin(), names.end(), input.name) == names.end())
            continue;
        const int count = std::max(1, int(input.base_count * scale));
        if (once_only) {
            input.run(input.make(2));
            Measured(input, input.make(count));
            continue;
        }
        const std::string once = input.make(count), twice = input.make(2 * count);
        allocation_counter::ResetPeak();
        const int64_t before = allocation_counter::Current();
        double best_once = Seconds(input, once), best_twice = 1e9;
        const double peak_per_byte =
            double(allocation_counter::Peak() - before) / double(std::max<size_t>(once.size(), 1));
        for (int r = 0; r < runs; ++r) {
            best_twice = std::min(best_twice, Seconds(input, twice));
            best_once = std::min(best_once, Seconds(input, once));
        }
        const double resident_per_byte = ResidentPerByte(input, count, once.size());
        const double ratio = best_twice / std::max(best_once, 1e-9);
        // Below a tenth of a millisecond the clock measures nothing but itself.
        const bool too_fast = best_twice < 1e-4;
        const bool bad = !too_fast && ratio > kMaxRatio;
        over |= bad;
        std::printf("SCALE\t%s\t%d\t%.3f\t%.3f\t%.2f\t%.1f\t%.1f\t%s\n", input.name, count,
                    best_once * 1e3, best_twice * 1e3, ratio, peak_per_byte, resident_per_byte,
                    bad        ? "over"
                    : too_fast ? "ok (constant)"
                               : "ok");
        std::fflush(stdout);
    }
    return over ? 1 : 0;
}
