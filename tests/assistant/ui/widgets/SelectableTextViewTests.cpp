/*
 * Tests SelectableTextView's layout, selection, links and size hints. Height comes from
 * heightForWidth, which must count line feeds and wrap long words. Markup is shown as plain text,
 * while links come only from format ranges passed with setText. The size-hint tests cover a hidden
 * child, a text resized before showing, and a text that does not fill its width.
 */
#include "assistant/ui/widgets/SelectableTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace ui {
namespace {

// Marks characters start to start+length−1 as an anchor to href, the form setText takes for links.
QTextLayout::FormatRange linkRange(int start, int length, const QString& href) {
    QTextLayout::FormatRange range;
    range.start = start;
    range.length = length;
    range.format.setAnchor(true);
    range.format.setAnchorHref(href);
    return range;
}

TEST(SelectableTextView, LineFeedsBreakLinesAndLongWordsWrap) {
    SelectableTextView oneLine;
    oneLine.setText("a");
    SelectableTextView twoLines;
    twoLines.setText("a\nb");
    // Exact equality: two lines take exactly twice one line's height, with no extra spacing.
    EXPECT_EQ(twoLines.heightForWidth(300), 2 * oneLine.heightForWidth(300));

    SelectableTextView longWord;
    longWord.setText(QString(200, QLatin1Char('x')));
    // 200 letters with no break point must wrap inside the word, giving more than three lines at
    // 100 px.
    EXPECT_GT(longWord.heightForWidth(100), 3 * oneLine.heightForWidth(100));
}

TEST(SelectableTextView, ShowsMarkupAsWritten) {
    SelectableTextView view;
    view.setText("<b>not bold</b> &amp; <a href=\"file:///\">x</a>");
    view.resize(600, view.heightForWidth(600));
    EXPECT_EQ(view.text(), "<b>not bold</b> &amp; <a href=\"file:///\">x</a>");
    // No link is found where the literal anchor markup lies, since it stays text.
    EXPECT_FALSE(view.linkAt(QPointF(view.width() - 5, 5)).has_value());
    view.selectAll();
    EXPECT_EQ(view.selectedText(), view.text());
}

TEST(SelectableTextView, DragSelectsAndTheCopyShortcutCopies) {
    SelectableTextView view;
    view.setText("first line\nsecond line");
    view.resize(400, view.heightForWidth(400));
    view.show();
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(1, 3));
    QTest::mouseMove(&view, QPoint(399, view.height() - 2));
    // This move carries the held left button in its button state, so the view treats it as a drag
    // to the far corner.
    QMouseEvent move(QEvent::MouseMove, QPointF(399, view.height() - 2),
                     view.mapToGlobal(QPointF(399, view.height() - 2)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(399, view.height() - 2));
    EXPECT_EQ(view.selectedText(), "first line\nsecond line");

    // The clipboard is preset so the check cannot pass on a value left by earlier code.
    QApplication::clipboard()->setText("before");
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "first line\nsecond line");
}

TEST(SelectableTextView, UnselectableTextSelectsNothing) {
    SelectableTextView view;
    view.setText("marker");
    view.setSelectable(false);
    view.selectAll();
    EXPECT_TRUE(view.selectedText().isEmpty());
}

TEST(SelectableTextView, ClickOnALinkActivatesIt) {
    SelectableTextView view;
    view.setText("go there now", {linkRange(3, 5, "https://example.test/")});
    view.resize(400, view.heightForWidth(400));
    view.show();
    QSignalSpy activated(&view, &SelectableTextView::linkActivated);

    // x = 2 falls on "go", before the link, which starts at index 3.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(2, view.height() / 2));  // on "go"
    EXPECT_EQ(activated.count(), 0);

    const QFontMetrics metrics(view.font());
    // The advance of "go th" lands inside "there", the linked characters 3 to 7.
    const int insideLink = metrics.horizontalAdvance("go th");
    ASSERT_EQ(view.linkAt(QPointF(insideLink, view.height() / 2.0)), QUrl("https://example.test/"));
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(insideLink, view.height() / 2));
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toUrl(), QUrl("https://example.test/"));
}

TEST(SelectableTextView, AHiddenChildAsksForNoRoom) {
    QWidget parent;
    auto* text = new SelectableTextView(&parent);
    text->setText(QStringLiteral("A line of text that wants some room.\n").repeated(200));
    const QSize shown = text->sizeHint();
    EXPECT_GT(shown.width(), 0);
    EXPECT_GT(shown.height(), 0);
    text->hide();
    // A hidden child asks for 0×0, so its layout gives it no room.
    EXPECT_EQ(text->sizeHint(), QSize(0, 0));
    // Unless its policy keeps its room while hidden; a window never shown asks for its size.
    QSizePolicy retaining = text->sizePolicy();
    retaining.setRetainSizeWhenHidden(true);
    text->setSizePolicy(retaining);
    // With retain-size set, the hidden child asks for the same size as when shown.
    EXPECT_EQ(text->sizeHint(), shown);
    SelectableTextView window;
    window.setText(QStringLiteral("A window of its own"));
    EXPECT_GT(window.sizeHint().width(), 0);
}

TEST(SelectableTextView, ATextGivenAWidthAsksForItBeforeItIsShown) {
    // As a text shown again is asked, by the layouts that showing it activates, before it counts as
    // visible: a long line measured unwrapped would cost its whole shaping for nothing.
    QWidget parent;
    auto* text = new SelectableTextView(&parent);
    text->setText(QStringLiteral("words ").repeated(400));
    text->resize(200, 10);
    ASSERT_FALSE(text->isVisible());
    // A width already given is used for the hint: 200 wide and as tall as the text wraps there,
    // not measured as one unwrapped line.
    EXPECT_EQ(text->sizeHint(), QSize(200, text->heightForWidth(200)));
}

TEST(SelectableTextView, NonFillingTextIsAtLeastItsMinimumWidth) {
    SelectableTextView marker;
    marker.setText("7.");
    marker.setFillsWidth(false, 16, Qt::AlignTrailing);
    // Even "7." asks for at least the minimum width of 16 given to setFillsWidth.
    EXPECT_GE(marker.sizeHint().width(), 16);
    SelectableTextView wide;
    wide.setText("12345.");
    wide.setFillsWidth(false, 16, Qt::AlignTrailing);
    // Text wider than the minimum asks for its own width.
    EXPECT_GT(wide.sizeHint().width(), marker.sizeHint().width());
}

}  // namespace
}  // namespace ui
