// Reading the input files whole (host/svg/file_io.h), choosing and writing
// the output (app/output_file.h), and the kadrelle program's handling of its
// files end to end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/output_file.h"
#include "app/session.h"
#include "host/svg/file_io.h"

#if defined(__SANITIZE_ADDRESS__)
// True when the build uses the address sanitizer, detected through GCC's predefined macro or
// Clang's __has_feature. The case that limits virtual memory is skipped when it is set.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

namespace {

namespace fs = std::filesystem;
using kadrelle::ChooseOutput;
using kadrelle::InputError;
using kadrelle::OutputFormat;
using kadrelle::OutputTarget;

// Reads a whole file as bytes. When the file cannot be opened, nothing is inserted and the result
// is empty.
std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates or truncates the file and writes the bytes unchanged, with no newline translation.
void Put(const fs::path& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// gzip through zlib itself, independent of the code under test.
std::string Gzip(std::string_view text)
{
    // The window bits 16 + MAX_WBITS make zlib write a gzip header and trailer. Level 9 with
    // memory level 8 is used.
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound plus a margin is enough room for the whole stream. That is why a single
    // Z_FINISH call must reach Z_STREAM_END below.
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // The buffer is cut to the bytes actually produced.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// One gzip member inflated through zlib itself; "(corrupt)" when it is not
// exactly one whole member.
std::string Gunzip(std::string_view compressed)
{
    // With 16 + MAX_WBITS, inflate accepts only a gzip wrapper.
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, 16 + MAX_WBITS), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    std::string out;
    int status = Z_OK;
    // Inflates in 64 KiB chunks while zlib reports progress. The loop stops at the end of the
    // first member, on an error, or when the input runs out before the end.
    while (status == Z_OK) {
        std::array<char, 1 << 16> chunk{};
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = static_cast<uInt>(chunk.size());
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk.data(), chunk.size() - stream.avail_out);
    }
    // Any bytes left after the first member, including a second gzip member, count as corrupt.
    // That makes this stricter than the reader under test, which joins members.
    const bool whole = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return whole ? out : "(corrupt)";
}

// The files left in a folder whose names mark them as temporary.
std::vector<std::string> Temporaries(const fs::path& folder)
{
    // Any name containing ".tmp-" counts, which is how the writer's leftover temporary files are
    // found.
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".tmp-") != std::string::npos) names.push_back(name);
    }
    return names;
}

// stat follows symbolic links, so a link reports the inode and mode of the file it leads to.
struct stat StatOf(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

unsigned ModeOf(const fs::path& path)
{
    // Keeps the permission bits plus setuid, setgid and sticky, and drops the file-type bits.
    return static_cast<unsigned>(StatOf(path).st_mode & 07777);
}

void WriteText(const std::string& output, const std::string& text)
{
    // An empty format lets the output's extension alone pick the format and compression.
    kadrelle::WriteOutputFile(ChooseOutput(output, ""), [&text](std::ostream& out) { out << text; });
}

// A folder of its own for each test.
class FilesTest : public ::testing::Test {
public:
    // The folder is named after the current test and removed first, so files from an earlier run
    // that stopped early cannot affect this one. It is removed again when the test ends.
    FilesTest()
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        scratch = fs::temp_directory_path() / ("kadrelle-output-test-" + name);
        fs::remove_all(scratch);
        fs::create_directories(scratch);
    }
    ~FilesTest() override { fs::remove_all(scratch); }

    fs::path scratch;
};

// A text long enough to pass through the writers' buffers several times.
std::string LongText()
{
    // Each line is 20 bytes plus the digits of i, which gives 988 890 bytes in all.
    std::string text;
    for (int i = 0; i < 40000; ++i) text += "<path d=\"M" + std::to_string(i) + " 0L5 5\"/>\n";
    return text;
}

// ---- Reading ----------------------------------------------------------------------------------

using ReadInputTest = FilesTest;

TEST_F(ReadInputTest, RefusesWhatIsNotARegularFile)
{
    fs::create_directories(scratch / "folder");
    // Opening a FIFO for reading blocks until a writer appears. This case can only pass if the
    // reader refuses the pipe by its type before waiting.
    ASSERT_EQ(::mkfifo((scratch / "pipe.svg").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (scratch / "socket.svg").string();
    // The address is zeroed and at most one byte less than the field is copied, so the path stays
    // terminated.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    // Binding creates the socket file at that path, giving the reader a socket to refuse.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fs::create_directory_symlink("folder", scratch / "folder-link.svg");
    // Each link points at the other, so resolving either fails with too many levels of symbolic
    // links.
    fs::create_symlink("loop-b.svg", scratch / "loop-a.svg");
    fs::create_symlink("loop-a.svg", scratch / "loop-b.svg");
    // Sparse: as long as it says, without the disk space.
    std::ofstream(scratch / "huge.svg").close();
    // One byte over host::kMaxInputBytes is refused by its size, and the message gives the limit
    // as 2 GiB.
    fs::resize_file(scratch / "huge.svg", host::kMaxInputBytes + 1);

    struct {
        const char* name;
        fs::path file;
        std::string reason;
    } cases[] = {
        {"missing", scratch / "gone.svg", "No such file or directory"},
        {"directory", scratch / "folder", "Is a directory"},
        {"link to a directory", scratch / "folder-link.svg", "Is a directory"},
        {"named pipe, without waiting for a writer", scratch / "pipe.svg",
         "Is a named pipe (FIFO), not a regular file"},
        {"endless device", "/dev/zero", "Is a character device, not a regular file"},
        {"socket", scratch / "socket.svg", "Is a socket, not a regular file"},
        {"link loop", scratch / "loop-a.svg", "Too many levels of symbolic links"},
        {"over the limit", scratch / "huge.svg", "File too large (more than 2 GiB)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // The second argument names the file's role, which appears in the message as "cannot
            // read the document".
            host::ReadInputFile(c.file, "document");
            ADD_FAILURE() << "read";
        } catch (const host::FileError& error) {
            EXPECT_EQ(error.what(), c.file.string() + ": cannot read the document: " + c.reason);
        }
    }
    ::close(sock);
}

TEST_F(ReadInputTest, ReadsPlainAndCompressedFilesWhole)
{
    const std::string svg = "<svg width=\"10\" height=\"10\"/>";
    const std::string text = LongText();
    fs::create_directories(scratch / "sub");
    Put(scratch / "sub" / "target.svg", svg);
    // A relative link is resolved from the folder that holds the link, so it reaches
    // sub/target.svg.
    fs::create_symlink("sub/target.svg", scratch / "link.svg");
    struct {
        const char* name;
        std::string stored;  // written to the file; empty with `link`
        std::string expected;
        bool link = false;
    } cases[] = {
        {"empty", "", ""},
        {"plain", svg, svg},
        {"long", text, text},
        {"starts like gzip but is not", "\x1f<svg/>", "\x1f<svg/>"},
        {"gzip", Gzip(svg), svg},
        {"gzip, long", Gzip(text), text},
        {"gzip of nothing", Gzip(""), ""},
        {"two gzip members in a row", Gzip("<svg ") + Gzip("width=\"1\"/>"), "<svg width=\"1\"/>"},
        {"through a symbolic link", "", svg, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The link case reads through link.svg. Every other case rewrites input.svg with its
        // stored bytes.
        const fs::path file = c.link ? scratch / "link.svg" : scratch / "input.svg";
        if (!c.link) Put(file, c.stored);
        EXPECT_EQ(host::ReadInputFile(file, "document"), c.expected);
    }
}

TEST_F(ReadInputTest, NamesTheProblemOfACorruptCompressedFile)
{
    const std::string valid = Gzip(LongText());
    ASSERT_GT(valid.size(), 20u);
    // Returns a copy of the valid stream with one byte replaced.
    const auto changed = [&valid](std::size_t at, char byte) {
        std::string bytes = valid;
        bytes[at] = byte;
        return bytes;
    };
    // Gzip header facts: byte 2 is the method, byte 3 the flags, and the deflate data starts at
    // byte 10 because this header has no optional fields. The last 8 bytes hold the CRC-32 and
    // then the length. A 0xff at byte 10 marks a final block of the reserved type 3. "junk" is the
    // 4 trailing bytes.
    struct {
        const char* name;
        std::string bytes;
        std::string problem;
    } cases[] = {
        {"only the magic", "\x1f\x8b", "the compressed data ends too early"},
        {"cut short", valid.substr(0, valid.size() / 2), "the compressed data ends too early"},
        {"without its check bytes", valid.substr(0, valid.size() - 8), "the compressed data ends too early"},
        {"unknown method", changed(2, 7), "unknown compression method"},
        {"reserved flags", changed(3, '\xe0'), "unknown header flags set"},
        {"reserved block type", changed(10, '\xff'), "invalid block type"},
        {"wrong checksum", changed(valid.size() - 8, static_cast<char>(valid[valid.size() - 8] ^ 1)),
         "incorrect data check"},
        {"wrong length", changed(valid.size() - 1, static_cast<char>(valid[valid.size() - 1] ^ 1)),
         "incorrect length check"},
        {"something else after it", valid + "junk", "4 bytes that are not gzip follow the compressed data"},
    };
    const fs::path file = scratch / "drawing.svgz";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put(file, c.bytes);
        try {
            host::ReadInputFile(file, "document");
            ADD_FAILURE() << "read";
        } catch (const host::FileError& error) {
            EXPECT_EQ(error.what(), file.string() + ": the document is compressed (gzip) but corrupt: " + c.problem);
        }
    }
}

// The limit covers the total inflated across all members. 1000 bytes fit a limit of 1000 but not
// 999. A second member adding one more byte goes over 1000. A megabyte of one letter, which
// compresses small, must stop at 64 KiB.
TEST(Gunzip, InflatesUpToItsLimit)
{
    const std::string thousand(1000, 'a');
    struct {
        const char* name;
        std::string compressed;
        std::uint64_t limit;
        bool fits;
    } cases[] = {
        {"exactly the limit", Gzip(thousand), 1000, true},
        {"a byte over", Gzip(thousand), 999, false},
        {"over in the second member", Gzip(thousand) + Gzip("b"), 1000, false},
        {"far over: a million from a kilobyte", Gzip(std::string(1 << 20, 'z')), 1 << 16, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const std::string data = host::Gunzip(c.compressed, c.limit, "x.svgz", "document");
            EXPECT_TRUE(c.fits);
            EXPECT_EQ(data, thousand);
        } catch (const host::FileError& error) {
            EXPECT_FALSE(c.fits);
            EXPECT_EQ(error.what(), "x.svgz: cannot read the document: File too large when inflated (more than " +
                                        std::to_string(c.limit) + " bytes)");
        }
    }
}

// ---- Compressing ------------------------------------------------------------------------------

TEST(GzipWriter, WritesWhatZlibReadsBack)
{
    // The mixed text is 600 000 bytes: every seventh byte comes from bits 16 to 23 of a linear
    // congruential generator, and the rest are letters a to z in turn. This makes it hard to
    // compress.
    std::string mixed;
    for (std::uint32_t i = 0, x = 1; i < 600000; ++i) {
        x = x * 1103515245u + 12345u;
        mixed += static_cast<char>(i % 7 == 0 ? (x >> 16) & 0xff : 'a' + i % 26);
    }
    struct {
        const char* name;
        std::string text;
        std::size_t piece;  // written in pieces of this size
    } cases[] = {
        {"nothing", "", 1},
        {"one byte", "x", 1},
        {"byte by byte", "<svg width=\"10\" height=\"10\"/>", 1},
        {"a buffer's worth and more, in odd pieces", LongText(), 4099},
        {"hard to compress, at once", mixed, mixed.size()},
    };
    // Pieces of 4099 bytes cross the writer's buffer boundaries at shifting offsets, and the last
    // piece is shorter. One-byte pieces test the smallest writes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream streamed;
        {
            host::GzipWriter gzip(streamed);
            for (std::size_t at = 0; at < c.text.size(); at += c.piece)
                gzip << std::string_view(c.text).substr(at, c.piece);
            gzip.Finish();
            // After Finish, the writer still reports success for a good target.
            EXPECT_TRUE(gzip);
        }
        const std::string bytes = streamed.str();
        EXPECT_EQ(Gunzip(bytes), c.text);
        // No time or name in the header: the same text, the same bytes.
        ASSERT_GE(bytes.size(), 10u);
        // Bytes 4 to 7 hold the modification time. They are all zero, so the output depends only
        // on the text.
        EXPECT_EQ(bytes.substr(4, 4), std::string(4, '\0'));
        EXPECT_EQ(bytes[3], 0) << "no flags: no name, comment or extra field";
        std::ostringstream whole;
        host::GzipTo(c.text, whole);
        // Compressing the whole text at once must produce exactly the same bytes as writing it in
        // pieces.
        EXPECT_EQ(whole.str(), bytes);
    }
}

TEST(GzipWriter, FailsWithItsTarget)
{
    // The target is already failed, and the writer must report that through its own state after
    // Finish.
    std::ostringstream target;
    target.setstate(std::ios::badbit);
    host::GzipWriter gzip(target);
    gzip << LongText();
    gzip.Finish();
    EXPECT_FALSE(gzip);
}

// ---- Choosing the output ----------------------------------------------------------------------

TEST(ChooseOutput, TheExtensionDecidesUnlessTheFormatIsGiven)
{
    // Rules these cases pin down. The extension is compared without regard to case. Only the last
    // path component's extension counts, so "dir.json/out.Svgz" is compressed SVG. An unknown
    // extension, no extension or "-" gives plain SVG unless a format is given. An empty output
    // takes a default name from the format.
    struct {
        const char* output;
        const char* format;
        const char* name;
        OutputFormat expected;
        bool compressed;
    } cases[] = {
        {"", "", "kadrelle.svg", OutputFormat::Svg, false},
        {"", "svg", "kadrelle.svg", OutputFormat::Svg, false},
        {"", "json", "kadrelle.json", OutputFormat::Json, false},
        {"out.json", "", "out.json", OutputFormat::Json, false},
        {"OUT.JSON", "", "OUT.JSON", OutputFormat::Json, false},
        {"out.svg", "", "out.svg", OutputFormat::Svg, false},
        {"out.svgz", "", "out.svgz", OutputFormat::Svg, true},
        {"dir.json/out.Svgz", "", "dir.json/out.Svgz", OutputFormat::Svg, true},
        {"out.txt", "", "out.txt", OutputFormat::Svg, false},
        {"out", "", "out", OutputFormat::Svg, false},
        {"-", "", "-", OutputFormat::Svg, false},
        {"-", "json", "-", OutputFormat::Json, false},
        {"out.txt", "json", "out.txt", OutputFormat::Json, false},
        {"out.svgz", "svg", "out.svgz", OutputFormat::Svg, true},
        {"out.json", "json", "out.json", OutputFormat::Json, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.output) + " --format " + c.format);
        const OutputTarget target = ChooseOutput(c.output, c.format);
        EXPECT_EQ(target.name, c.name);
        EXPECT_EQ(target.format, c.expected);
        EXPECT_EQ(target.compressed, c.compressed);
    }
}

TEST(ChooseOutput, RefusesAFormatThatContradictsTheExtension)
{
    // A given format that disagrees with a known extension is refused, including .svgz against
    // json. An unknown format is refused whatever the output.
    struct {
        const char* output;
        const char* format;
        const char* message;
    } cases[] = {
        {"x.svg", "json",
         "--format json contradicts the output x.svg, whose extension says SVG; leave --format out or name the "
         "output .json"},
        {"x.svgz", "json",
         "--format json contradicts the output x.svgz, whose extension says SVG; leave --format out or name the "
         "output .json"},
        {"x.json", "svg",
         "--format svg contradicts the output x.json, whose extension says JSON; leave --format out or name the "
         "output .svg"},
        {"x.svg", "png", "--format png: expected svg or json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            ChooseOutput(c.output, c.format);
            ADD_FAILURE() << "chosen";
        } catch (const InputError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

// ---- Writing ----------------------------------------------------------------------------------

using WriteOutputTest = FilesTest;

TEST_F(WriteOutputTest, ReplacesARegularFileKeepingItsPermissions)
{
    const fs::path out = scratch / "out.svg";
    // A read-only 0444 file is replaced too, because a new file takes its place rather than the
    // old one being opened for writing. The changed inode shows this, and the mode is copied over.
    for (const unsigned mode : {0640u, 0600u, 0755u, 0444u, 0604u}) {
        SCOPED_TRACE(mode);
        // Each mode starts from a fresh file, so the inode comparison concerns only this round.
        fs::remove(out);
        Put(out, "old");
        ASSERT_EQ(::chmod(out.c_str(), mode), 0);
        const ino_t before = StatOf(out).st_ino;
        WriteText(out.string(), "new");
        EXPECT_EQ(Slurp(out), "new");
        EXPECT_EQ(ModeOf(out), mode);
        EXPECT_NE(StatOf(out).st_ino, before) << "replaced whole, not rewritten";
        EXPECT_TRUE(Temporaries(scratch).empty());
    }
}

TEST_F(WriteOutputTest, ANewFileGetsTheModeTheUmaskLeaves)
{
    struct {
        mode_t umask;
        unsigned mode;
    } cases[] = {{022, 0644}, {077, 0600}, {0, 0666}, {027, 0640}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.umask);
        const fs::path out = scratch / "new.svg";
        fs::remove(out);
        // The umask is process-wide, so it is restored right after the write and before any check.
        const mode_t previous = ::umask(c.umask);
        WriteText(out.string(), "<svg/>");
        ::umask(previous);
        EXPECT_EQ(Slurp(out), "<svg/>");
        EXPECT_EQ(ModeOf(out), c.mode);
    }
}

TEST_F(WriteOutputTest, ASymbolicLinkStaysAndTheFileItLeadsToIsReplaced)
{
    const fs::path sub = scratch / "sub";
    // Each case lists its links in creation order. The first link is the output given to the
    // writer, and the final file is where the chain ends.
    struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link, where it points
        fs::path final;
        bool existing;  // the final file is there before
    } cases[] = {
        {"beside it", {{"out.svg", "target.svg"}}, scratch / "target.svg", true},
        {"into another folder", {{"out.svg", "sub/target.svg"}}, sub / "target.svg", true},
        {"absolute", {{"out.svg", (sub / "target.svg").string()}}, sub / "target.svg", true},
        {"out of a folder", {{"sub/out.svg", "../target.svg"}}, scratch / "target.svg", true},
        {"a chain", {{"out.svg", "sub/middle.svg"}, {"sub/middle.svg", "target.svg"}}, sub / "target.svg", true},
        {"to nothing yet", {{"out.svg", "sub/new.svg"}}, sub / "new.svg", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(sub);
        fs::remove(scratch / "out.svg");
        fs::remove(scratch / "target.svg");
        fs::create_directories(sub);
        // Links hold the given text as is, so relative targets resolve from the link's own folder.
        for (const auto& [link, to] : c.links) fs::create_symlink(to, scratch / link);
        ino_t before = 0;
        if (c.existing) {
            Put(c.final, "old");
            ASSERT_EQ(::chmod(c.final.c_str(), 0640), 0);
            before = StatOf(c.final).st_ino;
        }
        const fs::path output = scratch / c.links.front().first;
        WriteText(output.string(), "new");
        for (const auto& [link, to] : c.links) {
            EXPECT_TRUE(fs::is_symlink(scratch / link)) << link;
            // The link text must be unchanged: the writer replaces the file at the end of the
            // chain and never the link.
            EXPECT_EQ(fs::read_symlink(scratch / link).string(), to) << link;
        }
        EXPECT_EQ(Slurp(c.final), "new");
        EXPECT_EQ(Slurp(output), "new");
        if (c.existing) {
            // The final file keeps its 0640 mode but is a new inode, as with a plain regular file.
            EXPECT_EQ(ModeOf(c.final), 0640u);
            EXPECT_NE(StatOf(c.final).st_ino, before);
        }
        EXPECT_TRUE(Temporaries(scratch).empty());
        EXPECT_TRUE(Temporaries(sub).empty());
    }
}

TEST_F(WriteOutputTest, ANamedPipeIsWrittenInPlace)
{
    const std::string text = LongText();
    struct {
        const char* name;
        bool compressed;
    } cases[] = {{"pipe.svg", false}, {"pipe.svgz", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path pipe = scratch / c.name;
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        std::string received;
        // The reader's open blocks until the writer opens the pipe, so the two meet without a
        // temporary file.
        std::thread reader([&] { received = Slurp(pipe); });
        try {
            WriteText(pipe.string(), text);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
            ::close(::open(pipe.c_str(), O_WRONLY));  // the reader is waiting
        }
        reader.join();
        EXPECT_EQ(c.compressed ? Gunzip(received) : received, text);
        // The pipe is still a pipe and was not replaced by a regular file.
        EXPECT_TRUE(S_ISFIFO(StatOf(pipe).st_mode));
        EXPECT_TRUE(Temporaries(scratch).empty());
    }
}

TEST_F(WriteOutputTest, ADeviceIsWrittenInPlace)
{
    struct {
        const char* device;
        const char* error;  // empty: written
    } cases[] = {
        {"/dev/null", ""},
        {"/dev/full", "/dev/full: cannot write: No space left on device"},
    };
    // /dev/null takes everything. /dev/full fails every write with "No space left on device", and
    // that must surface as a write error whose message names the device.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        try {
            WriteText(c.device, LongText());
            EXPECT_STREQ(c.error, "");
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(dynamic_cast<const InputError*>(&error), nullptr) << "a write error, not bad input";
            EXPECT_STREQ(error.what(), c.error);
        }
        EXPECT_TRUE(S_ISCHR(StatOf(c.device).st_mode));
        // A device is written in place, so no temporary file appears in /dev.
        EXPECT_TRUE(Temporaries("/dev").empty());
    }
}

TEST_F(WriteOutputTest, RefusesWhatCannotBeWritten)
{
    fs::create_directories(scratch / "folder");
    fs::create_symlink("loop-b.svg", scratch / "loop-a.svg");
    fs::create_symlink("loop-a.svg", scratch / "loop-b.svg");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (scratch / "socket.svg").string();
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    struct {
        const char* name;
        fs::path output;
        // Every refusal is an InputError whose message is the output path followed by these words,
        // and no temporary file may remain afterwards.
        std::string message;  // after the output's name
    } cases[] = {
        {"a directory", scratch / "folder", ": is a directory; choose a file to write"},
        {"a socket", scratch / "socket.svg", ": is a socket, not a file to write"},
        {"in a folder that is not there", scratch / "none" / "out.svg",
         ": cannot write here: No such file or directory"},
        {"a link loop", scratch / "loop-a.svg", ": cannot write here: Too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            WriteText(c.output.string(), "<svg/>");
            ADD_FAILURE() << "written";
        } catch (const InputError& error) {
            EXPECT_EQ(error.what(), c.output.string() + c.message);
        }
        EXPECT_TRUE(Temporaries(scratch).empty());
    }
    ::close(sock);
}

TEST_F(WriteOutputTest, AWriterThatFailsLeavesTheTargetAsItWas)
{
    fs::create_directories(scratch / "sub");
    Put(scratch / "old.svg", "old");
    Put(scratch / "sub" / "target.svg", "old");
    fs::create_symlink("sub/target.svg", scratch / "link.svg");
    struct {
        const char* output;
        const char* after;  // the content after; empty: no file
    } cases[] = {
        {"old.svg", "old"},
        {"new.svg", ""},
        {"new.svgz", ""},
        {"link.svg", "old"},
        {"-", ""},
    };
    // The writer writes nearly a megabyte and then throws. The exception must come out unchanged,
    // an existing target or link target must keep "old", and new outputs must not appear.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        // "-" is passed as is so it still means the standard output rather than a file named "-".
        const std::string output = c.output == std::string("-") ? "-" : (scratch / c.output).string();
        try {
            kadrelle::WriteOutputFile(ChooseOutput(output, ""), [](std::ostream& out) {
                out << LongText();
                throw std::runtime_error("the writer gave up");
            });
            ADD_FAILURE() << "written";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "the writer gave up");
        }
        // An empty expected text means no file may exist. The standard output has nothing to
        // check.
        if (*c.after != '\0') {
            EXPECT_EQ(Slurp(output), c.after);
        } else if (output != "-") {
            EXPECT_FALSE(fs::exists(output));
        }
        EXPECT_TRUE(Temporaries(scratch).empty());
        EXPECT_TRUE(Temporaries(scratch / "sub").empty());
    }
}

TEST_F(WriteOutputTest, TheCleanupHandlersAreThereOnlyWhileTheTemporaryFileIs)
{
    // Handlers are installed only while a temporary file exists and are removed afterwards. A
    // signal set to be ignored stays ignored throughout, and a device, which has no temporary
    // file, gets none.
    struct {
        const char* name;
        int signal;
        void (*before)(int);
        const char* output;
        bool handledWhileWriting;
    } cases[] = {
        {"SIGINT", SIGINT, SIG_DFL, "out.svg", true},
        {"SIGTERM", SIGTERM, SIG_DFL, "out.svg", true},
        {"SIGHUP", SIGHUP, SIG_DFL, "out.svgz", true},
        {"SIGINT ignored stays ignored", SIGINT, SIG_IGN, "out.svg", false},
        {"SIGHUP ignored stays ignored", SIGHUP, SIG_IGN, "out.svg", false},
        {"no temporary file for a device", SIGINT, SIG_DFL, "/dev/null", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        struct sigaction set {};
        struct sigaction previous {};
        set.sa_handler = c.before;
        sigemptyset(&set.sa_mask);
        // Sets the starting disposition and saves the test process's own, so it can be restored
        // after the case.
        ASSERT_EQ(::sigaction(c.signal, &set, &previous), 0);
        const std::string output = c.output[0] == '/' ? c.output : (scratch / c.output).string();
        void (*during)(int) = nullptr;
        kadrelle::WriteOutputFile(ChooseOutput(output, ""), [&](std::ostream& out) {
            // Reading the disposition from inside the writer callback shows what is installed
            // while the temporary file exists, without changing it.
            struct sigaction now {};
            ::sigaction(c.signal, nullptr, &now);
            during = now.sa_handler;
            out << "<svg/>";
        });
        struct sigaction after {};
        ::sigaction(c.signal, &previous, &after);
        // A handler counts as installed exactly when the disposition differs from the one set
        // before the write.
        EXPECT_EQ(during != c.before, c.handledWhileWriting);
        // After the write, the disposition must be the one set before it.
        EXPECT_EQ(after.sa_handler, c.before);
    }
}

// A signal while the output is being written ends the program and takes the
// temporary file with it; the file being replaced stays as it was.
TEST_F(WriteOutputTest, ASignalWhileWritingRemovesTheTemporaryFile)
{
    // Each signal is sent to a child process, because its default action ends the process that
    // receives it.
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        const fs::path out = scratch / "out.svg";
        Put(out, "old");
        int ready[2];
        // The child writes one byte to this pipe once its data is flushed. The parent waits for
        // it, so the signal arrives only after the temporary file exists.
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            ::signal(sig, SIG_DFL);
            ::alarm(60);  // never outlive a test that went wrong
            try {
                kadrelle::WriteOutputFile(ChooseOutput(out.string(), ""), [&](std::ostream& stream) {
                    stream << LongText();
                    stream.flush();
                    (void)!::write(ready[1], "w", 1);
                    // The writer never returns, so only the signal can end the child.
                    for (;;) ::pause();
                });
            } catch (...) {
            }
            ::_exit(3);
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the child did not start writing";
        ::close(ready[0]);
        // While writing, exactly one temporary file sits beside the output.
        EXPECT_EQ(Temporaries(scratch).size(), 1u) << "the output is being written to a temporary file";
        ASSERT_EQ(::kill(child, sig), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child must die by the same signal, not by exit 3, which it reaches only if writing
        // returned or threw.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_TRUE(Temporaries(scratch).empty());
        // The output being replaced keeps "old", since the temporary file was never put in its
        // place.
        EXPECT_EQ(Slurp(out), "old");
    }
}

// ---- Same files -------------------------------------------------------------------------------

TEST_F(WriteOutputTest, AnOutputThatIsAnInputIsRefused)
{
    // Sameness is judged by the file, not by the name. "./doc.svg", a hard link and a symbolic
    // link to the document are all refused.
    Put(scratch / "doc.svg", "<svg/>");
    Put(scratch / "session.json", "{}");
    Put(scratch / "other.svg", "<svg/>");
    fs::create_hard_link(scratch / "doc.svg", scratch / "hard.svg");
    fs::create_symlink("doc.svg", scratch / "link.svg");
    fs::create_symlink("session.json", scratch / "session-link.svg");
    const std::string isDocument = ": is the document; --force overwrites it";
    const std::string isSession = ": is the session file; choose another output";
    // --force allows overwriting the document only when the command offers it. Without the offer,
    // the message says to choose another output. The session file, or a link to it, is refused
    // even with --force.
    struct {
        const char* output;
        bool forceOffered;
        bool force;
        std::string message;  // after the output's name; empty: allowed
    } cases[] = {
        {"other.svg", true, false, ""},
        {"new.svg", true, false, ""},
        {"doc.svg", true, false, isDocument},
        {"./doc.svg", true, false, isDocument},
        {"hard.svg", true, false, isDocument},
        {"link.svg", true, false, isDocument},
        {"doc.svg", true, true, ""},
        {"link.svg", true, true, ""},
        {"doc.svg", false, false, ": is the document; choose another output"},
        {"session.json", true, false, isSession},
        {"session.json", true, true, isSession},
        {"session-link.svg", true, true, isSession},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.output) + (c.force ? " --force" : ""));
        const std::string output = (scratch / c.output).string();
        // The fields are the session path, the document path, whether --force is offered, and
        // whether it was given.
        const kadrelle::OutputInputs inputs{scratch / "session.json", scratch / "doc.svg", c.forceOffered, c.force};
        try {
            kadrelle::RefuseInputAsOutput(ChooseOutput(output, ""), inputs);
            EXPECT_EQ(c.message, "");
        } catch (const InputError& error) {
            EXPECT_EQ(error.what(), output + c.message);
        }
    }
    // The standard output is no file, and no input is no obstacle.
    EXPECT_NO_THROW(kadrelle::RefuseInputAsOutput(ChooseOutput("-", ""), {scratch / "session.json", {}, true, false}));
    EXPECT_NO_THROW(kadrelle::RefuseInputAsOutput(ChooseOutput((scratch / "doc.svg").string(), ""), {}));
}

// ---- The program ------------------------------------------------------------------------------

struct Result {
    // Stays -1 when the program could not be started or did not exit normally.
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

class ProgramFilesTest : public FilesTest {
public:
    // Run kadrelle with these arguments in the scratch folder, after the
    // shell commands of `before`.
    Result Run(const std::string& arguments, const std::string& before = "")
    {
        // The arguments go to the shell unquoted, so a case can add redirections such as
        // ">/dev/full". `before` must be empty or end in "&&". The program path is single-quoted.
        const fs::path err = scratch / "stderr.txt";
        const std::string command = "cd '" + scratch.string() + "' && " + before + " '" KADRELLE_PATH "' " +
                                    arguments + " 2>'" + err.string() + "'";
        Result result;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return result;
        std::array<char, 4096> buffer{};
        std::size_t n = 0;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.out.append(buffer.data(), n);
        const int status = ::pclose(pipe);
        // pclose returns a wait status. A death by signal becomes -1.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.err = Slurp(err);
        // The file is removed so that scratch holds only what the program wrote. The refusal
        // checks rely on this when they list the folder.
        fs::remove(err);
        return result;
    }

    // Expect exit status 2 and one line that holds `message`.
    void ExpectBadInput(const Result& result, const std::string& message)
    {
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
        // A refusal must fit on exactly one line of standard error.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
};

TEST_F(ProgramFilesTest, RefusesToWriteOverItsInputsUnlessForced)
{
    const std::string document = Slurp(EXAMPLES_DIR "/small.svg");
    // The session names doc.svg as its document, so "-o doc.svg" clashes with the document even
    // when the command line names only the session.
    const std::string session = "{\"document\": \"doc.svg\", \"strokes\": [{\"points\": [[100, 100], [150, 120]]}]}";
    struct {
        const char* arguments;
        int status;
        const char* message;  // a part of the message
        bool documentPainted;  // the document was replaced by the painting
    } cases[] = {
        {"paint --session session.json -o doc.svg", 2, "kadrelle: doc.svg: is the document; --force overwrites it",
         false},
        {"paint --document doc.svg -o doc.svg", 2, "doc.svg: is the document; --force overwrites it", false},
        {"paint --session session.json -o hard.svg", 2, "hard.svg: is the document; --force overwrites it", false},
        {"paint --session session.json -o link.svg", 2, "link.svg: is the document; --force overwrites it", false},
        {"paint --session session.json -o session.json", 2,
         "kadrelle: session.json: is the session file; choose another output", false},
        {"paint --session session.json --force -o session-link.svg", 2,
         "session-link.svg: is the session file; choose another output", false},
        {"dialog --session session.json -o doc.svg", 2, "doc.svg: is the document; choose another output", false},
        {"paint --session session.json --force -o link.svg", 0, "", true},
        {"paint --session session.json --force -o doc.svg", 0, "", true},
    };
    Put(scratch / "doc.svg", document);
    Put(scratch / "reference.json", session);
    // The painting written to the standard output is what a forced run must leave in doc.svg.
    const Result reference = Run("paint --session reference.json -o -");
    ASSERT_EQ(reference.status, 0) << reference.err;
    ASSERT_NE(reference.out.find("<use"), std::string::npos);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // The files are rebuilt each round because forced runs replace doc.svg with a new file,
        // which also breaks the hard link.
        for (const char* name : {"doc.svg", "hard.svg", "link.svg", "session.json", "session-link.svg"})
            fs::remove(scratch / name);
        Put(scratch / "doc.svg", document);
        Put(scratch / "session.json", session);
        fs::create_hard_link(scratch / "doc.svg", scratch / "hard.svg");
        fs::create_symlink("doc.svg", scratch / "link.svg");
        fs::create_symlink("session.json", scratch / "session-link.svg");
        const Result result = Run(c.arguments);
        if (c.status == 2) {
            ExpectBadInput(result, c.message);
        } else {
            EXPECT_EQ(result.status, c.status) << result.err;
        }
        // doc.svg holds the painting only after a forced write. A refusal leaves the original
        // bytes.
        EXPECT_EQ(Slurp(scratch / "doc.svg"), c.documentPainted ? reference.out : document);
        EXPECT_EQ(Slurp(scratch / "session.json"), session);
        EXPECT_TRUE(fs::is_symlink(scratch / "link.svg"));
        EXPECT_TRUE(Temporaries(scratch).empty());
    }
}

TEST_F(ProgramFilesTest, TheOutputsExtensionChoosesTheFormat)
{
    struct {
        const char* arguments;
        const char* output;   // the file written, or none
        const char* starts;   // its first bytes; for a refusal, a part of the message
        bool compressed;
    } cases[] = {
        {"paint -o a.json", "a.json", "{", false},
        {"paint -o a.svg", "a.svg", "<?xml", false},
        {"paint -o a.SVGZ", "a.SVGZ", "<?xml", true},
        {"paint -o a.txt", "a.txt", "<?xml", false},
        {"paint --format json -o a.txt", "a.txt", "{", false},
        {"paint --format json", "kadrelle.json", "{", false},
        {"paint --format svg -o a.svgz", "a.svgz", "<?xml", true},
        {"dialog -o page.svgz", "page.svgz", "<svg", true},
        {"paint --format json -o a.svg", nullptr,
         "kadrelle: --format json contradicts the output a.svg, whose extension says SVG", false},
        {"paint --format svg -o a.json", nullptr,
         "kadrelle: --format svg contradicts the output a.json, whose extension says JSON", false},
        {"paint --format json -o a.svgz", nullptr, "--format json contradicts the output a.svgz", false},
        {"dialog -o page.json", nullptr,
         "kadrelle: page.json: the dialog is drawn as SVG; name the output .svg or .svgz", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Result result = Run(c.arguments);
        // A refusal writes no file, and Run has removed its stderr file, so any entry left in
        // scratch is output that should not exist.
        if (c.output == nullptr) {
            ExpectBadInput(result, c.starts);
            for (const fs::directory_entry& entry : fs::directory_iterator(scratch))
                ADD_FAILURE() << "written: " << entry.path();
            continue;
        }
        ASSERT_EQ(result.status, 0) << result.err;
        // Only paint runs report on standard error. The counts are fixed, the seconds vary, and "2
        // 416" is written with a space between digit groups.
        if (std::string_view(c.arguments).starts_with("paint")) {
            // The demo: then what the run did.
            EXPECT_TRUE(std::regex_match(result.err, std::regex(std::string("wrote ") + c.output +
                                                                "\nkadrelle: 3 strokes, 157 events, 2 416 instances "
                                                                "placed, 0 layers added, [0-9]+\\.[0-9]{2} s\n")))
                << result.err;
        }
        std::string bytes = Slurp(scratch / c.output);
        if (c.compressed) bytes = Gunzip(bytes);
        EXPECT_EQ(bytes.substr(0, std::strlen(c.starts)), c.starts);
        // Each output is removed so that the refusal cases find scratch empty.
        fs::remove(scratch / c.output);
    }
}

TEST_F(ProgramFilesTest, CompressedSvgIsTheSvgGzipped)
{
    // A fixed seed makes the two paint runs produce the same drawing, so the compressed output can
    // be compared with the plain one byte for byte.
    const std::string session = "--session '" EXAMPLES_DIR "/dialog-session.json' --seed 3";
    ASSERT_EQ(Run("paint " + session + " -o plain.svg").status, 0);
    ASSERT_EQ(Run("paint " + session + " -o packed.svgz").status, 0);
    const std::string plain = Slurp(scratch / "plain.svg");
    EXPECT_NE(plain.find("<use"), std::string::npos);
    const std::string packed = Slurp(scratch / "packed.svgz");
    // Compressed output must be less than half the size of the plain SVG.
    EXPECT_LT(packed.size(), plain.size() / 2);
    EXPECT_EQ(Gunzip(packed), plain);

    ASSERT_EQ(Run("dialog --page 2 -o page.svg").status, 0);
    ASSERT_EQ(Run("dialog --page 2 -o page.svgz").status, 0);
    EXPECT_EQ(Gunzip(Slurp(scratch / "page.svgz")), Slurp(scratch / "page.svg"));
}

TEST_F(ProgramFilesTest, ReadsSessionsThatAreRegularFilesPlainOrCompressed)
{
    const std::string session = "{\"settings\": {\"brushWidth\": 20, \"bristlesPerDab\": 3}, "
                                "\"strokes\": [{\"points\": [[100, 100], [180, 140]]}]}";
    Put(scratch / "plain.json", session);
    Put(scratch / "packed.json.gz", Gzip(session));
    const Result plain = Run("paint --session plain.json --format json -o -");
    ASSERT_EQ(plain.status, 0) << plain.err;
    // The session's brush width of 20 comes back as 20.0 in the JSON output.
    EXPECT_NE(plain.out.find("\"brushWidth\": 20.0,"), std::string::npos);
    const Result packed = Run("paint --session packed.json.gz --format json -o -");
    EXPECT_EQ(packed.status, 0) << packed.err;
    // The compressed session must yield exactly the same output as the plain one.
    EXPECT_EQ(packed.out, plain.out);

    fs::create_directories(scratch / "folder");
    ASSERT_EQ(::mkfifo((scratch / "pipe.json").c_str(), 0600), 0);
    // The first 30 bytes of a gzip stream, which end before the compressed data does.
    Put(scratch / "broken.json.gz", Gzip(session).substr(0, 30));
    std::ofstream(scratch / "big.json").close();
    // One gibibyte is under the 2 GiB input limit, so reading it is attempted, and the
    // address-space limit set before the run makes it fail for lack of memory.
    fs::resize_file(scratch / "big.json", std::uintmax_t{1} << 30);
    struct {
        const char* arguments;
        const char* before;  // shell commands first
        const char* message;
    } cases[] = {
        {"paint --session nothing.json", "",
         "kadrelle: nothing.json: cannot read the session: No such file or directory"},
        {"paint --session folder", "", "kadrelle: folder: cannot read the session: Is a directory"},
        {"paint --session pipe.json", "",
         "kadrelle: pipe.json: cannot read the session: Is a named pipe (FIFO), not a regular file"},
        {"paint --session /dev/zero", "",
         "kadrelle: /dev/zero: cannot read the session: Is a character device, not a regular file"},
        {"dialog --session folder", "", "kadrelle: folder: cannot read the session: Is a directory"},
        {"paint --session broken.json.gz", "",
         "kadrelle: broken.json.gz: the session is compressed (gzip) but corrupt: the compressed data ends too early"},
        // A gigabyte where half of one is all there is.
        {"paint --session big.json", "ulimit -v 500000 &&",
         "kadrelle: big.json: out of memory while reading the session"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        if (kAddressSanitizer && std::string_view(c.before).find("ulimit -v") != std::string_view::npos) {
            // The address sanitizer reserves terabytes of address space at
            // start, which no limit on it leaves room for.
            std::cout << "not run under the address sanitizer: " << c.arguments << "\n";
            continue;
        }
        // Each run asks for out.svg, which a refused input must leave unwritten.
        ExpectBadInput(Run(std::string(c.arguments) + " -o out.svg", c.before), c.message);
        EXPECT_FALSE(fs::exists(scratch / "out.svg"));
    }
}

// Run kadrelle with its standard output a pipe that nobody reads any more.
Result RunIntoAClosedPipe(const fs::path& folder, const std::vector<std::string>& arguments)
{
    // The read end is closed before the fork, so the child's standard output is a pipe with no
    // reader from its first write. fork and execv are used instead of the shell so that the
    // descriptors are set up directly.
    Result result;
    int pipe[2];
    if (::pipe(pipe) != 0) return result;
    ::close(pipe[0]);
    const fs::path err = folder / "stderr.txt";
    const pid_t child = ::fork();
    if (child == 0) {
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Exit codes 120 and 121 mark a failed setup or a failed exec. They cannot be mistaken for
        // the exit status 1 the test expects.
        if (errFd < 0 || ::chdir(folder.c_str()) != 0) ::_exit(120);
        ::dup2(pipe[1], 1);
        ::dup2(errFd, 2);
        std::vector<char*> argv{const_cast<char*>("kadrelle")};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(KADRELLE_PATH, argv.data());
        ::_exit(121);
    }
    ::close(pipe[1]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = Slurp(err);
    return result;
}

TEST_F(ProgramFilesTest, AFailedWriteIsAnErrorAndLeavesNoPartialOutput)
{
    const std::string session = "--session '" EXAMPLES_DIR "/dialog-session.json'";
    // out.svg must still hold "old" after every case, including the one that writes to it.
    Put(scratch / "out.svg", "old");

    struct {
        const char* name;
        std::function<Result()> run;
        const char* message;
    } cases[] = {
        {"a full device", [&] { return Run("paint " + session + " -o /dev/full"); },
         "kadrelle: /dev/full: cannot write: No space left on device\n"},
        {"the standard output on a full device", [&] { return Run("paint " + session + " -o - >/dev/full"); },
         "kadrelle: cannot write to the standard output: No space left on device\n"},
        {"the standard output into a closed pipe",
         [&] {
             return RunIntoAClosedPipe(scratch, {"paint", "--session", EXAMPLES_DIR "/dialog-session.json", "-o", "-"});
         },
         "kadrelle: cannot write to the standard output: Broken pipe\n"},
        // A file size limit stands in for a full disk.
        {"a file over the size limit",
         [&] { return Run("paint " + session + " -o out.svg", "trap '' XFSZ && ulimit -f 8 &&"); },
         "kadrelle: out.svg: cannot write: File too large\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every failed write must exit with status 1 and print exactly one line, leave out.svg as
        // it was, and leave no temporary file.
        const Result result = c.run();
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.message);
        EXPECT_EQ(Slurp(scratch / "out.svg"), "old");
        EXPECT_TRUE(Temporaries(scratch).empty());
    }
}

TEST_F(ProgramFilesTest, WritesThroughLinksAndIntoDevices)
{
    fs::create_directories(scratch / "sub");
    Put(scratch / "sub" / "real.svg", "old");
    ASSERT_EQ(::chmod((scratch / "sub" / "real.svg").c_str(), 0640), 0);
    fs::create_symlink("sub/real.svg", scratch / "out.svg");
    // The link stays a link, and the file it leads to takes the painting and keeps its 0640 mode.
    const Result linked = Run("paint -o out.svg");
    ASSERT_EQ(linked.status, 0) << linked.err;
    EXPECT_TRUE(fs::is_symlink(scratch / "out.svg"));
    EXPECT_EQ(Slurp(scratch / "sub" / "real.svg").substr(0, 5), "<?xml");
    EXPECT_EQ(ModeOf(scratch / "sub" / "real.svg"), 0640u);

    const Result device = Run("paint --quiet -o /dev/null");
    EXPECT_EQ(device.status, 0) << device.err;
    // --quiet leaves only the line naming the output.
    EXPECT_EQ(device.err, "wrote /dev/null\n");
    EXPECT_TRUE(S_ISCHR(StatOf("/dev/null").st_mode));

    ASSERT_EQ(::mkfifo((scratch / "pipe.svg").c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = Slurp(scratch / "pipe.svg"); });
    const Result piped = Run("paint -o pipe.svg");
    // If the program failed before opening the pipe, the reader is still blocked in open. A
    // non-blocking open for writing releases it without blocking the test when no reader is there,
    // and the close then gives the reader end of file.
    if (piped.status != 0) ::close(::open((scratch / "pipe.svg").c_str(), O_WRONLY | O_NONBLOCK));
    reader.join();
    EXPECT_EQ(piped.status, 0) << piped.err;
    // Each paint run without a session draws the same picture, so what came through the pipe must
    // equal the file written earlier.
    EXPECT_EQ(received, Slurp(scratch / "sub" / "real.svg"));
    EXPECT_TRUE(S_ISFIFO(StatOf(scratch / "pipe.svg").st_mode));
}

}  // namespace
