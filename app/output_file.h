#pragma once
// Where the program's output goes, in which format, and writing it so that
// a failure never leaves a partial or damaged file behind.
//
// The target is "-" (the standard output) or a path:
// - a regular file, or none yet: the output is written to a temporary file
//   beside it and renamed over it once complete; a replaced file keeps its
//   permission bits, a new one gets 0666 less the umask. SIGINT, SIGTERM
//   and SIGHUP while the temporary file exists remove it before the
//   program ends.
// - a symbolic link: the link stays, and the file it finally leads to is
//   replaced in the same way (the temporary file is beside that file).
// - a named pipe or a device: written in place, never replaced.
// - a directory or a socket: refused.
// The standard output, pipes and devices get the output made whole first,
// so that a failure while making it writes nothing there.
//
// Errors: InputError for an output that cannot be used (refused, a folder
// that does not exist or cannot be written); std::runtime_error when
// writing fails (disk full, a closed pipe), after the temporary file is
// removed.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace kadrelle {

enum class OutputFormat : std::uint8_t { Svg, Json };

struct OutputTarget {
    std::string name;  // "-" for the standard output
    OutputFormat format = OutputFormat::Svg;
    bool compressed = false;  // gzip (.svgz)

    bool IsStandardOutput() const { return name == "-"; }
};

// The output of `-o output` with `--format format`, either of which may be
// empty (not given). Without a format the extension decides: .json is JSON,
// .svg SVG and .svgz compressed SVG, anything else (and "-") SVG. Without
// an output, kadrelle.svg or kadrelle.json by the format. Throws InputError
// when the format contradicts the extension, and for .svgz in a build
// without gzip.
OutputTarget ChooseOutput(const std::string& output, const std::string& format);

// The inputs that an output must not replace. Paths that do not exist are
// no obstacle.
struct OutputInputs {
    std::optional<std::filesystem::path> session;
    std::optional<std::filesystem::path> document;
    // Whether the command has --force, and whether it was given: with it
    // the document may be replaced (the session never).
    bool forceOffered = false;
    bool force = false;
};

// Throws InputError when the target is one of the inputs (the same file
// after following links: a symbolic or hard link to it is it):
//     OUT: is the session file; choose another output
//     OUT: is the document; --force overwrites it
//     OUT: is the document; choose another output    (without --force)
void RefuseInputAsOutput(const OutputTarget& target, const OutputInputs& inputs);

// Writes what `write` makes to the target (compressed when the target says
// so). What `write` throws is passed on, after the temporary file is
// removed.
using OutputWriter = std::function<void(std::ostream&)>;
void WriteOutputFile(const OutputTarget& target, const OutputWriter& write);

}  // namespace kadrelle
