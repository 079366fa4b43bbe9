/*
 * Tests how the streaming content view chooses between a Markdown block view and a single
 * plain-text view, based on a render snapshot and the live text. They also test when it keeps its
 * child widgets rather than rebuilding them. A realistic answer is laid out at a fixed width to
 * check headings, lists, nested code cards, quotes, tables and footnotes. That test also checks
 * the copy button, the width limit, and that only web links open through QDesktopServices, caught
 * here by a LinkSink. A last test feeds ten thousand levels of nesting and expects a shallow
 * widget tree that still renders.
 */
#include "assistant/ui/StreamingMarkdownContentView.h"

#include "assistant/ui/FilledShapeView.h"
#include "assistant/ui/MarkdownBlockView.h"
#include "assistant/ui/MarkdownCodeBlockView.h"
#include "assistant/ui/SelectableTextView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace ui {
namespace {

using assistant::MarkdownPresentationMode;
using assistant::MarkdownRenderSnapshot;

MarkdownRenderSnapshot snapshotOf(const QString& source, MarkdownPresentationMode mode) {
    // Only the source and the presentation mode vary between tests. The other two fields are the
    // same in every snapshot these helpers build.
    return {source, 1, false, mode};
}

/// The texts of every text view below a widget, in creation order.
QStringList textsIn(const QWidget& widget) {
    QStringList texts;
    for (const SelectableTextView* view : widget.findChildren<SelectableTextView*>()) {
        texts << view->text();
    }
    return texts;
}

const SelectableTextView* textView(const QWidget& widget, const QString& text) {
    const auto views = widget.findChildren<SelectableTextView*>();
    const auto found = std::find_if(views.begin(), views.end(), [&](auto* view) { return view->text() == text; });
    // Matches the whole text exactly and returns the first match, or nullptr when no text view
    // shows it.
    return found == views.end() ? nullptr : *found;
}

/// Lays a widget out at a width, as a scroll area would.
void layOutAt(QWidget& widget, int width) {
    // heightForWidth gives the height the content needs at that width, and processEvents lets
    // pending layout requests run before anything is measured.
    widget.resize(width, widget.heightForWidth(width));
    widget.show();
    QApplication::processEvents();
}

/// Receives the links the answer hands to the system.
class LinkSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // setUrlHandler finds this by its name, "open", so it has to stay a slot with this signature.
    void open(const QUrl& url) { opened << url; }
};

TEST(StreamingMarkdownContentView, ChoosesBetweenMarkdownAndPlainText) {
    struct Case {
        MarkdownRenderSnapshot snapshot;
        QString live;
        bool markdown;
        QString shown;
    };
    // With an empty snapshot the live text is shown as plain text, raw markers included. A
    // plain-text snapshot shows its own source even though the live text has grown past it. A
    // Markdown snapshot renders its source and leaves the live tail out.
    const std::vector<Case> cases = {
        {MarkdownRenderSnapshot::empty(), "**live", false, "**live"},
        {snapshotOf("```\ncode", MarkdownPresentationMode::plainText), "```\ncode\n```\nmore", false, "```\ncode"},
        {snapshotOf("**done**", MarkdownPresentationMode::markdown), "**done** and more", true, "**done**"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.live.toStdString());
        StreamingMarkdownContentView view(c.snapshot, c.live);
        // Exactly one of the two views exists at a time.
        ASSERT_EQ(view.blockView() != nullptr, c.markdown);
        ASSERT_EQ(view.plainTextView() != nullptr, !c.markdown);
        if (c.markdown) {
            EXPECT_EQ(view.blockView()->source(), c.shown);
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
    // The same pointer means the plain view was updated in place, not rebuilt.
    EXPECT_EQ(view.plainTextView(), plain);
    EXPECT_EQ(plain->text(), "Hello");

    const MarkdownRenderSnapshot rendered = snapshotOf("Hello", MarkdownPresentationMode::markdown);
    view.setContent(rendered, "Hello");
    MarkdownBlockView* blocks = view.blockView();
    ASSERT_NE(blocks, nullptr);
    EXPECT_EQ(view.plainTextView(), nullptr);
    // The one text view left belongs to the new block view, so the old plain view was deleted
    // rather than hidden.
    EXPECT_EQ(view.findChildren<SelectableTextView*>().size(), 1);  // the old plain text is gone

    view.setContent(rendered, "Hello, world");
    // A changed live text with the same snapshot keeps the existing block view.
    EXPECT_EQ(view.blockView(), blocks);
    // An empty snapshot with empty live text falls back to a plain view showing "".
    view.setContent(MarkdownRenderSnapshot::empty(), "");
    EXPECT_EQ(view.blockView(), nullptr);
    EXPECT_EQ(view.plainTextView()->text(), "");
}

TEST(StreamingMarkdownContentView, RendersARealisticAnswer) {
    // The answer mixes the hard cases. A list starts at 3 and nests a fenced code block and a
    // bullet list. A quote holds raw HTML. There is also a table, a thematic break, a word with no
    // break point, a footnote, and a file: link next to a web link.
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

    const QStringList texts = textsIn(view);
    for (const QString& expected :
         {QString::fromUtf8("修复步骤"), QString("3."), QString("4."), QString("Open the settings"),
          QString::fromUtf8("•"), QString("stored in the keyring"), QString("Note: <b>raw</b> markup stays text."),
          QString("Step\nTime\nparse | 2 ms"), QString("[^1]: https://example.test/source")}) {
        // Raw HTML must stay literal text, and the table is expected as header cells on separate
        // lines followed by the row joined with " | ".
        EXPECT_TRUE(texts.contains(expected)) << expected.toStdString();
    }

    const auto* heading = textView(view, QString::fromUtf8("修复步骤"));
    const auto* item = textView(view, "Open the settings");
    ASSERT_TRUE(heading && item);
    // The heading is expected to be both larger and bold compared with list item text.
    EXPECT_GT(heading->font().pixelSize(), item->font().pixelSize());
    EXPECT_TRUE(heading->font().bold());

    const auto cards = view.findChildren<MarkdownCodeBlockView*>();
    ASSERT_EQ(cards.size(), 2);
    // The three spaces of list indentation are stripped from the nested code, leaving "export
    // KEY=sk-test\n".
    EXPECT_EQ(cards[0]->code(), "export KEY=sk-test\n");
    EXPECT_EQ(cards[1]->language(), "python");
    // Clicking the second card's copy button must put exactly its code on the clipboard.
    QTest::mouseClick(cards[1]->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "print('done')\n");

    // The quote's bar and the thematic break's line are drawn; every element fits the width.
    EXPECT_GE(view.findChildren<FilledShapeView*>().size(), 3);
    for (const QWidget* child : view.findChildren<QWidget*>()) {
        if (child->isVisible()) {
            // Each visible child's right edge, mapped into the view, must stay within the
            // 360-pixel layout width, and this includes the long word.
            EXPECT_LE(child->mapTo(&view, QPoint(child->width(), 0)).x(), 360) << child->metaObject()->className();
        }
    }
    // The code card inside the list item sits to the right of its marker.
    EXPECT_GT(cards[0]->mapTo(&view, QPoint(0, 0)).x(), textView(view, "4.")->mapTo(&view, QPoint(0, 0)).x());

    // Only the web link is a link, and clicking it hands it to the system's handler.
    LinkSink sink;
    // Both schemes are routed to the sink so nothing opens outside the test. Registering file as
    // well means a clickable file link would show up in sink.opened.
    QDesktopServices::setUrlHandler("https", &sink, "open");
    QDesktopServices::setUrlHandler("file", &sink, "open");
    const SelectableTextView* paragraph = nullptr;
    for (const SelectableTextView* candidate : view.findChildren<SelectableTextView*>()) {
        if (candidate->text().startsWith("The request fails")) {
            paragraph = candidate;
        }
    }
    ASSERT_NE(paragraph, nullptr);
    int links = 0;
    // Only one anchor range is expected, covering "the guide"; the file: link stays plain text.
    for (const QTextLayout::FormatRange& range : paragraph->formats()) {
        if (range.format.isAnchor()) {
            ++links;
            EXPECT_EQ(paragraph->text().mid(range.start, range.length), "the guide");
        }
    }
    EXPECT_EQ(links, 1);
    // The link's pixel position is not known, so this scans a 3-pixel grid, clicks the first point
    // that hits a link, and stops once the sink has received a URL.
    for (int x = 0; x < paragraph->width() && sink.opened.isEmpty(); x += 3) {
        for (int y = 1; y < paragraph->height() && sink.opened.isEmpty(); y += 3) {
            if (paragraph->linkAt(QPointF(x, y))) {
                QTest::mouseClick(const_cast<SelectableTextView*>(paragraph), Qt::LeftButton, {}, QPoint(x, y));
            }
        }
    }
    // The handlers are removed before sink goes out of scope, so QDesktopServices keeps no pointer
    // to it.
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_EQ(sink.opened, QList<QUrl>{QUrl("https://example.test/guide")});

    // Grabbing renders the whole widget tree, which must succeed after layout.
    const QImage image = view.grab().toImage();
    EXPECT_FALSE(image.isNull());
}

TEST(StreamingMarkdownContentView, DeeplyNestedAnswerStaysShallow) {
    QString quotes;
    QString lists;
    // Ten thousand quote markers and ten thousand list markers, each ending in "deep".
    for (int i = 0; i < 10000; ++i) {
        quotes += "> ";
        lists += "- ";
    }
    for (const QString& source : {quotes + "deep", lists + "deep"}) {
        StreamingMarkdownContentView view(snapshotOf(source, MarkdownPresentationMode::markdown), source);
        layOutAt(view, 400);
        int deepest = 0;
        for (const QWidget* child : view.findChildren<QWidget*>()) {
            int depth = 0;
            // Counts parent steps from each child up to the view, which gives the widget nesting
            // depth.
            for (const QWidget* w = child; w != &view; w = w->parentWidget()) {
                ++depth;
            }
            deepest = std::max(deepest, depth);
        }
        // The depth must stay under 100 even though the source nests ten thousand levels, and the
        // innermost text must still be shown.
        EXPECT_LT(deepest, 100);
        EXPECT_TRUE(textsIn(view).contains("deep"));
        EXPECT_FALSE(view.grab().isNull());
    }
}

}  // namespace
}  // namespace ui

#include "StreamingMarkdownContentViewTests.moc"
