// What the render benchmark counts as the main thread's work: every pass of the event loop that an
// answer's events cause, and every slice of work, also the ones after a handler returns.
#include "tests/support/MainThreadWork.h"

#include "assistant/render/MarkdownRender.h"
#include "assistant/ui/render/MarkdownBlockView.h"

#include <QApplication>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui {
namespace {

/// Counts the paints of a widget at each height.
class PaintWatch : public QObject {
public:
    std::vector<int> heights;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            heights.push_back(static_cast<QWidget*>(watched)->height());
        }
        return false;
    }
};

/// Spins until this thread has used `ms` milliseconds of CPU time.
void busyFor(double ms) {
    const double until = testsupport::threadCpuMs() + ms;
    while (testsupport::threadCpuMs() < until) {
    }
}

TEST(MainThreadWork, SettlingLeavesAnAnswerLaidOutInItsAreaAndPainted) {
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text +=
            "## Part " + std::to_string(i) + "\n\nA paragraph with *emphasis* and `code` in it.\n\n- one\n- two\n\n";
    }
    QScrollArea area;
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    area.setWidgetResizable(true);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setWidget(content);
    area.resize(420, 520);
    area.show();
    testsupport::MainThreadSlices().settle();

    auto* view = new MarkdownBlockView(assistant::MarkdownRender::of(text));
    PaintWatch paints;
    view->installEventFilter(&paints);
    stack->addWidget(view);
    testsupport::MainThreadSlices slices;
    slices.settle();

    // One pass of the event loop is not enough: the scroll area takes the view's height on a later one.
    EXPECT_GT(slices.slices().size(), 2u);
    EXPECT_GT(view->height(), 10 * 520);
    EXPECT_EQ(view->height(), view->heightForWidth(view->width()));
    EXPECT_EQ(content->height(), view->height() + stack->contentsMargins().top() + stack->contentsMargins().bottom());
    ASSERT_FALSE(paints.heights.empty());
    EXPECT_EQ(paints.heights.back(), view->height());
    // Nothing is left to do.
    const std::size_t passes = slices.slices().size();
    slices.settle();
    EXPECT_EQ(slices.slices().size(), passes + 1);
}

TEST(MainThreadWork, EverySliceIsTimedAlsoTheWorkAHandlerLeavesForLater) {
    std::vector<double> told;
    testsupport::MainThreadSlices slices([&](double slice) { told.push_back(slice); });
    slices.run([] {
        // As a snapshot's handler leaves its layout and paint to later passes of the event loop.
        QTimer::singleShot(0, [] { busyFor(30); });
        busyFor(5);
    });
    slices.settle();

    ASSERT_GE(told.size(), 3u);  // the handler, the pass that runs the posted work, the empty pass
    EXPECT_EQ(told, slices.slices());
    EXPECT_GE(told.front(), 5);
    EXPECT_LT(told.front(), 30);
    EXPECT_GE(slices.longest(), 30);
    EXPECT_GE(slices.total(), 35);
}

}  // namespace
}  // namespace ui
