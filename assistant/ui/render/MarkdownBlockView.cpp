#include "assistant/ui/render/MarkdownBlockView.h"

#include "assistant/render/MarkdownInlineRenderer.h"
#include "assistant/ui/render/BlockLayoutModel.h"
#include "assistant/ui/render/MarkdownCodeBlockView.h"
#include "assistant/ui/render/MarkdownTextStyles.h"
#include "assistant/ui/render/StyledTextFormats.h"
#include "assistant/ui/widgets/Palette.h"

#include <QDesktopServices>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ui {

namespace {

/// The platform's separator line, drawn over a divider's background.
const QColor kSeparatorColor = rgba(255, 255, 255, 0.10);
/// The width the view would like when nothing constrains it.
constexpr int kNominalWidth = 400;
/// The space between two top-level blocks.
constexpr qreal kBlockSpacing = 10;
/// Around the visible part, blocks are laid out this far (at least), so they are exact before they
/// scroll in.
constexpr qreal kMinimumMargin = 200;
/// An answer whose estimated height is this many times the visible part's is taller than it at any
/// width, unless the estimate is far off.
constexpr qreal kSurelyTaller = 2;
/// A code card's parts around its code: the header (its paddings and its copy button, which is
/// taller than a caption line), the divider and the code's paddings. Only for estimates; a built card
/// measures itself.
constexpr qreal kCodeCardChrome = 8 + 32 + 8 + 1 + 14 + 14;

QMarginsF marginsOf(const assistant::Insets& insets) {
    return QMarginsF(insets.leading, insets.top, insets.trailing, insets.bottom);
}

QString qString(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

/// Opens a link of an answer with the system's handler, when it is one the renderer lets through.
void openAnswerLink(const QUrl& url) {
    if (assistant::MarkdownInlineRenderer::linkURL(url.toString(QUrl::FullyEncoded).toStdString())) {
        QDesktopServices::openUrl(url);
    }
}

/// The lines a line of `columns` columns (in quarters) wraps to at `perLine` columns a line: a line
/// that wraps breaks before the word that does not fit, leaving a few columns of each line empty.
qreal wrappedLines(uint32_t columns, qreal perLine) {
    const qreal length = static_cast<qreal>(columns) / assistant::MarkdownBlockShape::kQuarters;
    if (length <= perLine) {
        return 1;
    }
    return std::ceil(length / std::max<qreal>(1, perLine - 4));
}

/// Moves the scroll area by the layout's scroll correction, so the visible part stays in place,
/// unless the area stands at the end, or stood there when the blocks above took their heights: there
/// the end stays in view, whatever changed above it.
void correctScroll(QScrollBar& bar, BlockLayoutModel& layout, bool stoodAtEnd) {
    const int shift = static_cast<int>(std::round(layout.takeScrollCorrection()));
    if (shift == 0 || bar.value() == bar.maximum()) {
        return;
    }
    bar.setValue(stoodAtEnd ? bar.maximum() : bar.value() + shift);
}

/// Whether what was built for `built` can draw `next` once its texts, code, quote bars and paddings
/// are set anew: the same elements in the same arrangement, with the same styles, dividers and code
/// languages.
bool sameShape(const assistant::MarkdownElement& built, const assistant::MarkdownElement& next) {
    if (built.content.index() != next.content.index()) {
        return false;
    }
    if (const auto* text = built.as<assistant::TextElement>()) {
        const auto& other = *next.as<assistant::TextElement>();
        return text->font == other.font && text->color == other.color && text->secondary == other.secondary &&
               text->selectable == other.selectable && text->fillsWidth == other.fillsWidth &&
               text->minimumWidth == other.minimumWidth && text->alignment == other.alignment;
    }
    if (const auto* stack = built.as<assistant::StackElement>()) {
        const auto& other = *next.as<assistant::StackElement>();
        // Paddings are set anew (a quote's part loses its bottom one when a child follows it).
        if (stack->axis != other.axis || stack->spacing != other.spacing ||
            stack->defaultTextColor != other.defaultTextColor || stack->children.size() != other.children.size()) {
            return false;
        }
        for (std::size_t i = 0; i < stack->children.size(); ++i) {
            if (!sameShape(stack->children[i], other.children[i])) {
                return false;
            }
        }
        return true;
    }
    if (const auto* code = built.as<assistant::CodeBlockElement>()) {
        return code->language == next.as<assistant::CodeBlockElement>()->language;
    }
    if (built.as<assistant::BarElement>()) {
        // Set anew: the part above a quote's new last child reaches down to it.
        return true;
    }
    return built == next;
}

}  // namespace

struct MarkdownBlockView::Node {
    enum class Kind { text, stack, bar, divider, codeBlock };

    Kind kind = Kind::stack;
    /// The text or code block, in its block.
    int index = -1;
    bool vertical = true;
    qreal spacing = 0;
    QMarginsF padding;
    std::vector<Node> children;
    qreal width = 0;
    qreal cornerRadius = 0;
    QColor fill;
    std::optional<QColor> overlay;
    /// A bar's part goes on from one above, and reaches this far below its row.
    bool joinsAbove = false;
    qreal extendsBelow = 0;
};

struct MarkdownBlockView::Block {
    std::shared_ptr<const assistant::MarkdownElement> element;
    /// Its position among the view's blocks.
    std::size_t index = 0;

    Node root;
    std::vector<std::unique_ptr<TextBlockLayout>> texts;
    /// The index of its first text among the view's texts (the others follow it).
    int firstText = 0;
    std::vector<MarkdownCodeBlockView*> codeBlocks;

    /// Where its parts stand, relative to its top, for the width it was laid out for last.
    std::vector<QRectF> textRects;
    std::vector<Shape> shapes;
    std::vector<QRect> codeRects;
};

MarkdownBlockView::MarkdownBlockView(std::shared_ptr<const assistant::MarkdownRender> render, QWidget* parent)
    : TextSurface(parent),
      layout_(std::make_unique<BlockLayoutModel>(
          BlockLayoutModel::Measures{
              [this](std::size_t block, double width) { return estimate(block, width); },
              [this](std::size_t block, double width) { return layOut(blockAt(block), width); },
              [this](std::size_t block) { return render_->blocks[block].spacingAbove; },
              [this](std::size_t first, std::size_t last, double width) { return estimateRun(first, last, width); }},
          kBlockSpacing, kMinimumMargin)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(this, &TextSurface::linkActivated, this, &openAnswerLink);
    setRender(std::move(render));
}

MarkdownBlockView::~MarkdownBlockView() = default;

void MarkdownBlockView::setRender(std::shared_ptr<const assistant::MarkdownRender> render) {
    if (render == render_) {
        return;
    }
    // What changed is repainted, from the first block that did down: a streamed answer changes at
    // its end, which the scroll area then follows and paints whole anyway. Found while the blocks
    // shown are all in place.
    const std::size_t count = render ? render->blocks.size() : 0;
    const std::size_t shownCount = layout_->count();
    std::size_t changedFrom = 0;
    while (changedFrom < std::min(count, shownCount) &&
           render->elementOf(changedFrom) == render_->elementOf(changedFrom)) {
        ++changedFrom;
    }
    const bool laidOut = layout_->width() > 0;
    const qreal changedTop = laidOut ? layout_->top(changedFrom) : 0;
    // In place: a long answer's blocks are not copied.
    bool droppedBuilt = false;
    const auto drop = [&](std::map<std::size_t, std::unique_ptr<Block>>::iterator built) {
        droppedBuilt = true;
        for (MarkdownCodeBlockView* card : built->second->codeBlocks) {
            delete card;
        }
        return blocks_.erase(built);
    };
    for (auto built = blocks_.lower_bound(count); built != blocks_.end();) {
        built = drop(built);
    }
    for (std::size_t i = changedFrom; i < std::min(count, shownCount); ++i) {
        const auto& element = render->elementOf(i);
        const auto& before = render_->elementOf(i);
        if (before == element) {
            continue;
        }
        const auto built = blocks_.find(i);
        if (built != blocks_.end() && sameShape(*before, *element)) {
            // The block a streamed answer grows at its end: its texts take the new text, laying out
            // only what changed.
            updateInPlace(*built->second, element);
            layout_->contentChanged(i);
        } else {
            // Made when it is first built.
            if (built != blocks_.end()) {
                drop(built);
            }
            layout_->replace(i);
        }
    }
    layout_->resize(count);
    render_ = std::move(render);
    // The shapes are the new render's.
    estimates_ = {};
    if (droppedBuilt) {
        rebuildTextIndex();
        textBlocksChanged();
    }
    updateGeometry();
    if (laidOut) {
        updateBelow(changedTop);
    } else {
        update();
    }
    // Once the layout has settled: the code cards to their places, also when the height stayed.
    schedulePlacement();
}

void MarkdownBlockView::schedulePlacement() {
    if (placementQueued_) {
        return;
    }
    placementQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            placementQueued_ = false;
            // A hidden view is laid out once it is shown.
            if (!isVisible()) {
                return;
            }
            firstLaidOut_ = std::numeric_limits<std::size_t>::max();
            layOutNear(width());
            askForLaidOutHeight();
            showKeptPlace();
            placeCodeBlocks();
            if (firstLaidOut_ < layout_->count()) {
                // The blocks laid out here and those they moved.
                updateBelow(layout_->top(firstLaidOut_));
            }
        },
        Qt::QueuedConnection);
}

bool MarkdownBlockView::askForLaidOutHeight(bool mayMoveWindow) {
    // Compared with the height the view has, not with the one laid out before: the layouts may have
    // given it a height estimated at its width, which laying out there replaces by another.
    if (layout_->width() != std::max<qreal>(width(), 1)) {
        return false;
    }
    if (heightShowing(layout_->contentHeight()) == height()) {
        // The height may have changed beyond what the view shows.
        if (mayMoveWindow) {
            keepWindowOverVisiblePart();
        }
        return false;
    }
    updateGeometry();
    return true;
}

int MarkdownBlockView::heightShowing(double contentHeight) {
    return static_cast<int>(std::min<double>(contentHeight, kTallestHeight));
}

bool MarkdownBlockView::keepWindowOverVisiblePart() {
    if (movingWindow_ || layout_->width() != std::max<qreal>(width(), 1)) {
        return false;
    }
    // The blocks' coordinates where the view's last one shows the end.
    const qreal last = std::max<qreal>(0, layout_->contentHeight() - height());
    qreal target = std::min(origin_, last);
    bool keepsWhatIsVisible = false;
    const std::optional<QRectF> visible = visiblePart();
    if (last > 0 && scrollArea_ && visible) {
        const QScrollBar& bar = *scrollArea_->verticalScrollBar();
        const QRectF part = visible->translated(0, -origin_);
        if (bar.value() == bar.maximum() && part.bottom() >= height()) {
            // Moved to the end of the range, or kept there while the answer grows: the end shows.
            target = last;
        } else if (bar.value() == bar.minimum() && part.top() <= 0) {
            target = 0;
        } else if ((part.top() < kWindowMargin && origin_ > 0) ||
                   (part.bottom() > height() - kWindowMargin && origin_ < last)) {
            // Scrolled near an edge of the view with more of the answer beyond it: the view shows the
            // part around what is visible, which stays where it is.
            target = std::clamp(std::round(origin_ + part.center().y() - height() / 2.0), 0.0, last);
            keepsWhatIsVisible = true;
        }
    }
    if (target == origin_) {
        return false;
    }
    const qreal moved = target - origin_;
    origin_ = target;
    if (keepsWhatIsVisible && scrollArea_) {
        movingWindow_ = true;
        QScrollBar& bar = *scrollArea_->verticalScrollBar();
        bar.setValue(bar.value() - static_cast<int>(moved));
        movingWindow_ = false;
    }
    layOutNear(width());
    placeCodeBlocks();
    update();
    return true;
}

void MarkdownBlockView::updateBelow(qreal top) {
    const int from = std::max(0, static_cast<int>(std::floor(top - origin_)));
    update(0, from, width(), std::max(0, height() - from));
}

void MarkdownBlockView::updateInPlace(Block& block, std::shared_ptr<const assistant::MarkdownElement> element) {
    std::vector<std::pair<Node*, const assistant::MarkdownElement*>> pending{{&block.root, element.get()}};
    while (!pending.empty()) {
        const auto [node, next] = pending.back();
        pending.pop_back();
        if (const auto* bar = next->as<assistant::BarElement>()) {
            setBar(*node, *bar);
        } else if (const auto* text = next->as<assistant::TextElement>()) {
            setStyledText(*block.texts[static_cast<std::size_t>(node->index)], text->text);
        } else if (const auto* code = next->as<assistant::CodeBlockElement>()) {
            block.codeBlocks[static_cast<std::size_t>(node->index)]->setCode(qString(code->code));
        } else if (const auto* stack = next->as<assistant::StackElement>()) {
            node->padding = marginsOf(stack->padding);
            for (std::size_t i = 0; i < stack->children.size(); ++i) {
                pending.push_back({&node->children[i], &stack->children[i]});
            }
        }
    }
    block.element = std::move(element);
}

MarkdownBlockView::Block& MarkdownBlockView::blockAt(std::size_t index) {
    std::unique_ptr<Block>& block = blocks_[index];
    if (!block) {
        block = std::make_unique<Block>();
        block->element = render_->elementOf(index);
        block->index = index;
    }
    return *block;
}

void MarkdownBlockView::rebuildTextIndex() {
    texts_.clear();
    for (const auto& [index, block] : blocks_) {
        block->firstText = static_cast<int>(texts_.size());
        for (std::size_t i = 0; i < block->texts.size(); ++i) {
            texts_.emplace_back(block.get(), static_cast<int>(i));
        }
    }
}

const TextBlockLayout& MarkdownBlockView::textBlock(int index) const {
    const auto& [block, text] = texts_[static_cast<std::size_t>(index)];
    return *block->texts[static_cast<std::size_t>(text)];
}

QRectF MarkdownBlockView::textBlockRect(int index) const {
    const auto& [block, text] = texts_[static_cast<std::size_t>(index)];
    if (!placedAtCurrentWidth(*block)) {
        return QRectF();
    }
    return block->textRects[static_cast<std::size_t>(text)].translated(0, layout_->top(block->index) - origin_);
}

bool MarkdownBlockView::placedAtCurrentWidth(const Block& block) const {
    return layout_->width() == std::max<qreal>(width(), 1) && layout_->isPlaced(block.index);
}

// --- Building ---

const std::shared_ptr<const FontMeasures>& MarkdownBlockView::fontFor(const assistant::TextFont& textFont) {
    // One font object per style, so the texts share its resolved font engines and its measures.
    for (const FontEntry& entry : fonts_) {
        if (entry.style == textFont) {
            return entry.measures;
        }
    }
    fonts_.push_back({textFont, std::make_shared<const FontMeasures>(fontOf(textFont))});
    return fonts_.back().measures;
}

void MarkdownBlockView::build(Block& block) {
    if (layout_->isBuilt(block.index)) {
        return;
    }
    block.root = buildNode(block, *block.element, defaultTextColor());
    block.firstText = static_cast<int>(texts_.size());
    for (std::size_t i = 0; i < block.texts.size(); ++i) {
        texts_.emplace_back(&block, static_cast<int>(i));
    }
}

MarkdownBlockView::Node MarkdownBlockView::buildNode(Block& block, const assistant::MarkdownElement& element,
                                                     const QColor& defaultTextColor) {
    Node node;
    if (const auto* text = element.as<assistant::TextElement>()) {
        auto layout = std::make_unique<TextBlockLayout>();
        layout->setFont(fontFor(text->font));
        setStyledText(*layout, text->text);
        const QColor color = text->color ? colorOf(*text->color) : defaultTextColor;
        layout->setColor(text->secondary ? secondary(color) : color);
        layout->setSelectable(text->selectable);
        if (!text->fillsWidth) {
            layout->setFillsWidth(
                false, text->minimumWidth,
                text->alignment == assistant::TextAlignment::trailing ? Qt::AlignTrailing : Qt::AlignLeading);
        }
        node.kind = Node::Kind::text;
        node.index = static_cast<int>(block.texts.size());
        block.texts.push_back(std::move(layout));
    } else if (const auto* stack = element.as<assistant::StackElement>()) {
        node.kind = Node::Kind::stack;
        node.vertical = stack->axis == assistant::StackElement::Axis::vertical;
        node.spacing = stack->spacing;
        node.padding = marginsOf(stack->padding);
        const QColor inner = stack->defaultTextColor ? colorOf(*stack->defaultTextColor) : defaultTextColor;
        for (const assistant::MarkdownElement& child : stack->children) {
            node.children.push_back(buildNode(block, child, inner));
        }
    } else if (const auto* bar = element.as<assistant::BarElement>()) {
        setBar(node, *bar);
    } else if (const auto* divider = element.as<assistant::DividerElement>()) {
        node.kind = Node::Kind::divider;
        node.padding = marginsOf(divider->padding);
        node.fill = colorOf(divider->background);
        node.overlay = kSeparatorColor;
    } else {
        const auto& code = std::get<assistant::CodeBlockElement>(element.content);
        auto* view = new MarkdownCodeBlockView(
            qString(code.code), code.language ? std::optional<QString>(qString(*code.language)) : std::nullopt, this);
        view->hide();  // shown once it is placed
        node.kind = Node::Kind::codeBlock;
        node.index = static_cast<int>(block.codeBlocks.size());
        block.codeBlocks.push_back(view);
    }
    return node;
}

void MarkdownBlockView::setBar(Node& node, const assistant::BarElement& bar) {
    node.kind = Node::Kind::bar;
    node.width = bar.width;
    node.cornerRadius = bar.cornerRadius;
    node.fill = colorOf(bar.fill);
    node.joinsAbove = bar.joinsAbove;
    node.extendsBelow = bar.extendsBelow;
}

// --- Laying out ---

qreal MarkdownBlockView::preferredWidth(const Block& block, const Node& node, qreal available) const {
    switch (node.kind) {
        case Node::Kind::text: return block.texts[static_cast<std::size_t>(node.index)]->width(available);
        case Node::Kind::bar: return std::min(node.width, available);
        default: return 0;
    }
}

qreal MarkdownBlockView::placeNode(Block& block, const Node& node, QPointF origin, qreal width) const {
    switch (node.kind) {
        case Node::Kind::text: {
            const TextBlockLayout& text = *block.texts[static_cast<std::size_t>(node.index)];
            const qreal textWidth = text.width(width);
            const qreal height = text.height(textWidth);
            block.textRects[static_cast<std::size_t>(node.index)] = QRectF(origin, QSizeF(textWidth, height));
            return height;
        }
        case Node::Kind::codeBlock: {
            const int cardWidth = std::max(1, static_cast<int>(std::floor(width)));
            const int height = block.codeBlocks[static_cast<std::size_t>(node.index)]->heightForWidth(cardWidth);
            block.codeRects[static_cast<std::size_t>(node.index)] =
                QRect(QPoint(static_cast<int>(std::round(origin.x())), static_cast<int>(std::round(origin.y()))),
                      QSize(cardWidth, height));
            return height;
        }
        case Node::Kind::divider: {
            const QRectF line(origin.x() + node.padding.left(), origin.y() + node.padding.top(),
                              std::max<qreal>(0, width - node.padding.left() - node.padding.right()), 1);
            block.shapes.push_back({line, node.fill, node.overlay, 0, std::nullopt});
            return node.padding.top() + 1 + node.padding.bottom();
        }
        case Node::Kind::bar:
            // A bar takes the height of its row; alone it has none.
            return 0;
        case Node::Kind::stack: break;
    }

    const QPointF inner = origin + QPointF(node.padding.left(), node.padding.top());
    const qreal innerWidth = std::max<qreal>(0, width - node.padding.left() - node.padding.right());
    qreal extent = 0;
    if (node.vertical) {
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            extent += placeNode(block, node.children[i], inner + QPointF(0, extent), innerWidth);
            if (i + 1 < node.children.size()) {
                extent += node.spacing;
            }
        }
    } else {
        // A row: every child but the last takes the width it prefers, the last the width left over;
        // bars are stretched to the row's height once it is known.
        std::vector<std::pair<const Node*, QRectF>> bars;
        std::vector<int> markers;
        qreal x = 0;
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            const Node& child = node.children[i];
            const bool last = i + 1 == node.children.size();
            const qreal remaining = std::max<qreal>(0, innerWidth - x);
            const qreal childWidth = last ? remaining : preferredWidth(block, child, remaining);
            if (child.kind == Node::Kind::bar) {
                bars.push_back({&child, QRectF(inner + QPointF(x, 0), QSizeF(childWidth, 0))});
            } else {
                extent = std::max(extent, placeNode(block, child, inner + QPointF(x, 0), childWidth));
                if (child.kind == Node::Kind::text && !last) {
                    markers.push_back(child.index);
                }
            }
            x += childWidth + node.spacing;
        }
        // A marker stands on the baseline of its content's first line, whatever its font.
        const std::optional<qreal> baseline =
            node.children.empty() ? std::nullopt : firstBaseline(block, node.children.back());
        for (int marker : markers) {
            if (!baseline) {
                break;
            }
            QRectF& rect = block.textRects[static_cast<std::size_t>(marker)];
            rect.moveTop(*baseline - block.texts[static_cast<std::size_t>(marker)]->firstBaseline(rect.width()));
            extent = std::max(extent, rect.bottom() - inner.y());
        }
        for (auto& [bar, rect] : bars) {
            // Square where it joins another part: drawn rounded past that end, which is cut off.
            rect.setHeight(extent + bar->extendsBelow);
            Shape shape{rect, bar->fill, std::nullopt, bar->cornerRadius, std::nullopt};
            if (bar->joinsAbove || bar->extendsBelow > 0) {
                shape.clip = rect;
                shape.rect.adjust(0, bar->joinsAbove ? -bar->cornerRadius : 0, 0,
                                  bar->extendsBelow > 0 ? bar->cornerRadius : 0);
            }
            block.shapes.push_back(shape);
        }
    }
    return node.padding.top() + extent + node.padding.bottom();
}

std::optional<qreal> MarkdownBlockView::firstBaseline(const Block& block, const Node& node) const {
    switch (node.kind) {
        case Node::Kind::text: {
            const QRectF& rect = block.textRects[static_cast<std::size_t>(node.index)];
            return rect.top() + block.texts[static_cast<std::size_t>(node.index)]->firstBaseline(rect.width());
        }
        case Node::Kind::stack:
            if (node.children.empty()) {
                return std::nullopt;
            }
            // A column's first child is on top; a row's content is its last.
            return firstBaseline(block, node.vertical ? node.children.front() : node.children.back());
        default: return std::nullopt;
    }
}

qreal MarkdownBlockView::layOut(Block& block, qreal width) {
    firstLaidOut_ = std::min(firstLaidOut_, block.index);
    build(block);
    block.textRects.assign(block.texts.size(), QRectF());
    block.codeRects.assign(block.codeBlocks.size(), QRect());
    block.shapes.clear();
    return placeNode(block, block.root, QPointF(0, 0), width);
}

qreal MarkdownBlockView::estimate(std::size_t index, qreal width) {
    return estimateOfShape(render_->blocks[index].shape, width);
}

qreal MarkdownBlockView::estimateOfShape(uint32_t shape, qreal width) {
    // Blocks of one shape have one estimate: each shape is estimated once a width.
    auto table = std::find_if(estimates_.begin(), estimates_.end(),
                              [width](const EstimatedHeights& heights) { return heights.width == width; });
    if (table == estimates_.end()) {
        table = estimates_.begin() + static_cast<std::ptrdiff_t>(nextEstimates_);
        nextEstimates_ = (nextEstimates_ + 1) % estimates_.size();
        table->width = width;
        table->heights.assign(render_->shapes.size(), -1);
    }
    qreal& height = table->heights[shape];
    if (height < 0) {
        const assistant::MarkdownBlockShape& measured = render_->shapes[shape];
        std::size_t cursor = 0;
        // Whole points, as the blocks are laid out.
        height = std::ceil(estimate(*render_->elementOf(measured.block), width, measured.lineColumns, cursor));
    }
    return height;
}

qreal MarkdownBlockView::estimateRun(std::size_t first, std::size_t last, qreal width) {
    static_assert(BlockLayoutModel::kChunk == assistant::MarkdownRender::kShapeRun);
    const std::size_t run = first / assistant::MarkdownRender::kShapeRun;
    qreal height = 0;
    if (first % assistant::MarkdownRender::kShapeRun == 0 && run < render_->shapeRuns.size() &&
        last == std::min(render_->blocks.size(), first + assistant::MarkdownRender::kShapeRun)) {
        const assistant::MarkdownRender::ShapeRun& shapes = render_->shapeRuns[run];
        for (const auto& [shape, count] : shapes.shapeCounts) {
            height += static_cast<qreal>(count) * estimateOfShape(shape, width);
        }
        return height + shapes.spacing;
    }
    for (std::size_t i = first; i < last; ++i) {
        height += (i == 0 ? 0 : render_->blocks[i].spacingAbove) + estimate(i, width);
    }
    return height;
}

qreal MarkdownBlockView::estimatedLines(qreal perLine, const std::vector<uint32_t>& columns, std::size_t& cursor) {
    perLine = std::max<qreal>(perLine, 1);
    const std::size_t count = columns[cursor++];
    qreal lines = 0;
    for (std::size_t i = 0; i < count; ++i) {
        lines += wrappedLines(columns[cursor++], perLine);
    }
    return lines;
}

qreal MarkdownBlockView::estimate(const assistant::MarkdownElement& element, qreal width,
                                  const std::vector<uint32_t>& columns, std::size_t& cursor) {
    if (const auto* text = element.as<assistant::TextElement>()) {
        const FontMeasures& font = *fontFor(text->font);
        return estimatedLines(width / font.averageCharWidth(), columns, cursor) * font.printableAsciiLineHeight();
    }
    if (const auto* stack = element.as<assistant::StackElement>()) {
        const qreal inner = std::max<qreal>(1, width - stack->padding.leading - stack->padding.trailing);
        qreal extent = 0;
        if (stack->axis == assistant::StackElement::Axis::vertical) {
            for (const assistant::MarkdownElement& child : stack->children) {
                extent += estimate(child, inner, columns, cursor);
            }
            extent += stack->spacing * static_cast<qreal>(std::max<std::size_t>(stack->children.size(), 1) - 1);
        } else {
            // A row: a marker or a bar, then the content in what is left.
            qreal x = 0;
            for (std::size_t i = 0; i < stack->children.size(); ++i) {
                const assistant::MarkdownElement& child = stack->children[i];
                if (i + 1 < stack->children.size()) {
                    const auto* marker = child.as<assistant::TextElement>();
                    x += (marker ? std::max<qreal>(marker->minimumWidth, 16) : 3) + stack->spacing;
                    if (marker) {
                        extent = std::max(extent, estimate(child, width, columns, cursor));
                    }
                } else {
                    extent = std::max(extent, estimate(child, std::max<qreal>(1, inner - x), columns, cursor));
                }
            }
        }
        return stack->padding.top + extent + stack->padding.bottom;
    }
    if (const auto* divider = element.as<assistant::DividerElement>()) {
        return divider->padding.top + 1 + divider->padding.bottom;
    }
    if (element.as<assistant::CodeBlockElement>()) {
        const FontMeasures& font = *fontFor({assistant::TextStyle::callout, false, true, false});
        return kCodeCardChrome + estimatedLines((width - 28) / font.averageCharWidth(), columns, cursor) *
                                     font.printableAsciiLineHeight();
    }
    return 0;
}

std::optional<QRectF> MarkdownBlockView::visiblePart() const {
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(ancestor)) {
            QWidget* viewport = area->viewport();
            if (!viewport->isAncestorOf(this)) {
                return std::nullopt;
            }
            return QRectF(QPointF(mapFrom(viewport, QPoint(0, 0))) + QPointF(0, origin_), QSizeF(viewport->size()));
        }
    }
    return std::nullopt;
}

void MarkdownBlockView::layOutNear(qreal width) const {
    std::optional<BlockLayoutModel::Span> visible;
    if (const std::optional<QRectF> part = visiblePart()) {
        visible = BlockLayoutModel::Span{part->top(), part->height()};
    }
    // Only the width on screen moves what is visible (a layout also asks for other widths).
    const bool onScreen = std::max<qreal>(width, 1) == std::max<qreal>(this->width(), 1);
    const double correction = layout_->scrollCorrection();
    layout_->layOutNear(width, visible, onScreen);
    if (layout_->scrollCorrection() != correction && scrollArea_) {
        // The height a move to the end found there may not be the one the range ends at, once the
        // blocks above are exact: what stood at the end stays there.
        const QScrollBar& bar = *scrollArea_->verticalScrollBar();
        correctedAtEnd_ = bar.value() == bar.maximum();
    }
}

int MarkdownBlockView::heightForWidth(int width) const {
    // Layouts ask for heights at widths the view is not given as well: a scroll area for its width
    // without its scroll bar, a box layout for the width of the size hint. For an answer surely
    // taller than the visible part at any width, such a height is estimated: what was laid out for
    // the width laid out last stays, and blocks are laid out only for the width the view gets.
    if (std::max(width, 1) != layout_->width()) {
        if (const std::optional<QRectF> part = visiblePart()) {
            const double estimated = layout_->estimatedHeight(width);
            if (estimated > kSurelyTaller * part->height()) {
                return heightShowing(estimated);
            }
        }
    }
    layOutNear(width);
    return heightShowing(layout_->contentHeight());
}

QSize MarkdownBlockView::sizeHint() const {
    // Once laid out, the height at the width it has; before, the estimated one. Asking lays out
    // nothing at a width of its own: a layout asks for the size hint of a view that its height for
    // the width it gets will replace.
    if (layout_->width() > 0) {
        return QSize(kNominalWidth, heightShowing(layout_->contentHeight()));
    }
    return QSize(kNominalWidth, heightShowing(layout_->estimatedHeight(kNominalWidth)));
}

QSize MarkdownBlockView::minimumSizeHint() const { return QSize(0, 0); }

// --- Scrolling ---

void MarkdownBlockView::findScrollArea() {
    QScrollArea* area = nullptr;
    for (QWidget* ancestor = parentWidget(); ancestor && !area; ancestor = ancestor->parentWidget()) {
        area = qobject_cast<QScrollArea*>(ancestor);
    }
    if (area == scrollArea_) {
        return;
    }
    if (scrollArea_) {
        scrollArea_->verticalScrollBar()->disconnect(this);
    }
    scrollArea_ = area;
    if (!area) {
        return;
    }
    QScrollBar* bar = area->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &MarkdownBlockView::scrolled);
    // The new heights have reached the scroll area.
    connect(bar, &QScrollBar::rangeChanged, this, &MarkdownBlockView::keepVisiblePartInPlace);
    // The reader moves on: the place kept for them is theirs to leave.
    connect(bar, &QAbstractSlider::actionTriggered, this, [this] { keptPlace_.reset(); });
    connect(bar, &QAbstractSlider::sliderPressed, this, [this] { keptPlace_.reset(); });
}

void MarkdownBlockView::keepVisiblePartInPlace() {
    if (keptPlace_) {
        layout_->takeScrollCorrection();
        correctedAtEnd_ = false;
        showKeptPlace();
        return;
    }
    correctScroll(*scrollArea_->verticalScrollBar(), *layout_, std::exchange(correctedAtEnd_, false));
}

void MarkdownBlockView::scrolled() {
    if (movingWindow_ || keepWindowOverVisiblePart()) {
        return;
    }
    layOutNear(width());
    if (!askForLaidOutHeight() && scrollArea_ && layout_->scrollCorrection() != 0 && !showingKeptPlace_) {
        // The heights moved within the blocks: the range stays, so the shift can be made now.
        keepVisiblePartInPlace();
    }
    placeCodeBlocks();
    update();
}

std::optional<ReadingPlace> MarkdownBlockView::readingPlace() const {
    const std::optional<QRectF> part = visiblePart();
    if (!part || !render_ || layout_->count() == 0 || layout_->width() != std::max<qreal>(width(), 1)) {
        return std::nullopt;
    }
    const qreal y = std::max<qreal>(part->top(), 0);
    const std::size_t block = layout_->blockAt(y).value_or(0);
    const qreal top = layout_->top(block);
    if (const TextLines lines = textLinesOf(block)) {
        // In a text of several lines (a piece of a long paragraph or table, say): the line there.
        const TextBlockLayout& text = *lines.text;
        const int position = text.positionAt(QPointF(0, y - top - lines.rect.top()), lines.rect.width());
        const auto down = static_cast<uint32_t>(std::count(text.text().begin(), text.text().begin() + position, u'\n'));
        const qreal lineTop = top + lines.rect.top() + text.paragraphTop(position, lines.rect.width());
        return ReadingPlace{render_->lines.lineOf(block) + down, std::max<qreal>(0, y - lineTop), y - part->top()};
    }
    return ReadingPlace{render_->lines.lineOf(block), y - top, y - part->top()};
}

MarkdownBlockView::TextLines MarkdownBlockView::textLinesOf(std::size_t index) const {
    const auto built = blocks_.find(index);
    if (built == blocks_.end() || !placedAtCurrentWidth(*built->second) ||
        built->second->root.kind != Node::Kind::text) {
        return {};
    }
    const Block& block = *built->second;
    const auto text = static_cast<std::size_t>(block.root.index);
    const TextBlockLayout* layout = block.texts[text].get();
    // Its lines are source lines when the source has as many for it.
    const std::size_t lines = static_cast<std::size_t>(layout->text().count(u'\n')) + 1;
    const uint32_t line = render_->lines.lineOf(index);
    const uint32_t next = index + 1 < layout_->count() ? render_->lines.lineOf(index + 1) : line + lines;
    if (lines < 2 || next - line < lines) {
        return {};
    }
    return {layout, block.textRects[text]};
}

void MarkdownBlockView::keepReadingPlace(const ReadingPlace& place) {
    keptPlace_ = place;
    showKeptPlace();
}

void MarkdownBlockView::showKeptPlace() {
    // Laid out, and scrolled to, again while what the scroll lays out changes where the place
    // stands: blocks above it replace their estimates.
    for (int round = 0; round < 4 && keptPlace_ && !showingKeptPlace_; ++round) {
        if (!scrollArea_ || !render_ || layout_->count() == 0 || layout_->width() != std::max<qreal>(width(), 1)) {
            return;
        }
        const std::size_t block = render_->lines.blockAt(keptPlace_->line).value_or(0);
        const uint32_t line = render_->lines.lineOf(block);
        const qreal top = layout_->top(block);
        const qreal bottom = layout_->top(block + 1);
        qreal y = top;
        const TextLines lines = textLinesOf(block);
        if (keptPlace_->line > line && lines) {
            // A line of a text of several, where the text has it.
            const QString& text = lines.text->text();
            qsizetype start = 0;
            for (uint32_t down = keptPlace_->line - line; down > 0 && start >= 0; --down) {
                start = text.indexOf(u'\n', start);
                start = start < 0 ? start : start + 1;
            }
            if (start >= 0) {
                y += lines.rect.top() + lines.text->paragraphTop(static_cast<int>(start), lines.rect.width());
            }
        } else if (keptPlace_->line > line && block + 1 < layout_->count()) {
            // A line inside a block of several: as far down it as the line is among its lines.
            const uint32_t next = render_->lines.lineOf(block + 1);
            y += (bottom - top) * (keptPlace_->line - line) / std::max<qreal>(1, next - line);
        }
        y = std::min(y + keptPlace_->below, bottom);
        const qreal last = std::max<qreal>(0, layout_->contentHeight() - height());
        if (y - origin_ < kWindowMargin || y - origin_ > height() - kWindowMargin) {
            origin_ = std::clamp(std::round(y - height() / 2.0), 0.0, last);
            update();
        }
        QScrollBar& bar = *scrollArea_->verticalScrollBar();
        const int target =
            mapTo(scrollArea_->widget(), QPoint(0, 0)).y() + static_cast<int>(std::round(y - origin_ - keptPlace_->at));
        if (bar.value() == target) {
            return;
        }
        showingKeptPlace_ = true;
        bar.setValue(target);
        showingKeptPlace_ = false;
        layout_->takeScrollCorrection();
    }
}

void MarkdownBlockView::showEvent(QShowEvent* event) {
    TextSurface::showEvent(event);
    findScrollArea();
    schedulePlacement();
}

void MarkdownBlockView::textBlocksLaidOutFurther(const std::vector<int>& indexes) {
    // Their blocks take their new heights when they are laid out next.
    for (int index : indexes) {
        layout_->contentChanged(texts_[static_cast<std::size_t>(index)].first->index);
    }
    TextSurface::textBlocksLaidOutFurther(indexes);
}

void MarkdownBlockView::placeCodeBlocks() {
    // Only the cards near the visible part are shown: each card shown costs every paint, show and
    // hide of the view something, and a long answer has many. Only the blocks there are looked at,
    // and the cards shown before.
    const std::optional<QRectF> part = visiblePart();
    const qreal margin = part ? std::max(part->height(), kMinimumMargin) : 0;
    std::size_t from = 0;
    std::size_t to = layout_->count();
    if (part && to > 0 && layout_->width() == std::max<qreal>(width(), 1)) {
        from = layout_->blockAt(part->top() - margin).value_or(0);
        to = layout_->blockAt(part->bottom() + margin).value_or(0) + 1;
    }
    std::vector<QPointer<MarkdownCodeBlockView>> shown;
    for (auto built = blocks_.lower_bound(from); built != blocks_.end() && built->first < to; ++built) {
        const Block* block = built->second.get();
        if (block->codeBlocks.empty() || !placedAtCurrentWidth(*block)) {
            continue;
        }
        const qreal top = layout_->top(built->first);
        for (std::size_t card = 0; card < block->codeBlocks.size(); ++card) {
            MarkdownCodeBlockView* view = block->codeBlocks[card];
            const QRect placed = block->codeRects[card].translated(0, static_cast<int>(std::round(top - origin_)));
            if (view->geometry() != placed) {
                view->setGeometry(placed);
            }
            view->show();
            shown.emplace_back(view);
        }
    }
    for (const QPointer<MarkdownCodeBlockView>& card : shownCards_) {
        if (card && !card->isHidden() && std::find(shown.begin(), shown.end(), card) == shown.end()) {
            card->hide();
        }
    }
    shownCards_ = std::move(shown);
}

void MarkdownBlockView::visitTextBlocksNear(const QRectF& area, const std::function<bool(int)>& visit) const {
    // Only blocks placed at the view's width have texts where they stand.
    if (layout_->width() != std::max<qreal>(width(), 1)) {
        return;
    }
    const QRectF inBlocks = area.translated(0, origin_);
    const std::optional<std::size_t> first = layout_->blockAt(inBlocks.top());
    for (auto built = first ? blocks_.lower_bound(*first) : blocks_.end();
         built != blocks_.end() && layout_->top(built->first) <= inBlocks.bottom(); ++built) {
        if (!layout_->isPlaced(built->first)) {
            continue;
        }
        const Block& block = *built->second;
        for (std::size_t text = 0; text < block.texts.size(); ++text) {
            if (!visit(block.firstText + static_cast<int>(text))) {
                return;
            }
        }
    }
}

void MarkdownBlockView::resizeEvent(QResizeEvent* event) {
    TextSurface::resizeEvent(event);
    findScrollArea();
    if (std::max(width(), 1) != layout_->width()) {
        // A new width: laid out once the layouts have settled on it (a scroll area gives the width
        // without its scroll bar first, and then the one with it), or when painted before that.
        schedulePlacement();
        return;
    }
    layOutNear(width());
    askForLaidOutHeight();
    placeCodeBlocks();
}

void MarkdownBlockView::paintEvent(QPaintEvent* event) {
    // Painted before a new width was laid out, or after a text went on laying out and its block
    // took another height: what is painted is laid out first. The heights it brings go to the
    // layouts, and the code cards to their places, on the next turn.
    const bool newWidth = layout_->width() != std::max<qreal>(width(), 1);
    const std::size_t placements = layout_->placements();
    firstLaidOut_ = std::numeric_limits<std::size_t>::max();
    layOutNear(width());
    // What the view shows moves on the next turn, not while it paints.
    askForLaidOutHeight(false);
    if (newWidth || layout_->placements() != placements) {
        schedulePlacement();
    }
    const QRectF area = event->rect();
    if (firstLaidOut_ < layout_->count() && layout_->top(firstLaidOut_) - origin_ < area.top()) {
        // Laid out above the part painted now: what it moved is painted next.
        updateBelow(layout_->top(firstLaidOut_));
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const std::optional<std::size_t> first = layout_->blockAt(area.top() + origin_);
    for (auto built = first ? blocks_.lower_bound(*first) : blocks_.end(); built != blocks_.end(); ++built) {
        const qreal y = layout_->top(built->first) - origin_;
        if (y > area.bottom()) {
            break;
        }
        if (!layout_->isPlaced(built->first)) {
            continue;
        }
        for (const Shape& placed : built->second->shapes) {
            const QRectF rect = placed.rect.translated(0, y);
            if (!rect.intersects(area)) {
                continue;
            }
            if (placed.clip) {
                painter.save();
                painter.setClipRect(placed.clip->translated(0, y), Qt::IntersectClip);
            }
            for (const std::optional<QColor>& colour : {std::optional<QColor>(placed.fill), placed.overlay}) {
                if (colour) {
                    painter.setBrush(*colour);
                    painter.drawRoundedRect(rect, placed.cornerRadius, placed.cornerRadius);
                }
            }
            if (placed.clip) {
                painter.restore();
            }
        }
    }
    paintTextBlocks(painter, area);
}

}  // namespace ui
