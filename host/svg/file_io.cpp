/*
 * Reads input files whole within fixed size limits, inflates gzip input, and writes gzip output.
 * ReadInputFile builds a Refusal that words every message, reads the bytes through the platform's
 * ReadRegularFile, and hands gzip bytes to Gunzip; allocation failures on either path become a
 * FileError. GzipWriter is an ostream whose Buffer streambuf collects bytes in a put area and
 * compresses them into the target when the area fills, on sync and on Finish. Without zlib, the
 * gzip functions report that they are unavailable or throw FileError.
 */
#include "host/svg/file_io.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <new>
#include <system_error>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#if defined(KADRELLE_HAVE_ZLIB)
#include <zlib.h>
#endif

namespace host {
namespace {

namespace fs = std::filesystem;

std::string ErrnoText(int error)
{
    return std::generic_category().message(error);
}

// "2 GiB", "64 MiB", "100 bytes": the limits as messages give them.
std::string SizeText(std::uint64_t bytes)
{
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
    if (bytes >= kGiB && bytes % kGiB == 0) return std::to_string(bytes / kGiB) + " GiB";
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// Builds the FileError of a file that cannot be read.
class Refusal {
public:
    Refusal(const fs::path& file, const std::string& what) : name_(file.string()), what_(what) {}
    // Gives, for example, "drawing.svg: cannot read the document: Is a directory".
    FileError operator()(const std::string& reason) const
    {
        return FileError(name_ + ": cannot read the " + what_ + ": " + reason);
    }
    FileError TooLarge() const { return (*this)("File too large (more than " + SizeText(kMaxInputBytes) + ")"); }

private:
    std::string name_;
    std::string what_;
};

#if !defined(_WIN32)

// The S_IS tests run in this order, and any other mode falls to the generic reason.
std::string NotRegularReason(mode_t mode)
{
    if (S_ISDIR(mode)) return "Is a directory";
    if (S_ISFIFO(mode)) return "Is a named pipe (FIFO), not a regular file";
    if (S_ISCHR(mode)) return "Is a character device, not a regular file";
    if (S_ISBLK(mode)) return "Is a block device, not a regular file";
    if (S_ISSOCK(mode)) return "Is a socket, not a regular file";
    return "Is not a regular file";
}

// Closes the descriptor on every way out of ReadRegularFile, including the throws from fstat and
// read.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { ::close(fd_); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The file's type is checked before it is opened (a device is never opened,
// a named pipe never waited on) and again on what was opened, without
// waiting, in case the path changed in between.
std::string ReadRegularFile(const fs::path& file, const Refusal& refuse)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) throw refuse(ErrnoText(errno));
    if (!S_ISREG(info.st_mode)) throw refuse(NotRegularReason(info.st_mode));
    if (static_cast<std::uint64_t>(info.st_size) > kMaxInputBytes) throw refuse.TooLarge();

    // O_NONBLOCK keeps open from blocking if the path became a FIFO after stat. O_NOCTTY keeps a
    // terminal from becoming the controlling terminal.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw refuse(ErrnoText(errno));
    const FileDescriptor opened(fd);
    // This second check runs on the opened descriptor, so it judges what was actually opened even
    // if the path was swapped after the first stat.
    if (::fstat(fd, &info) != 0) throw refuse(ErrnoText(errno));
    if (!S_ISREG(info.st_mode)) throw refuse(NotRegularReason(info.st_mode));
    if (static_cast<std::uint64_t>(info.st_size) > kMaxInputBytes) throw refuse.TooLarge();

    // The size is where reading starts; a file that grows meanwhile (or one
    // of /proc, which says 0) is read to its end all the same, up to the limit.
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t have = 0;
    for (;;) {
        // Grows by at least 64 KiB, or by half of what is held, capped at one byte past the limit.
        // For example, st_size 0 grows to 65536, then to 131072; at 1 MiB held it grows to 1.5
        // MiB.
        if (have == bytes.size()) {
            const std::size_t more = std::max<std::size_t>(std::size_t{1} << 16, have / 2);
            bytes.resize(static_cast<std::size_t>(
                std::min<std::uint64_t>(std::uint64_t{have} + more, kMaxInputBytes + 1)));
        }
        const ::ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (n < 0) {
            // A read interrupted by a signal is retried, not reported.
            if (errno == EINTR) continue;
            throw refuse(ErrnoText(errno));
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
        // The cap of limit + 1 lets a single byte past the limit show up here.
        if (have > kMaxInputBytes) throw refuse.TooLarge();
    }
    // Drops the unfilled tail of the last growth.
    bytes.resize(have);
    return bytes;
}

#else

std::string ReadRegularFile(const fs::path& file, const Refusal& refuse)
{
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    // Tested before error, so a missing file gets the same ENOENT text as the POSIX branch.
    if (status.type() == fs::file_type::not_found) throw refuse(ErrnoText(ENOENT));
    if (error) throw refuse(error.message());
    if (fs::is_directory(status)) throw refuse("Is a directory");
    if (!fs::is_regular_file(status)) throw refuse("Is not a regular file");
    const std::uintmax_t size = fs::file_size(file, error);
    if (error) throw refuse(error.message());
    if (size > kMaxInputBytes) throw refuse.TooLarge();

    std::ifstream in(file, std::ios::binary);
    // errno may be zero after a failed stream open, so EIO stands in.
    if (!in) throw refuse(ErrnoText(errno != 0 ? errno : EIO));
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // gcount may be below the size if the file shrank; only what arrived counts.
    std::size_t have = static_cast<std::size_t>(in.gcount());
    // Whatever the file gained since its size was taken.
    while (in) {
        char chunk[1 << 14];
        in.read(chunk, sizeof chunk);
        const std::size_t n = static_cast<std::size_t>(in.gcount());
        if (have + n > kMaxInputBytes) throw refuse.TooLarge();
        // Trims the buffer to the bytes actually read before appending, so the unread part of the
        // first allocation is never kept.
        bytes.resize(have);
        bytes.append(chunk, n);
        have += n;
    }
    // Only bad() is an error: the short last read sets eof and fail, and that is the normal end.
    if (in.bad()) throw refuse(ErrnoText(errno != 0 ? errno : EIO));
    bytes.resize(have);
    return bytes;
}

#endif

}  // namespace

bool IsGzip(std::string_view bytes)
{
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
           static_cast<unsigned char>(bytes[1]) == 0x8b;
}

std::string ReadInputFile(const std::filesystem::path& file, const std::string& what)
{
    // Order matters: the file is read whole first, then gzip is detected by its first two bytes,
    // and only then is zlib's presence checked.
    const Refusal refuse(file, what);
    try {
        std::string bytes = ReadRegularFile(file, refuse);
        if (!IsGzip(bytes)) return bytes;
        if (!GzipAvailable()) throw refuse("Is compressed (gzip), which this build cannot read; decompress it first");
        return Gunzip(bytes, kMaxInflatedBytes, file.string(), what);
    } catch (const std::bad_alloc&) {
        throw FileError(file.string() + ": out of memory while reading the " + what);
    } catch (const std::length_error&) {
        // More than a string can hold here (the 32-bit build).
        throw FileError(file.string() + ": out of memory while reading the " + what);
    }
}

#if defined(KADRELLE_HAVE_ZLIB)

namespace {

// Window bits that make zlib read and write the gzip wrapper.
constexpr int kGzipWindowBits = 16 + MAX_WBITS;
// 256 KiB. Each inflate call produces at most this much, and each writer buffer holds this much.
constexpr std::size_t kChunk = std::size_t{1} << 18;

}  // namespace

bool GzipAvailable()
{
    return true;
}

// Inflates into a fixed output chunk per pass and appends it to out. Input is fed in slices of at
// most 1 GiB, because avail_in is a 32-bit uInt.
std::string Gunzip(std::string_view compressed, std::uint64_t limit, const std::string& name, const std::string& what)
{
    const auto corrupt = [&](const std::string& problem) {
        return FileError(name + ": the " + what + " is compressed (gzip) but corrupt: " + problem);
    };
    z_stream stream{};
    const int init = inflateInit2(&stream, kGzipWindowBits);
    if (init == Z_MEM_ERROR) throw std::bad_alloc();
    if (init != Z_OK) throw std::runtime_error(std::string("zlib cannot start inflating: ") + zError(init));
    // Calls inflateEnd on every exit, including the throws.
    struct End {
        z_stream* stream;
        ~End() { inflateEnd(stream); }
    } end{&stream};

    std::string out;
    std::vector<unsigned char> chunk(kChunk);
    const auto* base = reinterpret_cast<const unsigned char*>(compressed.data());
    std::size_t next = 0;  // the first byte not yet given to zlib
    for (;;) {
        if (stream.avail_in == 0 && next < compressed.size()) {
            const std::size_t take = std::min<std::size_t>(compressed.size() - next, std::size_t{1} << 30);
            stream.next_in = const_cast<unsigned char*>(base + next);
            stream.avail_in = static_cast<uInt>(take);
            next += take;
        }
        stream.next_out = chunk.data();
        stream.avail_out = static_cast<uInt>(chunk.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = chunk.size() - stream.avail_out;
        // The check comes before the append, so out never holds more than limit bytes.
        if (std::uint64_t{out.size()} + produced > limit) {
            throw FileError(name + ": cannot read the " + what + ": File too large when inflated (more than " +
                            SizeText(limit) + ")");
        }
        out.append(reinterpret_cast<const char*>(chunk.data()), produced);
        switch (status) {
        case Z_OK:
            continue;
        case Z_STREAM_END: {
            // The end of one member: another may follow, nothing else.
            const std::size_t consumed = next - stream.avail_in;
            if (consumed == compressed.size()) return out;
            if (!IsGzip(compressed.substr(consumed))) {
                throw corrupt(std::to_string(compressed.size() - consumed) +
                              " bytes that are not gzip follow the compressed data");
            }
            if (inflateReset(&stream) != Z_OK) throw corrupt("cannot start its next member");
            continue;
        }
        case Z_BUF_ERROR:
            // No progress: the input ran out before the stream's end.
            if (stream.avail_in == 0 && next == compressed.size()) throw corrupt("the compressed data ends too early");
            continue;
        case Z_MEM_ERROR:
            throw std::bad_alloc();
        default:
            throw corrupt(stream.msg != nullptr ? stream.msg : zError(status));
        }
    }
}

// The put area is in_. overflow fires when it fills, and Deflate drains it through zlib into
// target_ by way of out_.
class GzipWriter::Buffer : public std::streambuf {
public:
    explicit Buffer(std::ostream& target) : target_(target), in_(kChunk), out_(kChunk)
    {
        const int init = deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8,
                                      Z_DEFAULT_STRATEGY);
        if (init == Z_MEM_ERROR) throw std::bad_alloc();
        if (init != Z_OK) throw std::runtime_error(std::string("zlib cannot start deflating: ") + zError(init));
        setp(in_.data(), in_.data() + in_.size());
    }
    ~Buffer() override { deflateEnd(&stream_); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // Can be called more than once: later calls only return the earlier outcome.
    bool Finish()
    {
        if (!finished_) {
            finished_ = true;
            Deflate(Z_FINISH);
            target_.flush();
            if (!target_) failed_ = true;
        }
        return !failed_;
    }

protected:
    int_type overflow(int_type c) override
    {
        // After Finish, or once a write has failed, eof is returned, which makes the owning
        // ostream fail.
        if (finished_ || !Deflate(Z_NO_FLUSH)) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    // What was written so far goes through the compressor; the compressor
    // itself keeps what it needs to compress well.
    int sync() override
    {
        if (finished_) return failed_ ? -1 : 0;
        if (!Deflate(Z_NO_FLUSH)) return -1;
        target_.flush();
        if (!target_) failed_ = true;
        return failed_ ? -1 : 0;
    }

private:
    // Compresses the put area, then empties it.
    bool Deflate(int flush)
    {
        if (failed_) return false;
        stream_.next_in = reinterpret_cast<unsigned char*>(pbase());
        stream_.avail_in = static_cast<uInt>(pptr() - pbase());
        for (;;) {
            stream_.next_out = reinterpret_cast<unsigned char*>(out_.data());
            stream_.avail_out = static_cast<uInt>(out_.size());
            const int status = deflate(&stream_, flush);
            if (status == Z_STREAM_ERROR) {
                failed_ = true;
                break;
            }
            const std::size_t produced = out_.size() - stream_.avail_out;
            target_.write(out_.data(), static_cast<std::streamsize>(produced));
            if (!target_) {
                failed_ = true;
                break;
            }
            if (flush == Z_FINISH ? status == Z_STREAM_END : stream_.avail_out != 0) break;
        }
        // Empties the put area even after a failure, so later writes do not overrun it.
        setp(in_.data(), in_.data() + in_.size());
        return !failed_;
    }

    std::ostream& target_;
    z_stream stream_{};
    std::vector<char> in_;
    std::vector<char> out_;
    bool failed_ = false;
    bool finished_ = false;
};

// The ostream starts with no buffer. rdbuf then installs it and clears the badbit that a null
// buffer sets.
GzipWriter::GzipWriter(std::ostream& target) : std::ostream(nullptr), buffer_(std::make_unique<Buffer>(target))
{
    rdbuf(buffer_.get());
}

void GzipWriter::Finish()
{
    // Reports failure through the stream's own state, as the header describes.
    if (!buffer_->Finish()) setstate(std::ios::badbit);
}

#else

bool GzipAvailable()
{
    return false;
}

std::string Gunzip(std::string_view, std::uint64_t, const std::string& name, const std::string& what)
{
    throw FileError(name + ": cannot read the " + what +
                    ": Is compressed (gzip), which this build cannot read; decompress it first");
}

// An empty definition is still needed so that unique_ptr<Buffer> can be destroyed in ~GzipWriter.
class GzipWriter::Buffer : public std::streambuf {};

GzipWriter::GzipWriter(std::ostream&) : std::ostream(nullptr)
{
    throw FileError("compressed (gzip) output is not available in this build");
}

void GzipWriter::Finish()
{
    setstate(std::ios::badbit);
}

#endif

// Defined here, where Buffer is a complete type.
GzipWriter::~GzipWriter() = default;

void GzipTo(std::string_view bytes, std::ostream& out)
{
    GzipWriter gzip(out);
    gzip.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    gzip.Finish();
    // A compression or target failure shows up on out, so callers check only out.
    if (!gzip) out.setstate(std::ios::badbit);
}

}  // namespace host
