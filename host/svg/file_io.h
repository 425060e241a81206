#pragma once
// Reading input files whole (documents and sessions, plain or gzip-compressed)
// and writing gzip-compressed output (.svgz).
//
// Limits. An input file may be at most kMaxInputBytes (2 GiB) long, and a
// compressed one may inflate to at most kMaxInflatedBytes (also 2 GiB): a
// document is the same document compressed or not, and anything larger
// would not fit the memory of the 32-bit build anyway. Only regular files
// are read (after following symbolic links): a directory, a named pipe, a
// device (/dev/zero never ends) or a socket is refused before it is opened.
//
// Compression needs zlib; a build without it (the Windows one) refuses to
// read or write compressed files with a message that says so.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace host {

// An input file that cannot be used. The message names the file and says
// why, as in
//     drawing.svg: cannot read the document: Is a directory
struct FileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr std::uint64_t kMaxInputBytes = std::uint64_t{2} << 30;
inline constexpr std::uint64_t kMaxInflatedBytes = std::uint64_t{2} << 30;

// Whether this build reads and writes gzip.
bool GzipAvailable();

// Whether the bytes start as a gzip stream does (1f 8b).
bool IsGzip(std::string_view bytes);

// The whole content of a document or session (`what` names it in messages:
// "document", "session"), inflated when it is gzip-compressed. Throws
// FileError with these messages:
//     FILE: cannot read the WHAT: REASON        (missing, not a regular file,
//                                                 unreadable, too large)
//     FILE: the WHAT is compressed (gzip) but corrupt: PROBLEM
//     FILE: out of memory while reading the WHAT
std::string ReadInputFile(const std::filesystem::path& file, const std::string& what);

// The data of a gzip stream (one member or several in a row), at most
// `limit` bytes of it; `name` and `what` are for the messages, as above.
std::string Gunzip(std::string_view compressed, std::uint64_t limit, const std::string& name,
                   const std::string& what);

// An output stream that compresses what is written to it as gzip into
// `target`. The gzip stream is complete after Finish(), which writes its end
// and flushes the target; whether all went well is the state of this stream
// and of the target. A writer destroyed without Finish() leaves an
// unfinished stream behind (the caller is throwing it away). The same bytes
// give the same compressed bytes: the gzip header carries no time or name.
// Throws FileError when this build has no gzip.
class GzipWriter : public std::ostream {
public:
    explicit GzipWriter(std::ostream& target);
    ~GzipWriter() override;
    GzipWriter(const GzipWriter&) = delete;
    GzipWriter& operator=(const GzipWriter&) = delete;

    void Finish();

private:
    class Buffer;
    std::unique_ptr<Buffer> buffer_;
};

// The bytes compressed as one gzip stream, written to out.
void GzipTo(std::string_view bytes, std::ostream& out);

}  // namespace host
