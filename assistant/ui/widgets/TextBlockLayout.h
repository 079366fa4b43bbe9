// One block of styled text laid out for a width: wrapping at word boundaries and, for words longer
// than a line, anywhere; line feeds and line separators break lines. It draws itself, finds the text
// position and the link under a point, and knows its words. The text is never interpreted as rich
// text or HTML.
//
// Laying out costs time linear in the text's length, whatever it holds: each line break (a line feed
// or a line separator) starts a paragraph of its own (which keeps only where it starts and, for each
// width, where it stands; its layout is made again when it is drawn), and a long paragraph is broken
// one line at a time, each line found in a window of the text just wider than a line, so a token of
// a megabyte without a break costs no more than a megabyte of prose. Appending lays out again only
// the last line of the old text onwards; drawing and hit testing touch only the lines they meet. A
// first line laid out whole on one line is not laid out again for another width it fits in.
//
// A text that takes long to lay out is laid out a piece at a time: a change of the text, and each call
// of `layOutFurther`, buys a few milliseconds of layout (and at least 16,384 characters, so a short
// text is always laid out whole), shared by all that asks for it until the next;
// the part not laid out yet counts with an estimated height; its short paragraphs that are to be drawn are laid
// out then and drawn where the estimate puts them. The owner calls
// `layOutFurther` once per turn of the event loop while `isLayingOut`; once done, the layout is the
// one made in a single go.
#pragma once

#include "assistant/ui/widgets/FontMeasures.h"
#include "assistant/ui/widgets/ParagraphTops.h"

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
#include <chrono>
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
    /// What the new text shares at its start with the old stays laid out, up to the first format
    /// range that differs.
    void setText(const QString& text, const QList<QTextLayout::FormatRange>& formats = {});
    /// Adds unformatted text at the end.
    void appendText(QStringView text);
    const QString& text() const { return text_; }
    const QList<QTextLayout::FormatRange>& formats() const { return formats_; }

    /// The font of text whose format sets none.
    void setFont(const QFont& font);
    /// The same with its measures, which texts in one font can share.
    void setFont(std::shared_ptr<const FontMeasures> measures);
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
    /// The same, measured for a short text and estimated from the longest line's length for a long one.
    qreal estimatedNaturalWidth() const;
    /// The height at the width laid out last, or, before any, of the lines when nothing wraps
    /// (measured without laying anything out).
    qreal currentHeight() const;
    /// How far below its top the first line laid out in `width` has its baseline.
    qreal firstBaseline(qreal width) const;
    /// Whether the layout at the width laid out last is not complete yet.
    bool isLayingOut() const;
    /// Lays out a further piece at the width laid out last.
    void layOutFurther() const;

    /// Draws the text in `rect`, with [selectionStart, selectionEnd) highlighted; only the lines that
    /// meet `area` (in the painter's coordinates, like `rect`) when it is given.
    void draw(QPainter& painter, const QRectF& rect, int selectionStart = 0, int selectionEnd = 0,
              const QRectF& area = QRectF()) const;

    /// The text position (between characters) nearest to a point given relative to the block laid
    /// out in `width`.
    int positionAt(const QPointF& point, qreal width) const;
    /// Where the paragraph (the text between two line breaks) holding text position `position`
    /// starts, relative to the block laid out in `width`.
    qreal paragraphTop(int position, qreal width) const;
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
    /// The text between two line breaks.
    struct Paragraph {
        int start = 0;
        int length = 0;
    };
    /// The first paragraph, short, as laid out when it took one line: at any width it fits in, it
    /// takes one line as high, on the same baseline, so another width lays none of it out again.
    struct OneLine {
        /// The width it was laid out in, and the width of its line.
        qreal width = 0;
        qreal naturalWidth = 0;
        qreal height = 0;
        qreal ascent = 0;
    };
    /// The text laid out for one width. Three are kept, as a scroll area asks for the width with and
    /// without its scroll bar, again and again, and a layout that shows and hides the text between
    /// two streamed snapshots asks for a third: evicting one of those would lay the whole text out
    /// again each time.
    struct WidthLayout {
        qreal width = -1;
        /// Where each paragraph starts, exact up to the first paragraph not laid out (included), then
        /// where that one ends (estimated, for what is not laid out of it); once all are laid out,
        /// the height of the whole. What lies after is estimated from the paragraphs' count and
        /// length when asked (`top`), so a piece of layout costs what it lays out, however much
        /// text is left.
        ParagraphTops tops;
        /// The first paragraph not laid out (for long paragraphs: up to the end of their lines), or
        /// their count.
        std::size_t firstDirty = 0;
        /// The lines of the long paragraphs, by paragraph.
        std::map<std::size_t, std::vector<Line>> longLines;
        /// Layouts of the lines of long paragraphs drawn or hit lately, by where they start.
        std::map<int, std::unique_ptr<QTextLayout>> lineLayouts;
        /// Layouts of short paragraphs drawn or hit lately, by paragraph.
        std::map<std::size_t, std::unique_ptr<QTextLayout>> paragraphLayouts;

        bool complete(std::size_t paragraphs) const { return firstDirty >= paragraphs; }
        /// Whether `tops` holds all it holds for the paragraphs there are.
        bool placed(std::size_t paragraphs) const { return tops.size() == std::min(firstDirty + 2, paragraphs + 1); }
    };

    using Clock = std::chrono::steady_clock;
    /// One piece of layout: until when it may go on, and how many characters it laid out.
    struct Piece {
        Clock::time_point deadline;
        qsizetype characters = 0;

        bool over() const;
    };

    /// The text laid out for `width`, where it is not already.
    WidthLayout& layOut(qreal width) const;
    /// Lays out paragraphs from the first not laid out until the time for one piece is up.
    void layOutPiece(WidthLayout& laid) const;
    /// The height of a paragraph laid out, or, for a long one, of its lines found before the piece
    /// is over and an estimate of the rest; `done` tells which.
    qreal layOutParagraph(WidthLayout& laid, std::size_t index, Piece& piece, bool* done) const;
    /// Finds lines of a long paragraph after those found until the piece is over; whether it reached
    /// the end.
    bool layOutLongParagraph(const Paragraph& paragraph, std::vector<Line>& lines, qreal width, Piece& piece) const;
    /// The height of `length` characters laid out in `width`, estimated from the font's average
    /// character (at least a line).
    qreal estimatedHeight(int length, qreal width) const;
    /// Where a paragraph starts (for `paragraphCount()`: the height of the whole), exact where it is
    /// laid out and estimated after.
    qreal top(const WidthLayout& laid, std::size_t index) const;
    qreal height(const WidthLayout& laid) const { return top(laid, paragraphCount()); }
    /// A short paragraph laid out in `width`, its lines stacked from 0; `height` is set to theirs.
    std::unique_ptr<QTextLayout> shortParagraphLayout(const Paragraph& paragraph, qreal width, qreal* height) const;
    /// The layout of a short paragraph for drawing and hit testing.
    const QTextLayout& paragraphLayout(WidthLayout& laid, std::size_t index) const;
    /// The lines of a long paragraph, or null for a short one.
    static const std::vector<Line>* longLinesOf(const WidthLayout& laid, std::size_t index);
    /// The first paragraph's line, when it surely takes the one line it took before at `width`.
    std::optional<OneLine> firstLineAt(qreal width) const;
    /// The height of a short paragraph that surely takes one line of the font at `width` (printable
    /// ASCII only, unformatted, narrow enough whatever its letters), measured without laying it out.
    std::optional<qreal> oneLineHeight(const Paragraph& paragraph, qreal width) const;
    bool isLong(const Paragraph& paragraph) const;
    std::unique_ptr<QTextLayout> makeLayout(int start, int length) const;
    /// The layout of one line of a long paragraph, laid out as that line.
    const QTextLayout& lineLayout(WidthLayout& laid, const Line& line) const;
    qreal paragraphNaturalWidth(std::size_t index) const;
    Paragraph paragraph(std::size_t index) const;
    std::size_t paragraphCount() const { return starts_.size(); }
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
    /// Sets the format ranges and what is known of them.
    void takeFormats(const QList<QTextLayout::FormatRange>& formats);
    /// The paragraphs from `index` on changed (the ones after it may be gone or new).
    void paragraphsChanged(std::size_t index, bool appended);
    void forgetLayouts();
    void updateTabStops();
    const FontMeasures& measures() const;

    QString text_;
    QList<QTextLayout::FormatRange> formats_;
    QFont font_;
    QColor color_{Qt::black};
    bool selectable_ = true;
    bool fillsWidth_ = true;
    qreal minimumWidth_ = 0;
    Qt::Alignment alignment_ = Qt::AlignLeading;
    bool hasLinks_ = false;
    /// The format ranges follow one another without overlapping.
    bool formatsInOrder_ = true;
    QTextOption option_;

    /// Where each paragraph starts.
    std::vector<int> starts_;
    /// The unwrapped width of each paragraph measured so far (negative, or past its end: not yet);
    /// empty until asked.
    mutable std::vector<qreal> naturalWidths_;
    mutable std::array<WidthLayout, 3> layouts_;
    /// When each layout was used last, on the clock below (a new width takes the one used least
    /// recently).
    mutable std::array<std::uint64_t, 3> usedAt_{};
    mutable std::uint64_t useClock_ = 0;
    /// The layout used last.
    mutable std::size_t lastUsed_ = 0;
    /// Of the font, measured when first needed unless given with it.
    mutable std::shared_ptr<const FontMeasures> measures_;
    /// What is left of the time for the current piece of layout: renewed when the text changes and
    /// by `layOutFurther`.
    mutable Clock::duration pieceLeft_ = std::chrono::milliseconds(8);
    /// The first paragraph's line, once it was laid out on one line.
    mutable std::optional<OneLine> firstLine_;
    /// Heights already measured, by width (layouts ask for a few widths over and over).
    mutable std::vector<std::pair<qreal, qreal>> heights_;
};

}  // namespace ui
