// How the parse time grows with the size of one long paragraph of many small inlines, against the
// packaged cmark-gfm on the same text in the same run (raw, tree, tree, raw): each shape at three
// sizes, each twice the one before. The library's time should double with the size; the counters
// give both sides' milliseconds at each size and their ratio. The packaged cmark-gfm's time doubles
// too on the first shapes, and grows with the square of the size on the last ones, lines whose
// emphasis waits for the paragraph's end while links and images close after it: those are read at
// sizes far smaller and for a shorter while, so that the program ends within a minute.
#include "ParseSides.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <string>

namespace {

using bench::alternated;
using bench::documentParseAndRelease;
using bench::rawParseWalkAndFree;

/// A piece written over and over, up to a size that doubles twice.
struct Shape {
    const char* name;
    const char* piece;
    std::size_t smallestBytes;
};

constexpr std::size_t kMB = 1000 * 1000;

constexpr std::size_t kWaitingSmallest = 32 * 1000;
/// The index of the first shape of waiting emphasis.
constexpr std::size_t kFirstWaiting = 5;

const std::array<Shape, 11> kShapes = {{
    {"escapes", "\\*\\_\\[\\`", 1440 * 1000},
    {"bangs", "a!", 1250 * 1000},
    {"unclosedLinks", "[a](", 2500 * 1000},
    {"entities", "&#123456789;&amp", 2500 * 1000},
    {"escapedStars", "\\*", 1440 * 1000},
    {"linksAfterEmphasis", "**bold** and *it* with `code` and [a link](http://x.test)\n", kWaitingSmallest},
    {"imagesAfterEmphasis", "**bold** and *it* with `code` and ![an image](http://x.test/i.png)\n", kWaitingSmallest},
    {"linksAfterUnderscores", "__bold__ and _it_ with `code` and [a link](http://x.test)\n", kWaitingSmallest},
    {"linksAfterStrikethrough", "~~struck~~ and ~it~ with `code` and [a link](http://x.test)\n", kWaitingSmallest},
    {"linksAfterQuotes", "\"quoted\" and 'single' with [a link](http://x.test)\n", kWaitingSmallest},
    {"linksAfterUnclosedEmphasis", "*open and _open with [a link](http://x.test)\n", kWaitingSmallest},
}};

std::string textOf(const Shape& shape, int doublings) {
    const std::size_t bytes = shape.smallestBytes << doublings;
    const std::string piece = shape.piece;
    std::string text;
    text.reserve(bytes + piece.size());
    while (text.size() < bytes) {
        text += piece;
    }
    return text;
}

void BM_Growth(benchmark::State& state) {
    const Shape& shape = kShapes[static_cast<std::size_t>(state.range(0))];
    const int doublings = static_cast<int>(state.range(1));
    const std::string text = textOf(shape, doublings);
    const auto [raw, tree] = alternated(
        state, [&] { return rawParseWalkAndFree(text); }, [&] { return documentParseAndRelease(text); });
    const double runs = 2.0 * static_cast<double>(state.iterations());
    state.counters["MB"] = static_cast<double>(text.size()) / kMB;
    state.counters["raw_ms"] = raw.total() / runs * 1000;
    state.counters["tree_ms"] = tree.total() / runs * 1000;
    state.counters["ratio"] = tree.total() / raw.total();
    state.SetLabel(shape.name);
}

BENCHMARK(BM_Growth)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kFirstWaiting - 1, 1), {0, 1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

BENCHMARK(BM_Growth)
    ->ArgsProduct({benchmark::CreateDenseRange(kFirstWaiting, kShapes.size() - 1, 1), {0, 1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.25);

}  // namespace

BENCHMARK_MAIN();
