#include "assistant/ui/widgets/TextBlockLayout.h"

#include "assistant/ui/widgets/Palette.h"
#include "assistant/ui/widgets/TextStyles.h"
#include "assistant/ui/widgets/WesternPunctuation.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTextBoundaryFinder>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr qreal kUnbounded = 1e7;
constexpr std::size_t kRememberedHeights = 4;
/// Paragraphs longer than this (in UTF-16 code units) are broken one line at a time.
constexpr int kLongParagraph = 2000;
/// Line layouts of long paragraphs kept for drawing and hit testing.
constexpr std::size_t kRememberedLines = 256;
/// How long one piece of a layout goes on, once it has laid out the characters below: a text of
/// fewer is always laid out in one go, however slow the machine.
constexpr std::chrono::milliseconds kLayoutPiece{4};
constexpr qsizetype kCharactersPerPiece = 16 * 1024;
/// Short paragraphs laid out between two looks at the clock.
constexpr std::size_t kParagraphsPerClockCheck = 256;

/// Where the first line break at or after `from` is, or -1: a line feed, or a line separator, which
/// a layout breaks the line at as it does at a line feed.
qsizetype lineBreakIn(QStringView text, qsizetype from) {
    const QChar* const begin = text.data();
    const QChar* const end = begin + text.size();
    const QChar* found = std::find_if(
        begin + from, end, [](QChar c) { return c.unicode() == u'\n' || c.unicode() == QChar::LineSeparator; });
    return found == end ? -1 : found - begin;
}

/// Calls `found` with each line break at or after `from`, in order. Each kind is searched for on its
/// own, a vectorised search each: a megabyte of text takes a fraction of a millisecond.
template <class Found>
void forEachLineBreakIn(QStringView text, qsizetype from, Found found) {
    qsizetype feed = text.indexOf(u'\n', from);
    qsizetype separator = text.indexOf(QChar(QChar::LineSeparator), from);
    while (feed >= 0 || separator >= 0) {
        if (separator < 0 || (feed >= 0 && feed < separator)) {
            found(feed);
            feed = text.indexOf(u'\n', feed + 1);
        } else {
            found(separator);
            separator = text.indexOf(QChar(QChar::LineSeparator), separator + 1);
        }
    }
}

}  // namespace

TextBlockLayout::TextBlockLayout() {
    option_.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    starts_.push_back(0);
}

namespace {

/// Whether format ranges follow one another without overlapping.
bool inOrder(const QList<QTextLayout::FormatRange>& formats) {
    return std::adjacent_find(formats.begin(), formats.end(),
                              [](const QTextLayout::FormatRange& a, const QTextLayout::FormatRange& b) {
                                  return b.start < a.start + a.length;
                              }) == formats.end();
}

}  // namespace

void TextBlockLayout::setText(const QString& text, const QList<QTextLayout::FormatRange>& formats) {
    // Keep what the new text shares with the old at its start, up to the first format range that
    // differs (a streamed paragraph gains ranges at its end).
    if (!text_.isEmpty() && !text.isEmpty()) {
        qsizetype common = std::mismatch(text_.begin(), text_.end(), text.begin(), text.end()).first - text_.begin();
        if (formats != formats_) {
            const bool ordered = formatsInOrder_ && inOrder(formats);
            const auto [before, after] = std::mismatch(formats_.begin(), formats_.end(), formats.begin(), formats.end());
            if (!ordered) {
                common = 0;
            }
            if (before != formats_.end()) {
                common = std::min<qsizetype>(common, before->start);
            }
            if (after != formats.end()) {
                common = std::min<qsizetype>(common, after->start);
            }
            takeFormats(formats);
        }
        if (common > 0) {
            if (common < text_.size()) {
                const std::size_t kept = paragraphAt(static_cast<int>(common));
                starts_.resize(kept + 1);
                text_.truncate(common);
                if (naturalWidths_.size() > kept) {
                    naturalWidths_.resize(kept + 1);
                    naturalWidths_[kept] = -1;
                }
                paragraphsChanged(kept, false);
            }
            appendText(QStringView(text).sliced(common));
            return;
        }
    }
    text_ = text;
    takeFormats(formats);
    starts_.assign(1, 0);
    addParagraphs(0);
    updateTabStops();
    forgetLayouts();
}

void TextBlockLayout::takeFormats(const QList<QTextLayout::FormatRange>& formats) {
    formats_ = formats;
    hasLinks_ = std::any_of(formats_.begin(), formats_.end(), [](const QTextLayout::FormatRange& range) {
        return range.format.isAnchor() && !range.format.anchorHref().isEmpty();
    });
    formatsInOrder_ = inOrder(formats_);
}

void TextBlockLayout::appendText(QStringView text) {
    if (text.isEmpty()) {
        return;
    }
    const int from = static_cast<int>(text_.size());
    const std::size_t last = paragraphCount() - 1;
    text_.append(text);
    addParagraphs(from);
    if (naturalWidths_.size() > last) {
        const qsizetype feed = lineBreakIn(text, 0);
        qreal& grown = naturalWidths_[last];
        if (grown >= 0 && isLong(paragraph(last)) && feed != 0) {
            // A long paragraph is as wide as its characters' average advances: add those it gained.
            grown += (feed < 0 ? text.size() : feed) * measures().averageCharWidth();
        } else {
            grown = -1;
        }
        // The paragraphs it gained are measured when asked: a long text is not, and would keep a
        // width for each of its lines.
    }
    if (text.contains(QLatin1Char('\t')) && option_.tabStopDistance() <= 0) {
        updateTabStops();
        forgetLayouts();
        return;
    }
    paragraphsChanged(last, true);
}

void TextBlockLayout::paragraphsChanged(std::size_t index, bool appended) {
    for (WidthLayout& laid : layouts_) {
        if (laid.width < 0) {
            continue;
        }
        if (index < laid.tops.size()) {
            laid.paragraphLayouts.erase(laid.paragraphLayouts.lower_bound(index), laid.paragraphLayouts.end());
            laid.longLines.erase(laid.longLines.upper_bound(index), laid.longLines.end());
            const auto lines = laid.longLines.find(index);
            if (appended && lines != laid.longLines.end() && !lines->second.empty()) {
                // The old last line may take more of the text now: lay out again from its start.
                laid.lineLayouts.erase(lines->second.back().start);
                lines->second.pop_back();
            } else {
                if (lines != laid.longLines.end()) {
                    laid.longLines.erase(lines);
                }
                laid.lineLayouts.clear();
            }
        }
        laid.firstDirty = std::min(laid.firstDirty, index);
        laid.tops.resize(std::min(laid.tops.size(), laid.firstDirty + 1));
    }
    heights_.clear();
    if (index == 0) {
        firstLine_.reset();
    }
    pieceLeft_ = kLayoutPiece;
}

void TextBlockLayout::addParagraphs(int from) {
    // The last paragraph runs on to the first line break from `from`; every line break starts one.
    forEachLineBreakIn(text_, from, [this](qsizetype at) { starts_.push_back(static_cast<int>(at) + 1); });
}

TextBlockLayout::Paragraph TextBlockLayout::paragraph(std::size_t index) const {
    const int start = starts_[index];
    const int end = index + 1 < starts_.size() ? starts_[index + 1] - 1 : static_cast<int>(text_.size());
    return {start, end - start};
}

void TextBlockLayout::setFont(const QFont& font) {
    font_ = font;
    measures_.reset();
    updateTabStops();
    forgetLayouts();
}

void TextBlockLayout::setFont(std::shared_ptr<const FontMeasures> measures) {
    font_ = measures->font();
    measures_ = std::move(measures);
    updateTabStops();
    forgetLayouts();
}

const FontMeasures& TextBlockLayout::measures() const {
    if (!measures_) {
        measures_ = std::make_shared<const FontMeasures>(font_);
    }
    return *measures_;
}

void TextBlockLayout::updateTabStops() {
    // Tabs (in code, mostly) stop every four spaces; measured only for texts that have any.
    if (!text_.contains(QLatin1Char('\t'))) {
        return;
    }
    option_.setTabStopDistance(4 * QFontMetricsF(font_).horizontalAdvance(QLatin1Char(' ')));
}

void TextBlockLayout::setFillsWidth(bool fillsWidth, qreal minimumWidth, Qt::Alignment alignment) {
    fillsWidth_ = fillsWidth;
    minimumWidth_ = minimumWidth;
    alignment_ = alignment;
}

void TextBlockLayout::forgetLayouts() {
    naturalWidths_.clear();
    for (WidthLayout& laid : layouts_) {
        laid = WidthLayout{};
    }
    heights_.clear();
    firstLine_.reset();
    pieceLeft_ = kLayoutPiece;
}

bool TextBlockLayout::isLong(const Paragraph& paragraph) const { return paragraph.length > kLongParagraph; }

std::unique_ptr<QTextLayout> TextBlockLayout::makeLayout(int start, int length) const {
    auto layout = std::make_unique<QTextLayout>(text_.mid(start, length), font_);
    layout->setTextOption(option_);
    // Keep the shaped text between line breaking, drawing and hit testing.
    layout->setCacheEnabled(true);
    QList<QTextLayout::FormatRange> formats;
    if (!formats_.isEmpty()) {
        // Ranges one after another (as styled runs make them): only those that meet the span, found
        // by bisection, so laying out a text a line at a time costs its formats once in all.
        auto first = formats_.begin();
        if (formatsInOrder_) {
            first = std::partition_point(formats_.begin(), formats_.end(), [start](const QTextLayout::FormatRange& r) {
                return r.start + r.length <= start;
            });
        }
        for (auto range = first; range != formats_.end(); ++range) {
            if (formatsInOrder_ && range->start >= start + length) {
                break;
            }
            const int begin = std::max(range->start, start);
            const int end = std::min(range->start + range->length, start + length);
            if (begin < end) {
                QTextLayout::FormatRange shifted = *range;
                shifted.start = begin - start;
                shifted.length = end - begin;
                formats.append(shifted);
            }
        }
    }
    // Code keeps its grid: there a CJK face's wide punctuation takes two columns, as it should.
    if (!font_.fixedPitch()) formats.append(westernPunctuationRanges(layout->text(), formats, latinFamily()));
    if (!formats.isEmpty()) layout->setFormats(formats);
    return layout;
}

std::unique_ptr<QTextLayout> TextBlockLayout::shortParagraphLayout(const Paragraph& paragraph, qreal width,
                                                                   qreal* height) const {
    std::unique_ptr<QTextLayout> layout = makeLayout(paragraph.start, paragraph.length);
    qreal y = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    *height = paragraph.length == 0 ? measures().lineHeight() : y;
    if (paragraph.start == 0 && paragraph.length > 0 && layout->lineCount() == 1) {
        const QTextLine line = layout->lineAt(0);
        firstLine_ = OneLine{width, line.naturalTextWidth(), *height, line.ascent()};
    }
    return layout;
}

bool TextBlockLayout::Piece::over() const { return characters >= kCharactersPerPiece && Clock::now() >= deadline; }

qreal TextBlockLayout::layOutParagraph(WidthLayout& laid, std::size_t index, Piece& piece, bool* done) const {
    const Paragraph text = paragraph(index);
    *done = true;
    if (isLong(text)) {
        std::vector<Line>& lines = laid.longLines[index];
        *done = layOutLongParagraph(text, lines, laid.width, piece);
        const qreal laidOut = lines.empty() ? 0 : lines.back().y + lines.back().height;
        if (*done) {
            return laidOut;
        }
        const int reached = lines.empty() ? text.start : lines.back().start + lines.back().length;
        return laidOut + estimatedHeight(text.start + text.length - reached, laid.width);
    }
    laid.longLines.erase(index);
    piece.characters += text.length + 1;
    if (const std::optional<qreal> line = oneLineHeight(text, laid.width)) {
        return *line;
    }
    if (index == 0) {
        if (const std::optional<OneLine> line = firstLineAt(laid.width)) {
            return line->height;
        }
    }
    qreal height = 0;
    shortParagraphLayout(text, laid.width, &height);
    return height;
}

qreal TextBlockLayout::estimatedHeight(int length, qreal width) const {
    const qreal averageWidth = measures().averageCharWidth();
    const qreal lineHeight = measures().printableAsciiLineHeight();
    const qreal perLine = std::max<qreal>(1, std::floor(width / averageWidth));
    return std::max<qreal>(1, std::ceil(length / perLine)) * lineHeight;
}

qreal TextBlockLayout::top(const WidthLayout& laid, std::size_t index) const {
    if (index < laid.tops.size()) {
        return laid.tops[index];
    }
    // The paragraphs from the last placed one up to `index` take a line each, and their characters
    // the lines they fill beyond: an estimate from their count and their characters in all, which
    // looks at no paragraph on its own.
    const std::size_t known = laid.tops.size() - 1;
    const std::size_t paragraphs = index - known;
    const int end = index < paragraphCount() ? starts_[index] - 1 : static_cast<int>(text_.size());
    const qreal characters = end - starts_[known] - static_cast<qreal>(paragraphs - 1);
    const qreal perLine = std::max<qreal>(1, std::floor(laid.width / measures().averageCharWidth()));
    // Paragraphs of the average length: one line each when that fits, else as many as it fills and
    // half a line more for the part of a word that moves to the next.
    const qreal average = characters / static_cast<qreal>(paragraphs);
    const qreal linesEach = average <= perLine ? 1 : average / perLine + 0.5;
    return laid.tops[known] + static_cast<qreal>(paragraphs) * linesEach * measures().printableAsciiLineHeight();
}

std::optional<TextBlockLayout::OneLine> TextBlockLayout::firstLineAt(qreal width) const {
    // Wider, its line stays whole; narrower, while the line fits with a margin for the overhang of
    // its last glyph and for rounding.
    if (firstLine_ &&
        (width >= firstLine_->width || firstLine_->naturalWidth + measures().widestPrintableAscii() <= width)) {
        return firstLine_;
    }
    return std::nullopt;
}

std::optional<qreal> TextBlockLayout::oneLineHeight(const Paragraph& paragraph, qreal width) const {
    if (!formats_.isEmpty() || paragraph.length == 0) {
        return std::nullopt;
    }
    const qreal widest = measures().widestPrintableAscii();
    // A margin for kerning and rounding: a line that may be near full is laid out.
    if ((paragraph.length + 1) * widest > width) {
        return std::nullopt;
    }
    const QStringView text = QStringView(text_).sliced(paragraph.start, paragraph.length);
    if (!std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; })) {
        return std::nullopt;
    }
    return measures().printableAsciiLineHeight();
}

const QTextLayout& TextBlockLayout::paragraphLayout(WidthLayout& laid, std::size_t index) const {
    auto found = laid.paragraphLayouts.find(index);
    if (found != laid.paragraphLayouts.end()) {
        return *found->second;
    }
    if (laid.paragraphLayouts.size() >= kRememberedLines) {
        laid.paragraphLayouts.clear();
    }
    qreal height = 0;
    return *laid.paragraphLayouts.emplace(index, shortParagraphLayout(paragraph(index), laid.width, &height))
                .first->second;
}

const std::vector<TextBlockLayout::Line>* TextBlockLayout::longLinesOf(const WidthLayout& laid, std::size_t index) {
    const auto found = laid.longLines.find(index);
    return found == laid.longLines.end() ? nullptr : &found->second;
}

// The lines are found in windows of the text of a few lines each. Every line that ends inside
// its window ends where it would in a layout of the whole paragraph: a line breaks before the first
// word that does not fit, and if the window cut that word, the part of it in the window does not fit
// either (had it fitted, the line would have run to the window's end). So each window keeps its lines
// but the one that reaches its end, and the next window starts there; a window whose first line
// reaches its end grows. This keeps breaking a line without spaces from costing the whole rest of
// the token, as it would in one layout of the paragraph.
bool TextBlockLayout::layOutLongParagraph(const Paragraph& paragraph, std::vector<Line>& lines, qreal width,
                                          Piece& piece) const {
    const int end = paragraph.start + paragraph.length;
    int position = lines.empty() ? paragraph.start : lines.back().start + lines.back().length;
    qreal y = lines.empty() ? 0 : lines.back().y + lines.back().height;
    const qreal averageWidth = measures().averageCharWidth();
    const int firstWindow = static_cast<int>(std::clamp<qreal>(4 * width / averageWidth, 128, kLongParagraph));
    while (position < end) {
        if (piece.over()) {
            return false;
        }
        int window = firstWindow;
        while (true) {
            const int length = std::min(window, end - position);
            const bool last = position + length == end;
            const std::unique_ptr<QTextLayout> layout = makeLayout(position, length);
            piece.characters += length;
            std::vector<Line> found;
            layout->beginLayout();
            for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
                line.setLineWidth(width);
                const int lineEnd = line.textStart() + line.textLength();
                if (!last && lineEnd >= length) {
                    break;
                }
                found.push_back({position + line.textStart(), std::max(1, line.textLength()), 0, line.height(),
                                 line.naturalTextWidth()});
            }
            layout->endLayout();
            if (found.empty()) {
                window *= 2;
                continue;
            }
            for (Line& line : found) {
                line.y = y;
                y += line.height;
                lines.push_back(line);
            }
            position = found.back().start + found.back().length;
            break;
        }
    }
    return true;
}

TextBlockLayout::WidthLayout& TextBlockLayout::layOut(qreal width) const {
    const auto found =
        std::find_if(layouts_.begin(), layouts_.end(), [&](const WidthLayout& laid) { return laid.width == width; });
    std::size_t use = static_cast<std::size_t>(found - layouts_.begin());
    if (found == layouts_.end()) {
        use = static_cast<std::size_t>(std::min_element(usedAt_.begin(), usedAt_.end()) - usedAt_.begin());
        layouts_[use] = WidthLayout{};
        layouts_[use].width = width;
    }
    usedAt_[use] = ++useClock_;
    lastUsed_ = use;
    WidthLayout& laid = layouts_[use];
    if (!laid.complete(paragraphCount()) || !laid.placed(paragraphCount())) {
        layOutPiece(laid);
    }
    return laid;
}

void TextBlockLayout::layOutPiece(WidthLayout& laid) const {
    const std::size_t count = paragraphCount();
    if (laid.placed(count) && pieceLeft_ <= Clock::duration::zero()) {
        // The time for this piece is spent: the rest waits for the next.
        return;
    }
    // The paragraphs before the first that changed stand where they stood.
    laid.tops.resize(laid.firstDirty + 1);
    const Clock::time_point started = Clock::now();
    Piece piece{started + std::max(pieceLeft_, Clock::duration::zero())};
    const auto spend = qScopeGuard([&] { pieceLeft_ -= Clock::now() - started; });
    std::size_t index = laid.firstDirty;
    qreal top = laid.tops[index];
    bool done = true;
    while (index < count) {
        const qreal height = layOutParagraph(laid, index, piece, &done);
        top += height;
        laid.tops.push_back(top);
        if (!done) {
            break;
        }
        ++index;
        if (index % kParagraphsPerClockCheck == 0 && piece.over()) {
            break;
        }
    }
    laid.firstDirty = index;
    if (index == count) {
        if (std::none_of(heights_.begin(), heights_.end(),
                         [&](const auto& entry) { return entry.first == laid.width; })) {
            if (heights_.size() == kRememberedHeights) {
                heights_.erase(heights_.begin());
            }
            heights_.emplace_back(laid.width, std::ceil(top));
        }
        return;
    }
    if (done) {
        // The first paragraph not laid out ends where an estimate of its height puts it (a long
        // paragraph cut short has its own estimate already).
        laid.tops.push_back(top + estimatedHeight(paragraph(index).length, laid.width));
    }
}

qreal TextBlockLayout::firstBaseline(qreal width) const {
    width = std::max<qreal>(width, 1);
    if (const std::optional<OneLine> line = firstLineAt(width)) {
        return line->ascent;
    }
    const Paragraph first = paragraph(0);
    const auto laid =
        std::find_if(layouts_.begin(), layouts_.end(), [&](const WidthLayout& layout) { return layout.width == width; });
    if (laid != layouts_.end() && !isLong(first)) {
        // A short first paragraph laid out for this width keeps its layout for drawing: asked again
        // at each placement (a list's marker stands on it), the baseline shapes nothing anew.
        const QTextLayout& layout = paragraphLayout(*laid, 0);
        return layout.lineCount() > 0 ? layout.lineAt(0).ascent() : QFontMetricsF(font_).ascent();
    }
    // The first line only: of a long paragraph, of its first window.
    const std::unique_ptr<QTextLayout> layout = makeLayout(first.start, std::min(first.length, kLongParagraph));
    layout->beginLayout();
    QTextLine line = layout->createLine();
    qreal ascent = QFontMetricsF(font_).ascent();
    if (line.isValid()) {
        line.setLineWidth(width);
        ascent = line.ascent();
    }
    layout->endLayout();
    return ascent;
}

bool TextBlockLayout::isLayingOut() const {
    const WidthLayout& laid = layouts_[lastUsed_];
    return laid.width > 0 && (!laid.complete(paragraphCount()) || !laid.placed(paragraphCount()));
}

void TextBlockLayout::layOutFurther() const {
    if (isLayingOut()) {
        pieceLeft_ = kLayoutPiece;
        layOut(layouts_[lastUsed_].width);
    }
}

qreal TextBlockLayout::height(qreal width) const {
    width = std::max<qreal>(width, 1);
    for (const auto& [measured, height] : heights_) {
        if (measured == width) {
            return height;
        }
    }
    return std::ceil(height(layOut(width)));
}

qreal TextBlockLayout::currentHeight() const {
    const qreal last = layouts_[lastUsed_].width;
    if (last > 0) {
        return height(last);
    }
    return std::ceil(static_cast<qreal>(paragraphCount()) * measures().lineHeight());
}

qreal TextBlockLayout::paragraphNaturalWidth(std::size_t index) const {
    if (naturalWidths_.size() != paragraphCount()) {
        naturalWidths_.resize(paragraphCount(), -1);
    }
    qreal& natural = naturalWidths_[index];
    if (natural < 0) {
        const Paragraph text = paragraph(index);
        if (isLong(text)) {
            // Unwrapped, a long paragraph is wider than any window: its characters' average advance
            // tells how much without shaping megabytes of text.
            natural = text.length * measures().averageCharWidth();
        } else {
            const std::unique_ptr<QTextLayout> layout = makeLayout(text.start, text.length);
            layout->beginLayout();
            qreal widest = 0;
            for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
                line.setLineWidth(kUnbounded);
                widest = std::max(widest, line.naturalTextWidth());
            }
            layout->endLayout();
            natural = widest;
        }
    }
    return natural;
}

qreal TextBlockLayout::naturalWidth() const {
    qreal widest = 0;
    for (std::size_t index = 0; index < paragraphCount(); ++index) {
        widest = std::max(widest, paragraphNaturalWidth(index));
    }
    return std::ceil(widest);
}

qreal TextBlockLayout::estimatedNaturalWidth() const {
    if (text_.size() <= kCharactersPerPiece) {
        return naturalWidth();
    }
    int longest = 0;
    for (std::size_t index = 0; index < paragraphCount(); ++index) {
        longest = std::max(longest, paragraph(index).length);
    }
    return std::ceil(longest * measures().averageCharWidth());
}

qreal TextBlockLayout::width(qreal available) const {
    if (fillsWidth_) {
        return available;
    }
    return std::min(available, std::max(naturalWidth(), minimumWidth_));
}

qreal TextBlockLayout::lineOffset(qreal naturalWidth, qreal width) const {
    if (fillsWidth_) {
        return 0;
    }
    const Qt::Alignment horizontal = QGuiApplication::layoutDirection() == Qt::RightToLeft
                                         ? (alignment_ & Qt::AlignTrailing ? Qt::AlignLeft : Qt::AlignRight)
                                         : (alignment_ & Qt::AlignTrailing ? Qt::AlignRight : Qt::AlignLeft);
    return horizontal == Qt::AlignRight ? std::max<qreal>(0, width - naturalWidth) : 0;
}

const QTextLayout& TextBlockLayout::lineLayout(WidthLayout& laid, const Line& line) const {
    auto found = laid.lineLayouts.find(line.start);
    if (found != laid.lineLayouts.end()) {
        return *found->second;
    }
    if (laid.lineLayouts.size() >= kRememberedLines) {
        laid.lineLayouts.clear();
    }
    std::unique_ptr<QTextLayout> layout = makeLayout(line.start, line.length);
    layout->beginLayout();
    QTextLine only = layout->createLine();
    only.setLineWidth(laid.width);
    only.setPosition(QPointF(0, 0));
    layout->endLayout();
    return *laid.lineLayouts.emplace(line.start, std::move(layout)).first->second;
}

void TextBlockLayout::draw(QPainter& painter, const QRectF& rect, int selectionStart, int selectionEnd,
                           const QRectF& area) const {
    WidthLayout& laid = layOut(rect.width());
    painter.setPen(color_);
    const auto selectionIn = [&](int start, int length) {
        QList<QTextLayout::FormatRange> selections;
        const int begin = std::max(selectionStart, start);
        const int end = std::min(selectionEnd, start + length);
        if (end > begin) {
            QTextLayout::FormatRange selection;
            selection.start = begin - start;
            selection.length = end - begin;
            selection.format.setBackground(selectionColour());
            selections.append(selection);
        }
        return selections;
    };
    const auto meets = [&](qreal top, qreal height) {
        return area.isNull() || (rect.top() + top < area.bottom() && rect.top() + top + height > area.top());
    };
    // From the first paragraph the area meets to the last.
    std::size_t first = area.isNull() ? 0 : paragraphAtY(laid, area.top() - rect.top());
    // What is not laid out yet is not drawn: only the lines of a long paragraph found so far.
    const std::size_t drawn = std::min(laid.firstDirty + 1, paragraphCount());
    for (std::size_t index = first; index < drawn; ++index) {
        const Paragraph text = paragraph(index);
        const qreal top = this->top(laid, index);
        if (!area.isNull() && rect.top() + top >= area.bottom()) {
            break;
        }
        if (!meets(top, this->top(laid, index + 1) - top)) {
            continue;
        }
        const QPointF origin = rect.topLeft() + QPointF(0, top);
        const std::vector<Line>* lines = longLinesOf(laid, index);
        if (index == laid.firstDirty && !lines) {
            break;
        }
        if (!lines) {
            const QTextLayout& layout = paragraphLayout(laid, index);
            if (fillsWidth_) {
                layout.draw(&painter, origin, selectionIn(text.start, text.length));
                continue;
            }
            for (int i = 0; i < layout.lineCount(); ++i) {
                const QTextLine line = layout.lineAt(i);
                line.draw(&painter, origin + QPointF(lineOffset(line.naturalTextWidth(), rect.width()), 0));
            }
            continue;
        }
        for (const Line& line : *lines) {
            if (!meets(top + line.y, line.height)) {
                continue;
            }
            lineLayout(laid, line)
                .draw(&painter, origin + QPointF(lineOffset(line.naturalWidth, rect.width()), line.y),
                      selectionIn(line.start, line.length));
        }
    }
    if (area.isNull() || laid.complete(paragraphCount())) {
        return;
    }
    // The short paragraphs in the area that are not laid out yet are laid out now and drawn one below
    // the other from where the estimate puts the first: what the user looks at is never blank while
    // the layout from the start catches up.
    const std::size_t pending = laid.firstDirty + (longLinesOf(laid, laid.firstDirty) ? 1 : 0);
    std::size_t index = std::max(first, pending);
    qreal y = rect.top() + top(laid, index);
    for (; index < paragraphCount() && y < area.bottom(); ++index) {
        const Paragraph text = paragraph(index);
        if (isLong(text)) {
            break;
        }
        const QTextLayout& layout = paragraphLayout(laid, index);
        const qreal height =
            layout.lineCount() > 0 ? layout.lineAt(layout.lineCount() - 1).rect().bottom() : measures().lineHeight();
        if (y + height > area.top()) {
            const QPointF origin(rect.left(), y);
            if (fillsWidth_) {
                layout.draw(&painter, origin, selectionIn(text.start, text.length));
            } else {
                for (int i = 0; i < layout.lineCount(); ++i) {
                    const QTextLine line = layout.lineAt(i);
                    line.draw(&painter, origin + QPointF(lineOffset(line.naturalTextWidth(), rect.width()), 0));
                }
            }
        }
        y += height;
    }
}

std::size_t TextBlockLayout::paragraphAt(int position) const {
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), position);
    return after == starts_.begin() ? 0 : static_cast<std::size_t>(after - starts_.begin()) - 1;
}

std::size_t TextBlockLayout::paragraphAtY(const WidthLayout& laid, qreal y) const {
    // The last paragraph that starts at y or above it.
    std::size_t after = 0;
    std::size_t count = paragraphCount();
    while (count > 0) {
        const std::size_t half = count / 2;
        if (top(laid, after + half) <= y) {
            after += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return after == 0 ? 0 : after - 1;
}

int TextBlockLayout::positionIn(WidthLayout& laid, std::size_t index, QPointF point, bool onCharacter,
                                bool* beside) const {
    const Paragraph text = paragraph(index);
    const qreal width = laid.width;
    const qreal y = point.y() - top(laid, index);
    const QTextLine::CursorPosition mode =
        onCharacter ? QTextLine::CursorOnCharacter : QTextLine::CursorBetweenCharacters;
    const auto within = [&](const QTextLine& line, qreal offset, int start) {
        const qreal x = point.x() - offset;
        if (beside) {
            *beside = x < line.x() || x > line.x() + line.naturalTextWidth();
        }
        return start + line.xToCursor(x, mode);
    };
    const std::vector<Line>* lines = longLinesOf(laid, index);
    if (!lines && isLong(text)) {
        // Not broken into lines yet.
        if (beside) {
            *beside = true;
        }
        return text.start;
    }
    if (!lines) {
        const QTextLayout& layout = paragraphLayout(laid, index);
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            if (y < line.y() + line.height() || i + 1 == layout.lineCount()) {
                return within(line, lineOffset(line.naturalTextWidth(), width), text.start);
            }
        }
        if (beside) {
            *beside = true;
        }
        return text.start;
    }
    const auto after =
        std::upper_bound(lines->begin(), lines->end(), y, [](qreal at, const Line& line) { return at < line.y; });
    if (after == lines->begin()) {
        if (beside) {
            *beside = true;
        }
        return text.start;
    }
    const Line& line = *(after - 1);
    return within(lineLayout(laid, line).lineAt(0), lineOffset(line.naturalWidth, width), line.start);
}

int TextBlockLayout::positionAt(const QPointF& point, qreal width) const {
    WidthLayout& laid = layOut(width);
    if (point.y() < 0 || text_.isEmpty()) {
        return 0;
    }
    if (point.y() >= height(laid)) {
        return static_cast<int>(text_.size());
    }
    return positionIn(laid, paragraphAtY(laid, point.y()), point, false, nullptr);
}

qreal TextBlockLayout::paragraphTop(int position, qreal width) const {
    const WidthLayout& laid = layOut(width);
    return text_.isEmpty() ? 0 : top(laid, paragraphAt(position));
}

std::optional<QUrl> TextBlockLayout::linkAt(const QPointF& point, qreal width) const {
    if (!hasLinks_) {
        return std::nullopt;
    }
    WidthLayout& laid = layOut(width);
    if (point.y() < 0 || point.y() >= height(laid)) {
        return std::nullopt;
    }
    bool beside = false;
    const int position = positionIn(laid, paragraphAtY(laid, point.y()), point, true, &beside);
    if (beside) {
        return std::nullopt;
    }
    for (const QTextLayout::FormatRange& range : formats_) {
        if (range.format.isAnchor() && position >= range.start && position < range.start + range.length &&
            !range.format.anchorHref().isEmpty()) {
            return QUrl(range.format.anchorHref());
        }
    }
    return std::nullopt;
}

std::pair<int, int> TextBlockLayout::wordAt(int position) const {
    // Words never cross a line break: look only at the paragraph.
    const Paragraph paragraph = this->paragraph(paragraphAt(position));
    const QString text = text_.mid(paragraph.start, paragraph.length);
    const int local = std::clamp(position - paragraph.start, 0, paragraph.length);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    finder.setPosition(local);
    const bool atStart = finder.isAtBoundary() && (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem);
    const qsizetype start = atStart ? local : finder.toPreviousBoundary();
    finder.setPosition(local);
    const qsizetype end = finder.toNextBoundary();
    return {paragraph.start + static_cast<int>(std::max<qsizetype>(start, 0)),
            paragraph.start + static_cast<int>(end < 0 ? text.size() : end)};
}

}  // namespace ui
