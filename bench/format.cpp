// Formatting a parsed document back to Markdown against the packaged cmark-gfm's own CommonMark
// renderer on its own tree of the same input, in the same run. Both trees are parsed outside the
// timed parts; the counter "ratio" is our time over cmark-gfm's. The sides take turns at going first
// and are timed in this thread's CPU time.
#include "Alternation.h"
#include "CMarkDocument.h"
#include "Corpora.h"
#include "Markdown/Formatter/MarkupFormatter.h"
#include "Markdown/Markdown.h"
#include "Markdown/Parser/Internal/MarkupParser.h"

#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace markdown;
using bench::corpus;

using bench::CMarkDocument;

/// Runs the benchmark's rounds with both sides taking turns at going first, reports our side's time
/// per round and sets the counter "ratio" to our total time over theirs.
template <class Ours, class Theirs>
void timeAgainst(benchmark::State& state, Ours&& ours, Theirs&& theirs) {
    double oursTotal = 0;
    double theirsTotal = 0;
    int64_t round = 0;
    for (auto _ : state) {
        const auto [oursSeconds, theirsSeconds] = bench::timedInTurn(round++, ours, theirs);
        oursTotal += oursSeconds;
        theirsTotal += theirsSeconds;
        state.SetIterationTime(oursSeconds);
    }
    state.counters["ratio"] = oursTotal / theirsTotal;
}

/// cmark-gfm's CommonMark rendering of its tree, thrown away.
void renderWithCMark(const CMarkDocument& reference) {
    char* rendered = cmark_render_commonmark(reference.document, CMARK_OPT_DEFAULT, 0);
    benchmark::DoNotOptimize(rendered);
    free(rendered);
}

void BM_FormatAgainstCMarkCommonMark(benchmark::State& state) {
    const std::string& text = corpus(static_cast<int>(state.range(0)));
    if (text.empty()) {
        state.SkipWithError("the CommonMark/GFM example text is not installed");
        return;
    }
    const Document document = Document::parsing(text);
    const CMarkDocument reference(text);
    std::size_t outputBytes = 0;
    timeAgainst(
        state, [&] { outputBytes = document.format().size(); }, [&] { renderWithCMark(reference); });
    state.counters["output_MB"] = static_cast<double>(outputBytes) / (1024.0 * 1024.0);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetLabel(bench::corpusName(static_cast<int>(state.range(0))));
}

// A fixed, even count of rounds, so each side goes first as often as the other and the program
// ends within a minute: each round is long (two 10 MB renders), and a minimum time would parse both
// trees again for each of the runs that estimate the count.
BENCHMARK(BM_FormatAgainstCMarkCommonMark)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

/// The examples of the CommonMark/GFM example text, each its own document as the round-trip tests
/// read them: one iteration formats every one of them on each side, so what a call costs whatever
/// the size of the document weighs here as it does not in one long text.
void BM_FormatExamplesAgainstCMarkCommonMark(benchmark::State& state) {
    std::vector<Document> documents;
    std::vector<std::unique_ptr<CMarkDocument>> references;
    std::size_t inputBytes = 0;
    for (const CommonMarkExample& example : commonMarkExamples()) {
        documents.push_back(Document::parsing(example.markdown));
        references.push_back(std::make_unique<CMarkDocument>(example.markdown));
        inputBytes += example.markdown.size();
    }
    if (documents.empty()) {
        state.SkipWithError("the CommonMark/GFM example text is not installed");
        return;
    }
    timeAgainst(
        state,
        [&] {
            for (const Document& document : documents) benchmark::DoNotOptimize(document.format());
        },
        [&] {
            for (const auto& reference : references) renderWithCMark(*reference);
        });
    state.counters["examples"] = static_cast<double>(documents.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * inputBytes));
    state.SetLabel("CommonMark examples");
}

BENCHMARK(BM_FormatExamplesAgainstCMarkCommonMark)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

/// CJK text with emphasis (a thousand times "中*文*。") against the same shape in ASCII, each
/// formatted from its own parsed tree: the counter "ratio" is the CJK time over the ASCII time.
void BM_FormatCJKEmphasisAgainstASCII(benchmark::State& state) {
    std::string cjk;
    std::string ascii;
    for (int i = 0; i < 1000; ++i) {
        cjk += "\xe4\xb8\xad*\xe6\x96\x87*\xe3\x80\x82";
        ascii += "a*b*.";
    }
    const Document cjkDocument = Document::parsing(cjk);
    const Document asciiDocument = Document::parsing(ascii);
    timeAgainst(
        state, [&] { benchmark::DoNotOptimize(cjkDocument.format()); },
        [&] { benchmark::DoNotOptimize(asciiDocument.format()); });
}

BENCHMARK(BM_FormatCJKEmphasisAgainstASCII)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

/// cmark-gfm parsing a text into its tree and rendering that as CommonMark, thrown away.
void parseAndRenderWithCMark(const std::string& text) {
    const CMarkDocument reference(text);
    renderWithCMark(reference);
}

/// The dense emphasis shapes of the emphasis benchmark, each repeated to 400 KB.
const char* const kEmphasisShapes[] = {"*a** ***b* ", "**_a_*a** ", "***a*b*c** "};

/// Formatting the parsed tree of emphasis-heavy text (one of kEmphasisShapes, repeated to 400 KB),
/// against cmark-gfm parsing the same text and rendering it as CommonMark.
void BM_FormatEmphasisAgainstCMarkParseAndPrint(benchmark::State& state) {
    const std::string shape = kEmphasisShapes[state.range(0)];
    const std::string text = bench::repeatedTo(shape, 400 * 1024);
    const Document document = Document::parsing(text);
    timeAgainst(
        state, [&] { benchmark::DoNotOptimize(document.format()); },
        [&] { parseAndRenderWithCMark(text); });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetLabel(shape);
}

BENCHMARK(BM_FormatEmphasisAgainstCMarkParseAndPrint)
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);

/// Formatting a parsed tree of one of two texts at a size in MB, against cmark-gfm's CommonMark
/// rendering of its own tree: 0 a chat answer in Chinese with Japanese and Korean lines, 1 tables
/// of such prose.
void BM_FormatUnicodeAgainstCMarkCommonMark(benchmark::State& state) {
    const std::size_t bytes = static_cast<std::size_t>(state.range(1)) * 1024 * 1024;
    const std::string text = state.range(0) == 0 ? bench::cjkAnswerCorpus(bytes) : bench::tableCorpus(bytes);
    const Document document = Document::parsing(text);
    const CMarkDocument reference(text);
    timeAgainst(
        state, [&] { benchmark::DoNotOptimize(document.format()); }, [&] { renderWithCMark(reference); });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetLabel(state.range(0) == 0 ? "CJK answers" : "tables");
}

BENCHMARK(BM_FormatUnicodeAgainstCMarkCommonMark)
    ->ArgsProduct({{0, 1}, {1, 8}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
