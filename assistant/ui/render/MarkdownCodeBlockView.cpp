/*
 * A dark code-block card whose constructor builds the whole layout once: a header row with an
 * optional language label, a stretching spacer and a copy button, then a one-pixel spacer that
 * reserves the divider's row, then the code text inside a margined layout. Nothing draws in that
 * spacer, so paintEvent paints the card, the divider at the spacer's geometry and the outline
 * itself. code_ is kept apart from the shown text, because an empty block shows a single space
 * while copy must put an empty text on the clipboard. setCode swaps the text and makes the card's
 * height right at once.
 */
#include "assistant/ui/render/MarkdownCodeBlockView.h"

#include "assistant/ui/render/MarkdownTextStyles.h"
#include "assistant/ui/widgets/Palette.h"
#include "assistant/ui/widgets/PlainButton.h"
#include "assistant/ui/widgets/SelectableTextView.h"

#include "Markdown/Infrastructure/Unicode.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace ui {

namespace {

const QColor kCardColor = rgba(10, 10, 12);
const QColor kOutlineColor = rgba(255, 255, 255, 0.04);
const QColor kHeaderTextColor = rgba(99, 99, 102);
const QColor kDividerColor = rgba(255, 255, 255, 0.03);
const QColor kCodeColor = rgba(199, 199, 204);
constexpr qreal kCornerRadius = 12;

/// Two overlapping sheets, for when the icon theme has no copy icon.
QIcon drawnCopyIcon(const QColor& colour) {
    // The back sheet sits 4 px right of and 4 px above the front one. Both fit inside the 24 px
    // square: the front reaches 4.5 + 11 = 15.5 across and 7.5 + 13 = 20.5 down.
    QPixmap pixmap(QSize(24, 24));
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.6));
    painter.drawRoundedRect(QRectF(8.5, 3.5, 11, 13), 2, 2);
    painter.drawRoundedRect(QRectF(4.5, 7.5, 11, 13), 2, 2);
    return QIcon(pixmap);
}

const QIcon& copyIcon() {
    // The function-local static is built on the first call only. The theme lookup therefore runs
    // once, and later calls return that same icon.
    static const QIcon icon = [] {
        const QIcon themed = QIcon::fromTheme(QStringLiteral("edit-copy"));
        return themed.isNull() ? drawnCopyIcon(kHeaderTextColor) : themed;
    }();
    return icon;
}

/// The language in caption 2 monospaced, its upper-case letters drawn as small capitals.
void setUpLanguageLabel(SelectableTextView& label, const QString& language) {
    const QFont base = fontOf({assistant::TextStyle::caption2, false, true, false});
    QFont smallCapital = base;
    // Small capitals take four fifths of the base pixel size, by integer division: 11 px gives 44
    // / 5 = 8 px. The max keeps at least 1 px, so a 1 px base gives 0, which becomes 1.
    smallCapital.setPixelSize(std::max(1, base.pixelSize() * 4 / 5));
    QList<QTextLayout::FormatRange> formats;
    for (qsizetype i = 0; i < language.size(); ++i) {
        // A code point outside the basic plane spans two UTF-16 units. Its range then covers both
        // units, and the step below skips the low one. A lone surrogate is read as a code point of
        // its own.
        const bool pair = language[i].isHighSurrogate() && i + 1 < language.size() && language[i + 1].isLowSurrogate();
        const char32_t codePoint = pair ? QChar::surrogateToUcs4(language[i], language[i + 1]) : language[i].unicode();
        if (markdown::unicode::isUppercase(codePoint)) {
            QTextLayout::FormatRange range;
            range.start = static_cast<int>(i);
            range.length = pair ? 2 : 1;
            range.format.setFont(smallCapital, QTextCharFormat::FontPropertiesSpecifiedOnly);
            formats.append(range);
        }
        i += pair ? 1 : 0;
    }
    label.setBaseFont(base);
    label.setText(language, formats);
    label.setTextColor(kHeaderTextColor);
    label.setSelectable(false);
    label.setFillsWidth(false);
    // A press on the header reaches the card's container, as everywhere else on the card.
    label.setAttribute(Qt::WA_TransparentForMouseEvents);
}

}  // namespace

MarkdownCodeBlockView::MarkdownCodeBlockView(const QString& code, const std::optional<QString>& language,
                                             QWidget* parent)
    : QWidget(parent), code_(code) {
    auto* card = new QVBoxLayout(this);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 8, 14, 8);
    header->setSpacing(8);
    // An absent or empty info string adds no label. The spacer still pushes the copy button to the
    // right edge.
    if (language && !language->isEmpty()) {
        auto* label = new SelectableTextView;
        label->setObjectName(QStringLiteral("languageLabel"));
        setUpLanguageLabel(*label, *language);
        header->addWidget(label);
    }
    header->addItem(new QSpacerItem(8, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* button = new PlainButton(copyIcon(), QStringLiteral("复制代码"), kHeaderTextColor);
    button->setFont(fontOf({assistant::TextStyle::caption, false, false, false}));
    button->setIconSize(QSize(12, 12));
    button->setToolTip(QStringLiteral("复制此代码块"));
    button->setAccessibleName(QStringLiteral("复制此代码块"));
    button->setObjectName(QStringLiteral("copyCodeButton"));
    connect(button, &QAbstractButton::clicked, this, &MarkdownCodeBlockView::copy);
    header->addWidget(button, 0, Qt::AlignVCenter);
    card->addLayout(header);

    // This spacer's geometry is where paintEvent draws the divider, so the line follows the
    // header's height.
    dividerSpace_ = new QSpacerItem(0, 1, QSizePolicy::Expanding, QSizePolicy::Fixed);
    card->addItem(dividerSpace_);

    codeText_ = new SelectableTextView;
    codeText_->setObjectName(QStringLiteral("codeText"));
    codeText_->setBaseFont(fontOf({assistant::TextStyle::callout, false, true, false}));
    // An empty block shows one space so the text keeps a line's height, while code_ stays empty
    // for copy.
    codeText_->setText(code_.isEmpty() ? QStringLiteral(" ") : code_);
    codeText_->setTextColor(kCodeColor);
    codeArea_ = new QVBoxLayout;
    codeArea_->setContentsMargins(14, 14, 14, 14);
    codeArea_->addWidget(codeText_);
    card->addLayout(codeArea_);
}

void MarkdownCodeBlockView::setCode(const QString& code) {
    code_ = code;
    codeText_->setText(code_.isEmpty() ? QStringLiteral(" ") : code_);
    // Each of the card's layouts keeps the height it measured for a width. The code text's change
    // reaches only the outer one, and both forget their heights whole only when the card's layouts
    // are activated: never while the card is hidden, and only on a later turn while it is shown. The
    // block view measures the card at once.
    codeArea_->invalidate();
    layout()->invalidate();
    updateGeometry();
}

void MarkdownCodeBlockView::copy() const {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(code_);
}

void MarkdownCodeBlockView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is 0.5 wide and centred on the path. Insetting by half of that, 0.25, keeps the
    // whole stroke inside the widget's rect.
    const QRectF bounds = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath shape;
    shape.addRoundedRect(bounds, kCornerRadius, kCornerRadius);
    painter.fillPath(shape, kCardColor);

    painter.save();
    // The clip to the rounded shape keeps the divider within the card's outline.
    painter.setClipPath(shape);
    painter.fillRect(QRect(0, dividerSpace_->geometry().top(), width(), 1), kDividerColor);
    painter.restore();

    // The outline is stroked last, so it lies over both the fill and the divider.
    QPen outline(kOutlineColor, 0.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    outline.setMiterLimit(10);
    painter.strokePath(shape, outline);
}

}  // namespace ui
