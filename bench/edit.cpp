// Path-copying edits and full rewrites of large documents. A one-leaf edit rebuilds the path to
// the root and a logarithmic part of each wide ancestor, so its time should stay flat from ten
// thousand to a million paragraphs, for parsed trees (one arena) and for trees built by hand.
#include "Markdown/Markdown.h"
#include "Markdown/Visitor/MarkupRewriter.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace markdown;

Document builtDocument(int64_t paragraphs) {
    std::vector<BlockMarkup> blocks;
    blocks.reserve(static_cast<std::size_t>(paragraphs));
    for (int64_t i = 0; i < paragraphs; ++i) {
        blocks.push_back(Paragraph(Text("some text "), Emphasis(Text("with stress")), Text(" and more")));
    }
    return Document(blocks);
}

Document parsedDocument(int64_t paragraphs) {
    std::string text;
    for (int64_t i = 0; i < paragraphs; ++i) {
        text += "some text *with stress* and more\n\n";
    }
    return Document::parsing(text);
}

/// Documents are built once per size and kind and kept for the whole run.
const Document& document(int64_t paragraphs, bool parsed) {
    static std::map<std::pair<int64_t, bool>, Document> cache;
    auto found = cache.find({paragraphs, parsed});
    if (found == cache.end()) {
        found =
            cache
                .emplace(std::pair{paragraphs, parsed}, parsed ? parsedDocument(paragraphs) : builtDocument(paragraphs))
                .first;
    }
    return found->second;
}

class Identity final : public MarkupRewriter<Identity> {};

// Changes one text in the middle of the document through the node API: the handle is found, the
// text set, the new tree's handle made.
void BM_LeafEdit(benchmark::State& state) {
    const int64_t paragraphs = state.range(0);
    const bool parsed = state.range(1) != 0;
    const Document& tree = document(paragraphs, parsed);
    for (auto _ : state) {
        Text leaf = *tree.child({paragraphs / 2, 1, 0})->as<Text>();
        leaf.setString("edited");
        benchmark::DoNotOptimize(leaf);
    }
    state.SetLabel(std::string(parsed ? "parsed" : "built") + ", " + std::to_string(paragraphs) + " paragraphs");
}

// The same edit built by hand as a baseline: one new raw node per level, no handles.
void BM_LeafEditRawBaseline(benchmark::State& state) {
    const int64_t paragraphs = state.range(0);
    const Document& tree = document(paragraphs, state.range(1) != 0);
    const RawMarkup& root = tree.data().rawMarkup();
    const int64_t index = paragraphs / 2;
    for (auto _ : state) {
        const RawMarkup& paragraph = *root.child(index);
        const RawMarkup& emphasis = *paragraph.child(1);
        RawMarkupRef newEmphasis =
            emphasis.substitutingChild(RawMarkup::create(RawMarkupData::Text{"edited"}), 0, false);
        RawMarkupRef newParagraph = paragraph.substitutingChild(std::move(newEmphasis), 1, false);
        RawMarkupRef newRoot = root.substitutingChild(std::move(newParagraph), index, false);
        benchmark::DoNotOptimize(newRoot);
    }
    state.SetLabel(std::string(state.range(1) ? "parsed" : "built") + ", " + std::to_string(paragraphs) +
                   " paragraphs");
}

void BM_FullRewrite(benchmark::State& state) {
    const Document& tree = document(100000, state.range(0) != 0);
    for (auto _ : state) {
        Identity identity;
        OptionalNode<Markup> result = identity.visit(tree);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * tree.data().rawMarkup().subtreeCount());
    state.SetLabel(state.range(0) ? "parsed" : "built");
}

BENCHMARK(BM_LeafEdit)->ArgsProduct({{10000, 100000, 1000000}, {1, 0}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LeafEditRawBaseline)->ArgsProduct({{10000, 100000, 1000000}, {1, 0}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullRewrite)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
