#include "app/output_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#include <process.h>
#else
#include <climits>
#include <pthread.h>
#include <unistd.h>
#endif

#include "app/session.h"
#include "host/svg/file_io.h"

namespace kadrelle {
namespace {

namespace fs = std::filesystem;

std::string ErrnoText(int error)
{
    return std::generic_category().message(error);
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

const char* FormatName(OutputFormat format)
{
    return format == OutputFormat::Json ? "JSON" : "SVG";
}

// ---- Raw writes -------------------------------------------------------------------------------

// Writes all the bytes; 0, or the errno of the failure.
int WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
#if defined(_WIN32)
        const int n = ::_write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, std::size_t{1} << 30)));
#else
        const ::ssize_t n = ::write(fd, data, size);
#endif
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int CloseFile(int fd)
{
#if defined(_WIN32)
    return ::_close(fd) == 0 ? 0 : errno;
#else
    return ::close(fd) == 0 ? 0 : errno;
#endif
}

// A stream buffer over a file descriptor that keeps the errno of the first
// failed write.
class FdBuffer : public std::streambuf {
public:
    explicit FdBuffer(int fd) : fd_(fd), buffer_(std::size_t{1} << 16)
    {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }
    int error() const { return error_; }

protected:
    int_type overflow(int_type c) override
    {
        if (!Drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override { return Drain() ? 0 : -1; }

    std::streamsize xsputn(const char* data, std::streamsize size) override
    {
        if (size < static_cast<std::streamsize>(buffer_.size())) return std::streambuf::xsputn(data, size);
        if (!Drain() || !Write(data, static_cast<std::size_t>(size))) return 0;
        return size;
    }

private:
    bool Write(const char* data, std::size_t size)
    {
        if (error_ == 0) error_ = WriteAll(fd_, data, size);
        return error_ == 0;
    }

    bool Drain()
    {
        const bool written = Write(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return written;
    }

    int fd_;
    std::vector<char> buffer_;
    int error_ = 0;
};

// What `write` makes into out, compressed when the target says so. Throws
// std::runtime_error naming the target when the stream fails.
void WriteTo(const OutputTarget& target, std::ostream& out, const OutputWriter& write)
{
    if (target.compressed) {
        host::GzipWriter gzip(out);
        write(gzip);
        gzip.Finish();
        if (!gzip) out.setstate(std::ios::badbit);
    } else {
        write(out);
    }
    out.flush();
}

// The whole output in memory, for the targets that are written in place.
std::string MakeWhole(const OutputTarget& target, const OutputWriter& write)
{
    std::ostringstream text;
    WriteTo(target, text, write);
    // A string stream fails only when its string cannot grow.
    if (!text) throw std::bad_alloc();
    return std::move(text).str();
}

// ---- Signals ----------------------------------------------------------------------------------

#if !defined(_WIN32)

// The temporary file that exists now, for the signal handlers: a fixed
// buffer and a flag, which the handler may read.
char g_temporary[PATH_MAX + 64];
volatile std::sig_atomic_t g_haveTemporary = 0;

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveTemporaryAndDie(int sig)
{
    // Only async-signal-safe calls here.
    if (g_haveTemporary != 0) ::unlink(g_temporary);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(sig, &fallback, nullptr);
    ::raise(sig);
}

// While it lives, the cleanup signals wait (the signal mask of this thread).
class BlockedSignals {
public:
    BlockedSignals()
    {
        sigset_t set;
        sigemptyset(&set);
        for (const int sig : kCleanupSignals) sigaddset(&set, sig);
        ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
    }
    ~BlockedSignals() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    BlockedSignals(const BlockedSignals&) = delete;
    BlockedSignals& operator=(const BlockedSignals&) = delete;

private:
    sigset_t previous_{};
};

// The cleanup handler on the signals that are not ignored (a program
// started with SIGINT ignored goes on ignoring it), and the previous
// actions back when it is removed.
class CleanupHandlers {
public:
    CleanupHandlers()
    {
        for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i) {
            ::sigaction(kCleanupSignals[i], nullptr, &previous_[i]);
            if ((previous_[i].sa_flags & SA_SIGINFO) == 0 && previous_[i].sa_handler == SIG_IGN) continue;
            struct sigaction action {};
            action.sa_handler = RemoveTemporaryAndDie;
            sigemptyset(&action.sa_mask);
            for (const int sig : kCleanupSignals) sigaddset(&action.sa_mask, sig);
            installed_[i] = ::sigaction(kCleanupSignals[i], &action, nullptr) == 0;
        }
    }
    ~CleanupHandlers() { Remove(); }
    CleanupHandlers(const CleanupHandlers&) = delete;
    CleanupHandlers& operator=(const CleanupHandlers&) = delete;

    void Remove()
    {
        for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i) {
            if (installed_[i]) ::sigaction(kCleanupSignals[i], &previous_[i], nullptr);
            installed_[i] = false;
        }
    }

private:
    struct sigaction previous_[std::size(kCleanupSignals)] {};
    bool installed_[std::size(kCleanupSignals)] = {};
};

// Writing to a closed pipe is an error to report, not a signal that ends
// the program without a word.
class IgnoredSigpipe {
public:
    IgnoredSigpipe()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, &previous_);
    }
    ~IgnoredSigpipe() { ::sigaction(SIGPIPE, &previous_, nullptr); }
    IgnoredSigpipe(const IgnoredSigpipe&) = delete;
    IgnoredSigpipe& operator=(const IgnoredSigpipe&) = delete;

private:
    struct sigaction previous_ {};
};

#else

class IgnoredSigpipe {
public:
    IgnoredSigpipe() {}
};

#endif

// ---- The temporary file -----------------------------------------------------------------------

// A new file beside `final` that takes its place on Commit() and is removed
// otherwise, also when the program is ended by SIGINT, SIGTERM or SIGHUP
// meanwhile. One at a time.
class TemporaryFile {
public:
    // mode: the permission bits to give it (those of the file it replaces),
    // or none for a new file's (0666 less the umask).
    TemporaryFile(const std::string& name, const fs::path& final, std::optional<unsigned> mode)
        : name_(name), final_(final)
    {
#if !defined(_WIN32)
        // The handlers go in before the file exists, and the signals wait
        // until the handlers can see it.
        const BlockedSignals blocked;
        handlers_.emplace();
        const std::string pid = std::to_string(::getpid());
#else
        const std::string pid = std::to_string(::_getpid());
#endif
        try {
            Create(pid, mode);
        } catch (...) {
#if !defined(_WIN32)
            handlers_.reset();
#endif
            throw;
        }
#if !defined(_WIN32)
        g_haveTemporary = 1;
        if (mode) ::fchmod(fd_, static_cast<mode_t>(*mode));
#endif
    }

    ~TemporaryFile()
    {
        if (committed_) return;
#if !defined(_WIN32)
        const BlockedSignals blocked;
#endif
        if (fd_ >= 0) CloseFile(fd_);
        std::error_code ignored;
        fs::remove(path_, ignored);
#if !defined(_WIN32)
        g_haveTemporary = 0;
        handlers_.reset();
#endif
    }

    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return fd_; }

    // The complete file takes the place of the final one.
    void Commit()
    {
#if !defined(_WIN32)
        if (::fsync(fd_) != 0) throw std::runtime_error(name_ + ": cannot write: " + ErrnoText(errno));
#endif
        const int closed = CloseFile(fd_);
        fd_ = -1;
        if (closed != 0) throw std::runtime_error(name_ + ": cannot write: " + ErrnoText(closed));
#if !defined(_WIN32)
        const BlockedSignals blocked;
        if (::rename(path_.c_str(), final_.c_str()) != 0)
            throw std::runtime_error(name_ + ": cannot replace it: " + ErrnoText(errno));
        g_haveTemporary = 0;
        handlers_.reset();
#else
        std::error_code error;
        fs::rename(path_, final_, error);
        if (error) throw std::runtime_error(name_ + ": cannot replace it: " + error.message());
#endif
        committed_ = true;
    }

private:
    // A file of a name not taken yet: the final name, ".tmp-", the process
    // id, and a number when that is taken too.
    void Create(const std::string& pid, std::optional<unsigned> mode)
    {
        for (int attempt = 0; fd_ < 0; ++attempt) {
            path_ = final_;
            path_ += ".tmp-" + pid + (attempt > 0 ? "-" + std::to_string(attempt) : "");
#if !defined(_WIN32)
            const std::string text = path_.string();
            if (text.size() >= sizeof g_temporary)
                throw InputError(name_ + ": cannot write here: " + ErrnoText(ENAMETOOLONG));
            std::memcpy(g_temporary, text.c_str(), text.size() + 1);
            // Made private first, so that the data is never more open than
            // the file it replaces.
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode ? 0600 : 0666);
#else
            fd_ = ::_wopen(path_.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#endif
            if (fd_ >= 0) break;
            if (errno != EEXIST || attempt >= 100) throw InputError(name_ + ": cannot write here: " + ErrnoText(errno));
        }
#if defined(_WIN32)
        (void)mode;
#endif
    }

    std::string name_;
    fs::path final_;
    fs::path path_;
    int fd_ = -1;
    bool committed_ = false;
#if !defined(_WIN32)
    std::optional<CleanupHandlers> handlers_;
#endif
};

// The output through a temporary file that replaces `final` when complete.
void WriteReplacing(const OutputTarget& target, const fs::path& final, std::optional<unsigned> mode,
                    const OutputWriter& write)
{
    TemporaryFile temporary(target.name, final, mode);
    FdBuffer buffer(temporary.fd());
    std::ostream out(&buffer);
    WriteTo(target, out, write);
    if (buffer.error() != 0) throw std::runtime_error(target.name + ": cannot write: " + ErrnoText(buffer.error()));
    if (!out) throw std::runtime_error(target.name + ": cannot write it whole");
    temporary.Commit();
}

void WriteStandardOutput(const OutputTarget& target, const OutputWriter& write)
{
    const std::string bytes = MakeWhole(target, write);
    std::cout.flush();
    const IgnoredSigpipe ignored;
    const int error = WriteAll(1, bytes.data(), bytes.size());
    if (error != 0) throw std::runtime_error("cannot write to the standard output: " + ErrnoText(error));
}

#if !defined(_WIN32)

// The file that a chain of symbolic links leads to (the path itself when it
// is no link); that file may not exist yet.
fs::path FollowLinks(const std::string& name)
{
    fs::path path(name);
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
        const fs::path link = fs::read_symlink(path, error);
        if (error) throw InputError(name + ": cannot follow the symbolic link: " + error.message());
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    throw InputError(name + ": cannot follow the symbolic link: " + ErrnoText(ELOOP));
}

// A named pipe or a device, written as it is.
void WriteInPlace(const OutputTarget& target, const OutputWriter& write)
{
    const std::string bytes = MakeWhole(target, write);
    const IgnoredSigpipe ignored;
    int fd = -1;
    do {
        fd = ::open(target.name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw InputError(target.name + ": cannot write here: " + ErrnoText(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) {
        ::close(fd);
        throw std::runtime_error(target.name + ": changed while it was being opened; nothing was written");
    }
    const int error = WriteAll(fd, bytes.data(), bytes.size());
    const int closed = CloseFile(fd);
    if (error != 0 || closed != 0)
        throw std::runtime_error(target.name + ": cannot write: " + ErrnoText(error != 0 ? error : closed));
}

void WriteToPath(const OutputTarget& target, const OutputWriter& write)
{
    struct stat info {};
    std::optional<unsigned> mode;
    if (::stat(target.name.c_str(), &info) == 0) {
        if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
            return WriteInPlace(target, write);
        if (S_ISDIR(info.st_mode)) throw InputError(target.name + ": is a directory; choose a file to write");
        if (!S_ISREG(info.st_mode)) throw InputError(target.name + ": is a socket, not a file to write");
        mode = static_cast<unsigned>(info.st_mode & 07777);
    } else if (errno != ENOENT) {
        throw InputError(target.name + ": cannot write here: " + ErrnoText(errno));
    }
    WriteReplacing(target, FollowLinks(target.name), mode, write);
}

bool SameFile(const std::string& output, const fs::path& input)
{
    struct stat a {};
    struct stat b {};
    return ::stat(output.c_str(), &a) == 0 && ::stat(input.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

#else

void WriteToPath(const OutputTarget& target, const OutputWriter& write)
{
    const fs::path path(target.name);
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (fs::is_directory(status)) throw InputError(target.name + ": is a directory; choose a file to write");
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        // A device such as NUL: written as it is.
        const std::string bytes = MakeWhole(target, write);
        std::ofstream out(path, std::ios::binary);
        if (!out) throw InputError(target.name + ": cannot write here");
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) throw std::runtime_error(target.name + ": cannot write");
        return;
    }
    WriteReplacing(target, path, std::nullopt, write);
}

bool SameFile(const std::string& output, const fs::path& input)
{
    std::error_code error;
    return fs::equivalent(fs::path(output), input, error) && !error;
}

#endif

}  // namespace

OutputTarget ChooseOutput(const std::string& output, const std::string& format)
{
    OutputTarget target;
    target.name = output.empty() ? "kadrelle." + (format.empty() ? std::string("svg") : format) : output;
    std::optional<OutputFormat> byExtension;
    if (!target.IsStandardOutput()) {
        const std::string extension = Lower(fs::path(target.name).extension().string());
        if (extension == ".json") byExtension = OutputFormat::Json;
        if (extension == ".svg") byExtension = OutputFormat::Svg;
        if (extension == ".svgz") {
            byExtension = OutputFormat::Svg;
            target.compressed = true;
        }
    }
    if (format.empty()) {
        target.format = byExtension.value_or(OutputFormat::Svg);
    } else {
        if (format != "svg" && format != "json") throw InputError("--format " + format + ": expected svg or json");
        target.format = format == "json" ? OutputFormat::Json : OutputFormat::Svg;
        if (byExtension && *byExtension != target.format) {
            throw InputError("--format " + format + " contradicts the output " + target.name +
                             ", whose extension says " + FormatName(*byExtension) +
                             "; leave --format out or name the output ." + format);
        }
    }
    if (target.compressed && !host::GzipAvailable()) {
        throw InputError(target.name + ": this build cannot write compressed SVG (.svgz); name the output .svg");
    }
    return target;
}

void RefuseInputAsOutput(const OutputTarget& target, const OutputInputs& inputs)
{
    if (target.IsStandardOutput()) return;
    if (inputs.session && SameFile(target.name, *inputs.session))
        throw InputError(target.name + ": is the session file; choose another output");
    if (inputs.document && !inputs.force && SameFile(target.name, *inputs.document)) {
        throw InputError(target.name + (inputs.forceOffered ? ": is the document; --force overwrites it"
                                                            : ": is the document; choose another output"));
    }
}

void WriteOutputFile(const OutputTarget& target, const OutputWriter& write)
{
    if (target.IsStandardOutput()) return WriteStandardOutput(target, write);
    WriteToPath(target, write);
}

}  // namespace kadrelle
