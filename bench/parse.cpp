// Document parsing (over the project's own cmark-gfm) against the packaged cmark-gfm's parse plus a
// full walk of its event stream, on the same input in the same run. Reports the time ratio and the
// memory the converted tree holds.
#include "Corpora.h"
#include "Markdown/Parser/MarkupParser.h"

#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <string>

namespace {

using namespace markdown;
using markdown::bench::corpus;

/// cmark-gfm alone: the same option word and extensions, and a walk over every event.
std::size_t rawParseAndWalk(const std::string& text) {
    cmark_gfm_core_extensions_ensure_registered();
    cmark_parser* parser = cmark_parser_new(MarkupParser::cmarkOptions({}));
    for (const char* name : {"table", "strikethrough", "tasklist"}) {
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    }
    cmark_parser_feed(parser, text.data(), text.size());
    cmark_node* document = cmark_parser_finish(parser);
    cmark_iter* iterator = cmark_iter_new(document);
    std::size_t events = 0;
    for (cmark_event_type event; (event = cmark_iter_next(iterator)) != CMARK_EVENT_DONE;) {
        cmark_node* node = cmark_iter_get_node(iterator);
        events += cmark_node_get_start_line(node) > 0;
        if (event == CMARK_EVENT_ENTER && cmark_node_get_literal(node)) {
            ++events;
        }
    }
    cmark_node_free(document);
    cmark_iter_free(iterator);
    cmark_parser_free(parser);
    return events;
}

double seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

void BM_ParseAgainstRawCMark(benchmark::State& state) {
    const std::string& text = corpus(static_cast<int>(state.range(0)));
    double raw = 0;
    double converted = 0;
    std::size_t treeBytes = 0;
    for (auto _ : state) {
        // Counted outside the timed parts: reading the heap statistics walks the whole heap.
        const std::size_t before = mallinfo2().uordblks;
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(rawParseAndWalk(text));
        const auto t1 = std::chrono::steady_clock::now();
        Document document = Document::parsing(text);
        const auto t2 = std::chrono::steady_clock::now();
        treeBytes = mallinfo2().uordblks - before;
        benchmark::DoNotOptimize(document);
        raw += seconds(t1 - t0);
        converted += seconds(t2 - t1);
        state.SetIterationTime(seconds(t2 - t1));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["ratio"] = converted / raw;
    state.counters["tree_MB"] = static_cast<double>(treeBytes) / (1024.0 * 1024.0);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetLabel(state.range(0) == 0 ? "documentation" : "answers");
}

BENCHMARK(BM_ParseAgainstRawCMark)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
