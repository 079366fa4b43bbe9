// Document parsing (over the project's own cmark-gfm) against the packaged cmark-gfm's parse plus a
// full walk of its event stream, on the same input in the same run. Reports the time ratio and the
// memory the converted tree holds. Beside it, what the block-directive pre-parser costs on the same
// text: the parse with parseBlockDirectives against the plain converted parse.
#include "Markdown/Parser/MarkupParser.h"

#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <random>
#include <string>

namespace {

using namespace markdown;

constexpr std::size_t kCorpusBytes = 10 * 1024 * 1024;

/// Documentation-style Markdown: headings, prose with links and emphasis, lists, code and tables.
std::string documentationCorpus() {
    std::mt19937 random(7);
    const char* words[] = {"parser", "document", "returns", "the", "node", "value", "tree", "of", "a", "range",
                           "option", "with", "each", "child", "source", "table", "column", "line", "text", "and"};
    auto sentence = [&](int length) {
        std::string s;
        for (int i = 0; i < length; ++i) {
            const char* word = words[random() % 20];
            switch (random() % 12) {
                case 0: s += "*" + std::string(word) + "*"; break;
                case 1: s += "`" + std::string(word) + "()`"; break;
                case 2: s += "[" + std::string(word) + "](https://example.test/" + word + ")"; break;
                case 3: s += "**" + std::string(word) + "**"; break;
                default: s += word;
            }
            s += i + 1 < length ? " " : ".";
        }
        return s;
    };
    std::string corpus;
    int section = 0;
    while (corpus.size() < kCorpusBytes) {
        corpus += "## Section " + std::to_string(++section) + "\n\n";
        corpus += sentence(30) + "\n" + sentence(25) + "\n\n";
        for (int i = 0; i < 4; ++i) {
            corpus += "- " + sentence(8) + "\n";
        }
        corpus += "\n```cpp\nauto document = Document::parsing(text);\nfor (auto child : document.children()) {\n"
                  "    visit(child);\n}\n```\n\n";
        corpus += "| Name | Type | Description |\n|:-----|:----:|------------:|\n";
        for (int i = 0; i < 5; ++i) {
            corpus += "| `" + std::string(words[random() % 20]) + "` | int | " + sentence(6) + " |\n";
        }
        corpus += "\n> **Note:** " + sentence(12) + "\n\n";
    }
    return corpus;
}

/// What a chat model answers: short paragraphs, numbered steps, nested bullets and code.
std::string answerCorpus() {
    std::string answer =
        "Sure! Here's how to fix it.\n\n### 1. Check the **configuration**\n\nMake sure `apiBaseURL` ends with "
        "`/v1`, otherwise requests go to the wrong path. See [the docs](https://example.test/docs).\n\n"
        "1. Open the settings\n2. Paste the key\n   - it is stored in the keyring\n   - never on disk\n"
        "3. Pick a model\n\n```python\nimport json\n\ndef load(path):\n    with open(path) as f:\n"
        "        return json.load(f)\n```\n\n> Tip: you can *pin* the panel.\n\n| Step | Time |\n|---|---|\n"
        "| parse | 2 ms |\n| render | 5 ms |\n\nThat's it -- let me know if it works...\n\n";
    std::string corpus;
    while (corpus.size() < kCorpusBytes) {
        corpus += answer;
    }
    return corpus;
}

const std::string& corpus(int which) {
    static const std::string documentation = documentationCorpus();
    static const std::string answers = answerCorpus();
    return which == 0 ? documentation : answers;
}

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

/// The CPU time this thread has used, in seconds: unlike wall time, not stretched by other load.
double threadSeconds() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

void BM_BlockDirectivesAgainstPlainParse(benchmark::State& state) {
    const std::string& text = corpus(static_cast<int>(state.range(0)));
    const ParseOptions directives = ParseOptions::parseBlockDirectives;
    // One untimed parse of each kind first: every timed parse then starts right after a tree of the
    // same size was freed, so neither pays alone for growing the heap.
    benchmark::DoNotOptimize(Document::parsing(text));
    benchmark::DoNotOptimize(Document::parsing(text, std::nullopt, directives));
    double plain = 0;
    double withDirectives = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        double c0 = threadSeconds();
        {
            Document document = Document::parsing(text);
            plain += threadSeconds() - c0;
            benchmark::DoNotOptimize(document);
        }
        c0 = threadSeconds();
        {
            Document document = Document::parsing(text, std::nullopt, directives);
            withDirectives += threadSeconds() - c0;
            benchmark::DoNotOptimize(document);
        }
        state.SetIterationTime(seconds(std::chrono::steady_clock::now() - start));
    }
    state.counters["ratio"] = withDirectives / plain;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * 2));
    state.SetLabel(state.range(0) == 0 ? "documentation" : "answers");
}

BENCHMARK(BM_BlockDirectivesAgainstPlainParse)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
