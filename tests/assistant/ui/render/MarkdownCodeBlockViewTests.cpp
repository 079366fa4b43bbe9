/*
 * Tests for the code card: the copy button puts exactly the raw code on the clipboard, replacing
 * every earlier format, and the header lays out its language label and button. A dark rounded card
 * is drawn, and a new code is measured at once. Each test builds a `MarkdownCodeBlockView` and
 * reaches its children by object name through `part`, so those names ("codeText", "languageLabel",
 * "copyCodeButton") must stay in step with the view.
 */
#include "assistant/ui/render/MarkdownCodeBlockView.h"
#include "assistant/ui/widgets/SelectableTextView.h"
#include "tests/support/WidgetParts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace ui {
namespace {

using testsupport::part;

TEST(MarkdownCodeBlockView, CopyPutsExactlyTheCodeOnTheClipboard) {
    struct Case {
        QString code;
        QString shown;
    };
    // The last case is empty code: it is shown as a single space, yet copying still yields the
    // empty string.
    const std::vector<Case> cases = {
        {"print(1)\n", "print(1)\n"},
        {"\tindented\r\n  \u4F60\u597D\n\n", "\tindented\r\n  \u4F60\u597D\n\n"},
        {"", " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        // The clipboard is first given HTML and an image, so the checks below prove that the copy
        // replaces the whole MIME data rather than adding plain text beside it.
        auto* previous = new QMimeData;
        previous->setHtml("<b>earlier</b>");
        previous->setImageData(QImage(4, 4, QImage::Format_ARGB32));
        QApplication::clipboard()->setMimeData(previous);

        MarkdownCodeBlockView view(c.code, QString("python"));
        view.resize(400, view.heightForWidth(400));
        view.show();
        EXPECT_EQ(part<SelectableTextView>(view, "codeText")->text(), c.shown);
        QTest::mouseClick(part<QAbstractButton>(view, "copyCodeButton"), Qt::LeftButton);

        const QMimeData* copied = QApplication::clipboard()->mimeData();
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(copied->text(), c.code);
        EXPECT_FALSE(copied->hasHtml());
        EXPECT_FALSE(copied->hasImage());
    }
}

TEST(MarkdownCodeBlockView, HeaderShowsTheLanguageAndKeepsTheButtonAtTheTrailingEdge) {
    for (const std::optional<QString>& language :
         {std::optional<QString>("Swift"), std::optional<QString>(""), std::optional<QString>()}) {
        MarkdownCodeBlockView view("let x = 1", language);
        view.resize(420, view.heightForWidth(420));
        view.show();
        // An empty language counts as no language, just like an absent one: in both cases the
        // label must not exist at all.
        const bool named = language && !language->isEmpty();
        const SelectableTextView* label = part<SelectableTextView>(view, "languageLabel");
        ASSERT_EQ(label != nullptr, named);
        if (named) {
            EXPECT_EQ(label->text(), *language);
            // Only the upper-case "S" is drawn smaller, as a small capital.
            ASSERT_EQ(label->formats().size(), 1);
            EXPECT_EQ(label->formats()[0].start, 0);
            EXPECT_LT(label->formats()[0].format.font().pixelSize(), label->baseFont().pixelSize());
            EXPECT_FALSE(label->isSelectable());
            EXPECT_EQ(label->geometry().left(), 14);
        }
        const QAbstractButton* copyButton = part<QAbstractButton>(view, "copyCodeButton");
        ASSERT_NE(copyButton, nullptr);
        EXPECT_EQ(copyButton->text(), "复制代码");
        EXPECT_EQ(copyButton->toolTip(), "复制此代码块");
        EXPECT_EQ(copyButton->accessibleName(), "复制此代码块");
        // `QRect::right()` is `left + width - 1`, hence the `+ 1`. With a 420 px card, the
        // button's edge lands at 406, a 14 px trailing inset that matches the 14 px leading inset
        // of the label and the code.
        EXPECT_EQ(copyButton->geometry().right() + 1, 420 - 14);
        const SelectableTextView* code = part<SelectableTextView>(view, "codeText");
        EXPECT_TRUE(code->isSelectable());
        EXPECT_EQ(code->geometry().left(), 14);
    }
}

TEST(MarkdownCodeBlockView, DrawsADarkCard) {
    MarkdownCodeBlockView view("int main() {}\n", QString("c"));
    view.resize(300, view.heightForWidth(300));
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // x = 6 is inside the card but left of the 14 px text inset, so at mid-height only the card's
    // fill (10, 10, 12) is there.
    const QColor centreLeft = image.pixelColor(6, image.height() / 2);
    EXPECT_EQ(centreLeft.red(), 10);
    EXPECT_EQ(centreLeft.green(), 10);
    EXPECT_EQ(centreLeft.blue(), 12);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);  // outside the rounded corner
}

TEST(MarkdownCodeBlockView, NewCodeTakesItsHeightAtOnceWhetherTheCardIsShownOrNot) {
    // The block view measures a card as soon as it takes new code, and hides the cards away from
    // the visible part: one that grew there keeps the height it is measured at.
    QString longer;
    for (int i = 0; i < 11; ++i) longer += QStringLiteral("echo \"step %1 of the script\"\n").arg(i);
    // A reference that took the longer code at construction and was never shown; each case's card
    // must measure exactly like it.
    MarkdownCodeBlockView fresh(longer, QString("sh"));
    const struct {
        const char* what;
        bool shownBefore;
        bool shown;
    } cases[] = {
        {"never shown", false, false},
        {"hidden after it was shown", true, false},
        {"shown", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.resize(500, 600);
        window.show();
        auto* card = new MarkdownCodeBlockView("ls\n", QString("sh"), &window);
        card->setGeometry(0, 0, 400, card->heightForWidth(400));
        // `processEvents` lets a visible card lay out at 400 px before it is hidden or kept shown,
        // so that a stale cached height would show up in the checks below.
        card->setVisible(c.shownBefore);
        QApplication::processEvents();
        card->setVisible(c.shown);
        card->setCode(longer);
        // At the width it was measured at before, and at another.
        for (const int width : {400, 300}) {
            // 400 is the width the card was last laid out at, where a cached height would be
            // reused; 300 forces a new measurement.
            EXPECT_EQ(card->heightForWidth(width), fresh.heightForWidth(width)) << width;
        }
    }
}

}  // namespace
}  // namespace ui
