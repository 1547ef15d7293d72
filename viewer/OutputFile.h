// An output file written whole or not at all, for printing to a file and for the qtf tool.
//
//     OutputFile out;
//     if (auto error = out.Open("help.pdf")) return *error; // "cannot write help.pdf: ..."
//     out.Write(bytes);                                      // or hand out.TempPath() to a writer
//     if (auto error = out.Commit()) return *error;          // fsync, close, rename into place
//
// The bytes go to a temporary file beside the destination (".NAME.XXXXXX" in the same folder),
// which Commit renames onto it once they are on disk. A failed write, a failed Commit, or an
// object destroyed without Commit removes the temporary file, so the destination is either the
// complete new file or what it was before, never a truncated one. A destination that is not a
// regular file (a device such as /dev/null, a named pipe) cannot be replaced: the temporary
// file is then made in the temporary folder and copied into the destination at Commit.
//
// The replacement keeps the old file's permission bits; a destination that exists but may not
// be written is refused, as writing it in place would be. A symbolic link is followed, so the
// file it names is replaced and the link stays. Errors are in words for the user, with the
// system's reason: "cannot write out.pdf: No space left on device".
#pragma once

#include <optional>
#include <string>
#include <string_view>

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Makes the temporary file for `path`; the error message when that cannot be done (the
    // folder is missing or not writable, `path` is a folder or a file that may not be written).
    std::optional<std::string> Open(const std::string& path);
    bool IsOpen() const { return !temp_.empty(); }
    // The temporary file, for a writer that opens files by name; empty when not open.
    const std::string& TempPath() const { return temp_; }
    // The destination as given to Open.
    const std::string& GetPath() const { return path_; }

    // Appends to the temporary file; false once a write has failed (the first reason is kept).
    bool Write(std::string_view bytes);
    // Puts the temporary file in place of the destination: flushes it to disk, closes it and
    // renames it (or copies it into a destination that is no regular file). The error message
    // with the reason of the first failed write, or of this step, when the destination could
    // not be replaced; the temporary file is gone either way.
    std::optional<std::string> Commit();
    // Removes the temporary file without touching the destination.
    void Discard();

    // Why writing to the temporary file fails now, found by appending to it (its content no
    // longer matters once a writer failed): an errno value, or 0 when the append succeeds. For
    // writers that do not say why they failed.
    int ProbeWriteError();
    // "cannot write PATH: REASON" for the errno value `error` (just "cannot write PATH" for 0).
    std::string Message(int error) const;

private:
    std::string path_;        // as the user gave it
    std::string destination_; // the file that is replaced (a symbolic link followed)
    std::string temp_;
    int fd_ = -1;
    int error_ = 0;       // the first failed Write
    bool replace_ = true; // false: copied into a device or pipe at Commit
};

// Removes every open OutputFile's temporary file when the process is ended by SIGINT, SIGTERM,
// SIGHUP, SIGPIPE or SIGXFSZ (those not ignored), then ends it by the same signal. For
// programs that own their signals (the qtf tool); a kill by SIGKILL still leaves the hidden
// temporary file, never a truncated destination.
void RemoveOutputFilesOnSignals();
