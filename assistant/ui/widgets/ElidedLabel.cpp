/*
 * Keeps the whole text in fullText_ and hands QLabel only its first line, elided on the right to
 * the current contents width; this is redone on every setFullText and every resize. Its size hint
 * asks for the first line's full width, but its minimum allows no width at all, so layouts may
 * squeeze it. The tooltip carries the whole text whenever what is shown is less than it.
 */
#include "assistant/ui/widgets/ElidedLabel.h"

#include <QFontMetrics>
#include <QRegularExpression>
#include <QTextDocument>

#include <algorithm>

namespace ui {

namespace {

QString firstLine(const QString& text) {
    // CR, LF, the line separator and the paragraph separator each end the first line, and an
    // ellipsis marks what was dropped: "ab\ncd" becomes "ab…".
    const qsizetype lineBreak = text.indexOf(QRegularExpression(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]")));
    return lineBreak < 0 ? text : text.first(lineBreak) + QChar(0x2026);
}

}  // namespace

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text) {
    fullText_ = text;
    updateShownText();
    updateGeometry();
}

// A minimum width of zero lets a layout shrink the label as far as it likes; elision then cuts the
// text.
QSize ElidedLabel::minimumSizeHint() const { return {0, fontMetrics().height()}; }

QSize ElidedLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(firstLine(fullText_)) + margins.left() + margins.right() + 2,
            fontMetrics().height() + margins.top() + margins.bottom()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    updateShownText();
}

void ElidedLabel::updateShownText() {
    const QString line = firstLine(fullText_);
    // The width is clamped at zero for elidedText, since the contents rect can be narrower than
    // the margins.
    setText(fontMetrics().elidedText(line, Qt::ElideRight, std::max(contentsRect().width(), 0)));
    // A tooltip reads markup in its text: the text is given to it as plain text made rich.
    setToolTip(line == fullText_ && text() == line ? QString() : Qt::convertFromPlainText(fullText_));
}

}  // namespace ui
