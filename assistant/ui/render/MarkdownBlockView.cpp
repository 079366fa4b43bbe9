#include "assistant/ui/render/MarkdownBlockView.h"

#include "assistant/render/MarkdownInlineRenderer.h"
#include "assistant/ui/render/MarkdownCodeBlockView.h"
#include "assistant/ui/render/MarkdownTextStyles.h"
#include "assistant/ui/render/StyledTextFormats.h"
#include "assistant/ui/widgets/Palette.h"

#include <QDesktopServices>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <array>
#include <cmath>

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
/// A code card's parts around its code: the header (its paddings and a caption line), the divider
/// and the code's paddings. Only for estimates; a built card measures itself.
constexpr qreal kCodeCardChrome = 8 + 15 + 8 + 1 + 14 + 14;

QMarginsF marginsOf(const assistant::Insets& insets) {
    return QMarginsF(insets.leading, insets.top, insets.trailing, insets.bottom);
}

QString qString(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

/// Opens a link of an answer with the system's handler, when it is one the renderer lets through.
void openAnswerLink(const QUrl& url) {
    if (assistant::MarkdownInlineRenderer::linkURL(url.toString(QUrl::FullyEncoded).toStdString())) {
        QDesktopServices::openUrl(url);
    }
}

/// How many lines a text of these bytes takes at about `perLine` narrow characters a line: a
/// character outside ASCII counts as two, as CJK characters are about that wide.
qreal estimatedLines(std::string_view text, qreal perLine) {
    perLine = std::max<qreal>(perLine, 1);
    qreal lines = 0;
    qreal columns = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            lines += std::max<qreal>(1, std::ceil(columns / perLine));
            columns = 0;
        } else if (byte < 0x80) {
            columns += 1;
        } else if (byte >= 0xC0) {
            columns += 2;
        }
    }
    return lines + std::max<qreal>(1, std::ceil(columns / perLine));
}

/// Whether what was built for `built` can draw `next` once its texts and code are set anew: the same
/// elements in the same arrangement, with the same styles, quote bars, dividers and code languages.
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
        if (stack->axis != other.axis || stack->spacing != other.spacing || stack->padding != other.padding ||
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
};

struct MarkdownBlockView::Block {
    std::shared_ptr<const assistant::MarkdownElement> element;
    /// Its position among the view's blocks.
    std::size_t index = 0;

    bool built = false;
    Node root;
    std::vector<std::unique_ptr<TextBlockLayout>> texts;
    std::vector<MarkdownCodeBlockView*> codeBlocks;

    /// Laid out for this width (none yet: -1), relative to the block's top.
    qreal placedWidth = -1;
    qreal height = 0;
    std::vector<QRectF> textRects;
    std::vector<Shape> shapes;
    std::vector<QRect> codeRects;

    /// Exact heights by width, for the two widths laid out last (a scroll area asks for the width
    /// with and without its scroll bar, again and again).
    std::array<std::pair<qreal, qreal>, 2> exact{{{-1, 0}, {-1, 0}}};
    std::size_t nextExact = 0;
    /// Estimated heights by width, for the two widths asked last.
    std::array<std::pair<qreal, qreal>, 2> estimates{{{-1, 0}, {-1, 0}}};
    std::size_t nextEstimate = 0;
};

MarkdownBlockView::MarkdownBlockView(std::shared_ptr<const assistant::MarkdownRender> render, QWidget* parent)
    : TextSurface(parent) {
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
    std::vector<std::unique_ptr<Block>> next;
    bool droppedBuilt = false;
    const std::size_t count = render ? render->blocks.size() : 0;
    next.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& element = render->blocks[i];
        if (i < blocks_.size() && blocks_[i]->element == element) {
            next.push_back(std::move(blocks_[i]));
        } else if (i < blocks_.size() && blocks_[i]->built && sameShape(*blocks_[i]->element, *element)) {
            // The block a streamed answer grows at its end: its texts take the new text, laying out
            // only what changed.
            updateInPlace(*blocks_[i], element);
            next.push_back(std::move(blocks_[i]));
        } else {
            auto block = std::make_unique<Block>();
            block->element = element;
            block->index = i;
            next.push_back(std::move(block));
        }
    }
    for (const std::unique_ptr<Block>& old : blocks_) {
        if (old && old->built) {
            droppedBuilt = true;
            for (MarkdownCodeBlockView* card : old->codeBlocks) {
                delete card;
            }
        }
    }
    blocks_ = std::move(next);
    render_ = std::move(render);
    topsValid_ = false;
    if (droppedBuilt) {
        rebuildTextIndex();
        textBlocksChanged();
    }
    updateGeometry();
    update();
    // Once the layout has settled: the code cards to their places, also when the height stayed.
    if (!placementQueued_) {
        placementQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                placementQueued_ = false;
                layOutNear(width());
                placeCodeBlocks();
            },
            Qt::QueuedConnection);
    }
}

void MarkdownBlockView::updateInPlace(Block& block, std::shared_ptr<const assistant::MarkdownElement> element) {
    std::vector<std::pair<const Node*, const assistant::MarkdownElement*>> pending{{&block.root, element.get()}};
    while (!pending.empty()) {
        const auto [node, next] = pending.back();
        pending.pop_back();
        if (const auto* text = next->as<assistant::TextElement>()) {
            setStyledText(*block.texts[static_cast<std::size_t>(node->index)], text->text);
        } else if (const auto* code = next->as<assistant::CodeBlockElement>()) {
            block.codeBlocks[static_cast<std::size_t>(node->index)]->setCode(qString(code->code));
        } else if (const auto* stack = next->as<assistant::StackElement>()) {
            for (std::size_t i = 0; i < stack->children.size(); ++i) {
                pending.push_back({&node->children[i], &stack->children[i]});
            }
        }
    }
    block.element = std::move(element);
    block.placedWidth = -1;
    block.exact = {{{-1, 0}, {-1, 0}}};
    block.estimates = {{{-1, 0}, {-1, 0}}};
}

void MarkdownBlockView::rebuildTextIndex() {
    texts_.clear();
    for (const std::unique_ptr<Block>& block : blocks_) {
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
    if (block->placedWidth != std::max<qreal>(width(), 1) || width_ != block->placedWidth) {
        return QRectF();
    }
    return block->textRects[static_cast<std::size_t>(text)].translated(0, tops()[block->index]);
}

std::vector<MarkdownBlockView::Shape> MarkdownBlockView::shapes() const {
    std::vector<Shape> all;
    const qreal current = std::max<qreal>(width(), 1);
    for (const std::unique_ptr<Block>& block : blocks_) {
        if (block->placedWidth != current || width_ != current) {
            continue;
        }
        for (Shape shape : block->shapes) {
            shape.rect.translate(0, tops()[block->index]);
            all.push_back(shape);
        }
    }
    return all;
}

std::vector<MarkdownCodeBlockView*> MarkdownBlockView::codeBlocks() const {
    std::vector<MarkdownCodeBlockView*> cards;
    for (const std::unique_ptr<Block>& block : blocks_) {
        cards.insert(cards.end(), block->codeBlocks.begin(), block->codeBlocks.end());
    }
    return cards;
}

int MarkdownBlockView::builtBlockCount() const {
    return static_cast<int>(std::count_if(blocks_.begin(), blocks_.end(), [](const auto& block) { return block->built; }));
}

// --- Building ---

const QFont& MarkdownBlockView::fontFor(const assistant::TextFont& textFont) const {
    // One font object per style, so the texts share its resolved font engines.
    for (const auto& [style, font] : fonts_) {
        if (style == textFont) {
            return font;
        }
    }
    fonts_.emplace_back(textFont, fontOf(textFont));
    return fonts_.back().second;
}

void MarkdownBlockView::build(Block& block) const {
    if (block.built) {
        return;
    }
    block.root = buildNode(block, *block.element, defaultTextColor());
    block.built = true;
    for (std::size_t i = 0; i < block.texts.size(); ++i) {
        texts_.emplace_back(&block, static_cast<int>(i));
    }
}

MarkdownBlockView::Node MarkdownBlockView::buildNode(Block& block, const assistant::MarkdownElement& element,
                                                     const QColor& defaultTextColor) const {
    Node node;
    if (const auto* text = element.as<assistant::TextElement>()) {
        auto layout = std::make_unique<TextBlockLayout>();
        layout->setFont(fontFor(text->font));
        setStyledText(*layout, text->text);
        const QColor color = text->color ? colorOf(*text->color) : defaultTextColor;
        layout->setColor(text->secondary ? secondary(color) : color);
        layout->setSelectable(text->selectable);
        if (!text->fillsWidth) {
            layout->setFillsWidth(false, text->minimumWidth,
                                  text->alignment == assistant::TextAlignment::trailing ? Qt::AlignTrailing
                                                                                         : Qt::AlignLeading);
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
        node.kind = Node::Kind::bar;
        node.width = bar->width;
        node.cornerRadius = bar->cornerRadius;
        node.fill = colorOf(bar->fill);
    } else if (const auto* divider = element.as<assistant::DividerElement>()) {
        node.kind = Node::Kind::divider;
        node.padding = marginsOf(divider->padding);
        node.fill = colorOf(divider->background);
        node.overlay = kSeparatorColor;
    } else {
        const auto& code = std::get<assistant::CodeBlockElement>(element.content);
        auto* view = new MarkdownCodeBlockView(
            qString(code.code), code.language ? std::optional<QString>(qString(*code.language)) : std::nullopt,
            const_cast<MarkdownBlockView*>(this));
        view->hide();  // shown once it is placed
        node.kind = Node::Kind::codeBlock;
        node.index = static_cast<int>(block.codeBlocks.size());
        block.codeBlocks.push_back(view);
    }
    return node;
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
            block.shapes.push_back({line, node.fill, node.overlay, 0});
            return node.padding.top() + 1 + node.padding.bottom();
        }
        case Node::Kind::bar:
            // A bar takes the height of its row; alone it has none.
            return 0;
        case Node::Kind::stack:
            break;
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
            }
            x += childWidth + node.spacing;
        }
        for (auto& [bar, rect] : bars) {
            rect.setHeight(extent);
            block.shapes.push_back({rect, bar->fill, std::nullopt, bar->cornerRadius});
        }
    }
    return node.padding.top() + extent + node.padding.bottom();
}

void MarkdownBlockView::place(Block& block, qreal width) const {
    build(block);
    if (block.placedWidth == width) {
        return;
    }
    block.textRects.assign(block.texts.size(), QRectF());
    block.codeRects.assign(block.codeBlocks.size(), QRect());
    block.shapes.clear();
    // Whole points, so the heights add up to the view's without rounding.
    block.height = std::ceil(placeNode(block, block.root, QPointF(0, 0), width));
    block.placedWidth = width;
    if (block.exact[0].first != width && block.exact[1].first != width) {
        block.exact[block.nextExact] = {width, block.height};
        block.nextExact = 1 - block.nextExact;
    } else {
        (block.exact[0].first == width ? block.exact[0] : block.exact[1]).second = block.height;
    }
}

qreal MarkdownBlockView::estimate(const assistant::MarkdownElement& element, qreal width) const {
    if (const auto* text = element.as<assistant::TextElement>()) {
        const QFontMetricsF metrics(fontFor(text->font));
        const qreal perLine = width / std::max<qreal>(1, metrics.averageCharWidth());
        return estimatedLines(text->text.string(), perLine) * metrics.height();
    }
    if (const auto* stack = element.as<assistant::StackElement>()) {
        const qreal inner = std::max<qreal>(1, width - stack->padding.leading - stack->padding.trailing);
        qreal extent = 0;
        if (stack->axis == assistant::StackElement::Axis::vertical) {
            for (const assistant::MarkdownElement& child : stack->children) {
                extent += estimate(child, inner);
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
                        extent = std::max(extent, estimate(child, width));
                    }
                } else {
                    extent = std::max(extent, estimate(child, std::max<qreal>(1, inner - x)));
                }
            }
        }
        return stack->padding.top + extent + stack->padding.bottom;
    }
    if (const auto* divider = element.as<assistant::DividerElement>()) {
        return divider->padding.top + 1 + divider->padding.bottom;
    }
    if (const auto* code = element.as<assistant::CodeBlockElement>()) {
        const QFontMetricsF metrics(fontFor({assistant::TextStyle::callout, false, true, false}));
        const qreal perLine = (width - 28) / std::max<qreal>(1, metrics.averageCharWidth());
        std::string_view text = code->code;
        if (text.ends_with('\n')) {
            text.remove_suffix(1);
        }
        return kCodeCardChrome + estimatedLines(text, perLine) * metrics.height();
    }
    return 0;
}

qreal MarkdownBlockView::heightOf(const Block& block, qreal width) const {
    if (block.placedWidth == width) {
        return block.height;
    }
    for (const auto& [exactWidth, height] : block.exact) {
        if (exactWidth == width) {
            return height;
        }
    }
    for (const auto& [estimatedWidth, height] : block.estimates) {
        if (estimatedWidth == width) {
            return height;
        }
    }
    auto& mutableBlock = const_cast<Block&>(block);
    const qreal height = std::ceil(estimate(*block.element, width));
    mutableBlock.estimates[block.nextEstimate] = {width, height};
    mutableBlock.nextEstimate = 1 - block.nextEstimate;
    return height;
}

const std::vector<qreal>& MarkdownBlockView::tops() const {
    if (!topsValid_) {
        tops_.resize(blocks_.size() + 1);
        qreal y = 0;
        for (std::size_t i = 0; i < blocks_.size(); ++i) {
            blocks_[i]->index = i;
            tops_[i] = y;
            y += heightOf(*blocks_[i], width_) + (i + 1 < blocks_.size() ? kBlockSpacing : 0);
        }
        tops_.back() = y;
        topsValid_ = true;
    }
    return tops_;
}

qreal MarkdownBlockView::contentHeight() const {
    return std::ceil(tops().back());
}

std::optional<QRectF> MarkdownBlockView::visiblePart() const {
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(ancestor)) {
            QWidget* viewport = area->viewport();
            if (!viewport->isAncestorOf(this)) {
                return std::nullopt;
            }
            return QRectF(QPointF(mapFrom(viewport, QPoint(0, 0))), QSizeF(viewport->size()));
        }
    }
    return std::nullopt;
}

void MarkdownBlockView::layOutNear(qreal width) const {
    width = std::max<qreal>(width, 1);
    if (width != width_) {
        width_ = width;
        topsValid_ = false;
    }
    const std::optional<QRectF> visible = visiblePart();
    if (!visible) {
        // Outside a scroll area everything is on show.
        for (const std::unique_ptr<Block>& block : blocks_) {
            if (block->placedWidth != width) {
                place(*block, width);
                topsValid_ = false;
            }
        }
        return;
    }
    const qreal margin = std::max(visible->height(), kMinimumMargin);
    // The end, where a streamed answer grows and the view follows it.
    qreal covered = 0;
    for (std::size_t i = blocks_.size(); i-- > 0 && covered < visible->height() + margin;) {
        Block& block = *blocks_[i];
        if (block.placedWidth != width) {
            place(block, width);
            topsValid_ = false;
        }
        covered += block.height + kBlockSpacing;
    }
    // Around the visible part. A block above it that gets its exact height moves what is visible by
    // the difference: the scroll area moves it back.
    qreal y = 0;
    qreal shift = 0;
    for (const std::unique_ptr<Block>& pointer : blocks_) {
        Block& block = *pointer;
        const qreal before = heightOf(block, width);
        if (y >= visible->bottom() + margin) {
            break;
        }
        if (block.placedWidth != width && y + before > visible->top() - margin) {
            place(block, width);
            topsValid_ = false;
            if (y + before <= visible->top()) {
                shift += block.height - before;
            }
        }
        y += heightOf(block, width) + kBlockSpacing;
    }
    // Only the width on screen moves what is visible (a layout also asks for other widths).
    if (width == std::max<qreal>(this->width(), 1)) {
        pendingShift_ += shift;
    }
}

int MarkdownBlockView::heightForWidth(int width) const {
    layOutNear(width);
    return static_cast<int>(contentHeight());
}

QSize MarkdownBlockView::sizeHint() const {
    // Once laid out, the height at the width it has, so asking lays out nothing at a width of its own.
    if (width_ > 0) {
        return QSize(kNominalWidth, static_cast<int>(contentHeight()));
    }
    return QSize(kNominalWidth, heightForWidth(kNominalWidth));
}

QSize MarkdownBlockView::minimumSizeHint() const {
    return QSize(0, 0);
}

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
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        // The new heights have reached the scroll area: move it so the visible part stays in place,
        // unless it keeps to the end.
        QScrollBar* scrollBar = scrollArea_->verticalScrollBar();
        const int shift = static_cast<int>(std::round(std::exchange(pendingShift_, 0)));
        if (shift != 0 && scrollBar->value() != scrollBar->maximum()) {
            scrollBar->setValue(scrollBar->value() + shift);
        }
    });
}

void MarkdownBlockView::scrolled() {
    const qreal before = contentHeight();
    layOutNear(width());
    if (contentHeight() != before) {
        updateGeometry();
    } else if (scrollArea_ && pendingShift_ != 0) {
        // The heights moved within the blocks: the range stays, so the shift can be made now.
        QScrollBar* bar = scrollArea_->verticalScrollBar();
        bar->setValue(bar->value() + static_cast<int>(std::round(std::exchange(pendingShift_, 0))));
    }
    placeCodeBlocks();
    update();
}

void MarkdownBlockView::showEvent(QShowEvent* event) {
    TextSurface::showEvent(event);
    findScrollArea();
}

void MarkdownBlockView::textBlocksLaidOutFurther(const std::vector<int>& indexes) {
    // Their blocks take their new heights when they are laid out next.
    for (int index : indexes) {
        const Block* laidOut = texts_[static_cast<std::size_t>(index)].first;
        for (const std::unique_ptr<Block>& block : blocks_) {
            if (block.get() == laidOut) {
                block->placedWidth = -1;
            }
        }
    }
    topsValid_ = false;
    TextSurface::textBlocksLaidOutFurther(indexes);
}

void MarkdownBlockView::placeCodeBlocks() {
    const qreal current = std::max<qreal>(width(), 1);
    for (const std::unique_ptr<Block>& block : blocks_) {
        const bool placed = block->placedWidth == current && width_ == current;
        for (std::size_t i = 0; i < block->codeBlocks.size(); ++i) {
            MarkdownCodeBlockView* card = block->codeBlocks[i];
            if (placed) {
                card->setGeometry(block->codeRects[i].translated(0, static_cast<int>(std::round(tops()[block->index]))));
                card->show();
            } else {
                card->hide();
            }
        }
    }
}

void MarkdownBlockView::resizeEvent(QResizeEvent* event) {
    TextSurface::resizeEvent(event);
    findScrollArea();
    const qreal before = contentHeight();
    layOutNear(width());
    if (contentHeight() != before) {
        updateGeometry();
    }
    placeCodeBlocks();
}

void MarkdownBlockView::paintEvent(QPaintEvent* event) {
    if (width_ != std::max<qreal>(width(), 1)) {
        layOutNear(width());
    }
    QPainter painter(this);
    const QRectF area = event->rect();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const std::vector<qreal>& top = tops();
    for (const std::unique_ptr<Block>& block : blocks_) {
        const qreal y = top[block->index];
        if (y > area.bottom() || block->placedWidth != width_) {
            continue;
        }
        for (const Shape& placed : block->shapes) {
            const QRectF rect = placed.rect.translated(0, y);
            if (!rect.intersects(area)) {
                continue;
            }
            for (const std::optional<QColor>& colour : {std::optional<QColor>(placed.fill), placed.overlay}) {
                if (colour) {
                    painter.setBrush(*colour);
                    painter.drawRoundedRect(rect, placed.cornerRadius, placed.cornerRadius);
                }
            }
        }
    }
    paintTextBlocks(painter, area);
}

}  // namespace ui
