// Main-thread cost of showing an answer, beside the parse alone in the same run, on Qt's offscreen
// platform, in a scroll area of the panel's size. Main-thread times are the main thread's CPU time
// (another process's load does not count), the parse's too. One answer is shown before any is
// measured, so the process's fonts are set up as in an assistant that has shown its panels before.
// Answers come in the shapes chat models write: sections of short blocks, or one long flat, nested,
// ordered or task list, a quote, quotes nested in quotes, one code block, a paragraph of many short
// lines, tiny paragraphs, a long table.
// - cold render: a whole answer of 5, 20, 50 and 200 KB (1 MB of code) shown at once, timed until the
//   view is laid out in the scroll area and painted (every pass of the event loop that its events
//   cause), with its longest pass and the peak memory, the parse alone timed in turn with it; the
//   worker's parse and element tree counted apart, as they run off the main thread;
// - long shapes beside sections: one code block, a paragraph of many short lines and a long table of
//   50 KB to 8 MB, each shown whole at once, against sections of the same size shown in turn with it:
//   main-thread time until laid out and painted, the ratio of the two and each side's longest pass;
// - streaming: answers of 50 to 200 KB (and a 1 MB flat list) arriving in 13-byte fragments through the render store,
//   pausing after every 64 fragments, the view given the live text as the answer view does and kept
//   at the end as the answer view keeps it. Every slice of the main thread's work is timed: each
//   fragment's handling with the pass of the event loop after it, and each pass while it waits for
//   a snapshot and after the last. A snapshot's time is that of every slice from the one that
//   publishes it to the next one that publishes one: its layout and paint, and the fragments that
//   arrive meanwhile (the store may publish during the fragments too, when its worker is quick, so
//   the count of snapshots varies from run to run);
// - large answers (megabytes of short lines, list items, task items, tiny paragraphs or thematic
//   breaks, or one long token): the longest main-thread stall after the final render and the peak
//   memory;
// - memory: a whole answer of each shape at 1 to 8 MB, rendered as the worker renders it and shown in
//   the scroll area: what the render holds and the peak while it is made and shown, above a process
//   that holds the text, each as a multiple of the text's size; with the worker's time;
// - end to end: a 1 MB answer of one token and a 2 MB answer, both in 8-byte fragments, from a
//   loopback server through the chat client, the panel model and the answer view, against the chat
//   client alone; with the longest time the main thread could not serve a 1 ms timer.
#include "assistant/chat/AIService.h"
#include "assistant/panel/ChatRequestSender.h"
#include "assistant/panel/PresetPromptModel.h"
#include "assistant/render/MarkdownRender.h"
#include "assistant/render/MarkdownRenderStore.h"
#include "assistant/settings/SettingsManager.h"
#include "assistant/ui/panel/ResponseView.h"
#include "assistant/ui/render/MarkdownBlockView.h"
#include "assistant/ui/render/StreamingMarkdownContentView.h"
#include "bench/Alternation.h"
#include "tests/support/AnswerSection.h"
#include "tests/support/ChatStreamDelta.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/MainThreadWork.h"
#include "tests/support/ResidentMemory.h"
#include "tests/support/StallMeter.h"
#include "tests/support/platform/InMemoryDefaultsStore.h"
#include "tests/support/platform/InMemoryKeychainStore.h"

#include "Markdown/Base/Document.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QScrollArea>
#include <QScrollBar>
#include <QString>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPanelWidth = 420;
constexpr int kViewportHeight = 520;

/// What a chat model answers: sections of headings, short paragraphs with inline styles and links,
/// numbered steps with nested bullets, code, a quote and a table; cut at a block boundary near `bytes`.
std::string answerOfSize(std::size_t bytes) {
    const std::string section = testsupport::answerSection();
    std::string answer;
    while (answer.size() + section.size() <= bytes) {
        answer += section;
    }
    return answer;
}

/// The most resident memory the process used while it ran, above what it used at its start; sampled
/// on a thread of its own, so a busy main thread is measured too.
class PeakMemory {
public:
    PeakMemory() : start_(resident()), peak_(start_) {
        sampler_ = std::thread([this] {
            while (!stop_) {
                peak_ = std::max<long long>(peak_, resident());
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~PeakMemory() {
        stop_ = true;
        sampler_.join();
    }
    double growthMB() const { return static_cast<double>(peak_ - start_) / (1024.0 * 1024.0); }

private:
    static long long resident() {
        long long size = 0;
        long long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%lld %lld", &size, &pages) != 2) pages = 0;
            std::fclose(statm);
        }
        return pages * sysconf(_SC_PAGESIZE);
    }

    long long start_;
    std::atomic<long long> peak_;
    std::atomic<bool> stop_{false};
    std::thread sampler_;
};

/// The shapes of answer that chat models write, beside the sectioned one above.
enum class Shape {
    sectioned,
    flatList,
    nestedList,
    orderedList,
    taskList,
    quote,
    codeBlock,
    shortLines,
    tinyParagraphs,
    table,
    nestedQuotes
};

/// `line(i)` for i = 0, 1, ... while the whole stays within `bytes`, between `head` and `tail`.
template <class Line>
std::string repeatedLines(std::size_t bytes, const std::string& head, Line line, const std::string& tail) {
    std::string answer = head;
    for (int i = 0;; ++i) {
        const std::string next = line(i);
        if (answer.size() + next.size() + tail.size() > bytes) {
            break;
        }
        answer += next;
    }
    return answer + tail;
}

/// An answer of one shape near `bytes`.
std::string answerOfShape(Shape shape, std::size_t bytes) {
    const auto n = [](int i) { return std::to_string(i + 1); };
    switch (shape) {
        case Shape::sectioned: return answerOfSize(bytes);
        case Shape::flatList:
            return repeatedLines(
                bytes, "",
                [&](int i) { return "- Check the **setting** number " + n(i) + " and restart `zarvo` after it\n"; },
                "");
        case Shape::nestedList:
            return repeatedLines(
                bytes, "",
                [&](int i) {
                    return "- Step " + n(i) + ": open the *settings*\n  - paste the key\n  - pick a model\n";
                },
                "");
        case Shape::orderedList:
            return repeatedLines(
                bytes, "", [&](int i) { return n(i) + ". Open the panel and choose the **prompt** you need\n"; }, "");
        case Shape::taskList:
            return repeatedLines(
                bytes, "", [&](int i) { return "- [" + std::string(i % 3 == 0 ? "x" : " ") + "] Task " + n(i) + "\n"; },
                "");
        case Shape::quote:
            return repeatedLines(
                bytes, "",
                [&](int i) {
                    return "> Quoted line " + n(i) + " of the *source* text, as it was written.\n" +
                           (i % 4 == 3 ? ">\n" : "");
                },
                "");
        case Shape::codeBlock:
            return repeatedLines(
                bytes, "```cpp\n", [&](int i) { return "    const int value" + n(i) + " = compute(" + n(i) + ");\n"; },
                "```\n");
        case Shape::shortLines:
            return repeatedLines(bytes, "", [&](int i) { return "line " + n(i) + " with *stress* here\n"; }, "");
        case Shape::tinyParagraphs: return repeatedLines(bytes, "", [&](int i) { return "p" + n(i) + "\n\n"; }, "");
        case Shape::table:
            return repeatedLines(
                bytes, "| Step | Setting | Value |\n|---|---|---|\n",
                [&](int i) { return "| " + n(i) + " | `zarvo` key | value " + n(i) + " |\n"; }, "");
        case Shape::nestedQuotes:
            return repeatedLines(
                bytes, "",
                [&](int i) {
                    return "> Point " + n(i) + " of the *reply*.\n>\n> > The message it answers, quoted.\n> >\n" +
                           "> > > And the one before it.\n>\n";
                },
                "");
    }
    return {};
}

const char* shapeName(Shape shape) {
    switch (shape) {
        case Shape::sectioned: return "sectioned";
        case Shape::flatList: return "flat_list";
        case Shape::nestedList: return "nested_list";
        case Shape::orderedList: return "ordered_list";
        case Shape::taskList: return "task_list";
        case Shape::quote: return "quote";
        case Shape::codeBlock: return "code_block";
        case Shape::shortLines: return "short_lines";
        case Shape::tinyParagraphs: return "tiny_paragraphs";
        case Shape::table: return "table";
        case Shape::nestedQuotes: return "nested_quotes";
    }
    return "";
}

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

/// The answer area of a panel: a scroll area whose content stacks the answer.
struct AnswerArea {
    QScrollArea area;
    QWidget* content = new QWidget;
    QVBoxLayout* stack = new QVBoxLayout(content);

    AnswerArea() {
        area.setWidgetResizable(true);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        stack->setContentsMargins(12, 0, 12, 0);
        area.setWidget(content);
        area.resize(kPanelWidth, kViewportHeight);
        area.show();
        QCoreApplication::processEvents();
    }
    void toEnd() { area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum()); }
};

void BM_ColdRender(benchmark::State& state) {
    const std::string text =
        answerOfShape(static_cast<Shape>(state.range(0)), static_cast<std::size_t>(state.range(1)) * 1024);
    state.SetLabel(shapeName(static_cast<Shape>(state.range(0))));
    AnswerArea answer;
    double parse = 0;
    double worker = 0;
    double render = 0;
    double longest = 0;
    double growth = 0;
    int built = 0;
    int height = 0;
    int64_t round = 0;
    for (auto _ : state) {
        const PeakMemory memory;
        std::shared_ptr<const assistant::MarkdownRender> rendered;
        worker += bench::threadSeconds([&] { rendered = assistant::MarkdownRender::of(text); }) * 1000;
        ui::MarkdownBlockView* view = nullptr;
        testsupport::MainThreadSlices slices;
        const auto [parseSeconds, mainSeconds] = bench::timedInTurn(
            round++,
            [&] {
                const markdown::Document document = markdown::Document::parsing(text);
                benchmark::DoNotOptimize(document.childCount());
            },
            [&] {
                slices.run([&] {
                    view = new ui::MarkdownBlockView(std::move(rendered));
                    answer.stack->addWidget(view);
                });
                // Every pass of the event loop until the view is laid out in the area and painted.
                slices.settle();
            });
        built = view->textBlockCount();
        height = view->height();
        longest = std::max(longest, slices.longest());
        growth = std::max(growth, memory.growthMB());
        delete view;
        testsupport::MainThreadSlices().settle();
        parse += parseSeconds * 1000;
        render += mainSeconds * 1000;
        state.SetIterationTime(mainSeconds);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["parse_ms"] = parse / iterations;
    state.counters["worker_ms"] = worker / iterations;
    state.counters["main_ms"] = render / iterations;
    state.counters["main_per_parse"] = render / parse;
    state.counters["longest_slice_ms"] = longest;
    state.counters["peak_growth_MB"] = growth;
    state.counters["texts_built"] = built;
    state.counters["view_height"] = height;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_ColdRender)
    ->ArgNames({"shape", "KB"})
    ->Args({0, 5})
    ->Args({0, 20})
    ->Args({0, 50})
    ->Args({0, 200})
    ->ArgsProduct({{1, 2, 3, 4, 5, 7, 8}, {50, 200}})
    ->Args({6, 1024})
    ->Args({7, 1024})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

/// A long answer of one shape beside sections of the same size, each shown at once in an answer area
/// (its render made beforehand, as the worker makes it off the main thread, and not timed) until laid out and painted, the two
/// taking turns at going first: a long paragraph, table or code block is to cost what is near the
/// visible part, as sections do.
void BM_LongShapeAgainstSections(benchmark::State& state) {
    const auto shape = static_cast<Shape>(state.range(0));
    const auto bytes = static_cast<std::size_t>(state.range(1)) * 1024;
    const std::string sections = answerOfShape(Shape::sectioned, bytes);
    const std::string text = answerOfShape(shape, bytes);
    state.SetLabel(shapeName(shape));
    // Made once: the view keeps nothing of one showing for the next.
    const std::shared_ptr<const assistant::MarkdownRender> sectionsRendered = assistant::MarkdownRender::of(sections);
    const std::shared_ptr<const assistant::MarkdownRender> shapeRendered = assistant::MarkdownRender::of(text);
    AnswerArea sectionsArea;
    AnswerArea shapeArea;
    double sectionsMs = 0;
    double shapeMs = 0;
    double sectionsLongest = 0;
    double shapeLongest = 0;
    int64_t round = 0;
    for (auto _ : state) {
        std::shared_ptr<const assistant::MarkdownRender> sectionsRender = sectionsRendered;
        std::shared_ptr<const assistant::MarkdownRender> shapeRender = shapeRendered;
        ui::MarkdownBlockView* sectionsView = nullptr;
        ui::MarkdownBlockView* shapeView = nullptr;
        testsupport::MainThreadSlices sectionsSlices;
        testsupport::MainThreadSlices shapeSlices;
        const auto show = [](AnswerArea& area, std::shared_ptr<const assistant::MarkdownRender>& render,
                             ui::MarkdownBlockView*& view, testsupport::MainThreadSlices& slices) {
            return [&] {
                slices.run([&] {
                    view = new ui::MarkdownBlockView(std::move(render));
                    area.stack->addWidget(view);
                });
                slices.settle();
            };
        };
        const auto [sectionsSeconds, shapeSeconds] =
            bench::timedInTurn(round++, show(sectionsArea, sectionsRender, sectionsView, sectionsSlices),
                               show(shapeArea, shapeRender, shapeView, shapeSlices));
        sectionsMs += sectionsSeconds * 1000;
        shapeMs += shapeSeconds * 1000;
        sectionsLongest = std::max(sectionsLongest, sectionsSlices.longest());
        shapeLongest = std::max(shapeLongest, shapeSlices.longest());
        state.SetIterationTime(shapeSeconds);
        delete sectionsView;
        delete shapeView;
        testsupport::MainThreadSlices().settle();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["shape_ms"] = shapeMs / iterations;
    state.counters["sections_ms"] = sectionsMs / iterations;
    state.counters["shape_per_sections"] = sectionsMs > 0 ? shapeMs / sectionsMs : 0;
    state.counters["shape_longest_ms"] = shapeLongest;
    state.counters["sections_longest_ms"] = sectionsLongest;
}

BENCHMARK(BM_LongShapeAgainstSections)
    ->ArgNames({"shape", "KB"})
    ->ArgsProduct({{6, 7, 9}, {50, 200, 1024, 2048, 4096, 8192}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
/// An answer of one shape and size rendered by the worker and shown whole, measured above what the
/// process holds with its text: `render_x` is what the render holds once made, `peak_x` the most
/// resident while the worker made it and the view showed it, both as multiples of the text's size.
void BM_RenderMemory(benchmark::State& state) {
    const std::string text =
        answerOfShape(static_cast<Shape>(state.range(0)), static_cast<std::size_t>(state.range(1)) * 1024 * 1024);
    state.SetLabel(shapeName(static_cast<Shape>(state.range(0))));
    double held = 0;
    double peak = 0;
    double worker = 0;
    for (auto _ : state) {
        AnswerArea answer;
        if (!testsupport::resetResidentPeak()) return state.SkipWithError("the peak cannot be reset");
        const long long base = testsupport::residentBytes();
        std::shared_ptr<const assistant::MarkdownRender> rendered;
        worker = bench::threadSeconds([&] { rendered = assistant::MarkdownRender::of(text); }) * 1000;
        held = static_cast<double>(testsupport::residentBytes() - base);
        auto* view = new ui::MarkdownBlockView(std::move(rendered));
        answer.stack->addWidget(view);
        testsupport::MainThreadSlices().settle();
        peak = static_cast<double>(testsupport::residentPeakBytes() - base);
        delete view;
        testsupport::MainThreadSlices().settle();
    }
    const auto size = static_cast<double>(text.size());
    state.counters["render_x"] = held / size;
    state.counters["peak_x"] = peak / size;
    state.counters["peak_MB"] = peak / (1024.0 * 1024.0);
    state.counters["worker_ms"] = worker;
}

BENCHMARK(BM_RenderMemory)
    ->ArgNames({"shape", "MB"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 2, 4, 8}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double parseMs(const QString& text) {
    return bench::threadSeconds(
               [&] { benchmark::DoNotOptimize(markdown::Document::parsing(text.toStdString()).childCount()); }) *
           1000;
}

void BM_StreamingSnapshots(benchmark::State& state) {
    const QString text = QString::fromStdString(
        answerOfShape(static_cast<Shape>(state.range(0)), static_cast<std::size_t>(state.range(1)) * 1024));
    state.SetLabel(shapeName(static_cast<Shape>(state.range(0))));
    std::vector<double> perSnapshot;
    double growth = 0;
    double longestSlice = 0;
    double main = 0;
    double parse = 0;
    for (auto _ : state) {
        // The parse alone, once before the stream and once after it.
        parse += parseMs(text) / 2;

        const PeakMemory memory;
        AnswerArea answer;
        assistant::MarkdownRenderStore store(std::chrono::milliseconds(0));
        auto* view = new ui::StreamingMarkdownContentView(store.snapshot(), QString());
        answer.stack->addWidget(view);
        answer.stack->addStretch(1);
        // As the answer view follows the end: through every change of the scroll range.
        QObject::connect(answer.area.verticalScrollBar(), &QScrollBar::rangeChanged, &answer.area,
                         [&answer] { answer.toEnd(); });
        testsupport::MainThreadSlices().settle();

        QString live;
        bool published = false;
        QObject::connect(&store, &assistant::MarkdownRenderStore::snapshotChanged, view,
                         [&](const assistant::MarkdownRenderSnapshot& snapshot) {
                             published = true;
                             view->setContent(snapshot, live, live.size());
                             answer.toEnd();
                         });
        // Each slice counts for the snapshot published last; a slice that publishes one starts its
        // count (the slices before the first snapshot count for none).
        std::vector<double> snapshots;
        testsupport::MainThreadSlices slices([&](double slice) {
            if (std::exchange(published, false)) {
                snapshots.push_back(slice);
            } else if (!snapshots.empty()) {
                snapshots.back() += slice;
            }
        });
        // The stream pauses after every 64 fragments (832 bytes), long enough for a render.
        qsizetype fragments = 0;
        for (qsizetype at = 0; at < text.size(); at += 13) {
            slices.run([&] {
                const QStringView fragment = QStringView(text).mid(at, 13);
                const qsizetype shown = live.size();
                live += fragment;
                store.append(fragment);
                // As the answer view does: the live text until the first snapshot.
                view->setContent(store.snapshot(), live, shown);
                QCoreApplication::processEvents();
            });
            if (++fragments % 64 == 0) {
                // Until the text so far is shown, which may already be the case: a snapshot
                // published during the fragments above is not waited for again.
                while (store.snapshot().source.size() < live.size()) {
                    slices.pass(true);
                }
            }
        }
        slices.run([&] { store.finish(text); });
        while (!store.snapshot().isFinal) {
            slices.pass(true);
        }
        slices.settle();  // the final snapshot laid out and painted

        parse += parseMs(text) / 2;
        perSnapshot.insert(perSnapshot.end(), snapshots.begin(), snapshots.end());
        longestSlice = std::max(longestSlice, slices.longest());
        main += slices.total();
        growth = std::max(growth, memory.growthMB());
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["snapshots"] = static_cast<double>(perSnapshot.size()) / iterations;
    state.counters["median_ms"] = median(perSnapshot);
    state.counters["worst_ms"] = perSnapshot.empty() ? 0 : *std::max_element(perSnapshot.begin(), perSnapshot.end());
    state.counters["longest_slice_ms"] = longestSlice;
    state.counters["main_ms"] = main / iterations;
    state.counters["parse_ms"] = parse / iterations;
    state.counters["median_per_parse"] = parse > 0 ? median(perSnapshot) / (parse / iterations) : 0;
    state.counters["peak_growth_MB"] = growth;
}

BENCHMARK(BM_StreamingSnapshots)
    ->ArgNames({"shape", "KB"})
    ->ArgsProduct({{0, 1}, {50, 200}})
    ->ArgsProduct({{2, 3, 4, 6, 7, 8}, {50}})
    ->Args({5, 100})
    ->Args({1, 1024})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

/// A loopback server that streams an answer in fragments of 8 characters.
testsupport::LoopbackHttpServerThread& serverFor(const QString& answer) {
    auto* thread = new testsupport::LoopbackHttpServerThread;
    testsupport::ScriptedResponse response = testsupport::ScriptedResponse::eventStream();
    for (qsizetype at = 0; at < answer.size(); at += 8) {
        response.data(testsupport::delta("content", answer.mid(at, 8)));
    }
    response.done();
    thread->server().route("/v1/chat/completions", response);
    return *thread;
}

QString answerFor(int kind) {
    if (kind == 0) {
        // A base64 blob of a megabyte: one token without a break.
        QString blob;
        blob.reserve(1024 * 1024);
        const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
        for (int i = 0; i < 1024 * 1024; ++i) blob += alphabet[(i * 7 + i / 64) % 64];
        return blob;
    }
    return QString::fromStdString(answerOfSize(2 * 1024 * 1024));
}

/// kind 0: 1 MB single token, 1: 2 MB answer; panel 0: chat client alone, 1: client, model and view.
void BM_EndToEnd(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const bool panel = state.range(1) == 1;
    const QString text = answerFor(kind);
    testsupport::LoopbackHttpServerThread& server = serverFor(text);
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    platform::InMemoryDefaultsStore defaults;
    platform::InMemoryKeychainStore keychain;
    assistant::SettingsManager settings(defaults, keychain);
    settings.setApiBaseURL(server.server().baseUrl());
    settings.setApiKey("sk-bench");
    double stall = 0;
    for (auto _ : state) {
        assistant::AIService service(network);
        assistant::PresetPromptModel model("selected", service, settings, nullptr);
        std::unique_ptr<ui::ResponseView> view;
        if (panel) {
            view = std::make_unique<ui::ResponseView>(model, assistant::PinState::unpinned);
            view->resize(kPanelWidth, kViewportHeight + 40);
            view->show();
        }
        testsupport::StallMeter meter;
        QEventLoop loop;
        bool done = false;
        QObject::connect(&model.markdownRenderStore(), &assistant::MarkdownRenderStore::snapshotChanged, &loop,
                         [&](const assistant::MarkdownRenderSnapshot& snapshot) {
                             if (snapshot.isFinal) {
                                 done = true;
                                 QTimer::singleShot(0, &loop, &QEventLoop::quit);  // the final snapshot shown
                             }
                         });
        QObject::connect(&service, &assistant::AIService::isLoadingChanged, &loop, [&] {
            if (!service.isLoading() && !panel) loop.quit();
        });
        if (panel) {
            model.choosePrompt(assistant::CustomPrompt::make("", "bench", "Answer."));
        } else {
            service.sendRequest(assistant::chatSettings(settings), "", "selected");
        }
        loop.exec();
        if (panel) {
            QCoreApplication::processEvents();  // the paint of the final render
        }
        stall = std::max(stall, meter.longestMs());
        if (service.errorMessage()) return state.SkipWithError(qPrintable(*service.errorMessage()));
        if (service.responseText().size() != text.size()) return state.SkipWithError("fragments lost");
        if (panel && !done) return state.SkipWithError("no final render");
    }
    state.counters["longest_stall_ms"] = stall;
    state.counters["fragments"] = static_cast<double>((text.size() + 7) / 8);
}

BENCHMARK(BM_EndToEnd)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"answer", "panel"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

/// The answers too large for any panel to show whole: kind 0, `size` short lines ("a" and a line feed
/// each); 1, one token of `size` UTF-16 units without a break; then `size` bytes of: 2, `- item`
/// lines; 3, `- [ ] x` task items; 4, tiny paragraphs; 5, `---` lines.
QString floodAnswer(int kind, int size) {
    const auto repeated = [size](const char* unit) {
        const QString line = QString::fromLatin1(unit);
        return line.repeated(size / line.size());
    };
    switch (kind) {
        case 0: return QStringLiteral("a\n").repeated(size);
        case 2: return repeated("- item\n");
        case 3: return repeated("- [ ] x\n");
        case 4: return repeated("p\n\n");
        case 5: return repeated("---\n");
        default: break;
    }
    QString token;
    token.reserve(size);
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    for (int i = 0; i < size; ++i) token += alphabet[(i * 7 + i / 64) % 64];
    return token;
}

/// The answer as the panel meets it at its end: the live text
/// as plain text first, then the final render (made off the main thread, timed apart) as blocks;
/// then two seconds of the event loop at the end of the answer. Counters: the peak memory growth of
/// the whole (render included), the longest the main thread could not serve a 1 ms timer, and the
/// longest after the final render was handed to the view.
void BM_LargeAnswer(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const int size = static_cast<int>(state.range(1));
    double growth = 0;
    double stall = 0;
    double finalStall = 0;
    double worker = 0;
    for (auto _ : state) {
        const QString text = floodAnswer(kind, size);
        PeakMemory memory;
        {
            AnswerArea answer;
            std::optional<testsupport::StallMeter> meter(std::in_place);
            QEventLoop loop;
            auto* view = new ui::StreamingMarkdownContentView(assistant::MarkdownRenderSnapshot::empty(), QString());
            answer.stack->addWidget(view);
            answer.stack->addStretch(1);
            QTimer::singleShot(0, &loop, [&] {
                view->setContent(assistant::MarkdownRenderSnapshot::empty(), text, 0);
                answer.toEnd();
            });
            QTimer::singleShot(500, &loop, [&] {
                // The worker's part runs off the main thread in the panel: not a stall there, so the
                // meter stops before it and starts afresh after it.
                stall = std::max(stall, meter->longestMs());
                const auto t0 = Clock::now();
                assistant::MarkdownRenderSnapshot snapshot;
                snapshot.source = text;
                snapshot.isFinal = true;
                snapshot.render = assistant::MarkdownRender::of(text.toStdString());
                snapshot.topLevelBlockCount = static_cast<int64_t>(snapshot.render->blocks.size());
                worker = milliseconds(Clock::now() - t0);
                meter.emplace();
                view->setContent(snapshot, text, text.size());
                answer.toEnd();
            });
            QTimer::singleShot(2500, &loop, &QEventLoop::quit);
            loop.exec();
            finalStall = std::max(finalStall, meter->longestMs());
            stall = std::max(stall, finalStall);
        }
        growth = std::max(growth, memory.growthMB());
    }
    state.counters["peak_growth_MB"] = growth;
    state.counters["longest_stall_ms"] = stall;
    state.counters["final_stall_ms"] = finalStall;
    state.counters["worker_ms"] = worker;
}

BENCHMARK(BM_LargeAnswer)
    ->Args({0, 131'072})
    ->Args({0, 1'048'576})
    ->Args({1, 8'000'000})
    ->Args({2, 1'048'576})
    ->Args({2, 8'388'608})
    ->Args({3, 2'400'000})
    ->Args({4, 6'000'000})
    ->Args({5, 4'000'000})
    ->ArgNames({"kind", "size"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

/// Shows an answer with every kind of block once, so that the process's fonts and glyph caches are
/// set up, as they are in an assistant that has shown its panels before: each benchmark then counts
/// what every answer costs, not what the process's first one does.
void warmUp() {
    AnswerArea answer;
    auto* view = new ui::MarkdownBlockView(assistant::MarkdownRender::of(answerOfSize(4 * 1024)));
    answer.stack->addWidget(view);
    testsupport::MainThreadSlices().settle();
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The client logs one line per request on standard output; the results go to standard error.
    if (!std::freopen("/dev/null", "w", stdout)) return 1;
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    warmUp();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
