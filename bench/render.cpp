// Main-thread time of one answer render (parse, element tree, widgets, their layout at the panel's
// width and the paint of the visible part) against the parse alone, on the same answer in the same
// run, for answers of 5, 20 and 50 KB. Runs on Qt's offscreen platform.
#include "assistant/ui/render/MarkdownBlockView.h"

#include "Markdown/Base/Document.h"

#include <QApplication>
#include <QEvent>
#include <QString>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

constexpr int kPanelWidth = 420;
constexpr int kViewportHeight = 520;

/// What a chat model answers: headings, short paragraphs with inline styles and links, numbered
/// steps with nested bullets, code, a quote and a table; cut at a block boundary near `bytes`.
std::string answerOfSize(std::size_t bytes) {
    const std::string section =
        "### 1. Check the **configuration**\n\n"
        "Make sure `apiBaseURL` ends with `/v1`, otherwise *every* request goes to the wrong path. See "
        "[the docs](https://example.test/docs) for the details of the endpoint.\n\n"
        "1. Open the settings\n2. Paste the key\n   - it is stored in the keyring\n   - never on disk\n"
        "3. Pick a model\n\n"
        "```python\nimport json\n\ndef load(path):\n    with open(path) as f:\n        return json.load(f)\n```\n\n"
        "> Tip: you can *pin* the panel so that it stays open.\n\n"
        "| Step | Time |\n|---|---|\n| parse | 2 ms |\n| render | 5 ms |\n\n"
        "That's it -- let me know if it works, or paste the error message and we will go on from there.\n\n";
    std::string answer;
    while (answer.size() + section.size() <= bytes) {
        answer += section;
    }
    return answer;
}

double seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

void BM_RenderAgainstParse(benchmark::State& state) {
    const std::string text = answerOfSize(static_cast<std::size_t>(state.range(0)) * 1024);
    const QString source = QString::fromStdString(text);
    // The visible part of a panel, as the scroll area's viewport that holds the answer.
    QWidget viewport;
    viewport.resize(kPanelWidth, kViewportHeight);
    viewport.show();
    QCoreApplication::processEvents();
    double parse = 0;
    double render = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        {
            const markdown::Document document = markdown::Document::parsing(text);
            benchmark::DoNotOptimize(document.childCount());
        }
        const auto t1 = std::chrono::steady_clock::now();
        auto* view = new ui::MarkdownBlockView(assistant::MarkdownRender::of(text), &viewport);
        view->setGeometry(0, 0, kPanelWidth, view->heightForWidth(kPanelWidth));
        view->show();
        QCoreApplication::processEvents();  // layout requests and the paint of the visible part
        const auto t2 = std::chrono::steady_clock::now();
        delete view;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        parse += seconds(t1 - t0);
        render += seconds(t2 - t1);
        state.SetIterationTime(seconds(t2 - t1));
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["parse_ms"] = parse / iterations * 1000;
    state.counters["render_ms"] = render / iterations * 1000;
    state.counters["ratio"] = render / parse;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_RenderAgainstParse)->Arg(5)->Arg(20)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
