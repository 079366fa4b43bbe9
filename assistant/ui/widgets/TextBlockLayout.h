// One block of styled text laid out for a width: wrapping at word boundaries and, for words longer
// than a line, anywhere; line feeds break lines. It draws itself, finds the text position and the
// link under a point, and knows its words. The text is never interpreted as rich text or HTML.
#pragma once

#include "assistant/render/MarkdownElement.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPainter>
#include <QString>
#include <QTextLayout>
#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

namespace ui {

class TextBlockLayout {
public:
    TextBlockLayout();
    TextBlockLayout(const TextBlockLayout&) = delete;
    TextBlockLayout& operator=(const TextBlockLayout&) = delete;

    /// The text and its formats (ranges in UTF-16 code units). A range whose format is an anchor with
    /// an href is a link to that URL.
    void setText(const QString& text, const QList<QTextLayout::FormatRange>& formats = {});
    /// Styled runs: emphasis in italics, strong emphasis in bold, code in the fixed-pitch family,
    /// strikethrough struck out, links in the link colour and underlined.
    void setStyledText(const assistant::StyledText& text);
    const QString& text() const { return text_; }
    const QList<QTextLayout::FormatRange>& formats() const { return formats_; }
    bool hasLinks() const { return hasLinks_; }

    /// The font of text whose format sets none.
    void setFont(const QFont& font);
    const QFont& font() const { return font_; }
    /// The colour of text whose format sets none.
    void setColor(const QColor& color) { color_ = color; }
    const QColor& color() const { return color_; }

    void setSelectable(bool selectable) { selectable_ = selectable; }
    bool isSelectable() const { return selectable_; }

    /// By default the text takes the whole width it is given, at its leading edge. Otherwise it is
    /// as wide as its text but at least `minimumWidth`, aligned in that width by `alignment`.
    void setFillsWidth(bool fillsWidth, qreal minimumWidth = 0, Qt::Alignment alignment = Qt::AlignLeading);
    bool fillsWidth() const { return fillsWidth_; }
    qreal minimumWidth() const { return minimumWidth_; }

    /// The width the block takes when `available` is offered.
    qreal width(qreal available) const;
    /// The height of the text laid out in `width` (at least one line).
    qreal height(qreal width) const;
    /// The width of the longest line when nothing wraps.
    qreal naturalWidth() const;

    /// Draws the text in `rect`, with [selectionStart, selectionEnd) highlighted.
    void draw(QPainter& painter, const QRectF& rect, int selectionStart = 0, int selectionEnd = 0) const;

    /// The text position (between characters) nearest to a point given relative to the block laid
    /// out in `width`.
    int positionAt(const QPointF& point, qreal width) const;
    /// The link under a point given relative to the block laid out in `width`.
    std::optional<QUrl> linkAt(const QPointF& point, qreal width) const;
    /// The word around a text position, as [start, end).
    std::pair<int, int> wordAt(int position) const;

private:
    /// Breaks the text into lines for `width`, unless it is already broken for it.
    void layOut(qreal width) const;
    qreal lineOffset(const QTextLine& line, qreal width) const;
    void textChanged();
    void updateTabStops();

    QString text_;
    QList<QTextLayout::FormatRange> formats_;
    QFont font_;
    QColor color_;
    bool selectable_ = true;
    bool fillsWidth_ = true;
    qreal minimumWidth_ = 0;
    Qt::Alignment alignment_ = Qt::AlignLeading;
    bool hasLinks_ = false;

    mutable QTextLayout layout_;
    mutable qreal laidOutWidth_ = -1;
    /// Heights already measured, by width (layouts ask for a few widths over and over).
    mutable std::vector<std::pair<qreal, qreal>> heights_;
    mutable std::optional<qreal> naturalWidth_;
};

}  // namespace ui
