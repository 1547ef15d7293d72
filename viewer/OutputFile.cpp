#include "viewer/OutputFile.h"

#include "toolkit/Application.h"
#include "toolkit/Translate.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The temporary files that exist, for the signal handler: fixed slots, since a handler may not
// allocate. More open at once than this are not removed by a signal (Commit and Discard still
// remove them).
constexpr int kMaxCleanupSlots = 8;
constexpr size_t kMaxCleanupPath = 4096;
// The name part of a temporary file is cut to this, to stay within the 255 bytes of a name.
constexpr size_t kMaxTempStem = 200;
// What ProbeWriteError appends: more than a file system block, so that a full disk shows.
constexpr size_t kProbeBytes = 64 * 1024;

struct CleanupSlot {
    std::atomic<bool> claimed{false};
    std::atomic<bool> ready{false}; // the path is complete
    char path[kMaxCleanupPath];
};
CleanupSlot g_cleanup[kMaxCleanupSlots];

void AddCleanup(const std::string& path) {
    if (path.size() >= kMaxCleanupPath) return;
    for (CleanupSlot& slot : g_cleanup) {
        bool expected = false;
        if (!slot.claimed.compare_exchange_strong(expected, true)) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.ready.store(true);
        return;
    }
}

void RemoveCleanup(const std::string& path) {
    for (CleanupSlot& slot : g_cleanup)
        if (slot.ready.load() && path == slot.path) {
            slot.ready.store(false);
            slot.claimed.store(false);
            return;
        }
}

extern "C" void RemoveOutputFilesAndDie(int signal_number) {
    for (CleanupSlot& slot : g_cleanup)
        if (slot.ready.load()) unlink(slot.path);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Six letters and digits that make a temporary name unlikely to be taken.
std::string RandomSuffix() {
    static std::atomic<unsigned> counter{0};
    const char digits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    uint64_t v = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) * 31 +
                 uint64_t(getpid()) * 1000003 + counter.fetch_add(1) * 7919;
    std::string s;
    for (int i = 0; i < 6; ++i) {
        s += digits[v % 62];
        v = v / 62 + v * 2654435761u;
    }
    return s;
}

// Writes all of `bytes` to `fd`; 0 or the errno of the failed write.
int WriteAll(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        bytes += n;
        size -= size_t(n);
    }
    return 0;
}

// Copies the file open at `from` (from its start) into the existing `to`; 0 or an errno.
int CopyInto(int from, const std::string& to) {
    if (lseek(from, 0, SEEK_SET) != 0) return errno;
    int out = open(to.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (out < 0) return errno;
    int error = 0;
    char buffer[65536];
    while (error == 0) {
        ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        error = WriteAll(out, buffer, size_t(n));
    }
    if (close(out) != 0 && error == 0) error = errno;
    return error;
}

} // namespace

OutputFile::~OutputFile() {
    Discard();
}

std::string OutputFile::Message(int error) const {
    if (error == 0) return Format(t_("cannot write %1"), {path_});
    return Format(t_("cannot write %1: %2"), {path_, SystemErrorText(error)});
}

std::optional<std::string> OutputFile::Open(const std::string& path) {
    Discard();
    path_ = path;
    destination_ = path;
    error_ = 0;
    replace_ = true;
    if (path.empty()) return Message(ENOENT);

    struct stat st;
    const bool exists = stat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return Message(errno);
    if (exists) {
        if (S_ISDIR(st.st_mode)) return Message(EISDIR);
        if (access(path.c_str(), W_OK) != 0) return Message(errno);
        replace_ = S_ISREG(st.st_mode);
        struct stat link;
        if (replace_ && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            if (char* real = realpath(path.c_str(), nullptr)) {
                destination_ = real;
                std::free(real);
            }
        }
    }

    std::string folder, stem;
    const size_t slash = destination_.rfind('/');
    stem = slash == std::string::npos ? destination_ : destination_.substr(slash + 1);
    if (replace_) {
        folder = slash == std::string::npos ? "."
                 : slash == 0               ? "/"
                                            : destination_.substr(0, slash);
    } else {
        const char* tmp = std::getenv("TMPDIR");
        folder = tmp && *tmp ? tmp : "/tmp";
    }
    if (stem.size() > kMaxTempStem) stem.resize(kMaxTempStem);
    if (folder.back() != '/') folder += '/';

    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = folder + "." + stem + "." + RandomSuffix();
        // 0666 less the umask, as a file the writer created itself would get.
        int fd = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return Message(errno);
        }
        fd_ = fd;
        temp_ = candidate;
        AddCleanup(temp_);
        if (exists && replace_) {
            if (fchown(fd_, st.st_uid, st.st_gid) != 0) {
                // Not ours to give away: the new file stays ours, with the old one's group if we
                // may.
                (void)!fchown(fd_, uid_t(-1), st.st_gid);
            }
            fchmod(fd_, st.st_mode & 0777);
        }
        return std::nullopt;
    }
    return Message(EEXIST);
}

bool OutputFile::Write(std::string_view bytes) {
    if (error_ != 0) return false;
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    error_ = WriteAll(fd_, bytes.data(), bytes.size());
    return error_ == 0;
}

std::optional<std::string> OutputFile::Commit() {
    if (!IsOpen()) return Message(EBADF);
    int error = error_ != 0 ? error_ : fd_ < 0 ? EBADF : 0;
    if (error == 0 && replace_ && fsync(fd_) != 0) error = errno;
    if (error == 0 && !replace_) error = CopyInto(fd_, destination_);
    if (fd_ >= 0 && close(fd_) != 0 && error == 0) error = errno;
    fd_ = -1;
    if (error == 0 && replace_) {
        if (rename(temp_.c_str(), destination_.c_str()) != 0) {
            error = errno;
        } else {
            RemoveCleanup(temp_);
            temp_.clear();
            // The rename itself reaches the disk with the folder (not every file system can
            // flush a folder: that is no failure).
            const size_t slash = destination_.rfind('/');
            const std::string folder = slash == std::string::npos ? "."
                                       : slash == 0               ? "/"
                                                                  : destination_.substr(0, slash);
            int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir >= 0) {
                fsync(dir);
                close(dir);
            }
            return std::nullopt;
        }
    }
    Discard();
    if (error != 0) return Message(error);
    return std::nullopt;
}

void OutputFile::Discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        RemoveCleanup(temp_);
        temp_.clear();
    }
}

int OutputFile::ProbeWriteError() {
    if (temp_.empty()) return EBADF;
    int fd = open(temp_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return errno;
    static const char zeros[kProbeBytes] = {};
    int error = WriteAll(fd, zeros, sizeof zeros);
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    return error;
}

void RemoveOutputFilesOnSignals() {
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) {
        struct sigaction old;
        if (sigaction(s, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
        struct sigaction action = {};
        action.sa_handler = RemoveOutputFilesAndDie;
        sigemptyset(&action.sa_mask);
        sigaction(s, &action, nullptr);
    }
}
