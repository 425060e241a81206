// Reading and writing large real documents: a symbol library (Debian's
// inkscape-open-symbols emojione.svg, 1 624 symbols, when it is installed)
// and a generated drawing of 100 000 styled paths under class-based CSS.
// Each reports its rate in bytes of the file a second and, as
// peak_per_byte, the most memory it held at once (the C++ heap and
// pugixml's) for each byte of the file. Never run as a test.
//
//   BM_ReadLibrary, BM_WriteLibrary, BM_ReadDrawing, BM_WriteDrawing
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>

#include <pugixml.hpp>

#include "host/svg_document.h"

namespace {

// Every byte held from the heap, and the most held at once.
std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peak{0};

void* Take(std::size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) return nullptr;
    const std::size_t now = held += malloc_usable_size(block);
    std::size_t before = peak.load();
    while (now > before && !peak.compare_exchange_weak(before, now)) {
    }
    return block;
}

// Not inlined into the operator delete below: GCC 12 would then see free()
// meet std::allocator's operator new and warn of a mismatch
// (-Wmismatched-new-delete) where there is none, both being replaced here.
[[gnu::noinline]] void Give(void* block)
{
    if (block == nullptr) return;
    held -= malloc_usable_size(block);
    std::free(block);
}

const char* const kLibrary = "/usr/share/inkscape/symbols/emojione.svg";

std::string ReadFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// 100 000 paths in 100 groups, styled by class from a sheet and by
// attributes, the way drawing programs write them.
const std::string& Drawing()
{
    static const std::string text = [] {
        std::string svg = R"(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="210mm" height="297mm" viewBox="0 0 2100 2970">
<style>.a{fill:#d1495b;stroke:#333}.b{fill:none;stroke:#00798c;stroke-width:2}g.layer > .c{fill:#edae49}</style>
)";
        for (int g = 0; g < 100; ++g) {
            svg += "<g class=\"layer\" transform=\"translate(" + std::to_string(g * 20) + " 10)\">\n";
            for (int p = 0; p < 1000; ++p) {
                const char* kind = p % 3 == 0 ? "a" : p % 3 == 1 ? "b" : "c";
                const int x = p % 40 * 50;
                const int y = p / 40 * 110;
                svg += "<path class=\"" + std::string(kind) + "\" d=\"M" + std::to_string(x) + "," +
                       std::to_string(y) + " c 10,-20 30,-20 40,0 s 30,20 40,0 l -5,30 z\" style=\"opacity:0.9\"/>\n";
            }
            svg += "</g>\n";
        }
        svg += "</svg>\n";
        return svg;
    }();
    return text;
}

void Report(benchmark::State& state, std::size_t bytes, std::size_t most)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["peak_per_byte"] = static_cast<double>(most) / static_cast<double>(bytes);
}

// Takes what is written as a file would, copying it away 64 KiB at a
// time, and keeps nothing.
class NullBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return c; }
    std::streamsize xsputn(const char* data, std::streamsize n) override
    {
        for (std::streamsize at = 0; at < n; at += static_cast<std::streamsize>(sizeof sink_)) {
            const auto size = static_cast<std::size_t>(std::min<std::streamsize>(n - at, sizeof sink_));
            std::memcpy(sink_, data + at, size);
            benchmark::DoNotOptimize(sink_);
        }
        return n;
    }

private:
    char sink_[64 * 1024];
};

void Read(benchmark::State& state, const std::string& text)
{
    std::size_t worst = 0;
    for (auto _ : state) {
        // As a file is read: the text read becomes the document's.
        state.PauseTiming();
        std::string copy = text;
        const std::size_t before = held.load();
        peak = before;
        state.ResumeTiming();
        host::SvgDocument svg = host::LoadSvgText(std::move(copy), "bench.svg");
        benchmark::DoNotOptimize(svg.document.get());
        state.PauseTiming();
        worst = std::max(worst, peak.load() - before + text.size());
        state.ResumeTiming();
    }
    // The text read counts: it is the file's size held from the start.
    Report(state, text.size(), worst);
}

void Write(benchmark::State& state, const std::string& text)
{
    const host::SvgDocument svg = host::LoadSvgText(text, "bench.svg");
    // The document read is held throughout; what writing adds is measured
    // on top of it, its output sent to a stream that keeps nothing.
    const std::size_t base = held.load();
    peak = base;
    for (auto _ : state) {
        NullBuffer discard;
        std::ostream out(&discard);
        host::WriteSvg(svg, out);
    }
    Report(state, text.size(), peak.load() - base);
}

void BM_ReadLibrary(benchmark::State& state)
{
    if (!std::filesystem::exists(kLibrary)) {
        state.SkipWithError("emojione.svg is not installed (Debian's inkscape-open-symbols)");
        return;
    }
    Read(state, ReadFile(kLibrary));
}
BENCHMARK(BM_ReadLibrary)->Unit(benchmark::kMillisecond);

void BM_WriteLibrary(benchmark::State& state)
{
    if (!std::filesystem::exists(kLibrary)) {
        state.SkipWithError("emojione.svg is not installed (Debian's inkscape-open-symbols)");
        return;
    }
    Write(state, ReadFile(kLibrary));
}
BENCHMARK(BM_WriteLibrary)->Unit(benchmark::kMillisecond);

void BM_ReadDrawing(benchmark::State& state) { Read(state, Drawing()); }
BENCHMARK(BM_ReadDrawing)->Unit(benchmark::kMillisecond);

void BM_WriteDrawing(benchmark::State& state) { Write(state, Drawing()); }
BENCHMARK(BM_WriteDrawing)->Unit(benchmark::kMillisecond);

}  // namespace

void* operator new(std::size_t size)
{
    if (void* block = Take(size)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* block) noexcept { Give(block); }
void operator delete[](void* block) noexcept { Give(block); }
void operator delete(void* block, std::size_t) noexcept { Give(block); }
void operator delete[](void* block, std::size_t) noexcept { Give(block); }

int main(int argc, char** argv)
{
    pugi::set_memory_management_functions(Take, Give);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
