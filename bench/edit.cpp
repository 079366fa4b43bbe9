// Path-copying edits and full rewrites of a large document.
#include "Markdown/Visitor/MarkupRewriter.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace markdown;

constexpr int kParagraphs = 100000;

Document makeDocument() {
    std::vector<BlockMarkup> paragraphs;
    paragraphs.reserve(kParagraphs);
    for (int i = 0; i < kParagraphs; ++i) {
        paragraphs.push_back(Paragraph(Text("some text "), Emphasis(Text("with stress")), Text(" and more")));
    }
    return Document(paragraphs);
}

class Identity final : public MarkupRewriter<Identity> {};

// Changes one text in the middle of the document: only the path to the root is rebuilt.
void BM_LeafEdit(benchmark::State& state) {
    const Document document = makeDocument();
    const Text leaf = *document.child({kParagraphs / 2, 1, 0})->as<Text>();
    for (auto _ : state) {
        Text edited = leaf;
        edited.setString("edited");
        benchmark::DoNotOptimize(edited);
    }
}

// The same edit built by hand as a baseline: one new raw node per level, no handles.
void BM_LeafEditRawBaseline(benchmark::State& state) {
    const Document document = makeDocument();
    const RawMarkup& root = document.data().rawMarkup();
    const int64_t index = kParagraphs / 2;
    for (auto _ : state) {
        const RawMarkup& paragraph = *root.child(index);
        const RawMarkup& emphasis = *paragraph.child(1);
        RawMarkupRef newEmphasis = emphasis.substitutingChild(RawMarkup::create(RawMarkupData::Text{"edited"}), 0, false);
        RawMarkupRef newParagraph = paragraph.substitutingChild(std::move(newEmphasis), 1, false);
        RawMarkupRef newRoot = root.substitutingChild(std::move(newParagraph), index, false);
        benchmark::DoNotOptimize(newRoot);
    }
}

void BM_FullRewrite(benchmark::State& state) {
    const Document document = makeDocument();
    for (auto _ : state) {
        Identity identity;
        std::optional<Markup> result = identity.visit(document);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * document.data().rawMarkup().subtreeCount());
}

BENCHMARK(BM_LeafEdit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LeafEditRawBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullRewrite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
