/*
 * Builds and paints the reasoning box: a spinner row, a checkable disclosure button and a
 * selectable text view, stacked over a faint orange rounded fill. The owner drives it only through
 * display(). That call picks the row or the button by whether reasoning is still arriving, and
 * mirrors the fold state onto the button. It then feeds the text view either the newly arrived
 * tail or the whole text. Clicks on the button leave through expandedToggled, so the fold state
 * lives with the caller and returns in the next display().
 */
#include "assistant/ui/panel/ReasoningSection.h"

#include "assistant/ui/panel/PanelStyle.h"
#include "assistant/ui/widgets/ProgressSpinner.h"
#include "assistant/ui/widgets/SelectableTextView.h"
#include "assistant/ui/widgets/Symbol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace ui {

namespace {

// Used by both sizeHint and paintEvent, so the painted title fits the hinted width.
constexpr int kChevronTitleSpacing = 4;

}  // namespace

DisclosureButton::DisclosureButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setCheckable(true);
    setFont(panel::captionFont());
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize DisclosureButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // The chevron takes a square as wide as the line height: a 16-point line and a 50-point title
    // hint 16 + 4 + 50 = 70 by 16.
    return {metrics.height() + kChevronTitleSpacing + metrics.horizontalAdvance(text()), metrics.height()};
}

void DisclosureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int side = QFontMetrics(font()).height();
    paintSymbol(painter, isChecked() ? Symbol::chevronDown : Symbol::chevronRight,
                QRectF(0, 0, side, side).adjusted(2, 2, -2, -2), panel::orange());
    painter.setFont(font());
    painter.setPen(panel::orange());
    painter.drawText(rect().adjusted(side + kChevronTitleSpacing, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
}

ReasoningSection::ReasoningSection(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(4);

    thinkingRow_ = new QWidget(this);
    thinkingRow_->setObjectName(QStringLiteral("thinkingRow"));
    auto* thinking = new QHBoxLayout(thinkingRow_);
    thinking->setContentsMargins(0, 0, 0, 0);
    thinking->setSpacing(4);
    spinner_ = new ProgressSpinner(ProgressSpinner::ControlSize::mini, thinkingRow_);
    spinner_->setColor(panel::orange());
    auto* thinkingTitle = new QLabel(QString::fromUtf8(kThinkingTitle), thinkingRow_);
    thinkingTitle->setFont(panel::captionFont());
    QPalette orangeText = thinkingTitle->palette();
    orangeText.setColor(QPalette::WindowText, panel::orange());
    thinkingTitle->setPalette(orangeText);
    thinking->addWidget(spinner_, 0, Qt::AlignVCenter);
    thinking->addWidget(thinkingTitle, 0, Qt::AlignVCenter);
    thinking->addStretch();
    layout->addWidget(thinkingRow_);

    disclosure_ = new DisclosureButton(QString::fromUtf8(kDisclosureTitle), this);
    disclosure_->setObjectName(QStringLiteral("disclosure"));
    layout->addWidget(disclosure_);
    // Forwards the button's own toggles as the section's signal; display() blocks this path when
    // it sets the state itself.
    connect(disclosure_, &QAbstractButton::toggled, this, &ReasoningSection::expandedToggled);

    text_ = new SelectableTextView(this);
    text_->setObjectName(QStringLiteral("reasoningText"));
    text_->setBaseFont(panel::captionFont());
    text_->setTextColor(panel::secondaryText());
    layout->addWidget(text_);
}

void ReasoningSection::display(const QString& text, qsizetype unchangedPrefix, bool isReasoning, bool expanded) {
    thinkingRow_->setVisible(isReasoning);
    disclosure_->setVisible(!isReasoning);
    {
        // The caller's state must not come back as toggled, or every display() would report a fold
        // the user never made.
        const QSignalBlocker quiet(disclosure_);
        disclosure_->setChecked(expanded);
    }
    const bool showsText = isReasoning || expanded;
    // E.g. 100 characters given before, now 130 with a prefix of 100: grew holds and the view
    // appends only the last 30.
    const bool grew = unchangedPrefix == givenSize_ && text.size() >= givenSize_;
    if (showsText) {
        // The reasoning grows at its end while it streams: lay out only what it gained, without
        // comparing what it had, and never share the client's buffer, whose next fragment would then
        // copy all of it.
        if (showsGivenText_ && grew) {
            text_->appendText(QStringView(text).sliced(givenSize_));
        } else if (text_->text() != text) {
            text_->setText(QString(text.constData(), text.size()));
        }
    }
    // A hidden view keeps its old text, which still matches only if the text is the same. A text
    // folded at 100 that grows to 120 marks the view stale, so the next unfolded call replaces the
    // whole text instead of appending.
    showsGivenText_ = showsText || (showsGivenText_ && grew && text.size() == givenSize_);
    givenSize_ = text.size();
    text_->setVisible(showsText);
}

void ReasoningSection::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor tint = panel::orange();
    tint.setAlphaF(0.06f);
    painter.setBrush(tint);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

}  // namespace ui
