// How fast the tool paints through PluginMain in the stand-in host, and how
// the host keeps up as documents and strokes grow:
//   BM_HeavyStep         a step of 500 bristles, every instance with seven
//                        mirror copies (4 008 instances), against appending
//                        as many instance records to a document, as a ratio
//                        measured in the same run;
//   BM_HitTestedEvent/N  one event with the hit-test gate on, over a
//                        document of N paths, painting where it hits an
//                        anchor point; ...PlacingNothing/N the same
//                        events where none paints, the paths as dense at
//                        every N;
//   BM_LongStroke/N      a stroke of N events with 20 bristles: time and
//                        document memory per placed instance;
//   BM_SameSpot/N        a stroke of N events that circles over one spot
//                        with the default settings (a hit test each
//                        event), so every instance piles up under the
//                        pointer: time per event, overall and over the
//                        last tenth of the stroke;
//   BM_WriteSvg, BM_WriteJson
//                        writing the painted document, against a plain write
//                        of the same bytes, as a ratio in the same run.
// Run: build/kadrelle_bench (never part of the tests). The heavy step's
// ratio and the same spot's times count the thread's own running time.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <iterator>
#include <string>

#include "app/artwork_json.h"
#include "host/host.h"
#include "host/svg_document.h"
#include "settings/globals.h"
#include "shell/plugin.h"
#include "shell/suites.h"

namespace {

using Clock = std::chrono::steady_clock;

// The time this thread has run: on a shared machine, the ratios of two
// measures of computation taken with it do not depend on what else runs.
// (Writing a file is measured by the clock on the wall.)
struct ThreadClock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<ThreadClock, duration>;
    static time_point now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return time_point(duration(std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec));
    }
};

template <typename Duration>
double Seconds(Duration d) { return std::chrono::duration<double>(d).count(); }

host::Path Square(float cx, float cy, float half)
{
    host::Path path;
    for (HostPoint c : {HostPoint{cx - half, cy - half}, HostPoint{cx + half, cy - half}, HostPoint{cx + half, cy + half},
                        HostPoint{cx - half, cy + half}})
        path.points.push_back(host::PathPoint{c, c, c});
    path.closed = true;
    path.filled = true;
    return path;
}

constexpr float kPage = 10000.0f;

// A host with the plug-in started over a document of pathCount scattered
// paths on a page of 10 000 by 10 000 points.
struct Session {
    // The paths lie on a page of side `page`.
    explicit Session(std::size_t pathCount, float page = kPage)
        : document(std::make_unique<host::Document>(page, page))
    {
        gGlobals = nullptr;
        gSuiteNesting = 0;
        for (const void*& suite : gSuitePointers) suite = nullptr;
        document->selectedSymbol = document->AddSymbol("dot", {Square(0, 0, 2)});
        host::RandomSource place;
        place.Seed(99);
        for (std::size_t i = 0; i < pathCount; ++i)
            document->AddPath(Square(place.Next() * page, place.Next() * page, 3.0f));
        host.document = document.get();
        host.Send("SP Interface", "Startup");
    }
    ~Session() { host.Send("SP Interface", "Shutdown"); }

    std::unique_ptr<host::Document> document;
    host::StandInHost host{PluginMain};
};

// The pointer of event i of a stroke that runs to and fro across the page
// in rows `spacing` points apart.
HostPoint StrokePoint(std::int64_t i, float spacing)
{
    const auto perRow = static_cast<std::int64_t>(kPage / spacing) - 2;
    const std::int64_t row = (i / perRow) % perRow;
    std::int64_t column = i % perRow;
    if (row % 2 == 1) column = perRow - 1 - column;
    return {spacing * static_cast<float>(column + 1), spacing * static_cast<float>(row + 1)};
}

// The heavy step, and the baseline: appending the same number of instance
// records to a document of the same size, with nothing else. The session
// starts afresh every kStepsPerSession steps (not timed), so that every
// step paints into a document of the same range of sizes.
void BM_HeavyStep(benchmark::State& state)
{
    constexpr std::int64_t kStepsPerSession = 200;
    std::unique_ptr<Session> session;
    std::unique_ptr<host::Document> baseline;
    std::int64_t step = 0;
    std::int64_t placed = 0;
    ThreadClock::duration stepTime{};
    ThreadClock::duration appendTime{};
    for (auto _ : state) {
        if (step % kStepsPerSession == 0) {
            state.PauseTiming();
            session.reset();
            session = std::make_unique<Session>(0);
            gGlobals->bristlesPerDab = 500;
            gGlobals->mirrorMode = 12;
            session->host.SendTool("AI Mouse Down", StrokePoint(0, 50.0f));
            baseline = std::make_unique<host::Document>(kPage, kPage);
            baseline->AddSymbol("dot", {Square(0, 0, 2)});
            state.ResumeTiming();
        }
        ++step;
        const std::size_t before = session->document->ArtCount();
        const HostPoint pointer = StrokePoint(step, 50.0f);
        const ThreadClock::time_point start = ThreadClock::now();
        session->host.SendTool("AI Mouse Drag", pointer);
        const ThreadClock::time_point stepped = ThreadClock::now();
        const std::size_t count = session->document->ArtCount() - before;
        for (std::size_t i = 0; i < count; ++i) baseline->AddInstance(0, pointer);
        const ThreadClock::time_point appended = ThreadClock::now();
        stepTime += stepped - start;
        appendTime += appended - stepped;
        placed += static_cast<std::int64_t>(count);
    }
    session.reset();
    const double instances = static_cast<double>(placed);
    state.counters["instances/step"] = instances / static_cast<double>(state.iterations());
    state.counters["step instances/s"] = instances / Seconds(stepTime);
    state.counters["append instances/s"] = instances / Seconds(appendTime);
    state.counters["step/append"] = Seconds(stepTime) / Seconds(appendTime);
}
BENCHMARK(BM_HeavyStep)->Unit(benchmark::kMillisecond);

// One drag event with the hit-test gate on (paintable art), over the
// document, moving along a long stroke, painting on anchor points: the
// events that find one place a dab. On the page of 10 000 by 10 000 points,
// a fuller document has more art under the pointer and more events paint.
// ...PlacingNothing/N paints on guide crossings, which the document has none
// of, and spreads the N paths over a page as much larger as keeps them as
// dense as 10 000 paths on the first: every size does the same work, and
// what differs is only how large a document the hit test looks through.
void HitTestedEvent(benchmark::State& state, std::int32_t target, float page)
{
    Session session(static_cast<std::size_t>(state.range(0)), page);
    gGlobals->paintAnywhere = 0;
    gGlobals->paintOnTarget = target;
    gGlobals->hitTestMode = 7;
    session.host.SendTool("AI Mouse Down", {0, 0});
    // The first hit test takes the document's art into the index.
    std::int64_t event = 0;
    session.host.SendTool("AI Mouse Drag", StrokePoint(++event, 1.0f));
    const std::size_t before = session.document->ArtCount();
    for (auto _ : state) session.host.SendTool("AI Mouse Drag", StrokePoint(++event, 1.0f));
    state.counters["instances/event"] =
        static_cast<double>(session.document->ArtCount() - before) / static_cast<double>(state.iterations());
}
void BM_HitTestedEvent(benchmark::State& state) { HitTestedEvent(state, 0, kPage); }
BENCHMARK(BM_HitTestedEvent)->Arg(0)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
void BM_HitTestedEventPlacingNothing(benchmark::State& state)
{
    const double paths = static_cast<double>(std::max<std::int64_t>(state.range(0), 10000));
    HitTestedEvent(state, 6, static_cast<float>(kPage * std::sqrt(paths / 10000.0)));
}
BENCHMARK(BM_HitTestedEventPlacingNothing)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The heap in use, in bytes.
double HeapInUse() { return static_cast<double>(mallinfo2().uordblks); }

// A stroke of N events with 20 bristles, start to end; the document's
// memory is the heap's growth from before the stroke to after its end.
void BM_LongStroke(benchmark::State& state)
{
    const std::int64_t events = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        {
            Session session(0);
            gGlobals->bristlesPerDab = 20;
            malloc_trim(0);
            const double heapBefore = HeapInUse();
            const std::size_t before = session.document->ArtCount();
            state.ResumeTiming();
            session.host.SendTool("AI Mouse Down", StrokePoint(0, 20.0f));
            for (std::int64_t i = 1; i <= events; ++i) session.host.SendTool("AI Mouse Drag", StrokePoint(i, 20.0f));
            session.host.SendTool("AI Mouse Up", StrokePoint(events, 20.0f));
            state.PauseTiming();
            const auto placed = static_cast<double>(session.document->ArtCount() - before);
            state.counters["instances"] = placed;
            state.counters["document bytes/instance"] = (HeapInUse() - heapBefore) / placed;
            state.counters["instances/s"] = benchmark::Counter(placed, benchmark::Counter::kIsRate);
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LongStroke)->Arg(25000)->Arg(50000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The pointer of event i of a stroke that circles a spot, 3 points out.
HostPoint SpotPoint(std::int64_t i)
{
    const double angle = static_cast<double>(i % 360) * 3.14159265358979 / 180.0;
    return {static_cast<float>(5000.0 + 3.0 * std::cos(angle)), static_cast<float>(5000.0 + 3.0 * std::sin(angle))};
}

void BM_SameSpot(benchmark::State& state)
{
    const std::int64_t events = state.range(0);
    const std::int64_t lastTenth = events - events / 10;
    for (auto _ : state) {
        Session session(0);
        const std::size_t before = session.document->ArtCount();
        ThreadClock::time_point tailStart = ThreadClock::now();
        const ThreadClock::time_point start = tailStart;
        session.host.SendTool("AI Mouse Down", SpotPoint(0));
        for (std::int64_t i = 1; i <= events; ++i) {
            if (i == lastTenth) tailStart = ThreadClock::now();
            session.host.SendTool("AI Mouse Drag", SpotPoint(i));
        }
        const ThreadClock::time_point end = ThreadClock::now();
        session.host.SendTool("AI Mouse Up", SpotPoint(events));
        state.counters["instances"] = static_cast<double>(session.document->ArtCount() - before);
        state.counters["us/event"] = Seconds(end - start) * 1e6 / static_cast<double>(events);
        state.counters["us/event, last tenth"] =
            Seconds(end - tailStart) * 1e6 / static_cast<double>(events - lastTenth + 1);
    }
}
BENCHMARK(BM_SameSpot)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A painted document to write: a stroke of 20 000 events with 20 bristles
// (about 420 000 instances) over a document of 1 000 paths.
struct Painted {
    Painted()
    {
        gGlobals->bristlesPerDab = 20;
        session.host.SendTool("AI Mouse Down", StrokePoint(0, 20.0f));
        for (std::int64_t i = 1; i <= 20000; ++i) session.host.SendTool("AI Mouse Drag", StrokePoint(i, 20.0f));
        session.host.SendTool("AI Mouse Up", StrokePoint(20000, 20.0f));
        svg.document = std::move(session.document);  // the host still paints into it
    }
    host::SvgDocument svg;  // outlives the session
    Session session{1000};
};

const std::filesystem::path& OutputFile()
{
    static const std::filesystem::path path = std::filesystem::temp_directory_path() / "kadrelle_bench_output";
    return path;
}

// Write bytes to the output file as they are: the plain write.
void PlainWrite(const std::string& bytes)
{
    std::ofstream out(OutputFile(), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Each iteration writes the document to the output file with `write`, and
// then writes the same bytes to it plainly; the counters give the writer's
// rate and its time over the plain write's.
template <typename Write>
void WriteAgainstPlain(benchmark::State& state, Write write)
{
    Painted painted;
    Clock::duration writeTime{};
    Clock::duration plainTime{};
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Each write makes the file afresh: neither pays for dropping the
        // other's pages.
        state.PauseTiming();
        std::filesystem::remove(OutputFile());
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        write(painted);
        const Clock::time_point wrote = Clock::now();
        state.PauseTiming();
        std::ifstream in(OutputFile(), std::ios::binary);
        const std::string written(std::istreambuf_iterator<char>(in), {});
        in.close();
        std::filesystem::remove(OutputFile());
        state.ResumeTiming();
        const Clock::time_point plainStart = Clock::now();
        PlainWrite(written);
        const Clock::time_point plain = Clock::now();
        writeTime += wrote - start;
        plainTime += plain - plainStart;
        bytes += written.size();
    }
    std::filesystem::remove(OutputFile());
    state.counters["MB"] = static_cast<double>(bytes) / 1e6 / static_cast<double>(state.iterations());
    state.counters["write MB/s"] = static_cast<double>(bytes) / 1e6 / Seconds(writeTime);
    state.counters["write/plain"] = Seconds(writeTime) / Seconds(plainTime);
}

void BM_WriteSvg(benchmark::State& state)
{
    WriteAgainstPlain(state, [](const Painted& painted) {
        std::ofstream out(OutputFile(), std::ios::binary);
        host::WriteSvg(painted.svg, out);
    });
}
BENCHMARK(BM_WriteSvg)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_WriteJson(benchmark::State& state)
{
    WriteAgainstPlain(state, [](const Painted& painted) {
        std::ofstream out(OutputFile(), std::ios::binary);
        kadrelle::WriteArtworkJson(out, *painted.svg.document, *gGlobals, 0);
    });
}
BENCHMARK(BM_WriteJson)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
