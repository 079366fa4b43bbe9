// Creating, walking and releasing a one-million-node tree, built node by node on the heap or parsed
// into one arena; times are reported per node, and the parsed tree's size in bytes per node.
#include "Markdown/Base/Document.h"
#include "Markdown/Base/Markup.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>
#include <vector>

namespace {

using namespace markdown;

constexpr int kParagraphs = 100000;  // each paragraph: text, emphasis > text, text ... 10 nodes
constexpr int64_t kNodesPerParagraph = 10;

RawMarkupRef buildTree() {
    std::vector<RawMarkupRef> paragraphs;
    paragraphs.reserve(kParagraphs);
    for (int i = 0; i < kParagraphs; ++i) {
        std::vector<RawMarkupRef> inlines;
        for (int k = 0; k < 3; ++k) {
            inlines.push_back(RawMarkup::create(RawMarkupData::Text{"some words"}));
            inlines.push_back(RawMarkup::create(RawMarkupData::withoutPayload(MarkupKind::emphasis), std::nullopt,
                                                {RawMarkup::create(RawMarkupData::Text{"stress"})}));
        }
        paragraphs.push_back(RawMarkup::create(RawMarkupData::withoutPayload(MarkupKind::paragraph),
                                               SourceRange({i + 1, 1}, {i + 1, 40}), std::move(inlines)));
    }
    return RawMarkup::create(RawMarkupData::withoutPayload(MarkupKind::document), std::nullopt, std::move(paragraphs));
}

int64_t nodeCount() { return 1 + int64_t{kParagraphs} * kNodesPerParagraph; }

/// The same shape as Markdown: a paragraph of three texts each followed by an emphasized text.
const std::string& parsedText() {
    static const std::string text = [] {
        std::string result;
        for (int i = 0; i < kParagraphs; ++i) {
            result += "some words *stress*some words *stress*some words *stress*\n\n";
        }
        return result;
    }();
    return text;
}

RawMarkupRef parseTree() { return Document::parsing(parsedText()).raw().markup; }

void perNode(benchmark::State& state) {
    state.counters["per_node"] = benchmark::Counter(
        static_cast<double>(nodeCount()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/// Heap bytes the tree holds once built, per node.
void BM_TreeBytesPerNode(benchmark::State& state) {
    const bool parsed = state.range(0) != 0;
    double bytes = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        RawMarkupRef tree = parsed ? parseTree() : buildTree();
        const std::size_t after = mallinfo2().uordblks;
        if (tree->subtreeCount() != nodeCount()) {
            state.SkipWithError("unexpected node count");
        }
        bytes = static_cast<double>(after - before) / static_cast<double>(nodeCount());
    }
    state.counters["bytes_per_node"] = bytes;
    state.SetLabel(parsed ? "parsed (arena)" : "built (heap)");
}

/// Visits every node of the tree in document order through public handles; returns how many.
int64_t visitAll(const Markup& document) {
    int64_t visited = 0;
    std::vector<Markup> pending{document};
    while (!pending.empty()) {
        Markup current = std::move(pending.back());
        pending.pop_back();
        ++visited;
        for (const Markup& child : current.children().reversed()) {
            pending.push_back(child);
        }
    }
    return visited;
}

void BM_ParsedWalk(benchmark::State& state) {
    const Markup document(MarkupData::makeRoot(parseTree()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(visitAll(document));
    }
    perNode(state);
}

/// Each release needs a tree parsed anew, which takes a hundred times as long untimed: a fixed count
/// of releases keeps the program's run short.
void BM_ParsedRelease(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        RawMarkupRef tree = parseTree();
        state.ResumeTiming();
        tree = RawMarkupRef();
    }
    perNode(state);
}

void BM_Create(benchmark::State& state) {
    for (auto _ : state) {
        RawMarkupRef tree = buildTree();
        state.PauseTiming();
        tree = RawMarkupRef();
        state.ResumeTiming();
    }
    state.counters["per_node"] = benchmark::Counter(
        static_cast<double>(nodeCount()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Walk(benchmark::State& state) {
    const Markup document(MarkupData::makeRoot(buildTree()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(visitAll(document));
    }
    state.counters["per_node"] = benchmark::Counter(
        static_cast<double>(nodeCount()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Release(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        RawMarkupRef tree = buildTree();
        state.ResumeTiming();
        tree = RawMarkupRef();
    }
    state.counters["per_node"] = benchmark::Counter(
        static_cast<double>(nodeCount()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_Create)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Release)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParsedWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParsedRelease)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeBytesPerNode)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
