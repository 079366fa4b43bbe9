// Creating, walking and releasing a one-million-node tree; times are reported per node.
#include "Markdown/Base/Markup.h"

#include <benchmark/benchmark.h>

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
    return RawMarkup::create(RawMarkupData::withoutPayload(MarkupKind::document), std::nullopt,
                             std::move(paragraphs));
}

int64_t nodeCount() { return 1 + int64_t{kParagraphs} * kNodesPerParagraph; }

void BM_Create(benchmark::State& state) {
    for (auto _ : state) {
        RawMarkupRef tree = buildTree();
        state.PauseTiming();
        tree = RawMarkupRef();
        state.ResumeTiming();
    }
    state.counters["per_node"] =
        benchmark::Counter(static_cast<double>(nodeCount()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Walk(benchmark::State& state) {
    const Markup document(MarkupData::makeRoot(buildTree()));
    for (auto _ : state) {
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
        benchmark::DoNotOptimize(visited);
    }
    state.counters["per_node"] =
        benchmark::Counter(static_cast<double>(nodeCount()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Release(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        RawMarkupRef tree = buildTree();
        state.ResumeTiming();
        tree = RawMarkupRef();
    }
    state.counters["per_node"] =
        benchmark::Counter(static_cast<double>(nodeCount()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_Create)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Release)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
