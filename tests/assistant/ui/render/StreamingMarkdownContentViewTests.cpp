#include "assistant/ui/render/StreamingMarkdownContentView.h"

#include "assistant/render/MarkdownRenderStore.h"

#include "assistant/ui/render/MarkdownBlockView.h"
#include "assistant/ui/render/MarkdownCodeBlockView.h"
#include "assistant/ui/widgets/SelectableTextView.h"
#include "tests/support/AllocationCount.h"
#include "tests/support/ResidentMemory.h"
#include "tests/support/StallMeter.h"
#include "tests/support/WidgetParts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace ui {
namespace {

using assistant::MarkdownPresentationMode;
using assistant::MarkdownRenderSnapshot;

MarkdownRenderSnapshot snapshotOf(const QString& source, MarkdownPresentationMode mode) {
    return {source, 1, false, mode, {}};
}

/// The texts a block view shows, in document order.
QStringList textsIn(const MarkdownBlockView& view) {
    QStringList texts;
    for (int i = 0; i < view.textBlockCount(); ++i) {
        texts << view.textBlock(i).text();
    }
    return texts;
}

int indexOf(const MarkdownBlockView& view, const QString& text) {
    return static_cast<int>(textsIn(view).indexOf(text));
}

/// Lays a widget out at a width, as a scroll area would.
void layOutAt(QWidget& widget, int width) {
    widget.resize(width, widget.heightForWidth(width));
    widget.show();
    QApplication::processEvents();
}

/// The answer area of a panel: a scroll area whose content stacks the answer, kept at its end.
struct AnswerArea {
    QScrollArea area;
    QWidget* content = new QWidget;
    QVBoxLayout* stack = new QVBoxLayout(content);
    StreamingMarkdownContentView* view =
        new StreamingMarkdownContentView(assistant::MarkdownRenderSnapshot::empty(), QString());

    AnswerArea() {
        area.setWidgetResizable(true);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        stack->setContentsMargins(12, 0, 12, 0);
        stack->addWidget(view);
        stack->addStretch(1);
        area.setWidget(content);
        area.resize(420, 520);
        area.show();
        QApplication::processEvents();
    }
    void toEnd() { area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum()); }
};

/// One token of `length` UTF-16 units without a break.
QString tokenOf(int length) {
    QString token;
    token.reserve(length);
    for (int i = 0; i < length; ++i) token += QChar(u'A' + static_cast<char16_t>((i * 7 + i / 64) % 26));
    return token;
}

/// The final snapshot of `text`, rendered as the store's worker renders it.
MarkdownRenderSnapshot finalSnapshotOf(const QString& text) {
    MarkdownRenderSnapshot snapshot;
    snapshot.source = text;
    snapshot.isFinal = true;
    snapshot.render = assistant::MarkdownRender::of(text.toStdString());
    snapshot.topLevelBlockCount = snapshot.render->topLevelBlockCount;
    return snapshot;
}

/// Runs the event loop for `ms` milliseconds.
void runEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

/// Receives the links the answer hands to the system.
class LinkSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

/// `count` lines made by `line` from their number.
QString lines(int count, const std::function<QString(int)>& line) {
    QString text;
    for (int i = 0; i < count; ++i) text += line(i);
    return text;
}

/// Streams `text` into `answer` a snapshot every `step` characters, each rendered as the render store
/// renders it (the fallback policy says how it is shown, and it shares blocks with the render before
/// it), with the area held at its top; then gives the final render and scrolls to the end.
void streamHeldAtTheTop(AnswerArea& answer, const QString& text, qsizetype step) {
    std::shared_ptr<const assistant::MarkdownRender> previous;
    const auto give = [&](qsizetype end, bool isFinal) {
        MarkdownRenderSnapshot snapshot = assistant::MarkdownRenderStore::defaultParser(text.first(end), isFinal);
        snapshot.render = assistant::MarkdownRender::sharingBlocksOf(std::move(snapshot.render), previous);
        previous = snapshot.render;
        answer.view->setContent(snapshot, text.first(end), end);
        for (int i = 0; i < 4; ++i) QApplication::processEvents();
        answer.area.verticalScrollBar()->setValue(0);
    };
    for (qsizetype end = step; end < text.size(); end += step) give(end, false);
    give(text.size(), true);
    for (int i = 0; i < 4; ++i) {
        answer.toEnd();
        QApplication::processEvents();
    }
}

/// The code text of each code card a block view built.
std::vector<const SelectableTextView*> codeTextsIn(const MarkdownBlockView& view) {
    std::vector<const SelectableTextView*> texts;
    for (const MarkdownCodeBlockView* card : view.findChildren<MarkdownCodeBlockView*>()) {
        texts.push_back(testsupport::part<SelectableTextView>(*card, "codeText"));
    }
    return texts;
}

TEST(StreamingMarkdownContentView, ACodeBlockThatGrewOutOfSightEndsAsAFreshViewShowsIt) {
    const QString paragraphs = lines(30, [](int i) {
        return QStringLiteral("Paragraph %1 says something about the setting, long enough to wrap.\n\n").arg(i);
    });
    const auto code = [](int count, const QString& indent) {
        return lines(count, [&](int i) { return indent + QStringLiteral("echo \"step %1 of the script\"\n").arg(i); });
    };
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"an indented code block", paragraphs + code(11, "    ")},
        {"a fenced block in a quote", paragraphs + "> ```sh\n" + code(10, "> ") + "> ```\n"},
        {"a fence on an item's marker line", paragraphs + "1. ```bash\n" + code(10, "   ") + "   ```\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AnswerArea streamed;
        streamHeldAtTheTop(streamed, c.text, 60);
        AnswerArea fresh;
        fresh.view->setContent(finalSnapshotOf(c.text), c.text, c.text.size());
        for (int i = 0; i < 4; ++i) {
            fresh.toEnd();
            QApplication::processEvents();
        }
        const MarkdownBlockView* view = streamed.view->blockView();
        const MarkdownBlockView* expected = fresh.view->blockView();
        ASSERT_NE(view, nullptr);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(view->height(), expected->height());
        // Every text the fresh view placed stands where it does there.
        const QStringList texts = textsIn(*view);
        for (int i = 0; i < expected->textBlockCount(); ++i) {
            const QRectF placed = expected->textBlockRect(i);
            if (placed.isNull()) continue;
            const int same = static_cast<int>(texts.indexOf(expected->textBlock(i).text()));
            ASSERT_GE(same, 0) << expected->textBlock(i).text().toStdString();
            EXPECT_EQ(view->textBlockRect(same), placed) << expected->textBlock(i).text().toStdString();
        }
        // The code card is as tall as the fresh one, and shows all of its lines.
        const std::vector<const SelectableTextView*> shownCode = codeTextsIn(*view);
        const std::vector<const SelectableTextView*> freshCode = codeTextsIn(*expected);
        ASSERT_EQ(shownCode.size(), 1u);
        ASSERT_EQ(freshCode.size(), 1u);
        EXPECT_TRUE(shownCode[0]->isVisible());
        EXPECT_EQ(shownCode[0]->text(), freshCode[0]->text());
        const QWidget* card = shownCode[0]->parentWidget();
        const QWidget* freshCard = freshCode[0]->parentWidget();
        EXPECT_EQ(card->y(), freshCard->y());
        EXPECT_EQ(card->height(), freshCard->height());
        EXPECT_EQ(shownCode[0]->height(), freshCode[0]->height());
        EXPECT_GE(shownCode[0]->height(), shownCode[0]->heightForWidth(shownCode[0]->width()));
    }
}

TEST(StreamingMarkdownContentView, ChoosesBetweenMarkdownAndPlainText) {
    struct Case {
        MarkdownRenderSnapshot snapshot;
        QString live;
        bool markdown;
        QString shown;
    };
    const std::vector<Case> cases = {
        {MarkdownRenderSnapshot::empty(), "**live", false, "**live"},
        {snapshotOf("```\ncode", MarkdownPresentationMode::plainText), "```\ncode\n```\nmore", false, "```\ncode"},
        {snapshotOf("**done**", MarkdownPresentationMode::markdown), "**done** and more", true, "**done**"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.live.toStdString());
        StreamingMarkdownContentView view(c.snapshot, c.live);
        ASSERT_EQ(view.blockView() != nullptr, c.markdown);
        ASSERT_EQ(view.plainTextView() != nullptr, !c.markdown);
        if (c.markdown) {
            EXPECT_EQ(view.snapshot().source, c.shown);
            ASSERT_NE(view.blockView()->render(), nullptr);
            EXPECT_EQ(view.blockView()->render()->blocks.size(), 1u);
        } else {
            EXPECT_EQ(view.plainTextView()->text(), c.shown);
            EXPECT_TRUE(view.plainTextView()->isSelectable());
            EXPECT_TRUE(view.plainTextView()->fillsWidth());
        }
    }
}

TEST(StreamingMarkdownContentView, BuildsAgainOnlyWhenWhatIsShownChanges) {
    StreamingMarkdownContentView view(MarkdownRenderSnapshot::empty(), "Hel");
    SelectableTextView* plain = view.plainTextView();
    view.setContent(MarkdownRenderSnapshot::empty(), "Hello");
    EXPECT_EQ(view.plainTextView(), plain);
    EXPECT_EQ(plain->text(), "Hello");

    const MarkdownRenderSnapshot rendered = snapshotOf("Hello", MarkdownPresentationMode::markdown);
    view.setContent(rendered, "Hello");
    MarkdownBlockView* blocks = view.blockView();
    ASSERT_NE(blocks, nullptr);
    EXPECT_EQ(view.plainTextView(), nullptr);
    EXPECT_TRUE(plain->isHidden());  // the old plain text is no longer shown

    view.setContent(rendered, "Hello, world");
    EXPECT_EQ(view.blockView(), blocks);
    view.setContent(MarkdownRenderSnapshot::empty(), "");
    EXPECT_EQ(view.blockView(), nullptr);
    EXPECT_EQ(view.plainTextView()->text(), "");
}

/// The allocations of falling back to plain text, until it is laid out, after a list of `items`
/// lines streamed as Markdown, a snapshot every two hundred lines; the snapshot that falls back
/// ends inside a bold run.
int64_t allocationsOfALateFallback(int items) {
    AnswerArea answer;
    QString text;
    std::shared_ptr<const assistant::MarkdownRender> shown;
    for (int i = 0; i < items; ++i) {
        text += QStringLiteral("- Check the setting number %1 and restart the service after it\n").arg(i);
        if (i % 200 == 199) {
            MarkdownRenderSnapshot snapshot = snapshotOf(text, MarkdownPresentationMode::markdown);
            snapshot.render =
                assistant::MarkdownRender::sharingBlocksOf(assistant::MarkdownRender::of(text.toStdString()), shown);
            shown = snapshot.render;
            answer.view->setContent(snapshot, text, text.size());
            answer.toEnd();
            QApplication::processEvents();
        }
    }
    text += QStringLiteral("- Check the **setting");
    const int64_t before = testsupport::allocationCount();
    answer.view->setContent(snapshotOf(text, MarkdownPresentationMode::plainText), text, text.size());
    answer.toEnd();
    QApplication::processEvents();
    for (int turn = 0; turn < 100 && answer.view->plainTextView()->textBlock(0).isLayingOut(); ++turn) {
        QApplication::processEvents();
    }
    const int64_t made = testsupport::allocationCount() - before;
    EXPECT_EQ(answer.view->plainTextView()->text(), text);
    EXPECT_FALSE(answer.view->plainTextView()->textBlock(0).isLayingOut());
    return made;
}

TEST(StreamingMarkdownContentView, WhatIsOnScreenWhileAnAnswerStreamsIsItsWholeDrawing) {
    // Each render repaints only what changed: what the screen holds is what drawing it all gives.
    // Answers shorter than the area, so that no scrolling paints it all anew.
    const QString quote = QStringLiteral("> Quoted line of the *source*.\n>\n> Another line, quoted.\n>\n"
                                         "> The last one, which grows and wraps over the width of the area.\n");
    const QString list = QStringLiteral("- Check the **setting**\n- Restart `zarvo`\n- Then check it again, "
                                        "and once more, until it wraps over the width of the area\n");
    for (const QString& text : {quote, list}) {
        AnswerArea answer;
        std::shared_ptr<const assistant::MarkdownRender> shown;
        for (qsizetype end = 7; end <= text.size(); end += 7) {
            MarkdownRenderSnapshot snapshot = snapshotOf(text.first(end), MarkdownPresentationMode::markdown);
            snapshot.render = assistant::MarkdownRender::sharingBlocksOf(
                assistant::MarkdownRender::of(snapshot.source.toStdString()), shown);
            shown = snapshot.render;
            answer.view->setContent(snapshot, text.first(end), end);
            for (int i = 0; i < 4; ++i) QApplication::processEvents();
            const QImage onScreen = answer.area.screen()->grabWindow(answer.area.winId()).toImage();
            const QImage drawn = answer.area.grab().toImage();
            ASSERT_EQ(onScreen.convertToFormat(QImage::Format_RGB32), drawn.convertToFormat(QImage::Format_RGB32))
                << "after " << end << " characters";
        }
        ASSERT_EQ(answer.area.verticalScrollBar()->maximum(), 0) << "the answer is to fit the area";
    }
}

TEST(StreamingMarkdownContentView, TheFinalRenderKeepsNoPlainCopyOfTheAnswer) {
    AnswerArea answer;
    const QString text = QStringLiteral("- one\n- two\n- three\n");
    // The live text before the first render, then the renders.
    answer.view->setContent(MarkdownRenderSnapshot::empty(), text.first(8), 0);
    answer.view->setContent(snapshotOf(text.first(12), MarkdownPresentationMode::markdown), text, 8);
    answer.view->setContent(finalSnapshotOf(text), text, text.size());
    QApplication::processEvents();
    ASSERT_NE(answer.view->blockView(), nullptr);
    // The plain text hidden behind the blocks, which a final render never falls back to.
    const auto plain = answer.view->findChildren<SelectableTextView*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(plain.size(), 1);
    EXPECT_TRUE(plain[0]->isHidden());
    EXPECT_EQ(plain[0]->text(), QString());
}

TEST(StreamingMarkdownContentView, FallingBackToPlainTextLateCostsTheSameForALongerAnswer) {
    // Laying out a line makes several objects: laying out the whole text then would double them.
    const int64_t shorter = allocationsOfALateFallback(1000);
    const int64_t longer = allocationsOfALateFallback(2000);
    EXPECT_LT(static_cast<double>(longer), 1.3 * static_cast<double>(shorter)) << shorter << " then " << longer;
}

TEST(StreamingMarkdownContentView, APlainTextSnapshotGivenAgainKeepsItsSelection) {
    AnswerArea answer;
    const MarkdownRenderSnapshot open = snapshotOf("Some text\n```\ncode so far", MarkdownPresentationMode::plainText);
    QString live = open.source;
    answer.view->setContent(open, live);
    QApplication::processEvents();
    SelectableTextView* plain = answer.view->plainTextView();
    ASSERT_NE(plain, nullptr);
    plain->selectAll();
    ASSERT_EQ(plain->selectedText(), open.source);

    // Fragments arrive while the snapshot stays (copies of it share its text, as the store's do).
    for (const QString& fragment : {QStringLiteral(" and"), QStringLiteral(" more")}) {
        const qsizetype shown = live.size();
        live += fragment;
        const MarkdownRenderSnapshot same = open;
        answer.view->setContent(same, live, shown);
        QApplication::processEvents();
        EXPECT_EQ(plain->selectedText(), open.source);
    }

    // A new snapshot is a new text.
    answer.view->setContent(snapshotOf(live, MarkdownPresentationMode::plainText), live, live.size());
    EXPECT_EQ(plain->text(), live);
    EXPECT_EQ(plain->selectedText(), QString());
}

TEST(StreamingMarkdownContentView, RendersARealisticAnswer) {
    const QString answer = QString::fromUtf8(
        "# 修复步骤\n"
        "\n"
        "The *request* fails because the **base URL** lacks `/v1`. See [the guide](https://example.test/guide) "
        "or [this](file:///etc/passwd).\n"
        "\n"
        "3. Open the settings\n"
        "4. Paste the key:\n"
        "   ```bash\n"
        "   export KEY=sk-test\n"
        "   ```\n"
        "   - stored in the keyring\n"
        "   - never on disk\n"
        "\n"
        "> Note: <b>raw</b> markup stays text.\n"
        "> - quoted\n"
        "\n"
        "| Step | Time |\n"
        "|---|---|\n"
        "| parse | 2 ms |\n"
        "\n"
        "---\n"
        "\n"
        "```python\n"
        "print('done')\n"
        "```\n"
        "\n"
        "A long word: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa[^1]\n"
        "\n"
        "[^1]: https://example.test/source\n");
    StreamingMarkdownContentView view(snapshotOf(answer, MarkdownPresentationMode::markdown), answer);
    layOutAt(view, 360);

    const MarkdownBlockView* blocks = view.blockView();
    ASSERT_NE(blocks, nullptr);
    const QStringList texts = textsIn(*blocks);
    for (const QString& expected :
         {QString::fromUtf8("修复步骤"), QString("3."), QString("4."), QString("Open the settings"),
          QString::fromUtf8("•"), QString("stored in the keyring"), QString("Note: <b>raw</b> markup stays text."),
          QString("Step\nTime\nparse | 2 ms"), QString("[^1]: https://example.test/source")}) {
        EXPECT_TRUE(texts.contains(expected)) << expected.toStdString();
    }

    const TextBlockLayout& heading = blocks->textBlock(indexOf(*blocks, QString::fromUtf8("修复步骤")));
    const TextBlockLayout& item = blocks->textBlock(indexOf(*blocks, "Open the settings"));
    EXPECT_GT(heading.font().pixelSize(), item.font().pixelSize());
    EXPECT_TRUE(heading.font().bold());
    EXPECT_FALSE(blocks->textBlock(indexOf(*blocks, "3.")).isSelectable());
    EXPECT_TRUE(item.isSelectable());

    // Inside the quote a paragraph keeps its own colour; list markers take the quote's, dimmed.
    EXPECT_EQ(blocks->textBlock(indexOf(*blocks, "Note: <b>raw</b> markup stays text.")).color(),
              QColor(199, 199, 204));
    const QColor quotedMarker = blocks->textBlock(static_cast<int>(texts.lastIndexOf(QString::fromUtf8("•")))).color();
    EXPECT_EQ(quotedMarker.rgb(), QColor(142, 142, 147).rgb());
    EXPECT_LT(quotedMarker.alphaF(), 1.0);

    const QList<MarkdownCodeBlockView*> cards = blocks->findChildren<MarkdownCodeBlockView*>();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(testsupport::part<SelectableTextView>(*cards[0], "codeText")->text(), "export KEY=sk-test\n");
    EXPECT_EQ(testsupport::part<SelectableTextView>(*cards[1], "languageLabel")->text(), "python");
    QTest::mouseClick(testsupport::part<QAbstractButton>(*cards[1], "copyCodeButton"), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "print('done')\n");

    // The quote's bar and the thematic break's line are drawn: over black, the bar is three columns
    // of one colour beside the quote, the line one row of one colour across the whole width.
    QImage drawn(blocks->size(), QImage::Format_RGB32);
    drawn.fill(Qt::black);
    view.blockView()->QWidget::render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());  // no code cards
    const auto uniform = [&](QPoint from, QPoint step, int count) {
        const QRgb first = drawn.pixel(from);
        for (int i = 1; i < count; ++i) {
            if (drawn.pixel(from + step * i) != first) return false;
        }
        return first != qRgb(0, 0, 0);
    };
    const QRect quote = blocks->textBlockRect(indexOf(*blocks, "Note: <b>raw</b> markup stays text.")).toAlignedRect();
    int barColumns = 0;
    // Along the middle of the quote's text, away from the bar's rounded ends.
    for (int x = 0; x < quote.left(); ++x) {
        barColumns += uniform({x, quote.center().y() - quote.height() / 4}, {0, 1}, quote.height() / 2);
    }
    int lineRows = 0;
    for (int y = 0; y < drawn.height(); ++y) lineRows += uniform({0, y}, {1, 0}, drawn.width());
    EXPECT_EQ(barColumns, 3);
    EXPECT_EQ(lineRows, 1);

    // Everything fits the width and the blocks follow one another downwards.
    qreal bottom = 0;
    for (int i = 0; i < blocks->textBlockCount(); ++i) {
        const QRectF rect = blocks->textBlockRect(i);
        EXPECT_LE(rect.right(), 360) << texts[i].toStdString();
        // A marker stands on its item's baseline, which may take it a fraction below the text.
        EXPECT_GE(rect.top(), bottom - rect.height() - 0.5) << texts[i].toStdString();
        bottom = std::max(bottom, rect.bottom());
    }
    EXPECT_LE(bottom, blocks->height());
    for (const MarkdownCodeBlockView* card : cards) {
        EXPECT_LE(card->geometry().right(), 360);
        EXPECT_GT(card->height(), 0);
    }
    // The code card inside the list item sits right of its marker, below the item's text.
    const QRectF marker = blocks->textBlockRect(indexOf(*blocks, "4."));
    EXPECT_GT(cards[0]->geometry().left(), marker.right());
    EXPECT_GT(cards[0]->geometry().top(), marker.bottom());
    // The nested list is indented beyond its parent's content.
    EXPECT_GT(blocks->textBlockRect(indexOf(*blocks, "stored in the keyring")).left(),
              blocks->textBlockRect(indexOf(*blocks, "Paste the key:")).left());

    // Only the web link is a link, and clicking it hands it to the system's handler.
    LinkSink sink;
    QDesktopServices::setUrlHandler("https", &sink, "open");
    QDesktopServices::setUrlHandler("file", &sink, "open");
    int paragraph = -1;
    for (int i = 0; i < blocks->textBlockCount(); ++i) {
        if (texts[i].startsWith("The request fails")) {
            paragraph = i;
        }
    }
    ASSERT_GE(paragraph, 0);
    int links = 0;
    for (const QTextLayout::FormatRange& range : blocks->textBlock(paragraph).formats()) {
        if (range.format.isAnchor()) {
            ++links;
            EXPECT_EQ(texts[paragraph].mid(range.start, range.length), "the guide");
        }
    }
    EXPECT_EQ(links, 1);
    const QRect area = blocks->textBlockRect(paragraph).toRect();
    for (int y = area.top() + 1; y < area.bottom() && sink.opened.isEmpty(); y += 3) {
        for (int x = area.left(); x < area.right() && sink.opened.isEmpty(); x += 3) {
            if (blocks->linkAt(QPointF(x, y))) {
                QTest::mouseClick(const_cast<MarkdownBlockView*>(blocks), Qt::LeftButton, {}, QPoint(x, y));
            }
        }
    }
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_EQ(sink.opened, QList<QUrl>{QUrl("https://example.test/guide")});

    // A drag over the item's text selects it and the copy shortcut copies it.
    const QRectF itemRect = blocks->textBlockRect(indexOf(*blocks, "Open the settings"));
    QWidget* surface = const_cast<MarkdownBlockView*>(blocks);
    QTest::mousePress(surface, Qt::LeftButton, {}, itemRect.topLeft().toPoint() + QPoint(0, 2));
    QMouseEvent drag(QEvent::MouseMove, itemRect.bottomRight() + QPointF(40, 0),
                     surface->mapToGlobal(itemRect.bottomRight() + QPointF(40, 0)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(surface, &drag);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, (itemRect.bottomRight() + QPointF(40, 0)).toPoint());
    EXPECT_EQ(blocks->selectedText(), "Open the settings");
    QTest::keyClick(surface, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "Open the settings");

    const QImage image = view.grab().toImage();
    EXPECT_FALSE(image.isNull());
}

TEST(StreamingMarkdownContentView, DeeplyNestedAnswerRenders) {
    QString quotes;
    QString lists;
    for (int i = 0; i < 10000; ++i) {
        quotes += "> ";
        lists += "- ";
    }
    for (const QString& source : {quotes + "deep", lists + "deep"}) {
        StreamingMarkdownContentView view(snapshotOf(source, MarkdownPresentationMode::markdown), source);
        layOutAt(view, 400);
        ASSERT_NE(view.blockView(), nullptr);
        EXPECT_TRUE(textsIn(*view.blockView()).contains("deep"));
        EXPECT_FALSE(view.grab().isNull());
    }
}

// One token of 8,000,000 units, shown as the panel shows an answer at its end: the live text as plain
// text, then the final render as blocks. Laying it out takes seconds; the panel goes on answering
// events meanwhile. Before, the main thread stood still for more than five seconds.
TEST(StreamingMarkdownContentView, AnEndlessTokenKeepsTheEventLoopTurning) {
    const QString token = tokenOf(8'000'000);
    const MarkdownRenderSnapshot rendered = finalSnapshotOf(token);
    AnswerArea answer;
    std::optional<testsupport::StallMeter> stalls(std::in_place);
    answer.view->setContent(MarkdownRenderSnapshot::empty(), token, 0);
    answer.toEnd();
    runEventLoop(500);
    const double plainStall = stalls->longestMs();
    stalls.emplace();
    answer.view->setContent(rendered, token, token.size());
    answer.toEnd();
    runEventLoop(1000);
    ASSERT_NE(answer.view->blockView(), nullptr);
    EXPECT_EQ(answer.view->blockView()->textBlock(0).text().size(), token.size());
    if (!testsupport::kSanitizedBuild) {
        EXPECT_LT(plainStall, 1000);
        EXPECT_LT(stalls->longestMs(), 1000);
    }
}

// Laid out a piece per turn of the event loop, a long token's block ends exactly as one layout of it
// in a single go, and the view and what keeps it at the end follow its height.
TEST(StreamingMarkdownContentView, ALongTokenLaidOutInPiecesEndsAtItsExactHeight) {
    const QString token = tokenOf(120'000);
    AnswerArea answer;
    answer.view->setContent(finalSnapshotOf(token), token, token.size());
    answer.toEnd();
    QApplication::processEvents();
    MarkdownBlockView* blocks = answer.view->blockView();
    ASSERT_NE(blocks, nullptr);
    ASSERT_EQ(blocks->textBlockCount(), 1);
    // Kept at the end as the answer view keeps it, through every change of the scroll range: the
    // range may shrink for a moment (the scroll bar shown or hidden changes the width), which
    // pulls the value back, and grow again.
    QScrollBar* bar = answer.area.verticalScrollBar();
    QObject::connect(bar, &QScrollBar::rangeChanged, bar, [&] { answer.toEnd(); });
    QElapsedTimer clock;
    clock.start();
    // Until it has stood still for a few turns (the scroll bar, once it shows, narrows the width),
    // its scroll range too: the range follows the height a turn or more after the layout ends.
    int turns = 0;
    int range = -1;
    for (int still = 0; still < 3 && clock.elapsed() < 120'000; ++turns) {
        const bool settled = !blocks->textBlockRect(0).isEmpty() && !blocks->textBlock(0).isLayingOut() &&
                             bar->maximum() == range && bar->value() == range;
        range = bar->maximum();
        still = settled ? still + 1 : 0;
        answer.toEnd();
        QApplication::processEvents();
    }
    ASSERT_FALSE(blocks->textBlock(0).isLayingOut());
    EXPECT_GT(turns, 4);

    const QRectF rect = blocks->textBlockRect(0);
    ASSERT_FALSE(rect.isEmpty());
    TextBlockLayout whole;
    whole.setFont(blocks->textBlock(0).font());
    whole.setText(token);
    whole.height(rect.width());
    while (whole.isLayingOut()) whole.layOutFurther();
    EXPECT_EQ(rect.height(), whole.height(rect.width()));
    EXPECT_GE(blocks->height(), std::floor(rect.bottom()));
    // The end of the token is on screen, and a point there finds its last character.
    const QPoint end = blocks->mapTo(answer.area.viewport(), rect.bottomRight().toPoint() - QPoint(2, 4));
    EXPECT_TRUE(answer.area.viewport()->rect().contains(end));
    EXPECT_EQ(whole.positionAt(QPointF(rect.width(), rect.height() - 4), rect.width()), token.size());
}

/// Where the text `needle` stands in the visible area of `answer`: the top of the line that holds
/// it, in the plain text or among the blocks, whichever is shown.
std::optional<int> onScreen(AnswerArea& answer, const QString& needle) {
    QWidget* viewport = answer.area.viewport();
    if (SelectableTextView* plain = answer.view->plainTextView()) {
        const TextBlockLayout& text = plain->textBlock(0);
        const QRectF rect = plain->textBlockRect(0);
        const qsizetype at = text.text().indexOf(needle);
        if (at < 0) return std::nullopt;
        const qreal top = rect.top() + text.paragraphTop(static_cast<int>(at), rect.width());
        return plain->mapTo(viewport, QPoint(0, static_cast<int>(std::round(top)))).y();
    }
    MarkdownBlockView* blocks = answer.view->blockView();
    for (int i = 0; i < blocks->textBlockCount(); ++i) {
        const QRectF rect = blocks->textBlockRect(i);
        const TextBlockLayout& text = blocks->textBlock(i);
        const qsizetype at = text.text().indexOf(needle);
        if (!rect.isNull() && at >= 0) {
            const qreal top = rect.top() + text.paragraphTop(static_cast<int>(at), rect.width());
            return blocks->mapTo(viewport, QPoint(0, static_cast<int>(std::round(top)))).y();
        }
    }
    return std::nullopt;
}

// The text at the top of the answer area stays where it is when the answer's plain text gives way to its
// blocks (the final render of an answer that streamed without a pause, a construct that closed) or
// its blocks to the plain text (a construct that opened), though the two differ in height everywhere
// above it.
TEST(StreamingMarkdownContentView, TheReadingPlaceHoldsWhenPlainTextAndBlocksTakeTurns) {
    QString list;
    for (int i = 1; list.size() < 200 * 1024; ++i) {
        list += QString("- Check the **setting** number %1 and restart `zarvo` after it\n").arg(i);
    }
    QString sections;
    for (int i = 1; i <= 60; ++i) {
        sections += QString(
                        "## Section %1\n\nWhat section %1 says, in a sentence or two that wrap over more than one "
                        "line of the panel, and a little more.\n\n")
                        .arg(i);
    }
    QString paragraph;
    QString table = "| Row | Setting |\n|---|---|\n";
    for (int i = 1; paragraph.size() < 200 * 1024; ++i) {
        paragraph += QString("line %1 with *stress* here\n").arg(i);
        table += QString("| row %1 | key |\n").arg(i);
    }
    const struct {
        const char* what;
        QString answer;
        QString read;  // the text scrolled to
        int at;        // where on screen: at the top of the visible area, or cut by it
    } cases[] = {
        {"a long list", list, "number 1095 ", 0},
        {"a long paragraph", paragraph, "line 1095 ", 0},
        {"a long table", table, "row 1095 ", 0},
        {"sections", sections, "What section 21 says", 0},
        {"sections, the top of the area in a paragraph's second line", sections, "What section 33 says", -20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AnswerArea answer;
        answer.area.resize(380, 316);
        // The live text as it streamed, scrolled up to the text, as the reader left it.
        answer.view->setContent(MarkdownRenderSnapshot::empty(), c.answer, 0);
        runEventLoop(100);
        QScrollBar* bar = answer.area.verticalScrollBar();
        for (int round = 0; round < 3; ++round) {
            const std::optional<int> y = onScreen(answer, c.read);
            ASSERT_TRUE(y);
            bar->setValue(bar->value() + *y - c.at);
            runEventLoop(50);
        }
        ASSERT_EQ(onScreen(answer, c.read), c.at);
        // Then its blocks (a construct closed, or the final render), its plain text again (another
        // opened), and its blocks.
        MarkdownRenderSnapshot opened = finalSnapshotOf(c.answer);
        opened.isFinal = false;
        opened.presentationMode = MarkdownPresentationMode::plainText;
        const struct {
            const char* shown;
            MarkdownRenderSnapshot snapshot;
        } turns[] = {
            {"blocks", finalSnapshotOf(c.answer)}, {"plain text", opened}, {"blocks again", finalSnapshotOf(c.answer)}};
        for (const auto& turn : turns) {
            SCOPED_TRACE(turn.shown);
            answer.view->setContent(turn.snapshot, c.answer, c.answer.size());
            runEventLoop(300);
            const std::optional<int> y = onScreen(answer, c.read);
            ASSERT_TRUE(y) << "not built: far from the place";
            EXPECT_NEAR(*y, c.at, 2);
        }
    }
}

// A finished answer shown at its top and moved to the end once (the End key, the thumb dragged to
// the bottom) ends there: the blocks above the visible part that the move lays out for the first
// time replace their estimates, and the area stays at the end of the range they make.
TEST(StreamingMarkdownContentView, AFinishedAnswerShownAtItsTopReachesItsEndInOneMove) {
    const auto answerOf = [](const std::function<QString(int)>& line) {
        QString answer;
        for (int i = 1; answer.size() < 200 * 1024; ++i) answer += line(i);
        return answer;
    };
    const struct {
        const char* what;
        QString answer;
    } cases[] = {
        {"a flat list", answerOf([](int i) {
             return QString("- Check the **setting** number %1 and restart `zarvo` after it\n").arg(i);
         })},
        {"an ordered list",
         answerOf([](int i) { return QString("%1. Open the panel and choose the **prompt** you need\n").arg(i); })},
        {"a task list", answerOf([](int i) { return QString("- [%1] Task %2\n").arg(i % 3 == 0 ? "x" : " ").arg(i); })},
        {"a long paragraph", answerOf([](int i) { return QString("line %1 with *stress* here\n").arg(i); })},
        {"a long table", "| Row | Setting |\n|---|---|\n" + answerOf([](int i) {
             return QString("| row %1 | the `zarvo` key |\n").arg(i);
         })},
        {"sections", answerOf([](int i) {
             return QString(
                        "## Section %1\n\nWhat section %1 says, in a sentence or two that wrap over more than "
                        "one line of the panel.\n\n")
                 .arg(i);
         })},
    };
    for (const auto& c : cases) {
        for (const int viewport : {314, 414, 514}) {
            SCOPED_TRACE(::testing::Message() << c.what << ", " << viewport << " px high");
            AnswerArea answer;
            answer.area.resize(380, viewport + 2);
            runEventLoop(20);
            answer.view->setContent(finalSnapshotOf(c.answer), c.answer);
            runEventLoop(100);
            QScrollBar* bar = answer.area.verticalScrollBar();
            ASSERT_EQ(bar->value(), 0);
            bar->triggerAction(QAbstractSlider::SliderToMaximum);
            runEventLoop(200);
            MarkdownBlockView* blocks = answer.view->blockView();
            qreal lastLine = 0;
            for (int i = 0; i < blocks->textBlockCount(); ++i) {
                lastLine = std::max(lastLine, blocks->textBlockRect(i).bottom());
            }
            EXPECT_EQ(bar->value(), bar->maximum());
            const int below = answer.area.viewport()->height() -
                              blocks->mapTo(answer.area.viewport(), QPointF(0, lastLine).toPoint()).y();
            EXPECT_GE(below, 0) << "the last line is whole";
            EXPECT_LE(below, 2) << "and at the bottom";
        }
    }
}

// 2,097,152 short lines: one paragraph of as many soft breaks. What the view keeps for them (the
// render, the texts and their layouts at the widths a scroll area asks for) stays near the answer's
// size: some tens of bytes a line, not the parsed document (some hundreds) and a record of some tens
// of bytes for each line at each width.
TEST(StreamingMarkdownContentView, AFloodOfShortLinesCostsLittleMoreThanItsText) {
    constexpr int kLines = 2'097'152;
    const QString text = QStringLiteral("a\n").repeated(kLines);
    const long long before = testsupport::residentBytes();
    {
        AnswerArea answer;
        answer.view->setContent(finalSnapshotOf(text), text, text.size());
        answer.toEnd();
        runEventLoop(200);
        ASSERT_NE(answer.view->blockView(), nullptr);
        // Shown a piece of its lines at a time, the line feeds between the pieces left out.
        const assistant::MarkdownRender& render = *answer.view->blockView()->render();
        std::size_t shown = render.blocks.size() - 1;
        for (std::size_t i = 0; i < render.blocks.size(); ++i) {
            shown += render.elementOf(i)->as<assistant::TextElement>()->text.string().size();
        }
        EXPECT_EQ(shown, static_cast<std::size_t>(text.size() - 1));
        const long long kept = testsupport::residentBytes() - before;
        if (!testsupport::kSanitizedBuild) {
            EXPECT_LT(kept, 256LL * 1024 * 1024);
        }
    }
}

}  // namespace
}  // namespace ui

#include "StreamingMarkdownContentViewTests.moc"
