// Where qtf's output goes: a file replaced whole or not at all (OutputFile: a temporary file
// beside it, renamed into place once complete), or standard output. Every write is checked, and
// a failure is reported with the system's reason ("cannot write out.txt: No space left on
// device", "cannot write standard output: Bad file descriptor").
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A writer of output pieces: false once a piece could not be written.
using OutputWriter = std::function<bool(std::string_view)>;

// Writes what `produce` hands its writer to the file `path`, or to standard output when there is
// none or it is "-"; the error message when that fails (the producer is told by its writer
// answering false, and should stop). A file is left as it was on failure.
std::optional<std::string> WriteOutput(const std::optional<std::string>& path,
                                       const std::function<void(const OutputWriter&)>& produce);
std::optional<std::string> WriteOutput(const std::optional<std::string>& path,
                                       std::string_view data);

// The error message when the output (`output`, or standard output when there is none or it is
// "-") is the same regular file as the input `input` (a path, or "-" for standard input): the
// same device and inode, so that another name of the file, a hard link or a symbolic link to it
// counts as well.
std::optional<std::string> CheckOutputIsNotInput(const std::string& input,
                                                 const std::optional<std::string>& output);

// Where a conversion of `files` (paths, or "-" for standard input) writes: `output` for one file;
// for several, FOLDER/<name><extension> for each in the existing folder `output`. The error
// message (naming `command`) when that cannot be: several files without a folder, standard input
// among several, or an output that is one of the inputs.
std::optional<std::string> PlanConversionOutputs(const std::string& command,
                                                 const std::vector<std::string>& files,
                                                 const std::optional<std::string>& output,
                                                 const std::string& extension,
                                                 std::vector<std::optional<std::string>>& outputs);
