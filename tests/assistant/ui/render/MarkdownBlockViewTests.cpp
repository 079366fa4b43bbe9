#include "assistant/ui/render/MarkdownBlockView.h"

#include "assistant/render/MarkdownRender.h"
#include "assistant/ui/render/MarkdownCodeBlockView.h"
#include "assistant/ui/widgets/SelectableTextView.h"
#include "tests/support/AllocationCount.h"
#include "tests/support/AnswerSection.h"
#include "tests/support/WidgetParts.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace ui {
namespace {

/// Sections of a heading, a paragraph, a list, a code block and a quote, `count` times.
std::string longAnswer(int count) {
    std::string answer;
    for (int i = 0; i < count; ++i) {
        answer += "### Step " + std::to_string(i) + "\n\nSome *text* for step " + std::to_string(i) +
                  ", long enough to wrap over a line or two in a narrow panel of the assistant.\n\n"
                  "- one\n- two\n\n```sh\necho " +
                  std::to_string(i) + "\n```\n\n> quoted " + std::to_string(i) + "\n\n";
    }
    return answer;
}

/// How many texts the elements of a render hold.
int textsIn(const assistant::MarkdownElement& element) {
    if (element.as<assistant::TextElement>()) return 1;
    int count = 0;
    if (const auto* stack = element.as<assistant::StackElement>()) {
        for (const assistant::MarkdownElement& child : stack->children) count += textsIn(child);
    }
    return count;
}

int textsIn(const assistant::MarkdownRender& render) {
    int count = 0;
    for (std::size_t i = 0; i < render.blocks.size(); ++i) count += textsIn(*render.elementOf(i));
    return count;
}

/// The code cards built so far (shown or not).
QList<MarkdownCodeBlockView*> cardsOf(const MarkdownBlockView& view) {
    return view.findChildren<MarkdownCodeBlockView*>();
}

/// The answer area of a panel: a scroll area of the panel's size whose content holds the view.
struct Panel {
    QScrollArea area;
    MarkdownBlockView* view;

    explicit Panel(std::shared_ptr<const assistant::MarkdownRender> render) {
        auto* content = new QWidget;
        auto* stack = new QVBoxLayout(content);
        view = new MarkdownBlockView(std::move(render));
        stack->addWidget(view);
        stack->addStretch(1);
        area.setWidgetResizable(true);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setWidget(content);
        area.resize(420, 520);
        area.show();
        settle();
    }
    static void settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    QScrollBar& bar() { return *area.verticalScrollBar(); }
    /// Where a text of the view stands in the visible part.
    QPointF onScreen(int text) const {
        return view->mapTo(area.viewport(), view->textBlockRect(text).topLeft().toPoint());
    }
    /// A text whose top is in the visible part, below its top.
    int visibleText() const {
        for (int i = 0; i < view->textBlockCount(); ++i) {
            const QPointF at = onScreen(i);
            if (!view->textBlockRect(i).isNull() && at.y() > 100 && at.y() < 300) return i;
        }
        return -1;
    }
};

TEST(MarkdownBlockView, BuildsOnlyTheBlocksNearTheVisiblePartAndTheEnd) {
    const std::shared_ptr<const assistant::MarkdownRender> render = assistant::MarkdownRender::of(longAnswer(200));
    Panel panel(render);
    const int texts = textsIn(*render);
    EXPECT_GT(panel.view->textBlockCount(), 0);
    EXPECT_LT(panel.view->textBlockCount(), texts / 4);
    EXPECT_LT(cardsOf(*panel.view).size(), 200 / 4);

    // Scrolled to the middle: the blocks there are built and drawn, their code cards with them.
    panel.bar().setValue(panel.bar().maximum() / 2);
    Panel::settle();
    const int text = panel.visibleText();
    ASSERT_GE(text, 0);
    bool cardOnScreen = false;
    for (const MarkdownCodeBlockView* card : cardsOf(*panel.view)) {
        const QPoint at = card->mapTo(panel.area.viewport(), QPoint(0, 0));
        cardOnScreen = cardOnScreen || (card->isVisible() && at.y() >= 0 && at.y() < 520);
    }
    EXPECT_TRUE(cardOnScreen);
    EXPECT_LT(panel.view->textBlockCount(), texts / 2);
}

TEST(MarkdownBlockView, KeepsNothingForTheBlocksItDidNotBuild) {
    // What a shown view holds beyond its render, for answers of many tiny paragraphs: a block more
    // costs no more than where the layout counts it, whatever the view built near the end.
    const auto heldFor = [](int paragraphs) {
        std::string answer;
        for (int i = 0; i < paragraphs; ++i) answer += "p\n\n";
        const std::shared_ptr<const assistant::MarkdownRender> render = assistant::MarkdownRender::of(answer);
        const int64_t before = testsupport::allocatedBytes();
        Panel panel(render);
        return testsupport::allocatedBytes() - before;
    };
    // The first view sets up what the process keeps for any view after it (fonts, caches).
    heldFor(100);
    const int64_t shorter = heldFor(20'000);
    const int64_t longer = heldFor(40'000);
    EXPECT_LT(static_cast<double>(longer - shorter) / 20'000, 6);
}

TEST(MarkdownBlockView, ShowsOnlyTheCodeCardsNearTheVisiblePart) {
    Panel panel(assistant::MarkdownRender::of(longAnswer(200)));
    // Scrolled through the whole answer: every block was built once, with its code card.
    for (int value = 0; value < panel.bar().maximum(); value += 400) {
        panel.bar().setValue(value);
        Panel::settle();
    }
    panel.bar().setValue(panel.bar().maximum() / 2);
    Panel::settle();
    const QList<MarkdownCodeBlockView*> cards = cardsOf(*panel.view);
    ASSERT_GT(cards.size(), 150);
    int shown = 0;
    for (const MarkdownCodeBlockView* card : cards) {
        const QRect onScreen(card->mapTo(panel.area.viewport(), QPoint(0, 0)), card->size());
        if (onScreen.intersects(panel.area.viewport()->rect())) {
            EXPECT_TRUE(card->isVisible());
        }
        shown += card->isVisible() ? 1 : 0;
    }
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 20);
}

TEST(MarkdownBlockView, WhatIsOnScreenStaysPutWhileBlocksAboveGetTheirHeights) {
    Panel panel(assistant::MarkdownRender::of(longAnswer(200)));
    panel.bar().setValue(panel.bar().maximum());
    Panel::settle();
    for (int step = 0; step < 30; ++step) {
        const int text = panel.visibleText();
        ASSERT_GE(text, 0) << "step " << step;
        const QPointF before = panel.onScreen(text);
        const int value = panel.bar().value();
        panel.bar().setValue(value - 120);  // a wheel turn or two upwards
        Panel::settle();
        const int moved = value - panel.bar().value();
        // The text moved down by exactly what the area scrolled by the user, however the blocks
        // above changed their heights meanwhile.
        ASSERT_EQ(panel.onScreen(text).y(), before.y() + 120) << "step " << step << ", scrolled " << moved;
    }
}

// An answer taller than any widget may be (16,777,215 px) is scrolled to its end, its start and any
// part between: the view shows the part of itself around what is visible, and what is visible
// stays where it is when it shows another part.
TEST(MarkdownBlockView, AnAnswerTallerThanAWidgetMayBeIsScrolledEverywhere) {
    std::string answer;
    constexpr int kParagraphs = 700'000;
    for (int i = 1; i <= kParagraphs; ++i) answer += "L" + std::to_string(i) + "\n\n";
    Panel panel(assistant::MarkdownRender::of(answer));
    QWidget& viewport = *panel.area.viewport();
    // The numbers of the paragraphs whose line is whole on screen.
    const auto shown = [&] {
        std::vector<int> numbers;
        for (int i = 0; i < panel.view->textBlockCount(); ++i) {
            const QRectF rect = panel.view->textBlockRect(i);
            const QRect onScreen(panel.view->mapTo(&viewport, rect.topLeft().toPoint()), rect.size().toSize());
            if (!rect.isNull() && viewport.rect().contains(onScreen)) {
                numbers.push_back(panel.view->textBlock(i).text().mid(1).toInt());
            }
        }
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    };
    ASSERT_EQ(panel.view->height(), MarkdownBlockView::kTallestHeight);

    panel.bar().triggerAction(QAbstractSlider::SliderToMaximum);
    Panel::settle();
    ASSERT_FALSE(shown().empty());
    EXPECT_EQ(shown().back(), kParagraphs) << "the end";
    EXPECT_EQ(panel.bar().value(), panel.bar().maximum());

    panel.bar().triggerAction(QAbstractSlider::SliderToMinimum);
    Panel::settle();
    ASSERT_FALSE(shown().empty());
    EXPECT_EQ(shown().front(), 1) << "the start";

    // A wheel turn at a time, from just before where the view shows another part of the answer to
    // well past it: the text moves by exactly what the area scrolled, and the answer goes on.
    panel.bar().setValue(panel.view->height() * 3 / 4 - 2000);
    Panel::settle();
    int previousTop = shown().front();
    for (int step = 0; step < 40; ++step) {
        const int text = panel.visibleText();
        ASSERT_GE(text, 0) << "step " << step;
        const QPointF before = panel.onScreen(text);
        panel.bar().setValue(panel.bar().value() + 120);
        Panel::settle();
        ASSERT_EQ(panel.onScreen(text).y(), before.y() - 120) << "step " << step;
        const std::vector<int> numbers = shown();
        ASSERT_FALSE(numbers.empty()) << "step " << step;
        EXPECT_GT(numbers.front(), previousTop) << "step " << step;
        EXPECT_LE(numbers.front(), previousTop + 6) << "step " << step;
        previousTop = numbers.front();
    }
    EXPECT_GT(panel.bar().value(), 0);
    EXPECT_LT(panel.bar().value(), panel.view->height() * 3 / 4 - 2000) << "the view shows a later part";
}

TEST(MarkdownBlockView, SizesAskedForOtherWidthsLayNothingOut) {
    // Before it is laid out, its size hint builds no block.
    MarkdownBlockView alone(assistant::MarkdownRender::of(longAnswer(200)));
    EXPECT_GT(alone.sizeHint().height(), 520 * 10);
    EXPECT_EQ(alone.textBlockCount(), 0);

    // Shown in a scroll area, asked for its height at a width it does not have (the scroll area's
    // width without its scroll bar, the size hint's): what is laid out for its own width stays.
    Panel panel(assistant::MarkdownRender::of(longAnswer(200)));
    const int text = panel.visibleText();
    ASSERT_GE(text, 0);
    const QRectF placed = panel.view->textBlockRect(text);
    const int built = panel.view->textBlockCount();
    for (const int width : {panel.view->width() + 14, 400, 200}) {
        EXPECT_GT(panel.view->heightForWidth(width), 520 * 10) << width;
        EXPECT_EQ(panel.view->textBlockRect(text), placed) << width;
        EXPECT_EQ(panel.view->textBlockCount(), built) << width;
    }
    panel.view->sizeHint();
    EXPECT_EQ(panel.view->textBlockRect(text), placed);
}

TEST(MarkdownBlockView, ANewRenderKeepsWhatWasBuiltForTheBlocksItShares) {
    const std::string start = "# Title\n\nFirst paragraph.\n\n```sh\nls\n```\n\nThe last paragraph grows";
    const std::shared_ptr<const assistant::MarkdownRender> first = assistant::MarkdownRender::of(start);
    MarkdownBlockView view(first);
    view.resize(400, view.heightForWidth(400));
    ASSERT_EQ(view.textBlockCount(), 3);
    const TextBlockLayout* title = &view.textBlock(0);
    const TextBlockLayout* growing = &view.textBlock(2);
    MarkdownCodeBlockView* card = cardsOf(view).at(0);

    // The store shares the unchanged blocks; the grown one keeps its text layout, with the new text.
    const auto second = assistant::MarkdownRender::sharingBlocksOf(
        assistant::MarkdownRender::of(start + " and grows.\n\n- a new list"), first);
    view.setRender(second);
    view.resize(400, view.heightForWidth(400));
    ASSERT_EQ(view.textBlockCount(), 5);
    EXPECT_EQ(&view.textBlock(0), title);
    EXPECT_EQ(&view.textBlock(2), growing);
    EXPECT_EQ(growing->text(), "The last paragraph grows and grows.");
    EXPECT_EQ(cardsOf(view).at(0), card);

    // A block that changed its shape is built anew; the code card takes new code in place.
    view.setRender(assistant::MarkdownRender::of("# Title\n\n> First paragraph.\n\n```sh\nls -l\n```\n"));
    view.resize(400, view.heightForWidth(400));
    EXPECT_EQ(cardsOf(view).at(0), card);
    EXPECT_EQ(testsupport::part<SelectableTextView>(*card, "codeText")->text(), "ls -l\n");
    EXPECT_EQ(view.textBlock(1).text(), "First paragraph.");
}


/// `count` lines made by `line` from their number.
std::string lines(int count, const std::function<std::string(int)>& line) {
    std::string text;
    for (int i = 0; i < count; ++i) text += line(i);
    return text;
}

/// The index of the first text of the view that reads `text`, or -1.
int textIndex(const MarkdownBlockView& view, const QString& text) {
    for (int i = 0; i < view.textBlockCount(); ++i) {
        if (view.textBlock(i).text() == text) return i;
    }
    return -1;
}

TEST(MarkdownBlockView, LongListsQuotesParagraphsAndTablesAreBuiltOnlyNearTheVisiblePart) {
    const std::string quote = lines(600, [](int i) { return "> quoted paragraph " + std::to_string(i) + "\n>\n"; });
    const struct {
        const char* what;
        std::string answer;
    } cases[] = {
        {"a flat list", lines(1500, [](int i) { return "- item " + std::to_string(i) + "\n"; })},
        {"an ordered list", lines(1500, [](int i) { return std::to_string(i + 1) + ". step\n"; })},
        {"a task list", lines(1500, [](int i) { return "- [ ] task " + std::to_string(i) + "\n"; })},
        {"a nested list", lines(500, [](int i) { return "- top " + std::to_string(i) + "\n  - a\n  - b\n"; })},
        {"a quote", quote},
        {"a paragraph of many lines", lines(8000, [](int i) { return "line " + std::to_string(i) + " of *it*\n"; })},
        {"a long table",
         "| A | B |\n|---|---|\n" + lines(8000, [](int i) { return "| " + std::to_string(i) + " | b |\n"; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<const assistant::MarkdownRender> render = assistant::MarkdownRender::of(c.answer);
        Panel panel(render);
        panel.bar().setValue(panel.bar().maximum() / 2);
        Panel::settle();
        EXPECT_GT(panel.view->textBlockCount(), 0);
        EXPECT_LT(panel.view->textBlockCount(), textsIn(*render) / 4);
        qsizetype built = 0;
        for (int i = 0; i < panel.view->textBlockCount(); ++i) built += panel.view->textBlock(i).text().size();
        EXPECT_LT(built, static_cast<qsizetype>(c.answer.size() / 4)) << "characters of the texts built";
        // A text built and placed is in the middle of the visible part.
        bool middleShown = false;
        for (int i = 0; i < panel.view->textBlockCount(); ++i) {
            const QRectF rect = panel.view->textBlockRect(i);
            const int top = panel.view->mapTo(panel.area.viewport(), rect.topLeft().toPoint()).y();
            middleShown |= !rect.isNull() && top <= 320 && top + rect.height() >= 200;
        }
        EXPECT_TRUE(middleShown);
    }

    // The quote's bar runs unbroken down the visible part, past the space between its paragraphs.
    Panel panel(assistant::MarkdownRender::of(quote));
    panel.bar().setValue(panel.bar().maximum() / 2);
    Panel::settle();
    QImage drawn(panel.area.viewport()->size(), QImage::Format_RGB32);
    drawn.fill(Qt::black);
    panel.area.viewport()->render(&drawn);
    const int x = panel.view->mapTo(panel.area.viewport(), QPoint(1, 0)).x();
    for (int y = 0; y < drawn.height(); ++y) {
        ASSERT_NE(drawn.pixel(x, y), QColor(Qt::black).rgb()) << "row " << y;
    }
}

TEST(MarkdownBlockView, AStreamedListOrQuoteKeepsThePiecesItBuilt) {
    const auto items = [](int count) { return lines(count, [](int i) { return "- item " + std::to_string(i) + "\n"; }); };
    const auto quote = [](int count) {
        return lines(count, [](int i) { return "> quoted paragraph " + std::to_string(i) + "\n>\n"; });
    };
    const struct {
        const char* what;
        std::string before;
        std::string after;
        QString kept;
        int texts;
        QString added;
    } cases[] = {
        {"a list gaining an item", items(40), items(41), "item 3", 2 * 41, "item 40"},
        // The last part's bar now reaches down to the new one, and loses its padding below.
        {"a quote gaining a child", quote(3), quote(4), "quoted paragraph 2", 4, "quoted paragraph 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<const assistant::MarkdownRender> first = assistant::MarkdownRender::of(c.before);
        MarkdownBlockView view(first);
        view.resize(400, view.heightForWidth(400));
        const int kept = textIndex(view, c.kept);
        ASSERT_GE(kept, 0);
        // Marked, so the text it stays or is made anew tells.
        const_cast<TextBlockLayout&>(view.textBlock(kept)).setColor(Qt::red);

        view.setRender(assistant::MarkdownRender::sharingBlocksOf(assistant::MarkdownRender::of(c.after), first));
        view.resize(400, view.heightForWidth(400));
        EXPECT_EQ(view.textBlockCount(), c.texts);
        const int after = textIndex(view, c.kept);
        ASSERT_GE(after, 0);
        EXPECT_EQ(view.textBlock(after).color(), QColor(Qt::red));
        EXPECT_GE(textIndex(view, c.added), 0);
    }

    // The grown quote's bar runs unbroken from the first part's top to the last part's bottom.
    const std::shared_ptr<const assistant::MarkdownRender> first = assistant::MarkdownRender::of(quote(3));
    MarkdownBlockView view(first);
    view.resize(400, view.heightForWidth(400));
    view.setRender(assistant::MarkdownRender::sharingBlocksOf(assistant::MarkdownRender::of(quote(4)), first));
    view.resize(400, view.heightForWidth(400));
    QImage drawn(view.size(), QImage::Format_RGB32);
    drawn.fill(Qt::black);
    view.QWidget::render(&drawn);
    const int top = static_cast<int>(std::ceil(view.textBlockRect(0).top()));
    const int bottom = static_cast<int>(view.textBlockRect(3).bottom());
    for (int y = top; y < bottom; ++y) {
        ASSERT_NE(drawn.pixel(1, y), QColor(Qt::black).rgb()) << "row " << y;
    }
}

TEST(MarkdownBlockView, AListPlacedAgainAtAWidthItWasLaidOutForShapesNoTextAnew) {
    // Items with styled runs, so each is shaped to be measured, and a marker that stands on its
    // first baseline.
    MarkdownBlockView view(assistant::MarkdownRender::of(lines(40, [](int i) {
        return "- Check the **setting** number " + std::to_string(i) + " and restart `zarvo`\n";
    })));
    // A scroll area asks for the width with its scroll bar and without, again and again.
    const int height = view.heightForWidth(400);
    view.heightForWidth(380);
    const int64_t before = testsupport::allocationCount();
    EXPECT_EQ(view.heightForWidth(400), height);
    const int64_t made = testsupport::allocationCount() - before;
    // Laying a text out (shaping it) makes several objects; placing an item anew, a few in all.
    ASSERT_EQ(view.textBlockCount(), 2 * 40);
    EXPECT_LT(made, view.textBlockCount()) << "allocations while placing the list again";
}

TEST(MarkdownBlockView, AListLaidOutAtOneWidthIsPlacedAtAnotherItsLinesFitInWithoutShapingItsTextsAnew) {
    // A scroll area asks for the width without its scroll bar and then with it, and a layout for the
    // width of the size hint: items whose lines fit in each are shaped once. Before, each width
    // shaped every item and its marker again (2,081 allocations against 201 now): the first screens
    // of a streamed answer were laid out three times.
    const std::string list = lines(40, [](int i) {
        return "- Check the **setting** number " + std::to_string(i) + " and restart `zarvo`\n";
    });
    MarkdownBlockView view(assistant::MarkdownRender::of(list));
    view.heightForWidth(394);
    for (const int width : {400, 380}) {
        const int64_t before = testsupport::allocationCount();
        const int height = view.heightForWidth(width);
        const int64_t made = testsupport::allocationCount() - before;
        ASSERT_EQ(view.textBlockCount(), 2 * 40);
        // Shaping a text makes a few dozen objects; keeping where it stands at a width, a few.
        EXPECT_LT(made, 4 * view.textBlockCount()) << "allocations while placing the list at " << width;
        // Where it stands is where a view laid out only at that width puts it.
        MarkdownBlockView fresh(assistant::MarkdownRender::of(list));
        EXPECT_EQ(height, fresh.heightForWidth(width)) << width;
        view.resize(width, height);
        fresh.resize(width, height);
        for (int text = 0; text < view.textBlockCount(); ++text) {
            ASSERT_EQ(view.textBlockRect(text), fresh.textBlockRect(text)) << "text " << text << " at " << width;
        }
    }
}

/// The areas a widget is asked to paint.
class PaintedAreas : public QObject {
public:
    explicit PaintedAreas(QWidget& widget) { widget.installEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

TEST(MarkdownBlockView, ANewRenderRepaintsOnlyFromTheFirstBlockThatChanged) {
    const auto items = [](int count) { return lines(count, [](int i) { return "- item " + std::to_string(i) + "\n"; }); };
    const std::shared_ptr<const assistant::MarkdownRender> first = assistant::MarkdownRender::of(items(30));
    MarkdownBlockView view(first);
    view.resize(400, view.heightForWidth(400));
    view.show();
    QApplication::processEvents();
    const int lastItem = textIndex(view, "item 29");
    ASSERT_GE(lastItem, 0);
    const QRectF grown = view.textBlockRect(lastItem);

    // The last item grows, as a streamed list does: what stands above it is painted as it was.
    PaintedAreas areas(view);
    view.setRender(assistant::MarkdownRender::sharingBlocksOf(
        assistant::MarkdownRender::of(items(30) + "  and more\n"), first));
    QApplication::processEvents();
    EXPECT_TRUE(areas.painted.boundingRect().intersects(grown.toAlignedRect()));
    EXPECT_GE(areas.painted.boundingRect().top(), static_cast<int>(grown.top()) - 10);
}

TEST(MarkdownBlockView, WhatIsOnScreenOfALongParagraphIsDrawnAtOnce) {
    // One paragraph of 600 KB, a link on each of its lines, looked at from its end at once: drawn
    // on the first turn, its lines near the end laid out a piece at a time.
    Panel panel(assistant::MarkdownRender::of(lines(12000, [](int i) {
        return "See [reference " + std::to_string(i) + "](https://example.test/" + std::to_string(i) + ") here\n";
    })));
    panel.bar().setValue(panel.bar().maximum());
    QApplication::processEvents();

    QImage drawn(panel.area.viewport()->size(), QImage::Format_RGB32);
    drawn.fill(Qt::black);
    panel.area.viewport()->render(&drawn);
    // The lines are short: the right edge shows the background.
    int rowsWithText = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (drawn.pixel(x, y) != drawn.pixel(drawn.width() - 1, y)) {
                ++rowsWithText;
                break;
            }
        }
    }
    EXPECT_GT(rowsWithText, drawn.height() / 2);
}

TEST(MarkdownBlockView, EstimatesTheHeightOfAnAnswerWithinAFewPercent) {
    const std::string english = testsupport::answerSection();
    const std::string chinese =
        "## 第一步：检查配置\n\n请确认 `apiBaseURL` 以 `/v1` 结尾，否则每个请求都会发到错误的路径上。"
        "如果仍然失败，请把错误信息贴出来，我们再继续排查。\n\n"
        "- 打开设置窗口\n- 粘贴密钥，它会保存在钥匙串中\n- 选择一个模型\n\n"
        "> 提示：可以把面板固定住，这样点击别处时它不会关闭。\n\n";
    const struct {
        const char* what;
        std::string answer;
    } cases[] = {
        {"sections", lines(60, [&](int) { return english; })},
        {"Chinese sections", lines(80, [&](int) { return chinese; })},
        {"a list", lines(800, [](int i) { return "- Check the **setting** " + std::to_string(i) + " and restart it\n"; })},
        {"a paragraph of short lines", lines(800, [](int i) { return "line " + std::to_string(i) + " with *stress* here\n"; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MarkdownBlockView view(assistant::MarkdownRender::of(c.answer));
        const double estimated = view.sizeHint().height();
        const double exact = view.heightForWidth(400);
        EXPECT_NEAR(estimated / exact, 1.0, 0.05) << estimated << " estimated, " << exact << " laid out";
    }
}

/// How far below its top the first line of a text has its baseline, laid out as the text is.
qreal baselineOf(const TextBlockLayout& text) {
    QTextLayout layout(text.text().section('\n', 0, 0), text.font());
    layout.setFormats(text.formats());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    return line.ascent();
}

TEST(MarkdownBlockView, ListMarkersStandOnTheBaselineOfTheirItemsFirstLine) {
    const struct {
        const char* answer;
        const char* marker;
        const char* item;
    } cases[] = {
        {"- item", "•", "item"},
        {"10. ten\n11. eleven", "10.", "ten"},
        {"- [ ] a task", "•", "a task"},
        {"- **bold** first\n  and a second line", "•", "bold first\nand a second line"},
        {"> - quoted", "•", "quoted"},
        {"- 中文的项目", "•", "中文的项目"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        MarkdownBlockView view(assistant::MarkdownRender::of(c.answer));
        view.resize(400, view.heightForWidth(400));
        const int marker = textIndex(view, QString::fromUtf8(c.marker));
        const int item = textIndex(view, QString::fromUtf8(c.item));
        ASSERT_GE(marker, 0);
        ASSERT_GE(item, 0);
        EXPECT_NEAR(view.textBlockRect(marker).top() + baselineOf(view.textBlock(marker)),
                    view.textBlockRect(item).top() + baselineOf(view.textBlock(item)), 0.5);
    }
}

}  // namespace
}  // namespace ui
