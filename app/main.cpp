// kadrelle: paints an SVG document with the Kadrelle tool, replaying a
// session's settings and strokes through the plug-in inside the stand-in
// host, and writes the painted artwork as SVG or JSON.
#include <unistd.h>
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "app/along.h"
#include "app/artwork_json.h"
#include "app/output_file.h"
#include "app/paint.h"
#include "app/plugin_module.h"
#include "app/session.h"
#if !defined(_WIN32)
#include "app/serve.h"
#endif
#include "host/svg/file_io.h"
#include "settings/options.h"

namespace {

using namespace kadrelle;
namespace fs = std::filesystem;

constexpr const char* kVersion = "kadrelle 1.0";
// Exit status for anything the user got wrong: a bad command line, input errors and files that
// cannot be read. Other failures exit with 1.
constexpr int kBadInput = 2;

// What the program is doing, for the message when memory runs out: it
// names the file being read or written.
std::string g_activity = "starting";

// Called before each long step, so a std::bad_alloc caught in main can say what was under way.
// Each call replaces the previous text.
void Doing(std::string activity)
{
    g_activity = std::move(activity);
}

// The options of the commands that paint or draw; each command sets those
// it has.
struct PaintOptions {
    // Empty means no session was given. SessionFile and BuildSession test for exactly that.
    std::string session;
    std::string document;
    std::vector<std::string> symbols;  // symbol libraries, after the session's
    std::string preset;
    std::vector<std::string> settings;
    // Set only when --seed is given. BuildSession then replaces the session's random setting with
    // one holding this seed.
    std::optional<std::uint64_t> seed;
    std::string format;  // svg, json, or empty: the output's extension decides
    std::string output;
    bool force = false;  // the output may replace the document
    // Read only by the dialog command, whose --page is checked to lie in 1..5.
    int page = 1;
    // Strokes of the command line, after the session's, in the order given.
    std::vector<AlongStroke> along;
    bool strict = false;  // a run that paints nothing is bad input
    bool quiet = false;   // no summary line
};

// The strokes along paths that the command line gives, each a list of its
// values in the order given; the options' order is read back from the
// parser.
struct AlongFlags {
    // Each list holds one option's values in the order given for that option alone. AlongStrokes
    // interleaves the lists by the parser's order.
    std::vector<std::string> ids;
    std::vector<std::string> layers;
    std::vector<std::string> data;
    bool all = false;
    // The option pointers let AlongStrokes tell which stroke option each parse-order entry belongs
    // to.
    CLI::Option* idOption = nullptr;
    CLI::Option* layerOption = nullptr;
    CLI::Option* dataOption = nullptr;
    CLI::Option* allOption = nullptr;
};

std::vector<AlongStroke> AlongStrokes(const CLI::App& command, const AlongFlags& flags)
{
    std::vector<AlongStroke> strokes;
    std::size_t id = 0;
    std::size_t layer = 0;
    std::size_t data = 0;
    // Each time a stroke option was given, the option appears in parse_order, and that occurrence
    // takes the next value from its own list through its counter. For example, --along a --stroke
    // "M…" --along b yields an Element stroke for a, then PathData, then an Element stroke for b.
    // The counters stop at each list's size.
    for (const CLI::Option* option : command.parse_order()) {
        AlongStroke along;
        if (option == flags.idOption && id < flags.ids.size()) {
            along.kind = AlongStroke::Kind::Element;
            along.target = flags.ids[id++];
            along.what = "--along " + along.target;
            // what keeps the '#' as typed, while the target loses it so it matches the document's
            // ids.
            if (along.target.starts_with('#')) along.target.erase(0, 1);
        } else if (option == flags.layerOption && layer < flags.layers.size()) {
            along.kind = AlongStroke::Kind::Layer;
            along.target = flags.layers[layer++];
            along.what = "--along-layer " + along.target;
        } else if (option == flags.dataOption && data < flags.data.size()) {
            along.kind = AlongStroke::Kind::PathData;
            along.target = flags.data[data++];
            along.what = "--stroke \"" + along.target + "\"";
        } else if (option == flags.allOption && flags.all) {
            along.kind = AlongStroke::Kind::All;
            along.what = "--along-all";
        } else {
            // Options that are not stroke options make no stroke.
            continue;
        }
        strokes.push_back(std::move(along));
    }
    return strokes;
}

// A whole number as written in decimal that its option's type holds; the
// text is then handed on as plain decimal digits. (Left to itself the
// parser reads "010" as octal and "0x10" as hexadecimal, and takes "-1" or a
// number too large for an unsigned option as the type's largest value.)
template <typename T>
CLI::Validator WholeNumber()
{
    return CLI::Validator(
        [](std::string& text) -> std::string {
            // from_chars accepts only plain decimal, with a minus sign only for signed types. So
            // "010" reads as ten, "0x10" stops at the 'x' and is refused by the end check, and
            // "-1" for an unsigned type is not a number at all.
            T value{};
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            const std::string range = "a whole number from " + std::to_string(std::numeric_limits<T>::min()) + " to " +
                                      std::to_string(std::numeric_limits<T>::max());
            if (error == std::errc::result_out_of_range) return text + " does not fit: expected " + range;
            if (error != std::errc{} || end != text.data() + text.size())
                return "\"" + text + "\" is not " + range + " (in decimal)";
            // The text is rewritten in canonical decimal, so "007" becomes "7". The parser's own
            // conversion then has no leading zero to read as octal.
            text = std::to_string(value);
            return {};
        },
        "", "");
}

std::optional<fs::path> SessionFile(const PaintOptions& options)
{
    // The built-in demo is never reported as a session file. Only a path the user gave can be
    // refused as the output.
    if (options.session.empty()) return std::nullopt;
    return fs::path(options.session);
}

// What the reader tolerated in the documents, one line each; a flood of
// them is cut short.
void PrintWarnings(const std::vector<std::string>& warnings)
{
    // With 25 warnings, the first 20 are printed, then "and 5 more like these".
    constexpr std::size_t kShown = 20;
    for (std::size_t i = 0; i < warnings.size() && i < kShown; ++i) std::cerr << "kadrelle: warning: " << warnings[i] << "\n";
    if (warnings.size() > kShown) std::cerr << "kadrelle: warning: and " << warnings.size() - kShown << " more like these\n";
}

// The session of the command line: the file (or the built-in demo), then
// the flags that override it.
Session BuildSession(const PaintOptions& options, bool demoByDefault)
{
    Session session;
    // Precedence: a session file; else the demo session, only when the caller allows it and
    // neither --document nor any stroke option was given; else an empty session whose source is
    // the command line.
    if (!options.session.empty()) {
        const fs::path path(options.session);
        Doing("reading the session " + path.string());
        // The session file's folder is passed along with its text, whereas the demo gets the
        // current folder.
        session = ParseSession(host::ReadInputFile(path, "session"), path.string(), path.parent_path());
    } else if (options.document.empty() && options.along.empty() && demoByDefault) {
        Doing("reading the built-in demo session");
        session = ParseSession(DemoSession(), "the built-in demo session", fs::current_path());
    } else {
        session.source = "the command line";
    }
    // Command-line values come after the file's, so they override it. Symbol libraries and
    // settings are appended after the session's own.
    if (!options.document.empty()) session.document = fs::path(options.document);
    for (const std::string& library : options.symbols) session.symbols.emplace_back(library);
    if (!options.preset.empty()) session.preset = FindPreset(options.preset, "--preset");
    for (const std::string& assignment : options.settings) {
        const auto equals = assignment.find('=');
        // An assignment without '=' is refused. Only the first '=' splits, so "a=b=c" gives field
        // a the text "b=c".
        if (equals == std::string::npos) throw InputError("--set " + assignment + ": expected field=value");
        const std::string field = assignment.substr(0, equals);
        session.settings.emplace_back(field, SettingValue(field, assignment.substr(equals + 1), "--set " + assignment));
    }
    // A seed replaces the whole random setting with a default one that carries only this seed.
    if (options.seed) {
        session.random = RandomSetting{};
        session.random.seed = *options.seed;
    }
    // Stroke options become along-strokes placed after the session's own strokes, in command-line
    // order.
    for (const AlongStroke& along : options.along) {
        SessionStroke stroke;
        stroke.along = along;
        session.strokes.push_back(std::move(stroke));
    }
    return session;
}

std::string WritingActivity(const OutputTarget& target)
{
    return target.IsStandardOutput() ? "writing to the standard output" : "writing " + target.name;
}

// A count with its noun, the digits grouped in threes: "1 236 instances".
std::string Counted(std::size_t n, const std::string& one, const std::string& many)
{
    std::string digits = std::to_string(n);
    // Spaces go in from the right every three digits: 1236 becomes "1 236" and 1234567 becomes "1
    // 234 567". The singular is used only for exactly 1, so 0 takes the plural.
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, " ");
    return digits + " " + (n == 1 ? one : many);
}

// Why a run painted nothing, or empty when it placed something.
std::string NothingPainted(const PaintCounts& counts)
{
    // The causes are checked from the earliest: no strokes, then an empty palette, then strokes
    // that let no event through.
    if (counts.instances > 0) return {};
    if (counts.strokes == 0)
        return "nothing was painted: there are no strokes (give --session, --along, --along-all, --along-layer "
               "or --stroke)";
    if (counts.symbols == 0)
        return "nothing was painted: the palette has no symbols (add a library with --symbols)";
    return "nothing was painted: " + Counted(counts.strokes, "stroke", "strokes") +
           " placed no instance (the tool's gates let no event through)";
}

void RunPaint(const PaintOptions& options)
{
    // The clock starts before the session is read, so the summary's time covers reading, painting
    // and writing.
    const auto started = std::chrono::steady_clock::now();
    const OutputTarget target = ChooseOutput(options.output, options.format);
    const Session session = BuildSession(options, true);
    // Checked before painting, so a refused output stops the run before any work is done.
    RefuseInputAsOutput(target, {SessionFile(options), session.document, true, options.force});

    Doing("painting " + (session.document ? session.document->string() : std::string("the built-in demo document")));
    // Progress goes to stderr only when stderr is a terminal. '\r' rewrites one line in place, and
    // the newline comes once the last event is sent.
    const bool showProgress = ::isatty(STDERR_FILENO) != 0;
    const PaintResult result = Paint(session, [showProgress](std::size_t sent, std::size_t total) {
        if (!showProgress) return;
        std::fprintf(stderr, "\rpainting: %zu of %zu events", sent, total);
        if (sent == total) std::fprintf(stderr, "\n");
    });

    PrintWarnings(result.svg.warnings);
    // With --strict, an empty result throws before WriteOutputFile, so nothing is written and the
    // exit status is 2. Otherwise it is only a warning.
    if (const std::string nothing = NothingPainted(result.counts); !nothing.empty()) {
        if (options.strict) throw InputError(nothing + " (--strict)");
        std::cerr << "kadrelle: warning: " << nothing << "\n";
    }

    Doing(WritingActivity(target));
    WriteOutputFile(target, [&](std::ostream& out) {
        if (target.format == OutputFormat::Svg) {
            try {
                host::WriteSvg(result.svg, out);
            } catch (const std::invalid_argument& error) {
                // A layer name that XML cannot carry.
                throw InputError(target.name + ": " + error.what() + ", so the artwork has no SVG");
            }
            return;
        }
        try {
            // type_error 316 is nlohmann's error for invalid UTF-8. Other type errors are rethrown
            // and reach main's general handler, which exits with 1.
            WriteArtworkJson(out, *result.svg.document, result.settings, result.undoCalls);
        } catch (const nlohmann::json::type_error& error) {
            // A name read from the SVG that is not UTF-8 has no JSON string.
            if (error.id != 316) throw;
            throw InputError(target.name + ": a symbol or layer name is not UTF-8, so the artwork has no JSON (" +
                             error.what() + ")");
        }
    });
    // The file written is named on stderr, because the standard output may carry the artwork
    // itself.
    if (!target.IsStandardOutput()) std::cerr << "wrote " << target.name << "\n";
    if (!options.quiet) {
        const PaintCounts& c = result.counts;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        char time[32];
        // Elapsed seconds with two decimals, such as "1.37 s".
        std::snprintf(time, sizeof time, "%.2f s", seconds);
        std::cerr << "kadrelle: " << Counted(c.strokes, "stroke", "strokes") << ", "
                  << Counted(c.events, "event", "events") << ", "
                  << Counted(c.instances, "instance placed", "instances placed") << ", "
                  << Counted(c.layers, "layer added", "layers added") << ", " << time << "\n";
    }
}

// The options dialog's page as an SVG picture.
void RunDialog(const PaintOptions& options)
{
    // The format is decided by the output's name alone, since the dialog has no --format, and only
    // SVG is accepted.
    const OutputTarget target = ChooseOutput(options.output, "");
    if (target.format != OutputFormat::Svg)
        throw InputError(target.name + ": the dialog is drawn as SVG; name the output .svg or .svgz");
    Session session = BuildSession(options, false);
    // Strokes are dropped because the dialog pictures settings only.
    session.strokes.clear();
    // The session's document is read too (the dialog runs over it).
    RefuseInputAsOutput(target, {SessionFile(options), session.document, false, false});
    Doing("drawing the options dialog");
    const std::string picture = DialogPicture(session, options.page);
    Doing(WritingActivity(target));
    WriteOutputFile(target, [&picture](std::ostream& out) { out << picture; });
}

void ListSymbols(const Session& session)
{
    Doing("reading " + (session.document ? session.document->string() : std::string("the built-in demo document")));
    // A PaintRun built from the session supplies the read document whose symbols are listed, and
    // its reader's warnings.
    const PaintRun run(session);
    PrintWarnings(run.svg.warnings);
    const host::Document& document = *run.svg.document;
    std::cout << "index\tid\ttitle\twidth\theight\n";
    for (std::size_t n = 0; n < document.SymbolCount(); ++n) {
        const host::Symbol& symbol = document.GetSymbol(*document.NthSymbol(n));
        const HostRect& b = symbol.bounds;
        // Width is right minus left and height is top minus bottom, so both are positive when
        // right and top hold the larger values.
        std::cout << n << "\t" << symbol.name << "\t" << symbol.title << "\t" << FloatText(b.right - b.left) << "\t"
                  << FloatText(b.top - b.bottom) << "\n";
    }
}

void ListPresets()
{
    const OptionInfo* presets = FindOption("presetIndex");
    // The presets are the labels of the presetIndex option. Each line gives the index and the
    // label from its second character on, since the pointer is advanced by one.
    for (std::size_t i = 0; i < presets->labels.size(); ++i) std::cout << i << "\t" << (presets->labels[i] + 1) << "\n";
}

const char* KindName(OptionKind kind)
{
    // Index is answered after the switch, so every path of the function returns a name.
    switch (kind) {
    case OptionKind::Real:
        return "real";
    case OptionKind::Integer:
        return "integer";
    case OptionKind::Flag:
        return "flag";
    case OptionKind::Index:
        break;
    }
    return "index";
}

// A popup entry's text without the blank it begins with.
std::string_view EntryText(const char* label)
{
    // Drops every leading blank, not just one.
    std::string_view text(label);
    while (text.starts_with(' ')) text.remove_prefix(1);
    return text;
}

// One line a setting; under a menu setting, one line an entry, begun with a
// tab: the number the setting holds for it and its text.
void ListSettings()
{
    std::cout << "field\tkind\tdefault\tminimum\tmaximum\n";
    for (const OptionInfo& option : Options()) {
        std::cout << option.name << "\t" << KindName(option.kind) << "\t" << FloatText(option.defaultValue) << "\t"
                  << FloatText(option.minimum) << "\t" << FloatText(option.maximum) << "\n";
        // Entries are numbered from 0, the value the setting holds when that entry is chosen.
        for (std::size_t i = 0; i < option.labels.size(); ++i)
            std::cout << "\t" << i << "\t" << EntryText(option.labels[i]) << "\n";
    }
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Kadrelle paints symbols over an SVG document: it replays a session's settings and strokes "
                 "through the Kadrelle tool and writes the painted artwork. Without a command it paints the "
                 "built-in demo into kadrelle.svg.",
                 "kadrelle"};
    app.set_version_flag("--version", kVersion);
    // No command means paint, through the final else below. Naming more than one command is a
    // parse error.
    app.require_subcommand(0, 1);
#if defined(_WIN32)
    // The same bytes as on any other system: no CR before each LF.
    _setmode(_fileno(stdout), _O_BINARY);
    std::string modulePath;
    // Checked to exist at parse time. It is applied through SetPluginModulePath before any command
    // runs.
    app.add_option("--module", modulePath, "The plug-in module to load (default: QV12_Kadrelle.aip beside kadrelle.exe)")
        ->check(CLI::ExistingFile);
#endif

    // What the files may be.
    const std::string compressedToo = host::GzipAvailable() ? ", plain or gzip-compressed" : "";
    // Help texts mention .svgz and gzip only when gzip support is available.
    const std::string svgKinds = host::GzipAvailable() ? ".svg or .svgz (gzip-compressed SVG)" : ".svg";
    const std::string replacing = "A file is replaced once the output is complete, keeping its permissions; a "
                                  "symbolic link keeps pointing to the replaced file; a named pipe or device is "
                                  "written in place";

    PaintOptions options;
    AlongFlags along;
    CLI::App* paint = app.add_subcommand("paint", "Paint a document from a session (the default command)");
    paint->add_option("--session", options.session,
                      "Session file (JSON" + compressedToo + "); without it, the built-in demo session, unless "
                      "--document or a stroke option (--along, --along-all, --along-layer, --stroke) is given: "
                      "then no session, only the document (default: the built-in demo document) painted with the "
                      "default settings, its first symbol and seed 1, with the command line's strokes (none "
                      "without a stroke option)");
    paint->add_option("--document", options.document,
                      "SVG document to paint" + (compressedToo.empty() ? std::string() : " (.svg or .svgz)") +
                          "; overrides the session's (without either, the built-in demo document)");
    paint->add_option("--symbols", options.symbols,
                      "SVG symbol library whose symbols join the palette after the document's own (repeatable; "
                      "after a session's \"symbols\")");
    paint->add_option("--preset", options.preset, "Preset id or label, applied through the options dialog");
    paint->add_option("--set", options.settings, "field=value: set a setting (repeatable)");
    paint->add_option("--seed", options.seed, "Seed of the host's random numbers, 0 to 18446744073709551615 "
                                              "(default: the session's, else 1)")
        ->transform(WholeNumber<std::uint64_t>());
    // allow_extra_args(false) makes each --along take exactly one value, so every occurrence
    // appears in the parse order with one value for AlongStrokes to pair it with.
    along.idOption = paint->add_option("--along", along.ids,
                      "ID of a path or basic shape of the document (with or without the #): one stroke along it, "
                      "a stroke per subpath, a drag every 5 points, after the session's strokes (repeatable; "
                      "the stroke options make strokes in the order given)")
        ->allow_extra_args(false);
    along.allOption = paint->add_flag("--along-all", along.all,
                      "A stroke along every path of the document that is shown, in paint order");
    along.layerOption = paint->add_option("--along-layer", along.layers,
                      "Layer name: a stroke along every path of that layer that is shown (repeatable)")
        ->allow_extra_args(false);
    along.dataOption = paint->add_option("--stroke", along.data,
                      "SVG path data in the document's user units, such as \"M 10 10 C 20 0 40 0 50 10\": a "
                      "stroke along it (repeatable)")
        ->allow_extra_args(false);
    paint->add_flag("--strict", options.strict,
                    "A run that paints nothing (no strokes, no symbols, or no instance placed) is bad input: exit "
                    "status 2 and nothing written, instead of a warning");
    paint->add_flag("--quiet", options.quiet,
                    "No summary line on stderr (strokes, events, instances placed, layers added, time); warnings "
                    "and errors still show");
    paint->add_option("--format", options.format,
                      "Output format, svg or json (default: the output's extension says: .json is JSON, "
                      "anything else SVG); it must agree with a .svg, .svgz or .json output")
        ->check(CLI::IsMember({"svg", "json"}));
    paint->add_option("-o,--output", options.output,
                      "Output file: " + svgKinds + ", or .json; - for the standard output (default "
                      "kadrelle.svg, or kadrelle.json with --format json). " + replacing +
                          ". Never the session; the document only with --force");
    paint->add_flag("--force", options.force, "Let the output replace the document (never the session)");

    // Each command fills its own PaintOptions, so one command's options never leak into another's.
    PaintOptions symbolOptions;
    CLI::App* symbols = app.add_subcommand(
        "symbols", "List the palette's symbols: index, id (what a session names), title, and size in points");
    symbols->add_option("--document", symbolOptions.document,
                        "SVG document (default: the session's, else the built-in demo document)");
    symbols->add_option("--symbols", symbolOptions.symbols, "SVG symbol library (repeatable)");
    symbols->add_option("--session", symbolOptions.session,
                        "Session whose document and libraries to list (never the built-in demo session)");

    CLI::App* presets = app.add_subcommand("presets", "List the 27 presets with their ids");
    CLI::App* settings = app.add_subcommand(
        "settings", "List the settings with their kinds, defaults and ranges, and each menu setting's entries by number");

    PaintOptions dialogOptions;
    CLI::App* dialog = app.add_subcommand("dialog", "Draw the options dialog on a page as an SVG picture");
    // WholeNumber runs first, so "05" or "0x5" are judged as decimal. Range then checks 1..5.
    dialog->add_option("--page", dialogOptions.page, "Page 1 to 5: Dab, Apply, Edge, Brush, Setting (default 1)")
        ->transform(WholeNumber<int>())
        ->check(CLI::Range(1, 5));
    dialog->add_option("--session", dialogOptions.session,
                       "Session whose settings the dialog shows (JSON" + compressedToo + "); without it, the "
                       "default settings, over the built-in demo document");
    dialog->add_option("--preset", dialogOptions.preset, "Preset to apply first");
    dialog->add_option("--set", dialogOptions.settings, "field=value: set a setting first (repeatable)");
    dialog->add_option("-o,--output", dialogOptions.output,
                       "Output file: " + svgKinds + "; - for the standard output. " + replacing)
        ->required();

#if defined(_WIN32)
    CLI::App* serve = app.add_subcommand("serve", "Paint in a web browser (not in the Windows build)");
#else
    PaintOptions serveOptions;
    ServeOptions serveAt;
    CLI::App* serve = app.add_subcommand(
        "serve", "Paint in a web browser: serve a local page where the pointer is the tool, until Ctrl-C");
    serve->add_option("--document", serveOptions.document,
                      "SVG document to paint" + (compressedToo.empty() ? std::string() : " (.svg or .svgz)") +
                          " (default: the session's, else the built-in demo document)");
    serve->add_option("--symbols", serveOptions.symbols,
                      "SVG symbol library whose symbols join the palette after the document's own (repeatable)");
    serve->add_option("--session", serveOptions.session,
                      "Session to start from (JSON" + compressedToo + "), as kadrelle paint reads it; "
                      "without it, the document with the default settings and no strokes (never the built-in demo "
                      "session)");
    serve->add_option("--seed", serveOptions.seed,
                      "Seed of the host's random numbers, 0 to 18446744073709551615 (default: the session's, "
                      "else 1)")
        ->transform(WholeNumber<std::uint64_t>());
    serve->add_option("--host", serveAt.address, "Address to listen on")->capture_default_str();
    serve->add_option("--port", serveAt.port, "Port to listen on; 0 picks a free one")
        ->transform(WholeNumber<int>())
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    // The default shown in help is kStrokeTimeout's count divided by 1000. The option takes whole
    // seconds from 1 to 86400, and serveAt receives them as seconds.
    int strokeTimeout = static_cast<int>(kStrokeTimeout.count() / 1000);
    serve->add_option("--stroke-timeout", strokeTimeout,
                      "Seconds a stroke waits for its page's next event before it ends as if the mouse were released")
        ->transform(WholeNumber<int>())
        ->check(CLI::Range(1, 86400))
        ->capture_default_str();
#endif

    try {
        // Parsing fills every options structure and the AlongFlags lists before any command runs.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help and --version print and end well; a bad command line gets
        // one line.
        if (error.get_exit_code() == 0) return app.exit(error);
        // Any other parse error prints one line and exits with status 2.
        std::cerr << "kadrelle: " << error.what() << " (kadrelle --help tells more)\n";
        return kBadInput;
    }

    try {
#if defined(_WIN32)
        if (!modulePath.empty()) SetPluginModulePath(modulePath);
#endif
        // A subcommand object tests true when it was given on the command line. With none given,
        // the final else paints with paint's own options at their defaults.
        if (*symbols) {
            ListSymbols(BuildSession(symbolOptions, false));
        } else if (*presets) {
            ListPresets();
        } else if (*settings) {
            ListSettings();
        } else if (*serve) {
#if defined(_WIN32)
            throw InputError("serve is not available in the Windows build; run it on Linux");
#else
            // Serve never falls back to the demo session, because demoByDefault is false.
            Session session = BuildSession(serveOptions, false);
            Doing("serving " +
                  (session.document ? session.document->string() : std::string("the built-in demo document")));
            // The seconds read from --stroke-timeout go to the server here, after parsing.
            serveAt.strokeTimeout = std::chrono::seconds(strokeTimeout);
            Serve(std::move(session), serveAt, std::cout, std::cerr);
#endif
        } else if (*dialog) {
            RunDialog(dialogOptions);
        } else {
            // AlongStrokes needs the parsed paint command to read the order in which its stroke
            // options were given.
            options.along = AlongStrokes(*paint, along);
            RunPaint(options);
        }
    } catch (const InputError& error) {
        // Input and file errors exit with 2. Out of memory and other exceptions exit with 1.
        std::cerr << "kadrelle: " << error.what() << "\n";
        return kBadInput;
    } catch (const host::FileError& error) {
        // A document or session that cannot be read.
        std::cerr << "kadrelle: " << error.what() << "\n";
        return kBadInput;
    } catch (const std::bad_alloc&) {
        // Caught before std::exception, from which bad_alloc derives, so this handler runs and
        // names g_activity.
        std::cerr << "kadrelle: out of memory while " << g_activity << "\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "kadrelle: " << error.what() << "\n";
        // Any other standard exception prints its message and exits with 1.
        return 1;
    }
    return 0;
}
