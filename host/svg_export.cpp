// Writing the stand-in host's document as SVG; the rules are in
// svg_document.h. The document's own bytes are copied through; what the
// tool made is written at the places the reader found for it, in the bytes
// pugixml would give it (its escaping, "<name ... />" for an empty element),
// so the same document always gives the same bytes.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include <pugixml.hpp>

#include "host/svg/svg_library.h"
#include "host/svg_document.h"

namespace host {
namespace {

using svg::Affine;
using svg::kNoElement;

constexpr const char* kSvgNamespace = "http://www.w3.org/2000/svg";
constexpr const char* kXlinkNamespace = "http://www.w3.org/1999/xlink";
constexpr const char* kInkscapeNamespace = "http://www.inkscape.org/namespaces/inkscape";

// The longest text a float's shortest form takes: "-1.17549435e-38" and
// the like.
constexpr std::size_t kNumberSize = 32;

// The shortest text that reads back to the same float; no "-0". Writes at
// out and returns the end.
char* PutNumber(char* out, float value)
{
    if (value == 0.0f) value = 0.0f;
    return std::to_chars(out, out + kNumberSize, value).ptr;
}

std::string Number(float value)
{
    char text[kNumberSize];
    return std::string(text, PutNumber(text, value));
}

std::string Number(double value) { return Number(static_cast<float>(value)); }

// pugixml's escaping when it saves: in an attribute value &, <, ", tab,
// line feed and carriage return, in text &, < and >; a tab, line feed or
// carriage return as "&#" and two decimal digits. The other control
// characters, which XML cannot carry at all, are left out.
void AppendEscaped(std::string& out, std::string_view text, bool attribute)
{
    std::size_t plain = 0;  // where the text not yet written starts
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::string_view entity;
        char control[5] = {'&', '#', 0, 0, ';'};
        if (c == '&') {
            entity = "&amp;";
        } else if (c == '<') {
            entity = "&lt;";
        } else if (c == '>' && !attribute) {
            entity = "&gt;";
        } else if (c == '"' && attribute) {
            entity = "&quot;";
        } else if (c < 32 && c != '\t' && c != '\n' && c != '\r') {
            // XML cannot carry it, not even as a reference: it is left out.
            entity = std::string_view();
        } else if (c < 32 && attribute) {
            control[2] = static_cast<char>('0' + c / 10);
            control[3] = static_cast<char>('0' + c % 10);
            entity = std::string_view(control, sizeof control);
        } else {
            continue;
        }
        out.append(text.substr(plain, i - plain));
        out.append(entity);
        plain = i + 1;
    }
    out.append(text.substr(plain));
}

// ` name="value"`, the value escaped.
void AppendAttribute(std::string& out, std::string_view name, std::string_view value)
{
    out += ' ';
    out.append(name);
    out += "=\"";
    AppendEscaped(out, value, true);
    out += '"';
}

// Whether text can stand in an XML document: UTF-8, and no character that
// XML 1.0 cannot carry (controls other than tab, line feed and carriage
// return; U+FFFE, U+FFFF; surrogates).
bool XmlText(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 32 && c != '\t' && c != '\n' && c != '\r') return false;
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t code = 0;
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            code = c & 0x1Fu;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0Fu;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            code = c & 0x07u;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
            code == 0xFFFF)
            return false;
        i += length;
    }
    return true;
}

bool Finite(HostPoint p) { return std::isfinite(p.h) && std::isfinite(p.v); }

bool Finite(const HostMatrix& m)
{
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
           std::isfinite(m.tx) && std::isfinite(m.ty);
}

bool Finite(const Path& path)
{
    for (const PathPoint& point : path.points) {
        if (!Finite(point.anchor) || !Finite(point.in) || !Finite(point.out)) return false;
    }
    return std::isfinite(path.strokeWidth);
}

bool Same(HostPoint a, HostPoint b) { return a.h == b.h && a.v == b.v; }

bool IsIdentity(const Affine& m) { return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.e == 0 && m.f == 0; }

std::string MatrixText(const Affine& m)
{
    return "matrix(" + Number(m.a) + " " + Number(m.b) + " " + Number(m.c) + " " + Number(m.d) + " " + Number(m.e) +
           " " + Number(m.f) + ")";
}

// Path data for a host path, each point's v turned to flip - v (the page
// height for art on the page, 0 for a symbol's artwork).
std::string PathData(const Path& path, float flip)
{
    const auto point = [&](HostPoint p) {
        return Number(p.h) + "," + Number(static_cast<double>(flip) - static_cast<double>(p.v));
    };
    const std::vector<PathPoint>& points = path.points;
    if (points.empty()) return "";
    std::string data = "M" + point(points[0].anchor);
    const std::size_t segments = points.size() < 2 ? 0 : path.closed ? points.size() : points.size() - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        const PathPoint& from = points[i];
        const PathPoint& to = points[(i + 1) % points.size()];
        const bool closing = i + 1 == points.size();
        const bool straight = Same(from.out, from.anchor) && Same(to.in, to.anchor);
        if (closing && straight) break;  // the Z draws it
        data += straight ? " L" + point(to.anchor)
                         : " C" + point(from.out) + " " + point(to.in) + " " + point(to.anchor);
    }
    if (path.closed) data += " Z";
    return data;
}

// The fill the hit test uses decides: an unfilled path is drawn unfilled.
std::string_view Fill(const Path& path)
{
    return !path.filled ? "none" : path.fill == "none" ? "#000000" : std::string_view(path.fill);
}

void AppendPaint(std::string& out, const Path& path)
{
    AppendAttribute(out, "fill", Fill(path));
    AppendAttribute(out, "stroke", path.stroke);
    AppendAttribute(out, "stroke-width", Number(path.strokeWidth));
}

void AppendFlags(std::string& out, const ArtFlags& flags)
{
    if (flags.guide) out += " data-kadrelle-guide=\"true\"";
    if (flags.locked) out += " data-kadrelle-locked=\"true\"";
    if (flags.selected) out += " data-kadrelle-selected=\"true\"";
    if (flags.hidden) out += " data-kadrelle-hidden=\"true\" display=\"none\"";
}

// The element's name as its start tag writes it.
std::string_view ElementName(std::string_view text, const svg::XmlElement& element)
{
    const std::string_view tag = text.substr(element.start + 1);
    return tag.substr(0, std::min(tag.find_first_of(" \t\r\n/>"), tag.size()));
}

class StringWriter : public pugi::xml_writer {
public:
    explicit StringWriter(std::string& out) : out_(out) {}
    void write(const void* data, std::size_t size) override { out_.append(static_cast<const char*>(data), size); }

private:
    std::string& out_;
};

// The children of a symbol's markup, their ids removed (a copy must not
// repeat the document's ids).
std::string ChildrenWithoutIds(std::string_view symbolMarkup)
{
    pugi::xml_document fragment;
    if (!fragment.load_buffer(symbolMarkup.data(), symbolMarkup.size(), pugi::parse_default, pugi::encoding_utf8)) return {};
    const pugi::xml_node symbol = fragment.document_element();
    for (pugi::xml_node node = symbol.first_child(); node;) {
        if (node.type() == pugi::node_element) node.remove_attribute("id");
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling() && node != symbol) node = node.parent();
        if (!node || node == symbol) break;
        node = node.next_sibling();
    }
    std::string out;
    StringWriter writer(out);
    for (pugi::xml_node child : symbol.children()) child.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return out;
}

// The numbers of an instance's transform and the closing `)"`, written at
// out: the host matrix in SVG's orientation (symbol (x, y) is host (x, -y),
// page (x, y) is host (x, H - y)), after the symbol's units to points and
// before `local`, SVG page points to the user units where the <use> stands.
// Where both of those are the identity the host's numbers are written as
// they are.
char* PutInstanceMatrix(char* p, const HostMatrix& m, float flip, const Affine& toPoints, const Affine& local)
{
    if (IsIdentity(local) && IsIdentity(toPoints)) {
        p = PutNumber(p, m.a);
        *p++ = ' ';
        p = PutNumber(p, -m.b);
        *p++ = ' ';
        p = PutNumber(p, -m.c);
        *p++ = ' ';
        p = PutNumber(p, m.d);
        *p++ = ' ';
        p = PutNumber(p, m.tx);
        *p++ = ' ';
        p = PutNumber(p, static_cast<float>(static_cast<double>(flip) - static_cast<double>(m.ty)));
    } else {
        const Affine page{m.a, -m.b, -m.c, m.d, m.tx, static_cast<double>(flip) - static_cast<double>(m.ty)};
        const Affine t = local * page * toPoints;
        const double numbers[] = {t.a, t.b, t.c, t.d, t.e, t.f};
        for (std::size_t i = 0; i < 6; ++i) {
            if (i > 0) *p++ = ' ';
            p = PutNumber(p, static_cast<float>(numbers[i]));
        }
    }
    *p++ = ')';
    *p++ = '"';
    return p;
}

constexpr std::size_t kInstanceMatrixSize = 6 * (kNumberSize + 1) + 2;

// What the writer adds or cuts at one place of the input.
struct Edit {
    enum class Kind : std::uint8_t { Cut, Attributes, Layer, Top };
    std::size_t offset = 0;
    Kind kind = Kind::Cut;
    std::size_t cutEnd = 0;          // Cut: up to here
    std::string text;                // Attributes: what to insert
    LayerId layer = 0;               // Layer: whose new art
    std::uint32_t openEmpty = kNoElement;
    std::string indent;
    std::optional<Affine> fromPage;
};

class Writer {
public:
    explicit Writer(const SvgDocument& svg) : svg_(svg), document_(*svg.document), flip_(svg.flipHeight)
    {
        if (svg.text.empty()) {
            // A document of the host's making: a page of its size.
            const DocumentSetup page = document_.Setup();
            flip_ = page.height;
            skeleton_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"" + std::string(kSvgNamespace) +
                        "\" xmlns:xlink=\"" + kXlinkNamespace + "\" xmlns:inkscape=\"" + kInkscapeNamespace +
                        "\" width=\"" + Number(page.width) + "pt\" height=\"" + Number(page.height) +
                        "pt\" viewBox=\"0 0 " + Number(page.width) + " " + Number(page.height) + "\">\n</svg>\n";
            text_ = skeleton_;
            const svg::XmlScan scan = svg::ScanXml(text_);
            top_.offset = scan.elements.at(0).tagEnd;
            top_.fromPage = Affine{};
            top_.indent = "  ";
            inkscape_ = "inkscape";
            xlink_ = "xlink";
            declareInkscape_ = declareXlink_ = false;
        } else {
            text_ = svg.text;
            top_ = svg.top;
            inkscape_ = svg.inkscapePrefix;
            xlink_ = svg.xlinkPrefix;
            declareInkscape_ = svg.declareInkscape;
            declareXlink_ = svg.declareXlink;
        }
        usedIds_ = &svg.ids;
        // New elements take the root's prefix, so that they are SVG where
        // the root binds SVG to one.
        const std::string_view rootName = svg.text.empty() ? std::string_view("svg")
                                                           : ElementName(text_, svg.scan.elements.at(0));
        if (const std::size_t colon = rootName.find(':'); colon != std::string_view::npos)
            e_ = std::string(rootName.substr(0, colon + 1));
    }

    void Write(std::ostream& out)
    {
        Survey();
        std::vector<Edit> edits = Edits();
        std::string buffer;
        std::size_t at = 0;
        for (std::size_t e = 0; e < edits.size();) {
            const std::size_t offset = edits[e].offset;
            if (offset < at) {
                ++e;  // inside what was cut
                continue;
            }
            Copy(buffer, out, text_.substr(at, offset - at));
            at = offset;
            // Everything at this place; an empty element is opened for it.
            std::uint32_t open = kNoElement;
            for (std::size_t k = e; k < edits.size() && edits[k].offset == offset; ++k) {
                if (edits[k].openEmpty != kNoElement) open = edits[k].openEmpty;
            }
            // The start tag takes its new attributes before it is opened.
            bool opened = false;
            const auto openHere = [&] {
                if (open != kNoElement && !opened) buffer += '>';
                opened = true;
            };
            for (; e < edits.size() && edits[e].offset == offset; ++e) {
                const Edit& edit = edits[e];
                if (edit.kind == Edit::Kind::Layer || edit.kind == Edit::Kind::Top) openHere();
                switch (edit.kind) {
                case Edit::Kind::Cut:
                    at = std::max(at, edit.cutEnd);
                    break;
                case Edit::Kind::Attributes:
                    buffer += edit.text;
                    break;
                case Edit::Kind::Layer:
                    LayerArt(buffer, out, edit.layer, edit.indent, edit.fromPage);
                    break;
                case Edit::Kind::Top:
                    Top(buffer, out, edit.indent);
                    break;
                }
                Flush(buffer, out, false);
            }
            if (open != kNoElement) {
                openHere();
                const svg::XmlElement& element = Element(open);
                buffer += '\n';
                buffer += IndentBefore(element);
                buffer += "</";
                buffer.append(ElementName(text_, element));
                buffer += '>';
                at = element.end;  // past the "/>"
            }
        }
        Copy(buffer, out, text_.substr(std::min(at, text_.size())));
        Flush(buffer, out, true);
    }

    // The definitions of every library symbol of the palette.
    std::string LibraryDefinitions()
    {
        used_.clear();
        for (::host::SymbolId symbol = 0; symbol < svg_.symbols.size(); ++symbol) {
            if (svg_.symbols[symbol].origin == SvgSymbolSource::Origin::Library) used_.insert(symbol);
        }
        std::string buffer;
        Definitions(buffer, "");
        return buffer;
    }

    // One symbol as a picture of its own (see SvgSymbolImage).
    SvgSymbolPicture SymbolPicture(::host::SymbolId symbol)
    {
        SvgSymbolPicture picture;
        const SvgUseReference use = SvgUseOf(svg_, symbol);
        const SvgSymbolSource* source = SourceOf(symbol);
        std::string defs;
        std::string namespaces;
        if (source != nullptr && source->origin == SvgSymbolSource::Origin::Library) {
            used_ = {symbol};
            Definitions(defs, "");
        } else if (source != nullptr && source->origin == SvgSymbolSource::Origin::Document) {
            defs = DocumentDefinitions(source->element, namespaces);
        } else {
            defs = "<" + e_ + "defs><" + e_ + "symbol";
            AppendAttribute(defs, "id", use.id);
            defs += " overflow=\"visible\">" + HostArtwork(symbol) + "</" + e_ + "symbol></" + e_ + "defs>";
            if (!svg_.text.empty()) namespaces = RootNamespaces();
        }
        // The box in the <use>'s units: the artwork's bounds (points, v up,
        // round the symbol's origin) taken back through the symbol's fit,
        // with room for strokes; and the viewport of a symbol with a size.
        const HostRect& bounds = document_.GetSymbol(symbol).bounds;
        const Affine toPoints = ToPoints(symbol);
        const double det = svg::Determinant(toPoints);
        double left = 0, top = 0, right = 0, bottom = 0;
        bool any = false;
        const auto take = [&](double x, double y) {
            if (!std::isfinite(x) || !std::isfinite(y)) return;
            left = any ? std::min(left, x) : x;
            right = any ? std::max(right, x) : x;
            top = any ? std::min(top, y) : y;
            bottom = any ? std::max(bottom, y) : y;
            any = true;
        };
        if (det != 0 && std::isfinite(det) && bounds.right >= bounds.left && bounds.top >= bounds.bottom) {
            const Affine back{toPoints.d / det, -toPoints.b / det, -toPoints.c / det, toPoints.a / det, 0, 0};
            for (const auto& [h, v] : {std::pair{bounds.left, bounds.top}, std::pair{bounds.right, bounds.top},
                                       std::pair{bounds.left, bounds.bottom}, std::pair{bounds.right, bounds.bottom}}) {
                const svg::Vec2 p = svg::Apply(back, svg::Vec2{h, -static_cast<double>(v)});
                take(p.x, p.y);
            }
        }
        if (any) {
            const double room = std::max(right - left, bottom - top) * 0.1 + 1.0;
            left -= room;
            top -= room;
            right += room;
            bottom += room;
        }
        if (use.size) {
            take(0, 0);
            take((*use.size)[0], (*use.size)[1]);
        }
        if (!any || right - left <= 0 || bottom - top <= 0) {
            left = top = -8;
            right = bottom = 8;
        }
        picture.box = {left, top, right - left, bottom - top};
        std::string& out = picture.markup;
        const auto number = [](double value) { return Number(static_cast<float>(value)); };
        out = "<svg";
        if (namespaces.find(" xmlns=") == std::string::npos) AppendAttribute(out, "xmlns", kSvgNamespace);
        if (namespaces.find(" xmlns:xlink=") == std::string::npos) AppendAttribute(out, "xmlns:xlink", kXlinkNamespace);
        out += namespaces;
        out += " width=\"" + number(picture.box[2]) + "\" height=\"" + number(picture.box[3]) + "\" viewBox=\"" +
               number(left) + " " + number(top) + " " + number(picture.box[2]) + " " + number(picture.box[3]) +
               "\" overflow=\"visible\">";
        out += defs;
        out += "<use";
        AppendAttribute(out, "href", "#" + use.id);
        AppendAttribute(out, "xlink:href", "#" + use.id);
        if (use.size) {
            out += " width=\"" + Number((*use.size)[0]) + "\" height=\"" + Number((*use.size)[1]) + "\"";
        }
        out += "/></svg>";
        return picture;
    }

    // The root's namespace declarations, as attributes to write.
    std::string RootNamespaces() const
    {
        const svg::XmlElement& root = svg_.scan.elements.at(0);
        std::string tag(text_.substr(root.start, root.tagEnd - root.start));
        while (!tag.empty() && (tag.back() == '>' || tag.back() == '/')) tag.pop_back();
        tag += "/>";
        pugi::xml_document parsed;
        std::string out;
        if (!parsed.load_buffer(tag.data(), tag.size(), pugi::parse_default | pugi::parse_fragment, pugi::encoding_utf8))
            return out;
        for (const pugi::xml_attribute attribute : parsed.first_child().attributes()) {
            const std::string_view name = attribute.name();
            if (name == "xmlns" || name.starts_with("xmlns:")) AppendAttribute(out, name, attribute.value());
        }
        return out;
    }

    // A document symbol's <defs>: the symbol, everything it refers to
    // (gradients, clip paths, markers, other symbols, and what those refer
    // to) and the document's style sheets, each as the document has it.
    std::string DocumentDefinitions(std::uint32_t symbolElement, std::string& namespaces) const
    {
        namespaces = RootNamespaces();
        const std::vector<svg::XmlElement>& elements = svg_.scan.elements;
        // The ids an element and everything in it refer to, read from its
        // own markup.
        const auto referencesOf = [&](std::uint32_t element, const std::function<void(std::string_view)>& found) {
            const svg::XmlElement& place = elements.at(element);
            pugi::xml_document part;
            if (!part.load_buffer(text_.data() + place.start, place.end - place.start,
                                  pugi::parse_default | pugi::parse_fragment, pugi::encoding_utf8))
                return;
            std::vector<pugi::xml_node> nodes{part.first_child()};
            while (!nodes.empty()) {
                const pugi::xml_node node = nodes.back();
                nodes.pop_back();
                for (const pugi::xml_attribute attribute : node.attributes())
                    svglib::ForEachReference(attribute.name(), attribute.value(), found);
                for (const pugi::xml_node child : node.children()) {
                    if (child.type() == pugi::node_element) nodes.push_back(child);
                }
            }
        };
        const auto elementNamed = [&](std::string_view id) {
            const auto found = svg_.idElements.find(id);
            return found == svg_.idElements.end() ? svg::kNoElement : found->second;
        };
        std::set<std::uint32_t> chosen;
        for (const std::uint32_t e : svglib::Needs(svg_.scan, symbolElement, referencesOf, elementNamed)) chosen.insert(e);
        for (std::uint32_t e = 0; e < elements.size(); ++e) {
            std::string_view name = ElementName(text_, elements[e]);
            if (const std::size_t colon = name.rfind(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
            if (name == "style") chosen.insert(e);
        }
        std::string defs = "<" + e_ + "defs>";
        std::uint32_t lastEnd = 0;
        for (const std::uint32_t e : chosen) {
            const svg::XmlElement& place = elements.at(e);
            if (e == 0 || place.start < lastEnd) continue;  // the root, or inside one written
            lastEnd = place.end;
            defs.append(text_.substr(place.start, place.end - place.start));
        }
        defs += "</" + e_ + "defs>";
        return defs;
    }

private:
    const svg::XmlElement& Element(std::uint32_t element) const
    {
        return svg_.text.empty() ? skeletonRoot_ : svg_.scan.elements.at(element);
    }

    std::string IndentBefore(const svg::XmlElement& element) const
    {
        std::size_t at = element.start;
        const std::size_t start = at;
        while (at > 0 && (text_[at - 1] == ' ' || text_[at - 1] == '\t')) --at;
        if (at > 0 && text_[at - 1] != '\n') return {};
        return std::string(text_.substr(at, start - at));
    }

    // The document's own bytes: a long run goes to the stream as it is.
    static void Copy(std::string& buffer, std::ostream& out, std::string_view bytes)
    {
        if (bytes.size() < kFlushSize) {
            buffer.append(bytes);
            return;
        }
        Flush(buffer, out, true);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    static void Flush(std::string& buffer, std::ostream& out, bool all)
    {
        if (!all && buffer.size() < kFlushSize) return;
        out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        buffer.clear();
    }

    bool IsNew(ArtId art) const { return svg_.text.empty() || art >= svg_.inputArtCount; }
    bool IsNewLayer(LayerId layer) const { return svg_.text.empty() || layer >= svg_.inputLayerCount; }

    const SvgSymbolSource* SourceOf(SymbolId symbol) const
    {
        if (symbol < svg_.symbols.size() && svg_.symbols[symbol].origin != SvgSymbolSource::Origin::Host)
            return &svg_.symbols[symbol];
        return nullptr;
    }

    // What the new art uses: symbols, and whether anything new is written.
    void Survey()
    {
        for (const Layer& layer : document_.Layers()) {
            if (IsNewLayer(layer.id)) {
                anythingNew_ = true;
                if (!XmlText(layer.name))
                    throw std::invalid_argument("the layer name \"" + layer.name +
                                                "\" is not UTF-8 or holds a character that XML cannot carry");
            }
            for (auto id = layer.art.rbegin(); id != layer.art.rend() && IsNew(*id); ++id) {
                if (!Drawn(*id)) continue;
                anythingNew_ = true;
                const host::Art& art = document_.GetArt(*id);
                if (art.kind == ArtKind::Instance || art.kind == ArtKind::Expanded) used_.insert(art.symbol);
            }
        }
        // Ids for the symbols that came from no file.
        for (SymbolId symbol : used_) {
            if (SourceOf(symbol)) continue;
            std::string base = "symbol-" + std::to_string(symbol + 1);
            std::string id = base;
            for (int n = 2; Taken(id); ++n) id = base + "-" + std::to_string(n);
            newIds_.insert(id);
            hostSymbolIds_[symbol] = id;
        }
    }

    bool Taken(const std::string& id) const { return usedIds_->count(id) != 0 || newIds_.count(id) != 0; }

    std::vector<Edit> Edits()
    {
        std::vector<Edit> edits;
        if (svg_.text.empty()) {
            Edit top;
            top.offset = top_.offset;
            top.kind = Edit::Kind::Top;
            top.indent = top_.indent;
            edits.push_back(std::move(top));
            return edits;
        }
        const svg::XmlElement& root = svg_.scan.elements.at(0);
        // Input art whose every art is deleted is cut out.
        std::unordered_map<std::uint32_t, bool> live;
        for (ArtId art = 0; art < svg_.inputArtCount && art < svg_.artElement.size(); ++art) {
            const std::uint32_t element = svg_.artElement[art];
            if (element == kNoElement) continue;
            live[element] = live[element] || !document_.GetArt(art).deleted;
        }
        for (const auto& [element, alive] : live) {
            if (alive) continue;
            Edit cut;
            cut.kind = Edit::Kind::Cut;
            const svg::XmlElement& place = svg_.scan.elements.at(element);
            cut.offset = place.start;
            cut.cutEnd = place.end;
            // The line it stood on goes with it.
            while (cut.offset > 0 && (text_[cut.offset - 1] == ' ' || text_[cut.offset - 1] == '\t')) --cut.offset;
            if (cut.offset > 0 && text_[cut.offset - 1] == '\n') {
                --cut.offset;
            } else {
                cut.offset = place.start;
            }
            edits.push_back(std::move(cut));
        }
        if (!anythingNew_) {
            Sort(edits);
            return edits;
        }
        // The root declares the namespaces that new markup uses.
        std::string declarations;
        if (declareXlink_) AppendAttribute(declarations, "xmlns:" + xlink_, kXlinkNamespace);
        if (declareInkscape_) AppendAttribute(declarations, "xmlns:" + inkscape_, kInkscapeNamespace);
        if (!declarations.empty()) edits.push_back(AttributesAt(root, declarations));
        // A placed symbol without a viewBox shows whole.
        for (SymbolId symbol : used_) {
            const SvgSymbolSource* source = SourceOf(symbol);
            if (source && source->origin == SvgSymbolSource::Origin::Document && source->overflowHidden)
                ShowWhole(svg_.scan.elements.at(source->element), edits);
        }
        for (const Layer& layer : document_.Layers()) {
            if (IsNewLayer(layer.id) || layer.art.empty() || !IsNew(layer.art.back())) continue;
            const SvgInsertion& place = layer.id < svg_.layerInsertions.size() ? svg_.layerInsertions[layer.id] : top_;
            Edit edit;
            edit.kind = Edit::Kind::Layer;
            edit.layer = layer.id;
            if (place.fromPage) {
                edit.offset = place.offset;
                edit.indent = place.indent;
                edit.fromPage = place.fromPage;
                edit.openEmpty = place.openEmpty;
            } else {
                // Transforms that cannot be undone: the art goes on top.
                edit.offset = top_.offset;
                edit.indent = top_.indent;
                edit.fromPage = top_.fromPage;
                edit.openEmpty = top_.openEmpty;
            }
            edits.push_back(std::move(edit));
        }
        Edit top;
        top.kind = Edit::Kind::Top;
        top.offset = top_.offset;
        top.indent = top_.indent;
        top.openEmpty = top_.openEmpty;
        edits.push_back(std::move(top));
        Sort(edits);
        return edits;
    }

    static void Sort(std::vector<Edit>& edits)
    {
        // By place; at one place, cuts first, then the layers in paint
        // order, then the top.
        std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
            if (a.offset != b.offset) return a.offset < b.offset;
            const auto rank = [](const Edit& e) {
                return e.kind == Edit::Kind::Cut ? 0 : e.kind == Edit::Kind::Attributes ? 1 : e.kind == Edit::Kind::Layer ? 2 : 3;
            };
            if (rank(a) != rank(b)) return rank(a) < rank(b);
            return a.layer < b.layer;
        });
    }

    // The symbol's overflow made visible: the values of its overflow
    // attribute and of the overflow declarations of its style replaced, or
    // without either an attribute added.
    void ShowWhole(const svg::XmlElement& element, std::vector<Edit>& edits) const
    {
        const std::string_view tag = text_.substr(element.start, element.tagEnd - element.start);
        bool set = false;
        // The value at [from, to) of the tag becomes "visible".
        const auto visible = [&](std::size_t from, std::size_t to) {
            Edit cut;
            cut.kind = Edit::Kind::Cut;
            cut.offset = element.start + from;
            cut.cutEnd = element.start + to;
            edits.push_back(cut);
            Edit put;
            put.kind = Edit::Kind::Attributes;
            put.offset = cut.offset;
            put.text = "visible";
            edits.push_back(std::move(put));
            set = true;
        };
        ForEachAttribute(tag, [&](std::string_view name, std::size_t valueStart, std::size_t valueEnd) {
            const std::string_view value = tag.substr(valueStart, valueEnd - valueStart);
            if (name == "overflow") {
                visible(valueStart, valueEnd);
            } else if (name == "style") {
                // Each overflow declaration's value.
                for (std::size_t at = value.find("overflow"); at != std::string_view::npos; at = value.find("overflow", at + 1)) {
                    std::size_t colon = at + 8;
                    while (colon < value.size() && (value[colon] == ' ' || value[colon] == '\t')) ++colon;
                    if (colon >= value.size() || value[colon] != ':') continue;
                    if (at > 0 && value[at - 1] != ';' && value[at - 1] != ' ' && value[at - 1] != '\t') continue;
                    std::size_t from = colon + 1;
                    while (from < value.size() && (value[from] == ' ' || value[from] == '\t')) ++from;
                    std::size_t to = std::min(value.find(';', from), value.size());
                    while (to > from && (value[to - 1] == ' ' || value[to - 1] == '\t')) --to;
                    visible(valueStart + from, valueStart + to);
                }
            }
        });
        if (!set) edits.push_back(AttributesAt(element, " overflow=\"visible\""));
    }

    // Each attribute of a start tag: its name and where its value lies
    // within the tag.
    template <typename Found>
    static void ForEachAttribute(std::string_view tag, Found found)
    {
        std::size_t at = tag.find_first_of(" \t\r\n");
        while (at != std::string_view::npos && at < tag.size()) {
            const std::size_t equals = tag.find('=', at);
            if (equals == std::string_view::npos) return;
            std::string_view name = tag.substr(at, equals - at);
            while (!name.empty() && (name.front() == ' ' || name.front() == '\t' || name.front() == '\r' || name.front() == '\n'))
                name.remove_prefix(1);
            while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\r' || name.back() == '\n'))
                name.remove_suffix(1);
            const std::size_t open = tag.find_first_of("\"'", equals);
            if (open == std::string_view::npos) return;
            const std::size_t close = tag.find(tag[open], open + 1);
            if (close == std::string_view::npos) return;
            found(name, open + 1, close);
            at = close + 1;
        }
    }

    Edit AttributesAt(const svg::XmlElement& element, std::string text) const
    {
        Edit edit;
        edit.kind = Edit::Kind::Attributes;
        // Before the start tag's ">" or "/>".
        edit.offset = element.empty ? element.contentEnd : element.tagEnd - 1;
        while (edit.offset > element.start && (text_[edit.offset - 1] == ' ' || text_[edit.offset - 1] == '\t' ||
                                               text_[edit.offset - 1] == '\n' || text_[edit.offset - 1] == '\r'))
            --edit.offset;
        edit.text = std::move(text);
        return edit;
    }

    // Art whose matrix or coordinates are not finite has no place on the
    // page and is left out.
    bool Drawn(ArtId id) const
    {
        const host::Art& art = document_.GetArt(id);
        if (art.deleted) return false;
        switch (art.kind) {
        case ArtKind::Path:
            return Finite(document_.PathOf(id));
        case ArtKind::Text: {
            const HostRect& b = document_.TextOf(id).box;
            return Finite(HostPoint{b.left, b.top}) && Finite(HostPoint{b.right, b.bottom});
        }
        case ArtKind::Instance:
        case ArtKind::Expanded:
            break;
        }
        return Finite(art.matrix);
    }

    void LayerArt(std::string& buffer, std::ostream& out, LayerId layerId, const std::string& indent,
                  const std::optional<Affine>& fromPage)
    {
        const Layer* layer = nullptr;
        for (const Layer& l : document_.Layers()) {
            if (l.id == layerId) layer = &l;
        }
        if (!layer) return;
        auto first = layer->art.end();
        while (first != layer->art.begin() && IsNew(*(first - 1))) --first;
        const Affine local = fromPage.value_or(Affine{});
        for (auto id = first; id != layer->art.end(); ++id) {
            if (!Drawn(*id)) continue;
            Art(buffer, *id, indent, local);
            Flush(buffer, out, false);
        }
    }

    // The top of the document: the definitions the new art needs, then the
    // new layers.
    void Top(std::string& buffer, std::ostream& out, const std::string& indent)
    {
        Definitions(buffer, indent);
        const Affine local = top_.fromPage.value_or(Affine{});
        for (const Layer& layer : document_.Layers()) {
            if (!IsNewLayer(layer.id)) continue;
            std::string id = layer.name;
            for (char& c : id) {
                if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') c = '_';
            }
            if (id.empty()) id = "layer";
            std::string unique = id;
            for (int n = 2; Taken(unique); ++n) unique = id + "-" + std::to_string(n);
            newIds_.insert(unique);
            buffer += '\n';
            buffer += indent;
            buffer += "<" + e_ + "g";
            AppendAttribute(buffer, "id", unique);
            AppendAttribute(buffer, inkscape_ + ":groupmode", "layer");
            AppendAttribute(buffer, inkscape_ + ":label", layer.name);
            AppendAttribute(buffer, "data-kadrelle-layer", layer.name);
            bool empty = true;
            const std::string inner = indent + "  ";
            for (ArtId art : layer.art) {
                if (!Drawn(art)) continue;
                if (empty) buffer += '>';
                empty = false;
                Art(buffer, art, inner, local);
                Flush(buffer, out, false);
            }
            if (empty) {
                buffer += " />";
            } else {
                buffer += '\n';
                buffer += indent;
                buffer += "</" + e_ + "g>";
            }
        }
    }

    // The <defs> of what the new art uses that the document does not hold.
    void Definitions(std::string& buffer, const std::string& indent)
    {
        std::map<std::uint32_t, std::set<std::uint32_t>> libraryElements;
        std::vector<::host::SymbolId> hostSymbols;
        // Library symbols without a viewBox, to show whole.
        std::set<std::pair<std::uint32_t, std::uint32_t>> showWhole;
        for (SymbolId symbol : used_) {
            const SvgSymbolSource* source = SourceOf(symbol);
            if (!source) {
                hostSymbols.push_back(symbol);
            } else if (source->origin == SvgSymbolSource::Origin::Library) {
                if (!source->viewBox) showWhole.insert({source->library, source->element});
                const SvgLibrary& library = *svg_.libraries.at(source->library);
                const auto needs = library.needs.find(source->element);
                if (needs == library.needs.end()) {
                    libraryElements[source->library].insert(source->element);
                } else {
                    libraryElements[source->library].insert(needs->second.begin(), needs->second.end());
                }
            }
        }
        if (libraryElements.empty() && hostSymbols.empty()) return;
        const std::string inner = indent + "  ";
        for (const auto& [index, elements] : libraryElements) {
            const SvgLibrary& library = *svg_.libraries.at(index);
            buffer += '\n';
            buffer += indent;
            buffer += "<" + e_ + "defs";
            // Markup from the library keeps its prefixes bound, and its
            // elements without one are SVG.
            if (!e_.empty()) AppendAttribute(buffer, "xmlns", kSvgNamespace);
            for (const auto& [name, uri] : library.namespaces) AppendAttribute(buffer, name, uri);
            buffer += '>';
            // Nested elements are written once, with what holds them.
            std::uint32_t lastEnd = 0;
            for (std::uint32_t element : elements) {
                const svg::XmlElement& place = library.scan.elements.at(element);
                if (place.start < lastEnd) continue;
                lastEnd = place.end;
                buffer += '\n';
                buffer += inner;
                buffer += svglib::Markup(library, element, showWhole.count({index, element}) != 0);
            }
            buffer += '\n';
            buffer += indent;
            buffer += "</" + e_ + "defs>";
        }
        if (!hostSymbols.empty()) {
            buffer += '\n';
            buffer += indent;
            buffer += "<" + e_ + "defs>";
            for (SymbolId symbol : hostSymbols) {
                buffer += '\n';
                buffer += inner;
                buffer += "<" + e_ + "symbol";
                AppendAttribute(buffer, "id", hostSymbolIds_.at(symbol));
                buffer += " overflow=\"visible\">";
                buffer += HostArtwork(symbol);
                buffer += "</" + e_ + "symbol>";
            }
            buffer += '\n';
            buffer += indent;
            buffer += "</" + e_ + "defs>";
        }
    }

    // From a symbol's user units to points: its file's, or for a symbol of
    // the host's making (whose artwork is in points), the document's.
    Affine ToPoints(::host::SymbolId symbol) const
    {
        if (const SvgSymbolSource* source = SourceOf(symbol)) return source->toPoints;
        if (svg_.text.empty()) return Affine{};
        const Affine& v = svg_.view;
        return Affine{v.a, v.b, v.c, v.d, 0, 0};
    }

    // A host symbol's artwork as paths in the document's user units.
    std::string HostArtwork(::host::SymbolId symbol) const
    {
        std::string paths;
        for (const Path& path : document_.GetSymbol(symbol).artwork) {
            if (!Finite(path)) continue;
            paths += "<" + e_ + "path";
            AppendAttribute(paths, "d", PathData(path, 0.0f));
            AppendPaint(paths, path);
            paths += " />";
        }
        const Affine toPoints = ToPoints(symbol);
        if (IsIdentity(toPoints)) return paths;
        const double det = svg::Determinant(toPoints);
        const Affine back{toPoints.d / det, -toPoints.b / det, -toPoints.c / det, toPoints.a / det, 0, 0};
        return "<" + e_ + "g transform=\"" + MatrixText(back) + "\">" + paths + "</" + e_ + "g>";
    }

    const std::string& SymbolRef(::host::SymbolId symbol) const
    {
        if (const SvgSymbolSource* source = SourceOf(symbol)) return source->id;
        return hostSymbolIds_.at(symbol);
    }

    // The transform that places the symbol's user units (after its own
    // fit) as the instance's matrix says, at a place whose user units come
    // from SVG page points through `local`.
    Affine Placement(const HostMatrix& m, ::host::SymbolId symbol, const Affine& local) const
    {
        // The host matrix in SVG's orientation at both ends: symbol (x, y)
        // is host (x, -y), page (x, y) is host (x, H - y).
        const Affine page{m.a, -m.b, -m.c, m.d, m.tx, static_cast<double>(flip_) - static_cast<double>(m.ty)};
        return local * page * ToPoints(symbol);
    }

    // `<use href="#id" xlink:href="#id" [width= height=] transform="` for
    // an instance of the symbol.
    const std::string& UseStart(::host::SymbolId symbol)
    {
        auto found = useStarts_.find(symbol);
        if (found == useStarts_.end()) {
            const std::string reference = "#" + SymbolRef(symbol);
            std::string start = "<" + e_ + "use";
            AppendAttribute(start, "href", reference);
            AppendAttribute(start, xlink_ + ":href", reference);
            if (const SvgSymbolSource* source = SourceOf(symbol); source && source->viewBox) {
                AppendAttribute(start, "width", Number(source->width));
                AppendAttribute(start, "height", Number(source->height));
            }
            start += " transform=\"matrix(";
            found = useStarts_.emplace(symbol, std::move(start)).first;
        }
        return found->second;
    }

    // The expanded copy of a symbol's drawing: its children without ids.
    const std::string& Expansion(::host::SymbolId symbol)
    {
        auto found = expansions_.find(symbol);
        if (found != expansions_.end()) return found->second;
        std::string children;
        const SvgSymbolSource* source = SourceOf(symbol);
        if (!source) {
            children = HostArtwork(symbol);
        } else if (source->origin == SvgSymbolSource::Origin::Document) {
            const svg::XmlElement& place = svg_.scan.elements.at(source->element);
            children = ChildrenWithoutIds(std::string_view(svg_.text).substr(place.start, place.end - place.start));
        } else {
            const SvgLibrary& library = *svg_.libraries.at(source->library);
            children = ChildrenWithoutIds(svglib::Markup(library, source->element, false));
        }
        return expansions_.emplace(symbol, std::move(children)).first->second;
    }

    // What an expanded copy is wrapped in, to be drawn as the symbol draws
    // its content: a nested <svg> with the symbol's viewBox fitted into its
    // size, and the attributes the symbol passes on to its content (its
    // fill, stroke, style and the like).
    const std::pair<std::string, std::string>& ExpansionWrapper(::host::SymbolId symbol)
    {
        auto found = wrappers_.find(symbol);
        if (found != wrappers_.end()) return found->second;
        std::pair<std::string, std::string> wrapper;
        const SvgSymbolSource* source = SourceOf(symbol);
        pugi::xml_document tag;
        pugi::xml_node element;
        if (source) {
            // The symbol's start tag, alone; a library's with its ids renamed.
            std::string start;
            if (source->origin == SvgSymbolSource::Origin::Document) {
                const svg::XmlElement& place = svg_.scan.elements.at(source->element);
                start = std::string(std::string_view(svg_.text).substr(place.start, place.tagEnd - place.start));
                if (!place.empty) start.insert(start.size() - 1, "/");
            } else {
                start = svglib::Markup(*svg_.libraries.at(source->library), source->element, false);
            }
            if (tag.load_buffer(start.data(), start.size(), pugi::parse_default, pugi::encoding_utf8))
                element = tag.document_element();
        }
        std::string attributes;
        static constexpr std::string_view kPlacement[] = {"id", "viewBox", "preserveAspectRatio", "x", "y",
                                                          "width", "height", "overflow", "refX", "refY"};
        for (pugi::xml_attribute attribute : element.attributes()) {
            const std::string_view name = attribute.name();
            if (std::find(std::begin(kPlacement), std::end(kPlacement), name) != std::end(kPlacement) ||
                name.starts_with("data-kadrelle-") || name == "xmlns" || name.starts_with("xmlns:"))
                continue;
            AppendAttribute(attributes, name, attribute.value());
        }
        if (source && source->viewBox && element) {
            wrapper.first = "<" + e_ + "svg overflow=\"visible\"";
            AppendAttribute(wrapper.first, "width", Number(source->width));
            AppendAttribute(wrapper.first, "height", Number(source->height));
            AppendAttribute(wrapper.first, "viewBox", element.attribute("viewBox").value());
            if (element.attribute("preserveAspectRatio"))
                AppendAttribute(wrapper.first, "preserveAspectRatio", element.attribute("preserveAspectRatio").value());
            wrapper.first += attributes + ">";
            wrapper.second = "</" + e_ + "svg>";
        } else if (!attributes.empty()) {
            wrapper.first = "<" + e_ + "g" + attributes + ">";
            wrapper.second = "</" + e_ + "g>";
        }
        return wrappers_.emplace(symbol, std::move(wrapper)).first->second;
    }

    // One drawn art object on its own line.
    void Art(std::string& out, ArtId id, const std::string& indent, const Affine& local)
    {
        const host::Art& art = document_.GetArt(id);
        out += '\n';
        out += indent;
        const bool identity = IsIdentity(local);
        switch (art.kind) {
        case ArtKind::Path: {
            const Path& path = document_.PathOf(id);
            out += "<" + e_ + "path";
            AppendAttribute(out, "d", PathData(path, flip_));
            AppendPaint(out, path);
            if (!identity) AppendAttribute(out, "transform", MatrixText(local));
            AppendFlags(out, art.flags);
            out += " />";
            return;
        }
        case ArtKind::Text: {
            const TextArt& text = document_.TextOf(id);
            const HostRect& b = text.box;
            const float left = std::min(b.left, b.right);
            const float width = std::max(b.left, b.right) - left;
            const float bottom = std::min(b.top, b.bottom);
            const float size = std::max(b.top, b.bottom) - bottom;
            // The box reaches 0.2 font sizes below the baseline.
            const double baseline = static_cast<double>(bottom) + 0.2 * static_cast<double>(size);
            out += "<" + e_ + "text";
            AppendAttribute(out, "x", Number(left));
            AppendAttribute(out, "y", Number(static_cast<double>(flip_) - baseline));
            AppendAttribute(out, "font-size", Number(size));
            if (width > 0 && !text.text.empty()) {
                AppendAttribute(out, "textLength", Number(width));
                out += " lengthAdjust=\"spacingAndGlyphs\"";
            }
            if (!identity) AppendAttribute(out, "transform", MatrixText(local));
            AppendFlags(out, art.flags);
            out += '>';
            AppendEscaped(out, text.text, false);
            out += "</" + e_ + "text>";
            return;
        }
        case ArtKind::Instance: {
            out.append(UseStart(art.symbol));
            char numbers[kInstanceMatrixSize];
            char* p = PutInstanceMatrix(numbers, art.matrix, flip_, ToPoints(art.symbol), local);
            out.append(numbers, p);
            AppendFlags(out, art.flags);
            out += " />";
            return;
        }
        case ArtKind::Expanded: {
            const Affine t = Placement(art.matrix, art.symbol, local);
            out += "<" + e_ + "g";
            AppendAttribute(out, "transform", MatrixText(t));
            AppendFlags(out, art.flags);
            const SvgSymbolSource* source = SourceOf(art.symbol);
            if (source && source->origin == SvgSymbolSource::Origin::Library) {
                // A library's markup: its prefixes bound, its plain names SVG.
                if (!e_.empty()) AppendAttribute(out, "xmlns", kSvgNamespace);
                for (const auto& [name, uri] : svg_.libraries.at(source->library)->namespaces) AppendAttribute(out, name, uri);
            }
            out += '>';
            const std::pair<std::string, std::string>& wrapper = ExpansionWrapper(art.symbol);
            out += wrapper.first;
            out += Expansion(art.symbol);
            out += wrapper.second;
            out += "</" + e_ + "g>";
            return;
        }
        }
    }

    static constexpr std::size_t kFlushSize = std::size_t{1} << 20;

    const SvgDocument& svg_;
    const Document& document_;
    float flip_;
    std::string skeleton_;
    svg::XmlElement skeletonRoot_;
    std::string_view text_;
    SvgInsertion top_;
    std::string inkscape_;
    std::string xlink_;
    bool declareInkscape_ = false;
    bool declareXlink_ = false;
    const std::set<std::string, std::less<>>* usedIds_ = nullptr;
    std::set<std::string> newIds_;
    bool anythingNew_ = false;
    std::set<::host::SymbolId> used_;
    std::map<::host::SymbolId, std::string> hostSymbolIds_;
    std::unordered_map<::host::SymbolId, std::string> useStarts_;
    std::unordered_map<::host::SymbolId, std::string> expansions_;
    std::unordered_map<::host::SymbolId, std::pair<std::string, std::string>> wrappers_;
    std::string e_;  // the prefix of new elements, with its colon, or none
};

}  // namespace

void WriteSvg(const SvgDocument& svg, std::ostream& out) { Writer(svg).Write(out); }

std::string SvgLibraryDefinitions(const SvgDocument& svg) { return Writer(svg).LibraryDefinitions(); }

SvgSymbolPicture SvgSymbolImage(const SvgDocument& svg, SymbolId symbol) { return Writer(svg).SymbolPicture(symbol); }

std::string SvgRootTransform(const SvgDocument& svg, const HostMatrix& m, SymbolId symbol)
{
    const bool fromFile = symbol < svg.symbols.size() && svg.symbols[symbol].origin != SvgSymbolSource::Origin::Host;
    const Affine toPoints = fromFile ? svg.symbols[symbol].toPoints : Affine{};
    Affine local;
    const float flip = svg.text.empty() ? svg.document->Setup().height : svg.flipHeight;
    if (!svg.text.empty() && svg.top.fromPage) local = *svg.top.fromPage;
    char numbers[kInstanceMatrixSize];
    char* end = PutInstanceMatrix(numbers, m, flip, toPoints, local);
    return "matrix(" + std::string(numbers, end - 1);
}

SvgUseReference SvgUseOf(const SvgDocument& svg, SymbolId symbol)
{
    SvgUseReference use;
    if (symbol < svg.symbols.size() && svg.symbols[symbol].origin != SvgSymbolSource::Origin::Host) {
        const SvgSymbolSource& source = svg.symbols[symbol];
        use.id = source.id;
        if (source.viewBox) use.size = std::array<float, 2>{static_cast<float>(source.width), static_cast<float>(source.height)};
    } else {
        use.id = "symbol-" + std::to_string(symbol + 1);
    }
    return use;
}

std::string WriteSvg(const SvgDocument& svg)
{
    std::ostringstream out;
    WriteSvg(svg, out);
    return out.str();
}

}  // namespace host
