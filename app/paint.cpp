#include "app/paint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>

#include "app/along.h"
#include "app/artwork_json.h"
#include "app/plugin_module.h"
#include "host/host.h"
#include "settings/options.h"

namespace kadrelle {
namespace {

constexpr std::int32_t kOkButton = 1;
constexpr std::int32_t kTumbleButton = 150;
constexpr std::int32_t kPresetPopup = 81;
// Page buttons are numbered from this id upward: DialogPicture presses kFirstPageButton + page -
// 1, so page 1 presses this one and page 5 presses the id four above it.
constexpr std::int32_t kFirstPageButton = 100;

// The document with the session's page, and the symbols of its libraries
// after its own.
host::SvgDocument LoadDocument(const Session& session)
{
    try {
        host::SvgReadOptions options;
        options.page = session.page;
        // Without a document path the built-in demo text is loaded, and the given name is what
        // error messages show for it.
        host::SvgDocument svg = session.document ? host::LoadSvgFile(*session.document, options)
                                                 : host::LoadSvgText(DemoDocument(), "the built-in demo document", options);
        // Libraries are added after the document is read, in the session's order, so their symbols
        // follow the document's own in the palette.
        for (const std::filesystem::path& library : session.symbols) host::AddSymbolLibrary(svg, library);
        return svg;
    } catch (const host::SvgError& error) {
        // A document that cannot be read is reported as bad input, not as a plug-in failure.
        throw InputError(error.what());
    }
}

void SetUpRandom(host::RandomSource& random, const RandomSetting& setting)
{
    switch (setting.kind) {
    case RandomSetting::Kind::Seed:
        random.Seed(setting.seed);
        break;
    case RandomSetting::Kind::Sequence:
        random.Script(setting.sequence, setting.repeat);
        break;
    case RandomSetting::Kind::Constant:
        random.Constant(setting.constant);
        break;
    }
}

// The plug-in's settings block: the block it allocated as "globals". Read
// through the host, since a plug-in loaded as a module has its own globals.
Globals& PluginSettings(const host::StandInHost& host)
{
    for (const auto& [block, record] : host.LiveBlocks()) {
        // Both the debug name and the exact size of Globals must match, so a block named "globals"
        // with another size is never taken as the settings.
        if (record.debugName == "globals" && record.size == sizeof(Globals))
            return *static_cast<Globals*>(const_cast<void*>(block));
    }
    throw std::runtime_error("the plug-in has no settings block");
}

// A session's setting written to the settings block: a real as the nearest
// float, an integer, flag or menu position as the integer itself. The
// session's reader lets only whole numbers within the option's range
// through; anything else is held to the 32-bit range, NaN taken as 0.
void WriteSetting(Globals& settings, const OptionInfo& option, double value)
{
    if (option.kind == OptionKind::Real) {
        SetOptionValue(settings, option, static_cast<float>(value));
        return;
    }
    constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
    constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
    // Clamping before the cast keeps the conversion to int32 defined: 3.7 becomes 3, -1e12 becomes
    // -2147483648, and NaN becomes 0.
    const double whole = std::isnan(value) ? 0.0 : std::clamp(std::trunc(value), kLowest, kHighest);
    SetOptionInt(settings, option, static_cast<std::int32_t>(whole));
}

// The text a person types for a number: a whole number as its digits, so
// that an integer field gets exactly what the session gives; any other
// number as the shortest text of its nearest float, what a real field holds.
std::string TypedText(double value)
{
    constexpr double kExactWhole = 9007199254740992.0;  // 2^53
    // Beyond 2^53 not every whole number is exact in a double, so larger values, and infinities
    // (whose fabs fails the test), go through FloatText: 5.0 gives "5", 0.1 gives FloatText(0.1f).
    if (value == std::trunc(value) && std::fabs(value) <= kExactWhole)
        return std::to_string(static_cast<std::int64_t>(value));
    return FloatText(static_cast<float>(value));
}

}  // namespace

void SelectSymbol(host::Document& document, const SymbolSelection& selected, const std::string& source)
{
    switch (selected.kind) {
    case SymbolSelection::Kind::First:
        // Unlike Index, First throws nothing: a document without symbols simply gets an empty
        // selection.
        document.selectedSymbol = document.NthSymbol(0);
        return;
    case SymbolSelection::Kind::None:
        document.selectedSymbol.reset();
        return;
    case SymbolSelection::Kind::Index:
        document.selectedSymbol = document.NthSymbol(static_cast<std::size_t>(selected.index));
        if (!document.selectedSymbol)
            throw InputError(source + ": the document has no symbol at index " + std::to_string(selected.index) +
                             " (it has " + std::to_string(document.SymbolCount()) + ")");
        return;
    case SymbolSelection::Kind::Id:
        // The search is linear and the first symbol whose name matches wins when names repeat.
        for (std::size_t i = 0; i < document.SymbolCount(); ++i) {
            if (document.GetSymbol(*document.NthSymbol(i)).name == selected.id) {
                document.selectedSymbol = document.NthSymbol(i);
                return;
            }
        }
        throw InputError(source + ": the document has no symbol \"" + selected.id + "\"");
    }
}

PaintRun::PaintRun(const Session& session) : svg(LoadDocument(session)), host(LoadedPluginModule().entry)
{
    host.moduleInstance = LoadedPluginModule().instance;
    host::Document& document = *svg.document;
    const DocumentSetup page = document.Setup();
    // Without a view centre in the session the page centre is used: a 612 by 792 page gives (306,
    // 396).
    document.SetViewCentre(0, session.viewCentre.value_or(HostPoint{page.width / 2.0f, page.height / 2.0f}));
    SelectSymbol(document, session.selectedSymbol, session.source + ": selectedSymbol");
    // The document, view and selection are all set before Startup, so the plug-in starts with them
    // in place.
    host.document = &document;
    host.pressureDevice = session.pressureDevice;
    SetUpRandom(host.random, session.random);
    // A throw here ends construction, so the destructor never runs and no Shutdown is sent to a
    // plug-in that failed to start.
    if (const HostError error = host.Send("SP Interface", "Startup"))
        throw std::runtime_error("the plug-in failed to start (host code " + std::to_string(error) + ")");
}

PaintRun::~PaintRun()
{
    // Shutdown is sent while the document is still attached; its result is ignored because a
    // destructor cannot report it.
    host.Send("SP Interface", "Shutdown");
    host.document = nullptr;
}

Globals& PaintRun::Settings() const { return PluginSettings(host); }

void PaintRun::InDialog(const std::string& what, const std::function<bool(host::DialogSession&, std::string&)>& actions)
{
    std::string failure;
    // The script is set up before the tool message that opens the options dialog, and failure is
    // read only after that message returns.
    host.Dialogs().Script([&](host::DialogSession& user) {
        // A refusal that left no reason still gets one, so every refused action makes InDialog
        // throw.
        if (!actions(user, failure) && failure.empty()) failure = "the options dialog refused an action";
        // The dialog is closed when the actions did not end it, so each opening finishes closed
        // even after a failure midway.
        if (!user.dialog().ended) user.Close();
    });
    host.SendTool("AI Edit Options");
    if (!failure.empty()) throw InputError(what + ": " + failure);
}

bool DoDialogAction(host::DialogSession& user, const DialogAction& action, std::string& failure)
{
    // A control id the dialog lacks fails before any action is tried on it.
    const host::Item* item = user.dialog().Find(action.id);
    if (item == nullptr) {
        failure = "the options dialog has no control " + std::to_string(action.id);
        return false;
    }
    bool done = false;
    if (action.kind == DialogAction::Kind::Click) {
        done = user.Press(action.id);
    } else if (item->type == kSpinEditType) {
        done = user.Type(action.id, TypedText(action.value));
    } else if (item->type == kTextCheckBoxType) {
        done = user.Tick(action.id, action.value != 0.0);
    } else if (item->type == kPopupListType) {
        // An entry's position, whole numbers counted from 0.
        const double position = std::trunc(action.value);
        const std::size_t entries = item->list.entries.size();
        // The negated test also rejects NaN; trunc(-0.5) is -0.0, which passes as entry 0, and
        // with 3 entries a value of 5 fails with "its entries are 0 to 2".
        if (!(position >= 0.0 && position < static_cast<double>(entries))) {
            failure = "control " + std::to_string(action.id) + " has no entry " + TypedText(action.value) +
                      (entries == 0 ? std::string(" (it has none)")
                                    : " (its entries are 0 to " + std::to_string(entries - 1) + ")");
            return false;
        }
        done = user.ChooseAt(action.id, static_cast<std::int32_t>(position));
    } else {
        failure = "control " + std::to_string(action.id) + " (" + item->type + ") takes no value; click it instead";
        return false;
    }
    if (!done) {
        failure = "control " + std::to_string(action.id) + " cannot be " +
                  (action.kind == DialogAction::Kind::Click ? "clicked" : "set") +
                  " now (is it on another page, or disabled?)";
    }
    return done;
}

void PaintRun::RunDialog(const std::string& what, const std::vector<DialogAction>& actions)
{
    InDialog(what, [&](host::DialogSession& user, std::string& failure) {
        for (std::size_t i = 0; i < actions.size(); ++i) {
            // Actions stop at the first refusal, whose message gets the action's index prefixed,
            // as in "action 2: control 7 ...".
            if (!DoDialogAction(user, actions[i], failure)) {
                failure = "action " + std::to_string(i) + ": " + failure;
                return false;
            }
        }
        return true;
    });
}

void PaintRun::ApplySettings(const Session& session)
{
    if (session.preset) {
        const std::int32_t preset = *session.preset;
        // Preset and Tumble each open the dialog on their own and confirm with OK.
        InDialog(session.source + ": preset", [preset](host::DialogSession& user, std::string&) {
            return user.ChooseAt(kPresetPopup, preset) && user.Press(kOkButton);
        });
    }
    if (session.tumble) {
        InDialog(session.source + ": tumble", [](host::DialogSession& user, std::string&) {
            return user.Press(kTumbleButton) && user.Press(kOkButton);
        });
    }
    // Fields are written after the preset and Tumble, so they override those, and before the
    // session's dialog actions, which can override them in turn.
    for (const auto& [field, value] : session.settings) WriteSetting(Settings(), *FindOption(field.c_str()), value);
    if (!session.dialog.empty()) RunDialog(session.source + ": dialog", session.dialog);
}

void PaintRun::Send(const char* selector, const SessionPoint& point)
{
    // Modifiers are stored on the host before the message, so they apply to that message.
    host.modifiers = point.modifiers;
    host.SendTool(selector, HostPoint{point.h, point.v}, point.pressure);
}

void PaintRun::Replay(const Session& session, const Progress& progress)
{
    // Each stroke along a path becomes its strokes of points before anything
    // is sent; the other entries stay as they are.
    std::vector<std::vector<SessionStroke>> made(session.strokes.size());
    // Path strokes are resolved before anything is sent, so a path that does not exist throws
    // before any painting.
    for (std::size_t s = 0; s < session.strokes.size(); ++s) {
        if (session.strokes[s].along) made[s] = ResolveStrokes({session.strokes[s]}, svg);
    }
    const auto events = [](const SessionStroke& stroke) {
        // A stroke of n points sends n + 1 messages (down, n - 1 drags, up): 3 points give 4, and
        // no points give 0.
        return stroke.points.empty() ? std::size_t{0} : stroke.points.size() + 1;
    };
    std::size_t total = 0;
    for (std::size_t s = 0; s < session.strokes.size(); ++s) {
        total += events(session.strokes[s]);
        for (const SessionStroke& along : made[s]) total += events(along);
    }
    std::size_t sent = 0;
    auto send = [&](const char* selector, const SessionPoint& point) {
        Send(selector, point);
        ++sent;
        ++eventsSent_;
        // Progress is reported every 256 events and at the last: a total of 600 reports 256, 512
        // and 600.
        if (progress && (sent % 256 == 0 || sent == total)) progress(sent, total);
    };
    auto stroke = [&](const std::vector<SessionPoint>& points) {
        // An empty stroke sends nothing and is not counted as a stroke.
        if (points.empty()) return;
        ++strokesSent_;
        send("AI Mouse Down", points.front());
        for (std::size_t i = 1; i < points.size(); ++i) send("AI Mouse Drag", points[i]);
        send("AI Mouse Up", points.back());
    };
    // AI Select is sent once, before the first entry, and only when the session has entries.
    if (!session.strokes.empty()) host.SendTool("AI Select");
    for (std::size_t s = 0; s < session.strokes.size(); ++s) {
        const SessionStroke& entry = session.strokes[s];
        const std::string where = session.source + ": strokes[" + std::to_string(s) + "]";
        // Each entry is handled as the first kind that applies, in this order: along a path,
        // dialog, symbol selection, view centre, plain stroke.
        if (entry.along) {
            for (const SessionStroke& along : made[s]) stroke(along.points);
        } else if (!entry.dialog.empty()) {
            RunDialog(where + ".dialog", entry.dialog);
        } else if (entry.selectedSymbol) {
            SelectSymbol(*svg.document, *entry.selectedSymbol, where + ".selectedSymbol");
        } else if (entry.viewCentre) {
            // The view moved: the next stroke's mirror about the view centre
            // is about the new one.
            svg.document->SetViewCentre(0, *entry.viewCentre);
        } else {
            stroke(entry.points);
        }
    }
}

PaintCounts PaintRun::Counts() const
{
    const host::Document& document = *svg.document;
    PaintCounts counts;
    counts.strokes = strokesSent_;
    counts.events = eventsSent_;
    // Art ids count from 1; the file's art comes first.
    for (host::ArtId art = std::max<host::ArtId>(svg.inputArtCount, 1); document.Knows(art); ++art) {
        const host::Art& record = document.GetArt(art);
        if (!record.deleted && (record.kind == host::ArtKind::Instance || record.kind == host::ArtKind::Expanded))
            ++counts.instances;
    }
    const std::size_t layers = document.Layers().size();
    // Layers are counted as growth over the input, and as 0 when the document now has fewer layers
    // than it was read with.
    counts.layers = layers > svg.inputLayerCount ? layers - svg.inputLayerCount : 0;
    counts.symbols = document.SymbolCount();
    return counts;
}

PaintResult Paint(const Session& session, const Progress& progress)
{
    PaintRun run(session);
    run.ApplySettings(session);
    run.Replay(session, progress);

    PaintResult result;
    result.counts = run.Counts();
    // The settings are copied while the run is alive, since the block is reached only through the
    // host's live blocks.
    result.settings = run.Settings();
    result.undoCalls = run.host.undoCalls;
    result.svg = std::move(run.svg);
    // The document pointer is cleared before the run ends, so the destructor sends Shutdown with
    // no document attached.
    run.host.document = nullptr;
    return result;
}

std::string DialogPicture(const Session& session, std::int32_t page)
{
    PaintRun run(session);
    run.ApplySettings(session);
    std::string picture;
    run.InDialog("dialog", [&](host::DialogSession& user, std::string&) {
        // A refused page press leaves failure empty, so InDialog throws its generic refusal
        // message.
        if (!user.Press(kFirstPageButton + page - 1)) return false;
        // The picture is taken inside the script, while the dialog is open on the chosen page.
        picture = user.Picture();
        return true;
    });
    return picture;
}

}  // namespace kadrelle
