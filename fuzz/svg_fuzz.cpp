// The SVG reader and writer under any text: the reader either returns a
// document or throws SvgError. A document it returns takes new art (an
// instance of each symbol on a new layer and on the current one, and one
// expanded), is written, and what is written reads back: to the same
// symbols, and byte for byte the input when nothing was added.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/svg_document.h"

namespace {

void Check(bool condition)
{
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    host::SvgDocument svg;
    try {
        svg = host::LoadSvgText(text, "fuzz.svg");
    } catch (const host::SvgError&) {
        return 0;
    }
    // Nothing added: the document itself.
    Check(host::WriteSvg(svg) == text);

    host::Document& document = *svg.document;
    const DocumentSetup page = document.Setup();
    for (std::size_t n = 0; n < document.SymbolCount() && n < 4; ++n) {
        const host::SymbolId symbol = *document.NthSymbol(n);
        const host::ArtId placed = document.AddInstance(symbol, {page.width / 2, page.height / 2});
        if (n == 1) document.Expand(placed);
    }
    document.InsertLayerAbove();
    if (document.SymbolCount() > 0) document.AddInstance(*document.NthSymbol(0), {1.0f, 2.0f});
    const std::string written = host::WriteSvg(svg);
    try {
        const host::SvgDocument again = host::LoadSvgText(written, "written.svg");
        Check(again.SymbolIds() == svg.SymbolIds());
    } catch (const host::SvgError&) {
        // What was written must read back.
        std::abort();
    }
    return 0;
}
