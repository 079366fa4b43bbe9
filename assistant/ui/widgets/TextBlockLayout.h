// One block of styled text laid out for a width: wrapping at word boundaries and, for words longer
// than a line, anywhere; line feeds break lines. It draws itself, finds the text position and the
// link under a point, and knows its words. The text is never interpreted as rich text or HTML.
//
// Laying out costs time linear in the text's length, whatever it holds: each line feed starts a
// paragraph of its own (which keeps only its place and height; its layout is made again when it is
// drawn), and a long paragraph is broken one line at a time, each line found in a
// window of the text just wider than a line, so a token of a megabyte without a break costs no more
// than a megabyte of prose. Appending lays out again only the last line of the old text onwards;
// drawing and hit testing touch only the lines they meet.
#pragma once

#include "assistant/render/MarkdownElement.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPainter>
#include <QString>
#include <QStringView>
#include <QTextLayout>
#include <QTextOption>
#include <QUrl>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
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
    /// What the new text shares at its start with the old stays laid out.
    void setText(const QString& text, const QList<QTextLayout::FormatRange>& formats = {});
    /// Adds unformatted text at the end.
    void appendText(QStringView text);
    /// Styled runs: emphasis in italics, strong emphasis in bold, code in the fixed-pitch family,
    /// strikethrough struck out, links in the link colour and underlined.
    void setStyledText(const assistant::StyledText& text);
    const QString& text() const { return text_; }
    const QList<QTextLayout::FormatRange>& formats() const { return formats_; }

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
    /// The height at the width laid out last, or, before any, of the lines when nothing wraps
    /// (measured without laying anything out).
    qreal currentHeight() const;

    /// Draws the text in `rect`, with [selectionStart, selectionEnd) highlighted; only the lines that
    /// meet `area` (in the painter's coordinates, like `rect`) when it is given.
    void draw(QPainter& painter, const QRectF& rect, int selectionStart = 0, int selectionEnd = 0,
              const QRectF& area = QRectF()) const;

    /// The text position (between characters) nearest to a point given relative to the block laid
    /// out in `width`.
    int positionAt(const QPointF& point, qreal width) const;
    /// The link under a point given relative to the block laid out in `width`.
    std::optional<QUrl> linkAt(const QPointF& point, qreal width) const;
    /// The word around a text position, as [start, end).
    std::pair<int, int> wordAt(int position) const;

private:
    /// One line of a long paragraph: where it starts in the text, how long it is, where it stands
    /// in its paragraph.
    struct Line {
        int start = 0;
        int length = 0;
        qreal y = 0;
        qreal height = 0;
        qreal naturalWidth = 0;
    };
    /// The text between two line feeds.
    struct Paragraph {
        int start = 0;
        int length = 0;
        std::optional<qreal> naturalWidth;
    };
    /// A paragraph laid out for one width: where it stands and how tall it is. Its layout is made
    /// again when it is drawn or hit, so that a text of a million short lines keeps no million
    /// layouts.
    struct ParagraphLayout {
        qreal top = 0;
        qreal height = 0;
        /// Laid out (for long paragraphs: up to the end of their lines).
        bool laidOut = false;
    };
    /// The text laid out for one width. Three are kept, as a scroll area asks for the width with and
    /// without its scroll bar, again and again, and a layout that shows and hides the text between
    /// two streamed snapshots asks for a third: evicting one of those would lay the whole text out
    /// again each time.
    struct WidthLayout {
        qreal width = -1;
        std::vector<ParagraphLayout> paragraphs;
        /// The first paragraph not laid out, or their count.
        std::size_t firstDirty = 0;
        qreal height = 0;
        /// The lines of the long paragraphs, by paragraph.
        std::map<std::size_t, std::vector<Line>> longLines;
        /// Layouts of the lines of long paragraphs drawn or hit lately, by where they start.
        std::map<int, std::unique_ptr<QTextLayout>> lineLayouts;
        /// Layouts of short paragraphs drawn or hit lately, by paragraph.
        std::map<std::size_t, std::unique_ptr<QTextLayout>> paragraphLayouts;
    };

    /// The text laid out for `width`, where it is not already.
    WidthLayout& layOut(qreal width) const;
    void layOutParagraph(WidthLayout& laid, std::size_t index) const;
    void layOutLongParagraph(const Paragraph& paragraph, ParagraphLayout& laid, std::vector<Line>& lines,
                             qreal width) const;
    /// A short paragraph laid out in `width`, its lines stacked from 0; `height` is set to theirs.
    std::unique_ptr<QTextLayout> shortParagraphLayout(const Paragraph& paragraph, qreal width, qreal* height) const;
    /// The layout of a short paragraph for drawing and hit testing.
    const QTextLayout& paragraphLayout(WidthLayout& laid, std::size_t index) const;
    /// The lines of a long paragraph, or null for a short one.
    static const std::vector<Line>* longLinesOf(const WidthLayout& laid, std::size_t index);
    /// The height of a short paragraph that surely takes one line of the font at `width` (printable
    /// ASCII only, unformatted, narrow enough whatever its letters), measured without laying it out.
    std::optional<qreal> oneLineHeight(const Paragraph& paragraph, qreal width) const;
    bool isLong(const Paragraph& paragraph) const;
    std::unique_ptr<QTextLayout> makeLayout(int start, int length) const;
    /// The layout of one line of a long paragraph, laid out as that line.
    const QTextLayout& lineLayout(WidthLayout& laid, const Line& line) const;
    qreal paragraphNaturalWidth(Paragraph& paragraph) const;
    /// The paragraph that holds a text position, or the last.
    std::size_t paragraphAt(int position) const;
    /// The paragraph a point of the laid-out block meets (the first above it, the last below it).
    std::size_t paragraphAtY(const WidthLayout& laid, qreal y) const;
    /// The text position nearest to a point on the line of a paragraph it meets; `beside` tells
    /// whether the point is left or right of the line's text.
    int positionIn(WidthLayout& laid, std::size_t index, QPointF point, bool onCharacter, bool* beside) const;
    qreal lineOffset(qreal naturalWidth, qreal width) const;
    /// Splits text_ from `from` on into paragraphs after the ones there are.
    void addParagraphs(int from);
    /// The paragraphs from `index` on changed (the ones after it may be gone or new).
    void paragraphsChanged(std::size_t index, bool appended);
    void forgetLayouts();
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
    QTextOption option_;

    mutable std::vector<Paragraph> paragraphs_;
    mutable std::array<WidthLayout, 3> layouts_;
    /// When each layout was used last, on the clock below (a new width takes the one used least
    /// recently).
    mutable std::array<std::uint64_t, 3> usedAt_{};
    mutable std::uint64_t useClock_ = 0;
    /// The layout used last.
    mutable std::size_t lastUsed_ = 0;
    /// Of the font: the widest printable ASCII character, and the height of a line of them.
    mutable std::optional<std::pair<qreal, qreal>> asciiMetrics_;
    /// Heights already measured, by width (layouts ask for a few widths over and over).
    mutable std::vector<std::pair<qreal, qreal>> heights_;
};

}  // namespace ui
