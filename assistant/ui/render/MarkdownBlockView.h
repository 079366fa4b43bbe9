// A Markdown answer drawn as blocks: the parsed document's top-level blocks one below the other, then
// the footnote definition lines of the text, from a render the render store made off the main thread.
//
// One widget lays the blocks out and draws them (texts, quote bars, divider lines); only code blocks
// are widgets of their own, for their copy button. Each text can be selected on its own.
//
// The view does only the work the screen needs. It builds a block (its texts and code cards) and lays
// it out when the block comes within a screen of the visible part of the enclosing scroll area, or of
// the end of the answer; blocks further away count with an estimated height. When a block above the
// visible part gets its exact height, the scroll area moves by the difference, so what is on screen
// stays where it is. A new render keeps every block that it shares with the one shown, with all that
// was built and laid out for it: a streamed answer changes only at its end.
#pragma once

#include "assistant/render/MarkdownRender.h"
#include "assistant/ui/render/ReadingPlace.h"
#include "assistant/ui/widgets/TextSurface.h"

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QPointer>

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QScrollArea;

namespace ui {

class BlockLayoutModel;
class MarkdownCodeBlockView;

class MarkdownBlockView : public TextSurface {
    Q_OBJECT

public:
    /// The view is at most this tall, well within what a widget may be: an answer taller than that
    /// shows the part of this height around what is visible, and moves it when the scroll area
    /// comes near one of its edges, so every part of any answer can be scrolled to.
    static constexpr int kTallestHeight = 1 << 23;

    explicit MarkdownBlockView(std::shared_ptr<const assistant::MarkdownRender> render, QWidget* parent = nullptr);
    ~MarkdownBlockView() override;

    /// Shows another render, keeping what was built for the blocks it shares with the one shown.
    void setRender(std::shared_ptr<const assistant::MarkdownRender> render);
    const std::shared_ptr<const assistant::MarkdownRender>& render() const { return render_; }

    /// Where the reader is: the place at the top of the visible part of the enclosing scroll area.
    /// Nothing outside one or before the view is laid out.
    std::optional<ReadingPlace> readingPlace() const;
    /// Keeps `place` where it says in the enclosing scroll area, as the view is laid out and its
    /// blocks take their heights, until the reader scrolls.
    void keepReadingPlace(const ReadingPlace& place);

    /// The texts of the blocks built so far.
    int textBlockCount() const override { return static_cast<int>(texts_.size()); }
    const TextBlockLayout& textBlock(int index) const override;
    QRectF textBlockRect(int index) const override;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void textBlocksLaidOutFurther(const std::vector<int>& indexes) override;
    void visitTextBlocksNear(const QRectF& area, const std::function<bool(int)>& visit) const override;

private:
    /// A quote bar or a divider line, where it is drawn in its block.
    struct Shape {
        QRectF rect;
        QColor fill;
        /// Drawn over the fill (a divider's line over its background).
        std::optional<QColor> overlay;
        qreal cornerRadius = 0;
        /// Only the part of it in here is drawn.
        std::optional<QRectF> clip;
    };
    struct Node;
    struct Block;
    /// A text style's font with its measures, shared by the texts set in it.
    struct FontEntry {
        assistant::TextFont style;
        std::shared_ptr<const FontMeasures> measures;
    };

    /// A placed block that is one text of several lines, each a line of the source, with where the
    /// text stands in it; empty for any other block.
    struct TextLines {
        const TextBlockLayout* text = nullptr;
        QRectF rect;
        explicit operator bool() const { return text != nullptr; }
    };
    TextLines textLinesOf(std::size_t index) const;
    /// Lays out, for `width`, the blocks near the visible part and near the end.
    void layOutNear(qreal width) const;
    /// Builds a block if need be and lays it out for `width`; gives its height.
    qreal layOut(Block& block, qreal width);
    /// Builds a block's texts and code cards.
    void build(Block& block);
    Node buildNode(Block& block, const assistant::MarkdownElement& element, const QColor& defaultTextColor);
    /// Makes `node` draw `bar`.
    static void setBar(Node& node, const assistant::BarElement& bar);
    qreal placeNode(Block& block, const Node& node, QPointF origin, qreal width) const;
    qreal preferredWidth(const Block& block, const Node& node, qreal available) const;
    /// Where the first line of a placed node's text has its baseline, in its block; none without text.
    std::optional<qreal> firstBaseline(const Block& block, const Node& node) const;
    /// The block at `index`, made if it was not yet.
    Block& blockAt(std::size_t index);
    /// The height of a block that is not laid out, from its shape, in whole points.
    qreal estimate(std::size_t index, qreal width);
    qreal estimateOfShape(uint32_t shape, qreal width);
    /// The estimates of the blocks from `first` to `last`, each with the space above it.
    qreal estimateRun(std::size_t first, std::size_t last, qreal width);
    /// The height of `element` from its line columns, read from `cursor` on.
    qreal estimate(const assistant::MarkdownElement& element, qreal width, const std::vector<uint32_t>& columns,
                   std::size_t& cursor);
    /// The lines a text or code block takes at `perLine` narrow characters a line, from the columns
    /// of its lines.
    static qreal estimatedLines(qreal perLine, const std::vector<uint32_t>& columns, std::size_t& cursor);
    /// The blocks are laid out for the width the view has.
    bool placedAtCurrentWidth(const Block& block) const;
    const std::shared_ptr<const FontMeasures>& fontFor(const assistant::TextFont& textFont);
    /// The part of the blocks on screen in the scroll area (where the first block's top is 0), or
    /// nothing outside one.
    std::optional<QRectF> visiblePart() const;
    /// The height the view takes for blocks of `contentHeight`.
    static int heightShowing(double contentHeight);
    /// For an answer taller than the view: shows the blocks around the visible part, or the end
    /// when the scroll area stands at the end. Whether it moved what the view shows.
    bool keepWindowOverVisiblePart();
    void findScrollArea();
    void scrolled();
    /// Keeps what is visible where it is once blocks above it took other heights: the reading place
    /// kept, or else the scroll area moved by the layout's scroll correction.
    void keepVisiblePartInPlace();
    /// Scrolls to the reading place kept.
    void showKeptPlace();
    void placeCodeBlocks();
    /// Lays out at the view's width and places the code cards on a later turn of the event loop.
    void schedulePlacement();
    /// Tells the layouts around the view when the height laid out at its width is not the one it
    /// has; whether it did. Otherwise, for an answer taller than the view, shows the part of it the
    /// scroll area needs, when `mayMoveWindow`.
    bool askForLaidOutHeight(bool mayMoveWindow = true);
    /// Repaints the part of the view from `top` down.
    void updateBelow(qreal top);
    void rebuildTextIndex();
    /// Sets the texts and code of a built block to those of `element`, which has its shape.
    void updateInPlace(Block& block, std::shared_ptr<const assistant::MarkdownElement> element);

    std::shared_ptr<const assistant::MarkdownRender> render_;
    /// The blocks built, by position: a block not built has nothing here.
    std::map<std::size_t, std::unique_ptr<Block>> blocks_;
    /// The code cards shown, near the visible part.
    std::vector<QPointer<MarkdownCodeBlockView>> shownCards_;
    /// The estimated height of each shape of the render at a width (none yet: -1), for the widths
    /// asked last (a scroll area asks for the width with and without its scroll bar, and a layout
    /// for the width of the size hint).
    struct EstimatedHeights {
        /// None yet: not a number, equal to no width.
        qreal width = std::numeric_limits<qreal>::quiet_NaN();
        std::vector<qreal> heights;
    };
    std::array<EstimatedHeights, 3> estimates_;
    std::size_t nextEstimates_ = 0;
    /// Every text built, with the block it belongs to and its index there.
    std::vector<std::pair<const Block*, int>> texts_;
    std::vector<FontEntry> fonts_;
    /// Where the blocks stand. Behind a pointer: Qt asks for heights from const methods, and
    /// answering lays blocks out.
    const std::unique_ptr<BlockLayoutModel> layout_;
    QPointer<QScrollArea> scrollArea_;
    bool placementQueued_ = false;
    /// Where the view's top stands in the blocks: above 0 only for an answer taller than the view.
    qreal origin_ = 0;
    /// How near an edge of the view the visible part may come before the view shows another part.
    static constexpr qreal kWindowMargin = 1 << 21;
    bool movingWindow_ = false;
    std::optional<ReadingPlace> keptPlace_;
    bool showingKeptPlace_ = false;
    /// The scroll correction waiting for the scroll area was made while the area stood at its end.
    mutable bool correctedAtEnd_ = false;
    /// The first block laid out since the placement began; none: the largest index.
    std::size_t firstLaidOut_ = std::numeric_limits<std::size_t>::max();
};

}  // namespace ui
