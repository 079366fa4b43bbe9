/*
 * Builds a code card: a header row with an optional language label and a copy button, a one-pixel
 * divider, then the code in a selectable monospaced view. The card's rounded background and
 * outline are painted by this widget itself, behind its children. The copy button's click runs
 * copy, which replaces the clipboard with the stored code.
 */
#include "assistant/ui/MarkdownCodeBlockView.h"

#include "assistant/ui/FilledShapeView.h"
#include "assistant/ui/Palette.h"
#include "assistant/ui/SelectableTextView.h"
#include "assistant/ui/TextStyles.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {

namespace {

const QColor kCardColor = rgba(10, 10, 12);
const QColor kOutlineColor = rgba(255, 255, 255, 0.04);
// The same grey is also written into the copy button's style sheet, so changing one means changing
// the other.
const QColor kHeaderTextColor = rgba(99, 99, 102);
const QColor kDividerColor = rgba(255, 255, 255, 0.03);
const QColor kCodeColor = rgba(199, 199, 204);
constexpr qreal kCornerRadius = 12;

/// Two overlapping sheets, for toolkits whose icon theme has no copy icon.
QIcon drawnCopyIcon(const QColor& colour) {
    // Drawn at 24 pixels and scaled down to the 12-pixel icon size set on the button.
    QPixmap pixmap(QSize(24, 24));
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.6));
    // Back sheet up and to the right, front sheet down and to the left, each 11 by 13; the .5
    // offsets put the outlines on pixel centres.
    painter.drawRoundedRect(QRectF(8.5, 3.5, 11, 13), 2, 2);
    painter.drawRoundedRect(QRectF(4.5, 7.5, 11, 13), 2, 2);
    return QIcon(pixmap);
}

/// The language in the header's font, its upper-case letters drawn as small capitals.
SelectableTextView* makeLanguageLabel(const QString& language) {
    auto* label = new SelectableTextView;
    const QFont base = fontOf({assistant::TextStyle::caption2, false, true, false});
    QFont smallCapital = base;
    // Four fifths of the base pixel size, at least 1; e.g. a 10-pixel base gives 8-pixel capitals.
    smallCapital.setPixelSize(std::max(1, base.pixelSize() * 4 / 5));
    QList<QTextLayout::FormatRange> formats;
    for (qsizetype i = 0; i < language.size(); ++i) {
        // One single-character range per upper-case letter; lower-case letters keep the base font.
        if (language[i].isUpper()) {
            QTextLayout::FormatRange range;
            range.start = static_cast<int>(i);
            range.length = 1;
            range.format.setFont(smallCapital);
            formats.append(range);
        }
    }
    label->setBaseFont(base);
    label->setText(language, formats);
    label->setTextColor(kHeaderTextColor);
    // Not selectable and only as wide as its text, so the spacer, not the label, takes the spare
    // width of the header.
    label->setSelectable(false);
    label->setFillsWidth(false);
    return label;
}

QToolButton* makeCopyButton() {
    auto* button = new QToolButton;
    button->setText(QStringLiteral("复制代码"));
    // Prefers the theme's copy icon and falls back to the drawn one only when the theme has none.
    QIcon icon = QIcon::fromTheme(QStringLiteral("edit-copy"));
    button->setIcon(icon.isNull() ? drawnCopyIcon(kHeaderTextColor) : icon);
    button->setIconSize(QSize(12, 12));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFont(fontOf({assistant::TextStyle::caption, false, false, false}));
    button->setToolTip(QStringLiteral("复制此代码块"));
    button->setAccessibleName(QStringLiteral("复制此代码块"));
    button->setCursor(Qt::PointingHandCursor);
    // Without focus, clicking the button does not take focus from a text view, so a selection
    // there is not cleared by the focus change.
    button->setFocusPolicy(Qt::NoFocus);
    // No bezel in any system style: a plain label that can be clicked.
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0px; "
                                         "color: rgb(99, 99, 102); }"));
    return button;
}

}  // namespace

MarkdownCodeBlockView::MarkdownCodeBlockView(const QString& code, const std::optional<QString>& language,
                                             QWidget* parent)
    : QWidget(parent), code_(code), language_(language) {
    auto* card = new QVBoxLayout(this);
    // The card itself has no margins or spacing; the header and code area carry their own padding,
    // so the divider spans the full width.
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 8, 14, 8);
    header->setSpacing(8);
    // A missing or empty language leaves no label; the expanding spacer still pushes the button to
    // the right edge.
    if (language_ && !language_->isEmpty()) {
        languageLabel_ = makeLanguageLabel(*language_);
        header->addWidget(languageLabel_, 0, Qt::AlignVCenter);
    }
    header->addItem(new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* button = makeCopyButton();
    copyButton_ = button;
    connect(button, &QToolButton::clicked, this, &MarkdownCodeBlockView::copy);
    header->addWidget(button, 0, Qt::AlignVCenter);
    card->addLayout(header);

    auto* divider = new FilledShapeView(kDividerColor);
    // One pixel tall; its width follows the card's width.
    divider->setFixedHeight(1);
    card->addWidget(divider);

    codeText_ = new SelectableTextView;
    codeText_->setBaseFont(fontOf({assistant::TextStyle::callout, false, true, false}));
    // Empty code is shown as a single space, while copy still puts the stored empty code on the
    // clipboard.
    codeText_->setText(code_.isEmpty() ? QStringLiteral(" ") : code_);
    codeText_->setTextColor(kCodeColor);
    codeText_->setContentsMargins(0, 0, 0, 0);
    auto* codeArea = new QVBoxLayout;
    codeArea->setContentsMargins(14, 14, 14, 14);
    codeArea->addWidget(codeText_);
    card->addLayout(codeArea);
}

// Copies code_ as stored, never the text shown in the view.
void MarkdownCodeBlockView::copy() const {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(code_);
}

void MarkdownCodeBlockView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 0.5-wide outline extends 0.25 on each side of the path, so insetting by 0.25 puts its
    // outer edge exactly on the widget's rect.
    const QRectF bounds = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath shape;
    shape.addRoundedRect(bounds, kCornerRadius, kCornerRadius);
    // Fill first, then stroke, so the outline sits on top of the card colour.
    painter.fillPath(shape, kCardColor);
    QPen outline(kOutlineColor, 0.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    outline.setMiterLimit(10);
    painter.strokePath(shape, outline);
}

}  // namespace ui
