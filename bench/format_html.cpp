// HTML output of the HTMLFormatter against the packaged cmark-gfm's HTML renderer, on the same
// 10 MB corpora in the same run: rendering an already parsed tree, and text to HTML end to end.
// Reports the time ratio (formatter / cmark-gfm) and both output sizes. The sides take turns at going
// first and are timed in this thread's CPU time.
#include "Alternation.h"
#include "CMarkDocument.h"
#include "Corpora.h"
#include "Markdown/HTML/HTMLFormatter.h"
#include "Markdown/Parser/Internal/MarkupParser.h"

#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <string>

namespace {

using namespace markdown;

using bench::CMarkDocument;

/// The size of cmark-gfm's HTML of its tree, without source positions (the formatter writes none)
/// and with raw HTML kept.
std::size_t renderedSize(const CMarkDocument& reference) {
    const int options = (MarkupParser::cmarkOptions({}) & ~CMARK_OPT_SOURCEPOS) | CMARK_OPT_UNSAFE;
    char* html = cmark_render_html(reference.document, options, cmark_parser_get_syntax_extensions(reference.parser));
    const std::size_t size = std::char_traits<char>::length(html);
    free(html);
    return size;
}

void report(benchmark::State& state, double formatter, double cmark, std::size_t ours, std::size_t theirs,
            std::size_t textSize) {
    state.counters["ratio"] = formatter / cmark;
    state.counters["html_MB"] = static_cast<double>(ours) / (1024.0 * 1024.0);
    state.counters["cmark_html_MB"] = static_cast<double>(theirs) / (1024.0 * 1024.0);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * textSize));
    state.SetLabel(state.range(0) == 0 ? "documentation" : "answers");
}

/// Rendering a parsed tree: HTMLFormatter::format(document) beside cmark_render_html.
void BM_FormatHTMLAgainstCMarkRenderer(benchmark::State& state) {
    const std::string& text = bench::corpus(static_cast<int>(state.range(0)));
    const Document document = Document::parsing(text);
    const CMarkDocument reference(text);
    double formatter = 0;
    double cmark = 0;
    std::size_t ours = 0;
    std::size_t theirs = 0;
    int64_t round = 0;
    for (auto _ : state) {
        const auto [formatterSeconds, cmarkSeconds] = bench::timedInTurn(
            round++, [&] { ours = HTMLFormatter::format(document).size(); }, [&] { theirs = renderedSize(reference); });
        cmark += cmarkSeconds;
        formatter += formatterSeconds;
        state.SetIterationTime(formatterSeconds);
    }
    report(state, formatter, cmark, ours, theirs, text.size());
}

/// Markdown text to HTML: parse and render on both sides.
void BM_MarkdownToHTMLAgainstCMark(benchmark::State& state) {
    const std::string& text = bench::corpus(static_cast<int>(state.range(0)));
    double formatter = 0;
    double cmark = 0;
    std::size_t ours = 0;
    std::size_t theirs = 0;
    int64_t round = 0;
    for (auto _ : state) {
        const auto [formatterSeconds, cmarkSeconds] = bench::timedInTurn(
            round++, [&] { ours = HTMLFormatter::format(std::string_view(text)).size(); },
            [&] {
                const CMarkDocument reference(text);
                theirs = renderedSize(reference);
            });
        cmark += cmarkSeconds;
        formatter += formatterSeconds;
        state.SetIterationTime(formatterSeconds);
    }
    report(state, formatter, cmark, ours, theirs, text.size());
}

// Fixed, even counts of rounds, as in format.cpp.
BENCHMARK(BM_FormatHTMLAgainstCMarkRenderer)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(16);
BENCHMARK(BM_MarkdownToHTMLAgainstCMark)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
