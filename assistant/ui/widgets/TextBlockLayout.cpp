#include "assistant/ui/widgets/TextBlockLayout.h"

#include "assistant/ui/render/MarkdownTextStyles.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextBoundaryFinder>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

using assistant::InlinePresentationIntent;

constexpr qreal kUnbounded = 1e7;
constexpr std::size_t kRememberedHeights = 4;

QString qString(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QTextCharFormat formatOf(const assistant::StyledRun& run) {
    QTextCharFormat format;
    if (contains(run.intent, InlinePresentationIntent::stronglyEmphasized)) {
        format.setFontWeight(QFont::Bold);
    }
    if (contains(run.intent, InlinePresentationIntent::emphasized)) {
        format.setFontItalic(true);
    }
    if (contains(run.intent, InlinePresentationIntent::code)) {
        format.setFontFamilies(QFontDatabase::systemFont(QFontDatabase::FixedFont).families());
        format.setFontFixedPitch(true);
    }
    if (contains(run.intent, InlinePresentationIntent::strikethrough)) {
        format.setFontStrikeOut(true);
    }
    if (run.link) {
        format.setAnchor(true);
        format.setAnchorHref(qString(*run.link));
        format.setForeground(linkColor());
        format.setFontUnderline(true);
    }
    return format;
}

}  // namespace

TextBlockLayout::TextBlockLayout() : color_(defaultTextColor()) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_.setTextOption(option);
    // Keep the shaped text between line breaking, drawing and hit testing.
    layout_.setCacheEnabled(true);
}

void TextBlockLayout::setText(const QString& text, const QList<QTextLayout::FormatRange>& formats) {
    text_ = text;
    formats_ = formats;
    hasLinks_ = std::any_of(formats_.begin(), formats_.end(), [](const QTextLayout::FormatRange& range) {
        return range.format.isAnchor() && !range.format.anchorHref().isEmpty();
    });
    QString laidOut = text;
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);  // QTextLayout breaks lines only there
    layout_.setText(laidOut);
    layout_.setFormats(formats_);
    updateTabStops();
    textChanged();
}

void TextBlockLayout::setStyledText(const assistant::StyledText& text) {
    QString string;
    QList<QTextLayout::FormatRange> formats;
    for (const assistant::StyledRun& run : text.runs) {
        const QString piece = qString(run.text);
        if (run.intent != InlinePresentationIntent::none || run.link) {
            QTextLayout::FormatRange range;
            range.start = static_cast<int>(string.size());
            range.length = static_cast<int>(piece.size());
            range.format = formatOf(run);
            formats.append(range);
        }
        string += piece;
    }
    setText(string, formats);
}

void TextBlockLayout::setFont(const QFont& font) {
    font_ = font;
    layout_.setFont(font_);
    updateTabStops();
    textChanged();
}

void TextBlockLayout::updateTabStops() {
    // Tabs (in code, mostly) stop every four spaces; measured only for texts that have any.
    if (!text_.contains(QLatin1Char('\t'))) {
        return;
    }
    QTextOption option = layout_.textOption();
    option.setTabStopDistance(4 * QFontMetricsF(font_).horizontalAdvance(QLatin1Char(' ')));
    layout_.setTextOption(option);
}

void TextBlockLayout::setFillsWidth(bool fillsWidth, qreal minimumWidth, Qt::Alignment alignment) {
    fillsWidth_ = fillsWidth;
    minimumWidth_ = minimumWidth;
    alignment_ = alignment;
}

void TextBlockLayout::textChanged() {
    laidOutWidth_ = -1;
    heights_.clear();
    naturalWidth_.reset();
}

void TextBlockLayout::layOut(qreal width) const {
    if (width == laidOutWidth_) {
        return;
    }
    qreal height = 0;
    layout_.beginLayout();
    while (true) {
        QTextLine line = layout_.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout_.endLayout();
    laidOutWidth_ = width;
    if (text_.isEmpty()) {
        height = QFontMetricsF(font_).height();
    }
    if (std::none_of(heights_.begin(), heights_.end(), [&](const auto& entry) { return entry.first == width; })) {
        if (heights_.size() == kRememberedHeights) {
            heights_.erase(heights_.begin());
        }
        heights_.emplace_back(width, std::ceil(height));
    }
}

qreal TextBlockLayout::height(qreal width) const {
    width = std::max<qreal>(width, 1);
    if (naturalWidth_ && width >= *naturalWidth_) {
        width = kUnbounded;  // nothing wraps: the height measured for the natural width holds
    }
    for (const auto& [measured, height] : heights_) {
        if (measured == width) {
            return height;
        }
    }
    layOut(width);
    return std::find_if(heights_.begin(), heights_.end(), [&](const auto& entry) { return entry.first == width; })
        ->second;
}

qreal TextBlockLayout::naturalWidth() const {
    if (!naturalWidth_) {
        layOut(kUnbounded);
        qreal widest = 0;
        for (int i = 0; i < layout_.lineCount(); ++i) {
            widest = std::max(widest, layout_.lineAt(i).naturalTextWidth());
        }
        naturalWidth_ = std::ceil(widest);
    }
    return *naturalWidth_;
}

qreal TextBlockLayout::width(qreal available) const {
    if (fillsWidth_) {
        return available;
    }
    return std::min(available, std::max(naturalWidth(), minimumWidth_));
}

qreal TextBlockLayout::lineOffset(const QTextLine& line, qreal width) const {
    if (fillsWidth_) {
        return 0;
    }
    const Qt::Alignment horizontal =
        QGuiApplication::layoutDirection() == Qt::RightToLeft
            ? (alignment_ & Qt::AlignTrailing ? Qt::AlignLeft : Qt::AlignRight)
            : (alignment_ & Qt::AlignTrailing ? Qt::AlignRight : Qt::AlignLeft);
    return horizontal == Qt::AlignRight ? std::max<qreal>(0, width - line.naturalTextWidth()) : 0;
}

void TextBlockLayout::draw(QPainter& painter, const QRectF& rect, int selectionStart, int selectionEnd) const {
    layOut(rect.width());
    painter.setPen(color_);
    QList<QTextLayout::FormatRange> selections;
    if (selectionEnd > selectionStart) {
        QTextLayout::FormatRange selection;
        selection.start = selectionStart;
        selection.length = selectionEnd - selectionStart;
        selection.format.setBackground(selectionColor());
        selections.append(selection);
    }
    if (fillsWidth_) {
        layout_.draw(&painter, rect.topLeft(), selections);
        return;
    }
    for (int i = 0; i < layout_.lineCount(); ++i) {
        const QTextLine line = layout_.lineAt(i);
        line.draw(&painter, rect.topLeft() + QPointF(lineOffset(line, rect.width()), 0));
    }
}

int TextBlockLayout::positionAt(const QPointF& point, qreal width) const {
    layOut(width);
    const int lines = layout_.lineCount();
    if (lines == 0 || point.y() < 0) {
        return 0;
    }
    for (int i = 0; i < lines; ++i) {
        const QTextLine line = layout_.lineAt(i);
        if (point.y() < line.y() + line.height()) {
            return line.xToCursor(point.x() - lineOffset(line, width));
        }
    }
    return static_cast<int>(text_.size());
}

std::optional<QUrl> TextBlockLayout::linkAt(const QPointF& point, qreal width) const {
    if (!hasLinks_) {
        return std::nullopt;
    }
    layOut(width);
    for (int i = 0; i < layout_.lineCount(); ++i) {
        const QTextLine line = layout_.lineAt(i);
        if (point.y() < line.y() || point.y() >= line.y() + line.height()) {
            continue;
        }
        const qreal x = point.x() - lineOffset(line, width);
        if (x < line.x() || x > line.x() + line.naturalTextWidth()) {
            return std::nullopt;
        }
        const int position = line.xToCursor(x, QTextLine::CursorOnCharacter);
        for (const QTextLayout::FormatRange& range : formats_) {
            if (range.format.isAnchor() && position >= range.start && position < range.start + range.length &&
                !range.format.anchorHref().isEmpty()) {
                return QUrl(range.format.anchorHref());
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::pair<int, int> TextBlockLayout::wordAt(int position) const {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text_);
    finder.setPosition(position);
    const bool atStart = finder.isAtBoundary() && (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem);
    const qsizetype start = atStart ? position : finder.toPreviousBoundary();
    finder.setPosition(position);
    const qsizetype end = finder.toNextBoundary();
    return {static_cast<int>(std::max<qsizetype>(start, 0)),
            static_cast<int>(end < 0 ? text_.size() : end)};
}

}  // namespace ui
