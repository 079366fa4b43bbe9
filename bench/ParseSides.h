// The two sides of the parse benchmarks, each timed on this thread: the packaged cmark-gfm's parse
// with a walk of its event stream, and the library's parse into a Document; each with its release.
#pragma once

#include "Alternation.h"
#include "Markdown/Markdown.h"
#include "Markdown/Parser/Internal/MarkupParser.h"

#include <benchmark/benchmark.h>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace bench {

/// Times of one parse: building the tree (walk included) and releasing it.
struct Times {
    double parse = 0;
    double release = 0;
    double total() const { return parse + release; }
    Times& operator+=(const Times& other) {
        parse += other.parse;
        release += other.release;
        return *this;
    }
};

inline double seconds(ThreadClock::duration duration) { return std::chrono::duration<double>(duration).count(); }

/// cmark-gfm alone: the same option word and extensions, a walk over every event reading what the
/// converter reads, then the release of its tree and parser.
inline Times rawParseWalkAndFree(const std::string& text) {
    const auto t0 = ThreadClock::now();
    cmark_gfm_core_extensions_ensure_registered();
    cmark_parser* parser = cmark_parser_new(markdown::MarkupParser::cmarkOptions({}));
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
    benchmark::DoNotOptimize(events);
    const auto t1 = ThreadClock::now();
    cmark_node_free(document);
    cmark_iter_free(iterator);
    cmark_parser_free(parser);
    const auto t2 = ThreadClock::now();
    return {seconds(t1 - t0), seconds(t2 - t1)};
}

/// The library's parse of `text` into a Document, and the Document's release.
inline Times documentParseAndRelease(const std::string& text, markdown::ParseOptions options = {}) {
    const auto t0 = ThreadClock::now();
    std::optional<markdown::Document> document = markdown::Document::parsing(text, std::nullopt, options);
    benchmark::DoNotOptimize(document);
    const auto t1 = ThreadClock::now();
    document.reset();
    const auto t2 = ThreadClock::now();
    return {seconds(t1 - t0), seconds(t2 - t1)};
}

/// Runs both sides in the order first, second, second, first in every iteration; the sum of each
/// side's times.
template <class First, class Second>
std::pair<Times, Times> alternated(benchmark::State& state, First first, Second second) {
    Times firstTimes;
    Times secondTimes;
    for (auto _ : state) {
        const Times a = first();
        const Times b = second();
        const Times c = second();
        const Times d = first();
        firstTimes += a;
        firstTimes += d;
        secondTimes += b;
        secondTimes += c;
        state.SetIterationTime(a.total() + b.total() + c.total() + d.total());
    }
    return {firstTimes, secondTimes};
}

}  // namespace bench
