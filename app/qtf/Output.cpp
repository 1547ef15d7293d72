#include "app/qtf/Output.h"

#include "viewer/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Pieces are gathered to this size before they are written.
constexpr size_t kOutputChunk = 64 * 1024;

// Writes all of `bytes` to standard output; 0 or the errno of the failed write.
int WriteStdout(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        bytes.remove_prefix(size_t(n));
    }
    return 0;
}

std::string StdoutMessage(int error) {
    return std::string("cannot write standard output: ") + std::strerror(error);
}

} // namespace

std::optional<std::string> WriteOutput(const std::optional<std::string>& path,
                                       const std::function<void(const OutputWriter&)>& produce) {
    const bool to_stdout = !path || *path == "-";
    OutputFile file;
    if (!to_stdout)
        if (auto error = file.Open(*path)) return error;
    int stdout_error = 0;
    std::string chunk;
    auto flush = [&] {
        bool ok = to_stdout ? (stdout_error = WriteStdout(chunk)) == 0 : file.Write(chunk);
        chunk.clear();
        return ok;
    };
    bool ok = true;
    produce([&](std::string_view piece) {
        if (!ok) return false;
        if (chunk.size() + piece.size() > kOutputChunk && !chunk.empty()) ok = flush();
        if (ok && piece.size() >= kOutputChunk) {
            chunk.assign(piece);
            ok = flush();
        } else if (ok) {
            chunk.append(piece);
        }
        return ok;
    });
    if (ok && !chunk.empty()) ok = flush();
    if (to_stdout)
        return stdout_error != 0 ? std::optional(StdoutMessage(stdout_error)) : std::nullopt;
    return file.Commit(); // with the reason of a failed write, if one failed
}

std::optional<std::string> WriteOutput(const std::optional<std::string>& path,
                                       std::string_view data) {
    return WriteOutput(path, [&](const OutputWriter& write) { write(data); });
}

std::optional<std::string> CheckOutputIsNotInput(const std::string& input,
                                                 const std::optional<std::string>& output) {
    struct stat in, out;
    if ((input == "-" ? fstat(STDIN_FILENO, &in) : stat(input.c_str(), &in)) != 0) return {};
    // Terminals and pipes may be both; only a file can be overwritten while it is read.
    if (!S_ISREG(in.st_mode)) return {};
    const bool to_stdout = !output || *output == "-";
    if ((to_stdout ? fstat(STDOUT_FILENO, &out) : stat(output->c_str(), &out)) != 0) return {};
    if (in.st_dev != out.st_dev || in.st_ino != out.st_ino) return {};
    return "cannot write " + (to_stdout ? std::string("standard output") : *output) +
           ": it is the input file " + (input == "-" ? std::string("(standard input)") : input);
}

std::optional<std::string> PlanConversionOutputs(const std::string& command,
                                                 const std::vector<std::string>& files,
                                                 const std::optional<std::string>& output,
                                                 const std::string& extension,
                                                 std::vector<std::optional<std::string>>& outputs) {
    namespace fs = std::filesystem;
    outputs.clear();
    const bool several = files.size() > 1;
    std::error_code ec;
    if (several && (!output || !fs::is_directory(*output, ec)))
        return command + " of several files needs -o FOLDER, an existing folder";
    for (const std::string& f : files)
        if (f == "-" && several) return std::string("standard input can be converted only alone");
    for (const std::string& f : files) {
        std::optional<std::string> out = output;
        if (several) out = (fs::path(*output) / (fs::path(f).stem().string() + extension)).string();
        for (const std::string& g : files)
            if (auto error = CheckOutputIsNotInput(g, out)) return error;
        outputs.push_back(out);
    }
    return std::nullopt;
}
