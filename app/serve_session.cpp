#include "app/serve_session.h"

#include <algorithm>
#include <cfloat>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "app/along.h"
#include "app/artwork_json.h"
#include "app/paint.h"
#include "host/resources.h"
#include "settings/options.h"
#include "shell/adm_suites.h"

namespace kadrelle {
namespace {

using Json = nlohmann::json;

constexpr int kOk = 200;
constexpr int kBadRequest = 400;
constexpr int kNotFound = 404;
constexpr int kMethodNotAllowed = 405;
constexpr int kConflict = 409;
constexpr int kTooLarge = 413;
constexpr int kServerError = 500;
constexpr int kUnavailable = 503;

// Pointer events in one request, and art in one reply of changes (beyond
// it the reply says "more" and the page asks again from where it ended).
constexpr std::size_t kMaxEvents = 10000;
constexpr std::size_t kMaxChangedArt = 50000;
constexpr std::size_t kMaxClientName = 64;

// A request the session turns down, with the reply's status.
struct Refusal : std::runtime_error {
    Refusal(int code, const std::string& message) : std::runtime_error(message), status(code) {}
    int status;
};

[[noreturn]] void Refuse(int status, const std::string& message) { throw Refusal(status, message); }

// A float as the number its shortest text reads as.
Json FloatJson(float value) { return std::strtod(FloatText(value).c_str(), nullptr); }

std::string JsonText(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

ApiReply JsonReply(const Json& j, int status = kOk) { return ApiReply{status, JsonText(j), "application/json", ""}; }

ApiReply ErrorReply(int status, const std::string& message) { return JsonReply(Json{{"error", message}}, status); }

Json ParseBody(const std::string& body)
{
    Json j;
    try {
        j = ParseJson(body, "the request");
    } catch (const Json::exception& error) {
        Refuse(kBadRequest, std::string("malformed JSON: ") + error.what());
    } catch (const InputError& error) {
        // A key given twice.
        Refuse(kBadRequest, error.what());
    }
    if (!j.is_object()) Refuse(kBadRequest, "expected a JSON object");
    return j;
}

// The keys of an object: these and no others; the required ones present.
void CheckKeys(const Json& j, const std::string& where, std::initializer_list<const char*> required,
               std::initializer_list<const char*> optional = {})
{
    if (!j.is_object()) Refuse(kBadRequest, where + ": expected an object");
    for (const auto& item : j.items()) {
        const std::string& key = item.key();
        const auto named = [&key](const char* name) { return key == name; };
        if (std::none_of(required.begin(), required.end(), named) && std::none_of(optional.begin(), optional.end(), named))
            Refuse(kBadRequest, where + ": unknown key \"" + key + "\"");
    }
    for (const char* key : required) {
        if (!j.contains(key)) Refuse(kBadRequest, where + ": \"" + key + "\" is missing");
    }
}

std::uint64_t Count(const Json& j, const std::string& where)
{
    if (!j.is_number_unsigned()) Refuse(kBadRequest, where + ": expected a whole number from 0");
    return j.get<std::uint64_t>();
}

std::uint64_t CountText(const std::map<std::string, std::string>& query, const std::string& key)
{
    const auto found = query.find(key);
    if (found == query.end()) Refuse(kBadRequest, "the parameter \"" + key + "\" is missing");
    const std::string& text = found->second;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        Refuse(kBadRequest, "the parameter \"" + key + "\" must be a whole number from 0, not \"" + text + "\"");
    return value;
}


bool Finite(const HostMatrix& m)
{
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
           std::isfinite(m.tx) && std::isfinite(m.ty);
}

// The cursor the tool set, as the page shows it (its picture is served by
// the web server), or null when it set none.
Json CursorJson(std::int32_t id)
{
    for (const host::CursorResource& cursor : host::PluginResourceData().cursors) {
        if (cursor.id == id)
            return {{"id", id}, {"url", "/cursor/" + std::to_string(id) + ".svg"}, {"hot", {cursor.hotX, cursor.hotY}}};
    }
    return nullptr;
}

const char* KindName(host::ItemKind kind)
{
    switch (kind) {
    case host::ItemKind::TextPushButton: return "button";
    case host::ItemKind::PicturePushButton: return "picture";
    case host::ItemKind::StaticText: return "static";
    case host::ItemKind::CheckBox: return "check";
    case host::ItemKind::SpinEdit: return "spin";
    case host::ItemKind::PopupList: return "popup";
    case host::ItemKind::Frame: return "frame";
    case host::ItemKind::Other: break;
    }
    return "other";
}

// The dialog as the page draws it: every control as the dialog manager holds
// it, in the order of creation.
Json DialogJson(const host::Dialog& dialog)
{
    Json items = Json::array();
    for (const auto& control : dialog.items) {
        const host::Item& item = *control;
        const ScreenRect& r = item.rect;
        Json j = {{"id", item.id},
                  {"kind", KindName(item.kind)},
                  {"rect", {r.left, r.top, r.right, r.bottom}},
                  {"text", item.text},
                  {"visible", item.visible},
                  {"enabled", item.enabled},
                  {"bold", item.font == kBoldDialogFont},
                  {"focused", item.focused}};
        if (item.kind == host::ItemKind::SpinEdit) {
            j["value"] = item.value;
            j["valueText"] = item.ValueText();
            if (item.hasMinimum) j["minimum"] = item.minimum;
            if (item.hasMaximum) j["maximum"] = item.maximum;
        } else if (item.kind == host::ItemKind::CheckBox) {
            j["checked"] = item.BooleanValue() != 0;
        } else if (item.kind == host::ItemKind::PopupList) {
            Json entries = Json::array();
            std::int64_t selected = -1;
            for (std::size_t i = 0; i < item.list.entries.size(); ++i) {
                entries.push_back(item.list.entries[i]->text);
                if (item.list.entries[i]->selected) selected = static_cast<std::int64_t>(i);
            }
            j["entries"] = std::move(entries);
            j["selected"] = selected;
        }
        items.push_back(std::move(j));
    }
    const ScreenRect& b = dialog.bounds;
    return {{"caption", dialog.caption},
            {"width", host::ScreenSum(b.right, -std::int64_t{b.left})},
            {"height", host::ScreenSum(b.bottom, -std::int64_t{b.top})},
            {"items", std::move(items)}};
}

// What a page has of the painting: the epoch of the picture it loaded, the
// highest art it has and how many layers.
struct Mark {
    std::uint64_t epoch = 0;
    std::uint64_t art = 0;
    std::uint64_t layers = 0;
};

Mark ParseMark(const Json& j, const std::string& where)
{
    CheckKeys(j, where, {"epoch", "art", "layers"});
    return Mark{Count(j["epoch"], where + ".epoch"), Count(j["art"], where + ".art"), Count(j["layers"], where + ".layers")};
}

// One reply, given once from the host's thread; the request's thread waits
// for it.
class Reply {
public:
    std::future<ApiReply> Future() { return state_->promise.get_future(); }
    void Give(ApiReply reply) const
    {
        if (state_->given) return;
        state_->given = true;
        state_->promise.set_value(std::move(reply));
    }
    bool Given() const { return state_->given; }

private:
    struct State {
        std::promise<ApiReply> promise;
        bool given = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// ---- Markup for the page --------------------------------------------------------------

std::string LowerText(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::string_view LocalName(std::string_view name)
{
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// An attribute value as it is written (entities not expanded) as the
// browser reads it for a link: entities expanded, without the white space
// and control characters a browser skips in a URL's scheme, lower case.
std::string UrlText(std::string_view raw)
{
    std::string text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        unsigned long code = static_cast<unsigned char>(raw[i]);
        if (raw[i] == '&') {
            const std::size_t end = raw.find(';', i);
            if (end != std::string_view::npos) {
                const std::string_view entity = raw.substr(i + 1, end - i - 1);
                if (entity.starts_with("#x") || entity.starts_with("#X")) {
                    code = std::strtoul(std::string(entity.substr(2)).c_str(), nullptr, 16);
                } else if (entity.starts_with("#")) {
                    code = std::strtoul(std::string(entity.substr(1)).c_str(), nullptr, 10);
                } else {
                    static const std::map<std::string_view, char> kNamed = {
                        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"colon", ':'},
                        {"tab", '\t'}, {"newline", '\n'}};
                    const auto named = kNamed.find(entity);
                    code = named == kNamed.end() ? '?' : static_cast<unsigned char>(named->second);
                }
                i = end;
            }
        }
        if (code <= 0x20 || code == 0x7f) continue;
        text += code < 0x80 ? static_cast<char>(std::tolower(static_cast<int>(code))) : '?';
    }
    return text;
}

bool RunsScript(const pugi::xml_node& element)
{
    static constexpr std::string_view kElements[] = {"script", "foreignobject", "iframe", "embed",
                                                     "object", "handler",       "listener"};
    const std::string name = LowerText(LocalName(element.name()));
    if (std::find(std::begin(kElements), std::end(kElements), name) != std::end(kElements)) return true;
    // An animation that would set an event handler or a link.
    if (name == "set" || name.starts_with("animate")) {
        const std::string target = LowerText(LocalName(element.attribute("attributeName").value()));
        if (target.starts_with("on") || target == "href") return true;
    }
    return false;
}

// Whether a document type declares entities that could bring markup in
// (a value with < or a reference in it, a parameter entity): the page's
// XML parser would expand them where they are used.
bool EntitiesWithMarkup(std::string_view doctype)
{
    for (std::size_t at = doctype.find("<!ENTITY"); at != std::string_view::npos;
         at = doctype.find("<!ENTITY", at + 1)) {
        std::size_t i = at + 8;
        while (i < doctype.size() && std::isspace(static_cast<unsigned char>(doctype[i]))) ++i;
        if (i < doctype.size() && doctype[i] == '%') return true;
        const std::size_t open = doctype.find_first_of("\"'>", i);
        if (open == std::string_view::npos || doctype[open] == '>') continue;
        const std::size_t close = doctype.find(doctype[open], open + 1);
        const std::string_view value = doctype.substr(open + 1, close == std::string_view::npos ? close : close - open - 1);
        if (value.find_first_of("<&") != std::string_view::npos) return true;
    }
    return false;
}

// Take out what could run script; true when there was any.
bool StripScript(pugi::xml_node node)
{
    bool stripped = false;
    for (pugi::xml_node child = node.first_child(); child;) {
        const pugi::xml_node next = child.next_sibling();
        if (child.type() == pugi::node_doctype && EntitiesWithMarkup(child.value())) {
            // Where its entities are used the page cannot read the
            // document; it draws nothing of it.
            node.remove_child(child);
            stripped = true;
        } else if (child.type() == pugi::node_element && RunsScript(child)) {
            node.remove_child(child);
            stripped = true;
        } else if (child.type() == pugi::node_element) {
            for (pugi::xml_attribute attribute = child.first_attribute(); attribute;) {
                const pugi::xml_attribute following = attribute.next_attribute();
                if (LowerText(LocalName(attribute.name())).starts_with("on") ||
                    UrlText(attribute.value()).find("javascript:") != std::string::npos) {
                    child.remove_attribute(attribute);
                    stripped = true;
                }
                attribute = following;
            }
            stripped = StripScript(child) || stripped;
        }
        child = next;
    }
    return stripped;
}

// Values are kept as they were written and written back between double
// quotes: a double quote inside one becomes &quot;.
void QuoteValues(pugi::xml_node node)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        for (pugi::xml_attribute attribute = child.first_attribute(); attribute; attribute = attribute.next_attribute()) {
            const std::string_view value = attribute.value();
            if (value.find('"') == std::string_view::npos) continue;
            std::string quoted;
            for (const char c : value) quoted += c == '"' ? std::string("&quot;") : std::string(1, c);
            attribute.set_value(quoted.c_str());
        }
        QuoteValues(child);
    }
}

}  // namespace

// The markup without what could run script in the page: script and
// foreignObject elements (and the other elements that hold or embed a
// document), event-handler attributes (on...), animations that set them or
// a link, and javascript: links. Everything else is written as it came,
// entities and all (markup with nothing to take out, byte for byte); markup
// that cannot be read is left out.
std::string PageMarkup(const std::string& markup)
{
    pugi::xml_document parsed;
    constexpr unsigned kParse = (pugi::parse_default & ~pugi::parse_escapes) | pugi::parse_declaration |
                                pugi::parse_doctype | pugi::parse_comments | pugi::parse_pi | pugi::parse_ws_pcdata |
                                pugi::parse_fragment;
    if (!parsed.load_buffer(markup.data(), markup.size(), kParse, pugi::encoding_utf8)) return "";
    if (!StripScript(parsed)) return markup;
    QuoteValues(parsed);
    std::ostringstream out;
    parsed.save(out, "", pugi::format_raw | pugi::format_no_escapes | pugi::format_no_declaration,
                pugi::encoding_utf8);
    return out.str();
}

namespace {

struct PointerEvent {
    enum class Kind : std::uint8_t { Down, Drag, Up };
    Kind kind = Kind::Drag;
    SessionPoint point;
    bool pen = false;
    // Down: the centre of the page's view, when the page says it.
    std::optional<HostPoint> view;
};

}  // namespace

struct ServeSession::Impl {
    // ---- The host's thread: jobs run one at a time, in order --------------------------
    // A job is run with false, or with true when the session stops before
    // it could run (it then only answers).
    using Job = std::function<void(bool cancelled)>;

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stopping = false;
    std::thread thread;

    bool Post(Job job)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (stopping) return false;
            jobs.push_back(std::move(job));
        }
        wake.notify_one();
        return true;
    }

    // Run the jobs as they come until done() holds or the session stops. A
    // job that waits for the person (the open options dialog) runs the jobs
    // posted after it here, as a host's modal loop does.
    void RunJobsUntil(const std::function<bool()>& done)
    {
        while (!done()) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(mutex);
                const auto ready = [this] { return stopping || !jobs.empty(); };
                if (!stroke) {
                    wake.wait(lock, ready);
                } else if (!wake.wait_until(lock, strokeSeen + strokeTimeout, ready)) {
                    // The page that drew it has gone quiet (closed, lost):
                    // the mouse is released where it last was.
                    lock.unlock();
                    EndStroke();
                    Observe();
                    continue;
                }
                if (stopping) return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job(false);
        }
    }

    // Run f on the host's thread and wait for it; its exception comes back.
    void Call(const std::function<void()>& f)
    {
        auto promise = std::make_shared<std::promise<void>>();
        std::future<void> done = promise->get_future();
        const bool posted = Post([&f, promise](bool cancelled) {
            try {
                if (cancelled) throw std::runtime_error("the session has stopped");
                f();
                promise->set_value();
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        });
        if (!posted) throw std::runtime_error("the session has stopped");
        done.get();
    }

    // ---- On the host's thread only ------------------------------------------------------
    Session recording;
    std::unique_ptr<PaintRun> run;
    std::map<host::SymbolId, std::size_t> paletteIndex;
    // The open options dialog and what the person did in it.
    host::DialogSession* dialog = nullptr;
    std::vector<DialogAction> dialogActions;
    bool dialogEndedByPerson = false;
    // The stroke under way: the page that draws it and its entry in the
    // recording.
    struct OpenStroke {
        std::string client;
        std::size_t entry = 0;
        bool pen = false;
    };
    std::optional<OpenStroke> stroke;
    // When its last event came, and how long it stays open without one.
    std::chrono::steady_clock::time_point strokeSeen;
    std::chrono::milliseconds strokeTimeout = kStrokeTimeout;
    // What the pages are told of: a new epoch means "load the whole
    // painting"; within one, art only comes on top of the layers.
    std::uint64_t epoch = 0;
    host::ArtId knownArt = 0;
    std::size_t knownCount = 0;
    // What undo and clear took out, the last taken on top: each time, the
    // strokes with where they stood in the recording. A new stroke empties
    // it.
    std::vector<std::vector<std::pair<std::size_t, SessionStroke>>> redoStack;
    // The pictures of the palette's symbols and of the document, made when
    // first asked for.
    std::vector<std::optional<host::SvgSymbolPicture>> pictures;
    std::optional<std::string> documentPicture;

    host::Document& Document() const { return *run->svg.document; }

    // Replay the recording into a fresh host.
    void Rebuild()
    {
        stroke.reset();
        run.reset();
        paletteIndex.clear();
        auto fresh = std::make_unique<PaintRun>(recording);
        // The dialog opens again and again while the server runs; what
        // each opening looked like is read by nobody.
        fresh->host.Dialogs().KeepRuns(false);
        // The strokes along paths are kept as the points they make, as the
        // page's own strokes are.
        recording.strokes = ResolveStrokes(recording.strokes, fresh->svg);
        fresh->ApplySettings(recording);
        fresh->Replay(recording);
        // The person has the tool in hand.
        fresh->host.SendTool("AI Select");
        run = std::move(fresh);
        for (std::size_t i = 0; i < Document().SymbolCount(); ++i) paletteIndex[*Document().NthSymbol(i)] = i;
        ++epoch;
        knownArt = 0;
        knownCount = 0;
        Observe();
    }

    // Take in what the last messages did to the document. New instances on
    // top of the layers reach the pages as changes; anything else (art
    // deleted, art of another kind) starts a new epoch.
    void Observe()
    {
        const host::Document& document = Document();
        std::size_t fresh = 0;
        host::ArtId highest = knownArt;
        bool drawable = true;
        for (const host::Layer& layer : document.Layers()) {
            for (auto id = layer.art.rbegin(); id != layer.art.rend() && *id > knownArt; ++id) {
                ++fresh;
                highest = std::max(highest, *id);
                const host::ArtKind kind = document.GetArt(*id).kind;
                drawable = drawable && (kind == host::ArtKind::Instance || kind == host::ArtKind::Expanded);
            }
        }
        if (!drawable || document.ArtCount() != knownCount + fresh) ++epoch;
        knownArt = highest;
        knownCount = document.ArtCount();
    }

    Json MarkJson() const
    {
        return {{"epoch", epoch}, {"art", knownArt}, {"layers", Document().Layers().size()}};
    }

    // What changed since the page's mark: new layers (above the others) and
    // the new art in paint order within each layer, as [layer, palette
    // index, transform, expanded]; or "full" when the page must load it
    // all. At most kMaxChangedArt objects come in one reply, the oldest
    // first; then "more" is true and the mark is where they end.
    Json Changes(const Mark& since) const
    {
        Json changes = {{"mark", MarkJson()}};
        const host::Document& document = Document();
        const std::vector<host::Layer>& layers = document.Layers();
        if (since.epoch != epoch || since.art > knownArt || since.layers > layers.size()) {
            changes["full"] = true;
            return changes;
        }
        Json newLayers = Json::array();
        for (std::size_t i = since.layers; i < layers.size(); ++i) newLayers.push_back(layers[i].name);
        // The new art of every layer, by id: ids grow with the order of
        // making, so a reply that stops at an id leaves exactly the rest.
        std::vector<std::pair<host::ArtId, std::size_t>> fresh;
        for (std::size_t l = 0; l < layers.size(); ++l) {
            const std::vector<host::ArtId>& ids = layers[l].art;
            for (auto id = ids.rbegin(); id != ids.rend() && *id > since.art; ++id) fresh.emplace_back(*id, l);
        }
        bool more = false;
        if (fresh.size() > kMaxChangedArt) {
            std::nth_element(fresh.begin(), fresh.begin() + kMaxChangedArt, fresh.end());
            fresh.resize(kMaxChangedArt);
            more = true;
        }
        std::sort(fresh.begin(), fresh.end(),
                  [](const auto& x, const auto& y) { return x.second != y.second ? x.second < y.second : x.first < y.first; });
        Json art = Json::array();
        std::uint64_t last = since.art;
        for (const auto& [id, layer] : fresh) {
            last = std::max<std::uint64_t>(last, id);
            const host::Art& a = document.GetArt(id);
            // The SVG leaves out what has no place on the page.
            if (!Finite(a.matrix)) continue;
            art.push_back(ArtJson(layer, a));
        }
        if (more) {
            changes["more"] = true;
            changes["mark"]["art"] = last;
        }
        changes["layers"] = std::move(newLayers);
        changes["art"] = std::move(art);
        return changes;
    }

    // A new art object as the pages draw it: [layer, palette index,
    // transform in the document's user units, expanded].
    Json ArtJson(std::size_t layer, const host::Art& a) const
    {
        return Json::array({layer, paletteIndex.at(a.symbol), host::SvgRootTransform(run->svg, a.matrix, a.symbol),
                            a.kind == host::ArtKind::Expanded ? 1 : 0});
    }

    // Every object the tool made that the SVG draws, in paint order.
    Json PaintedArt() const
    {
        Json art = Json::array();
        const std::vector<host::Layer>& layers = Document().Layers();
        for (std::size_t l = 0; l < layers.size(); ++l) {
            for (host::ArtId id : layers[l].art) {
                if (id < run->svg.inputArtCount) continue;
                const host::Art& a = Document().GetArt(id);
                if ((a.kind != host::ArtKind::Instance && a.kind != host::ArtKind::Expanded) || !Finite(a.matrix)) continue;
                art.push_back(ArtJson(l, a));
            }
        }
        return art;
    }

    // How the page shows the palette's symbols: the id a <use> refers to,
    // the name to show, the section (0: the document's own, then one for
    // each library), the box of its picture in the <use>'s units, and the
    // size of its artwork in points.
    Json PaletteJson()
    {
        Json palette = Json::array();
        for (std::size_t i = 0; i < Document().SymbolCount(); ++i) {
            const host::SymbolId symbol = *Document().NthSymbol(i);
            const host::Symbol& s = Document().GetSymbol(symbol);
            const host::SvgUseReference use = host::SvgUseOf(run->svg, symbol);
            const host::SvgSymbolPicture& picture = Picture(i);
            std::size_t section = 0;
            if (symbol < run->svg.symbols.size() &&
                run->svg.symbols[symbol].origin == host::SvgSymbolSource::Origin::Library)
                section = run->svg.symbols[symbol].library + 1;
            const HostRect& b = s.bounds;
            const bool drawn = b.right >= b.left && b.top >= b.bottom;
            palette.push_back({{"id", use.id},
                               {"name", s.title.empty() ? s.name : s.title},
                               {"section", section},
                               {"box", picture.box},
                               {"extent", {drawn ? FloatJson(b.right - b.left) : Json(0), drawn ? FloatJson(b.top - b.bottom) : Json(0)}}});
        }
        return palette;
    }

    // The palette's sections: the document's symbols, then each library's.
    Json SectionsJson() const
    {
        Json sections = Json::array({"This document"});
        for (const std::filesystem::path& library : recording.symbols) sections.push_back(library.filename().string());
        return sections;
    }

    // A symbol's picture, made once: the document and the libraries do not
    // change while the server runs.
    const host::SvgSymbolPicture& Picture(std::size_t index)
    {
        if (pictures.size() != Document().SymbolCount()) pictures.assign(Document().SymbolCount(), std::nullopt);
        std::optional<host::SvgSymbolPicture>& picture = pictures.at(index);
        if (!picture) {
            picture = host::SvgSymbolImage(run->svg, *Document().NthSymbol(index));
            picture->markup = PageMarkup(picture->markup);
        }
        return *picture;
    }

    // Every setting by its name, as the page's brush outline reads them.
    Json SettingsJson() const
    {
        Json settings = Json::object();
        const Globals& globals = run->Settings();
        for (const OptionInfo& option : Options()) {
            if (option.kind == OptionKind::Real) {
                settings[option.name] = FloatJson(OptionValue(globals, option));
            } else {
                settings[option.name] = OptionInt(globals, option);
            }
        }
        return settings;
    }

    // The document's user units on the page as a viewBox of the page's
    // rectangle (the document's view scales and moves, never turns).
    Json ViewBoxJson() const
    {
        const host::svg::Affine& view = run->svg.view;
        const DocumentSetup page = Document().Setup();
        if (run->svg.text.empty() || view.a == 0 || view.d == 0) return {0, 0, FloatJson(page.width), FloatJson(page.height)};
        return {-view.e / view.a, -view.f / view.d, static_cast<double>(page.width) / view.a,
                static_cast<double>(page.height) / view.d};
    }

    std::size_t StrokeCount() const
    {
        return static_cast<std::size_t>(std::count_if(recording.strokes.begin(), recording.strokes.end(),
                                                      [](const SessionStroke& s) { return !s.points.empty(); }));
    }

    Json SelectedJson() const
    {
        const std::optional<host::SymbolId>& selected = Document().selectedSymbol;
        if (!selected) return nullptr;
        return paletteIndex.at(*selected);
    }

    // The state of the page's buttons and tool. Every setting by name comes
    // too, but in the replies to pointer events: those come at every move
    // and change no setting (the page keeps the ones it has).
    Json Status(bool withSettings = true) const
    {
        Json status = {{"strokes", StrokeCount()},
                       {"redo", redoStack.size()},
                       {"view", {FloatJson(Document().ViewCentre(0).h), FloatJson(Document().ViewCentre(0).v)}},
                       {"strokeOpen", stroke.has_value()},
                       {"dialogOpen", dialog != nullptr},
                       {"selectedSymbol", SelectedJson()}};
        if (withSettings) status["settings"] = SettingsJson();
        return status;
    }

    void RefuseWhileBusy(const std::string& what) const
    {
        if (dialog != nullptr) Refuse(kConflict, what + ": the options dialog is open (OK or Cancel closes it)");
        if (stroke) Refuse(kConflict, what + ": a stroke is under way");
    }

    // The document as the page draws it under the tool's art: as it was
    // read, without what could run script, its root fitted to the page's
    // rectangle; empty for a document of the host's making.
    std::string DocumentPicture() const
    {
        if (run->svg.text.empty()) return {};
        pugi::xml_document parsed;
        constexpr unsigned kParse = (pugi::parse_default & ~pugi::parse_escapes) | pugi::parse_doctype |
                                    pugi::parse_comments | pugi::parse_ws_pcdata;
        if (!parsed.load_buffer(run->svg.text.data(), run->svg.text.size(), kParse, pugi::encoding_utf8)) return {};
        StripScript(parsed);
        QuoteValues(parsed);
        pugi::xml_node root = parsed.document_element();
        const Json box = ViewBoxJson();
        const DocumentSetup page = Document().Setup();
        const auto set = [&root](const char* name, const std::string& value) {
            pugi::xml_attribute attribute = root.attribute(name);
            if (!attribute) attribute = root.append_attribute(name);
            attribute.set_value(value.c_str());
        };
        set("width", FloatText(page.width));
        set("height", FloatText(page.height));
        set("viewBox", box[0].dump() + " " + box[1].dump() + " " + box[2].dump() + " " + box[3].dump());
        set("preserveAspectRatio", "none");
        root.remove_attribute("x");
        root.remove_attribute("y");
        std::ostringstream out;
        parsed.save(out, "", pugi::format_raw | pugi::format_no_escapes | pugi::format_no_declaration,
                    pugi::encoding_utf8);
        return out.str();
    }

    // ---- The requests ---------------------------------------------------------------------
    ApiReply State(const ApiRequest&, const Reply&)
    {
        Json symbols = Json::array();
        for (std::size_t i = 0; i < Document().SymbolCount(); ++i)
            symbols.push_back(Document().GetSymbol(*Document().NthSymbol(i)).name);
        const DocumentSetup page = Document().Setup();
        return JsonReply({{"mark", MarkJson()},
                          {"page", {FloatJson(page.width), FloatJson(page.height)}},
                          {"document", !run->svg.text.empty()},
                          {"viewBox", ViewBoxJson()},
                          {"art", PaintedArt()},
                          {"symbols", std::move(symbols)},
                          {"palette", PaletteJson()},
                          {"sections", SectionsJson()},
                          {"dialog", dialog != nullptr ? DialogJson(dialog->dialog()) : Json(nullptr)},
                          {"cursor", CursorJson(run->host.CurrentCursor())},
                          {"status", Status()}});
    }

    // The document under the tool's art, as SVG.
    ApiReply DocumentImage(const ApiRequest&, const Reply&)
    {
        if (!documentPicture) documentPicture = DocumentPicture();
        if (documentPicture->empty()) return ErrorReply(kNotFound, "the document is of the host's making: nothing to draw");
        return ApiReply{kOk, *documentPicture, "image/svg+xml", ""};
    }

    // A palette symbol's picture, as SVG: GET /api/symbol-image?index=N.
    ApiReply SymbolImage(const ApiRequest& request, const Reply&)
    {
        const std::uint64_t index = CountText(request.query, "index");
        if (index >= Document().SymbolCount())
            Refuse(kNotFound, "the palette has " + std::to_string(Document().SymbolCount()) + " symbols, none at " +
                                  std::to_string(index));
        return ApiReply{kOk, Picture(static_cast<std::size_t>(index)).markup, "image/svg+xml", ""};
    }

    ApiReply ChangesSince(const ApiRequest& request, const Reply&)
    {
        const Mark since{CountText(request.query, "epoch"), CountText(request.query, "art"),
                         CountText(request.query, "layers")};
        return JsonReply({{"changes", Changes(since)}, {"status", Status()}});
    }

    ApiReply Pointer(const ApiRequest& request, const Reply&)
    {
        const Json body = ParseBody(request.body);
        CheckKeys(body, "the request", {"client", "since", "events"});
        if (!body["client"].is_string() || body["client"].get<std::string>().empty() ||
            body["client"].get<std::string>().size() > kMaxClientName)
            Refuse(kBadRequest, "client: expected the page's name, 1 to " + std::to_string(kMaxClientName) + " characters");
        const std::string client = body["client"].get<std::string>();
        const Mark since = ParseMark(body["since"], "since");
        const Json& list = body["events"];
        if (!list.is_array() || list.empty() || list.size() > kMaxEvents)
            Refuse(kBadRequest, "events: expected a list of 1 to " + std::to_string(kMaxEvents) + " events");

        // Read and check them all before any is sent.
        std::vector<PointerEvent> events;
        bool open = stroke && stroke->client == client;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string where = "events[" + std::to_string(i) + "]";
            const Json& j = list[i];
            PointerEvent event;
            if (j.is_object() && j.contains("down")) {
                CheckKeys(j, where, {"down"}, {"pen", "view"});
                if (j.contains("pen") && !j["pen"].is_boolean()) Refuse(kBadRequest, where + ".pen: expected true or false");
                event.kind = PointerEvent::Kind::Down;
                event.point = ParsePoint(j["down"], where + ".down");
                event.pen = j.value("pen", false);
                if (j.contains("view")) event.view = ParseViewCentre(j["view"], where + ".view");
                if (open) Refuse(kBadRequest, where + ": a stroke is already under way; {\"up\": null} ends it");
                open = true;
            } else if (j.is_object() && j.contains("drag")) {
                CheckKeys(j, where, {"drag"});
                event.kind = PointerEvent::Kind::Drag;
                event.point = ParsePoint(j["drag"], where + ".drag");
            } else {
                CheckKeys(j, where + " (one of {\"down\": point}, {\"drag\": point}, {\"up\": null})", {"up"});
                event.kind = PointerEvent::Kind::Up;
            }
            if (event.kind != PointerEvent::Kind::Down && !open)
                Refuse(kConflict, where + ": no stroke of this page is under way (another page may have ended it)");
            if (event.kind == PointerEvent::Kind::Up) open = false;
            events.push_back(event);
        }
        if (dialog != nullptr) Refuse(kConflict, "the options dialog is open (OK or Cancel closes it)");

        for (const PointerEvent& event : events) {
            switch (event.kind) {
            case PointerEvent::Kind::Down:
                // Another page's stroke ends where it was.
                if (stroke) EndStroke();
                StartStroke(client, event);
                break;
            case PointerEvent::Kind::Drag: {
                SessionPoint point = PointOf(event, stroke->pen);
                recording.strokes[stroke->entry].points.push_back(point);
                run->Send("AI Mouse Drag", point);
                break;
            }
            case PointerEvent::Kind::Up:
                EndStroke();
                break;
            }
        }
        strokeSeen = std::chrono::steady_clock::now();
        Observe();
        return JsonReply({{"changes", Changes(since)}, {"status", Status(false)}});
    }

    // A pointer without a pressure device has no pressure: it is recorded
    // as full pressure, which a session with a pressure device reads as the
    // same factor, 1.
    static SessionPoint PointOf(const PointerEvent& event, bool pen)
    {
        SessionPoint point = event.point;
        if (!pen) point.pressure = 255;
        return point;
    }

    // The view's centre as the page gives it: two finite numbers within
    // the host's coordinates.
    static HostPoint ParseViewCentre(const Json& j, const std::string& where)
    {
        const auto coordinate = [&where](const Json& x) {
            if (!x.is_number() || !(std::fabs(x.get<double>()) <= 1e7))
                Refuse(kBadRequest, where + ": expected [h, v], two numbers from -1e7 to 1e7");
            return static_cast<float>(x.get<double>());
        };
        if (!j.is_array() || j.size() != 2) Refuse(kBadRequest, where + ": expected [h, v], two numbers from -1e7 to 1e7");
        return HostPoint{coordinate(j[0]), coordinate(j[1])};
    }

    // The host's view is where the page's is: mirror modes and dab targets
    // read its centre. A move is recorded, between strokes, so that the
    // session replays with it.
    void MoveView(HostPoint centre)
    {
        const HostPoint now = Document().ViewCentre(0);
        if (now.h == centre.h && now.v == centre.v) return;
        Document().SetViewCentre(0, centre);
        if (SessionStroke* entry = EntryBetweenStrokes([](const SessionStroke& e) { return e.viewCentre.has_value(); })) {
            entry->viewCentre = centre;
        } else {
            recording.viewCentre = centre;
        }
    }

    // Where something done between strokes is recorded: nullptr before the
    // first stroke (the session's own settings hold it), else an entry, the
    // last one when it is of the same kind (the last of several in a row
    // stands for them all). While strokes wait to be redone, always a new
    // entry: they go back before it, and must paint as they did.
    SessionStroke* EntryBetweenStrokes(bool (*sameKind)(const SessionStroke&))
    {
        if (redoStack.empty() && recording.strokes.empty()) return nullptr;
        if (redoStack.empty() && sameKind(recording.strokes.back())) return &recording.strokes.back();
        return &recording.strokes.emplace_back();
    }

    void StartStroke(const std::string& client, const PointerEvent& event)
    {
        redoStack.clear();
        if (event.view) MoveView(*event.view);
        if (event.pen && !recording.pressureDevice) {
            // From now on the replay has a pressure device: the strokes
            // before it had none, so their points get full pressure.
            for (SessionStroke& entry : recording.strokes) {
                for (SessionPoint& point : entry.points) point.pressure = 255;
            }
            recording.pressureDevice = true;
        }
        run->host.pressureDevice = event.pen;
        const SessionPoint point = PointOf(event, event.pen);
        SessionStroke entry;
        entry.points.push_back(point);
        recording.strokes.push_back(std::move(entry));
        stroke = OpenStroke{client, recording.strokes.size() - 1, event.pen};
        run->Send("AI Mouse Down", point);
    }

    // The mouse up of the stroke under way, at its last point, as a replay
    // sends it.
    void EndStroke()
    {
        const SessionPoint last = recording.strokes[stroke->entry].points.back();
        stroke.reset();
        run->Send("AI Mouse Up", last);
    }

    ApiReply ChooseSymbol(const ApiRequest& request, const Reply&)
    {
        const Json body = ParseBody(request.body);
        CheckKeys(body, "the request", {"symbol"});
        SymbolSelection selection;
        selection.kind = SymbolSelection::Kind::None;
        if (!body["symbol"].is_null()) {
            const std::uint64_t index = Count(body["symbol"], "symbol");
            if (index >= Document().SymbolCount())
                Refuse(kBadRequest, "symbol: the palette has " + std::to_string(Document().SymbolCount()) +
                                        " symbols, none at " + std::to_string(index));
            // Recorded by the symbol's id, which a person can read and which
            // still names it when a library gains symbols.
            selection.kind = SymbolSelection::Kind::Id;
            selection.id = Document().GetSymbol(*Document().NthSymbol(static_cast<std::size_t>(index))).name;
        }
        RefuseWhileBusy("the palette");
        SelectSymbol(Document(), selection, "the palette");
        if (SessionStroke* entry = EntryBetweenStrokes([](const SessionStroke& e) { return e.selectedSymbol.has_value(); })) {
            entry->selectedSymbol = selection;
        } else {
            recording.selectedSymbol = selection;
        }
        return JsonReply({{"status", Status()}});
    }

    ApiReply TrackCursor(const ApiRequest&, const Reply&)
    {
        RefuseWhileBusy("the cursor");
        run->host.SendTool("AI Track Cursor");
        return JsonReply({{"cursor", CursorJson(run->host.CurrentCursor())}});
    }

    // "AI Edit Options": the dialog opens inside the plug-in's call and
    // stays open while the next requests act on it; this job ends when the
    // dialog does.
    ApiReply OpenOptions(const ApiRequest&, const Reply& reply)
    {
        RefuseWhileBusy("the options");
        auto current = std::make_shared<bool>(true);
        dialogActions.clear();
        dialogEndedByPerson = false;
        run->host.Dialogs().Script([this, reply, current](host::DialogSession& user) {
            if (!*current) {
                user.Close();
                return;
            }
            dialog = &user;
            reply.Give(JsonReply({{"dialog", DialogJson(user.dialog())}, {"status", Status()}}));
            RunJobsUntil([&user] { return user.dialog().ended; });
            dialog = nullptr;
            if (!user.dialog().ended) user.Close();
        });
        run->host.SendTool("AI Edit Options");
        *current = false;
        if (!reply.Given()) Refuse(kServerError, "the options dialog did not open");
        if (dialogEndedByPerson) {
            // Before the first stroke the session's own dialog holds the
            // first opening; every opening after is an entry of its own.
            SessionStroke* entry = recording.dialog.empty() ? EntryBetweenStrokes([](const SessionStroke&) { return false; })
                                                            : &recording.strokes.emplace_back();
            if (entry != nullptr) {
                entry->dialog = dialogActions;
            } else {
                recording.dialog = dialogActions;
            }
        }
        // Answered when the dialog opened.
        return {};
    }

    ApiReply OptionsNow(const ApiRequest&, const Reply&)
    {
        return JsonReply({{"dialog", dialog != nullptr ? DialogJson(dialog->dialog()) : Json(nullptr)}});
    }

    ApiReply OptionsAction(const ApiRequest& request, const Reply&)
    {
        const Json body = ParseBody(request.body);
        const DialogAction action = ParseDialogAction(body, "the action");
        if (action.kind == DialogAction::Kind::Set && !(std::fabs(action.value) <= FLT_MAX))
            Refuse(kBadRequest, "the action: the value is out of range");
        if (dialog == nullptr) Refuse(kConflict, "the options dialog is not open");
        std::string failure;
        if (!DoDialogAction(*dialog, action, failure)) Refuse(kBadRequest, "the action: " + failure);
        dialogActions.push_back(action);
        const host::Dialog& open = dialog->dialog();
        if (!open.ended) return JsonReply({{"dialog", DialogJson(open)}, {"status", Status()}});
        dialogEndedByPerson = true;
        Json status = Status();
        status["dialogOpen"] = false;
        return JsonReply({{"dialog", nullptr}, {"result", open.result}, {"status", std::move(status)}});
    }

    ApiReply Undo(const ApiRequest&, const Reply& reply)
    {
        RefuseWhileBusy("undo");
        const auto last = std::find_if(recording.strokes.rbegin(), recording.strokes.rend(),
                                       [](const SessionStroke& s) { return !s.points.empty(); });
        if (last == recording.strokes.rend()) Refuse(kConflict, "undo: there is no stroke to undo");
        const auto at = std::next(last).base();
        redoStack.push_back({{static_cast<std::size_t>(at - recording.strokes.begin()), std::move(*at)}});
        recording.strokes.erase(at);
        Replay();
        return State(ApiRequest{}, reply);
    }

    ApiReply Redo(const ApiRequest&, const Reply& reply)
    {
        RefuseWhileBusy("redo");
        if (redoStack.empty()) Refuse(kConflict, "redo: there is nothing to redo");
        // Back where they stood, the first first: the painting is again
        // what it was before they were taken out.
        for (auto& [at, entry] : redoStack.back())
            recording.strokes.insert(recording.strokes.begin() + static_cast<std::ptrdiff_t>(std::min(at, recording.strokes.size())),
                                     std::move(entry));
        redoStack.pop_back();
        Replay();
        return State(ApiRequest{}, reply);
    }

    ApiReply Clear(const ApiRequest&, const Reply& reply)
    {
        RefuseWhileBusy("clear");
        std::vector<std::pair<std::size_t, SessionStroke>> taken;
        std::vector<SessionStroke> kept;
        for (std::size_t i = 0; i < recording.strokes.size(); ++i) {
            if (recording.strokes[i].points.empty()) {
                kept.push_back(std::move(recording.strokes[i]));
            } else {
                taken.emplace_back(i, std::move(recording.strokes[i]));
            }
        }
        recording.strokes = std::move(kept);
        if (!taken.empty()) {
            redoStack.push_back(std::move(taken));
            Replay();
        }
        return State(ApiRequest{}, reply);
    }

    // The recording changed under the painting: paint it again.
    void Replay()
    {
        try {
            Rebuild();
        } catch (const std::exception& error) {
            // The recording came from this painting; it replays unless
            // something is badly wrong.
            throw std::runtime_error(std::string("the painting could not be replayed: ") + error.what());
        }
    }

    ApiReply Save(const ApiRequest& request, const Reply&)
    {
        const auto format = request.query.find("format");
        const std::string kind = format == request.query.end() ? "" : format->second;
        if (kind != "svg" && kind != "json" && kind != "session")
            Refuse(kBadRequest, "format: expected svg, json or session");
        RefuseWhileBusy("save");
        if (kind == "svg") return ApiReply{kOk, host::WriteSvg(run->svg), "image/svg+xml", "kadrelle.svg"};
        if (kind == "json")
            return ApiReply{kOk, ArtworkJson(Document(), run->Settings(), run->host.undoCalls), "application/json",
                            "kadrelle.json"};
        return ApiReply{kOk, SessionJson(recording), "application/json", "kadrelle-session.json"};
    }

    struct Route {
        const char* method;
        const char* path;
        ApiReply (Impl::*handler)(const ApiRequest&, const Reply&);
    };

    static constexpr Route kRoutes[] = {
        {"GET", "/api/state", &Impl::State},
        {"GET", "/api/changes", &Impl::ChangesSince},
        {"POST", "/api/pointer", &Impl::Pointer},
        {"POST", "/api/symbol", &Impl::ChooseSymbol},
        {"POST", "/api/cursor", &Impl::TrackCursor},
        {"POST", "/api/options/open", &Impl::OpenOptions},
        {"GET", "/api/options", &Impl::OptionsNow},
        {"POST", "/api/options/action", &Impl::OptionsAction},
        {"POST", "/api/undo", &Impl::Undo},
        {"POST", "/api/redo", &Impl::Redo},
        {"POST", "/api/clear", &Impl::Clear},
        {"GET", "/api/document", &Impl::DocumentImage},
        {"GET", "/api/symbol-image", &Impl::SymbolImage},
        {"GET", "/api/save", &Impl::Save},
    };
};

ServeSession::ServeSession(Session session, std::chrono::milliseconds strokeTimeout) : impl_(std::make_unique<Impl>())
{
    impl_->recording = std::move(session);
    impl_->strokeTimeout = strokeTimeout;
    impl_->thread = std::thread([impl = impl_.get()] {
        impl->RunJobsUntil([] { return false; });
        // Stopping: the dialog has closed; the plug-in shuts down here, on
        // the thread it ran on.
        impl->run.reset();
    });
    try {
        impl_->Call([impl = impl_.get()] { impl->Rebuild(); });
    } catch (...) {
        Stop();
        throw;
    }
}

ServeSession::~ServeSession() { Stop(); }

void ServeSession::Stop()
{
    std::deque<Impl::Job> left;
    {
        const std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->wake.notify_all();
    if (impl_->thread.joinable()) impl_->thread.join();
    {
        const std::lock_guard<std::mutex> lock(impl_->mutex);
        left.swap(impl_->jobs);
    }
    for (Impl::Job& job : left) job(true);
}

ApiReply ServeSession::Handle(const ApiRequest& request)
{
    const Impl::Route* route = nullptr;
    bool pathKnown = false;
    for (const Impl::Route& candidate : Impl::kRoutes) {
        if (request.path != candidate.path) continue;
        pathKnown = true;
        if (request.method == candidate.method) route = &candidate;
    }
    if (route == nullptr) {
        if (pathKnown) return ErrorReply(kMethodNotAllowed, request.method + " " + request.path + ": not allowed here");
        return ErrorReply(kNotFound, "no such request: " + request.method + " " + request.path);
    }
    if (request.body.size() > kMaxRequestBody)
        return ErrorReply(kTooLarge, "the request is larger than " + std::to_string(kMaxRequestBody) + " bytes");

    Reply reply;
    std::future<ApiReply> answer = reply.Future();
    Impl* impl = impl_.get();
    const bool posted = impl->Post([impl, route, request, reply](bool cancelled) {
        if (cancelled) {
            reply.Give(ErrorReply(kUnavailable, "the server is stopping"));
            return;
        }
        try {
            reply.Give((impl->*(route->handler))(request, reply));
        } catch (const Refusal& refusal) {
            reply.Give(ErrorReply(refusal.status, refusal.what()));
        } catch (const InputError& error) {
            reply.Give(ErrorReply(kBadRequest, error.what()));
        } catch (const std::exception& error) {
            if (reply.Given()) std::cerr << "kadrelle serve: " << error.what() << "\n";
            reply.Give(ErrorReply(kServerError, error.what()));
        }
    });
    if (!posted) return ErrorReply(kUnavailable, "the server is stopping");
    return answer.get();
}

}  // namespace kadrelle
