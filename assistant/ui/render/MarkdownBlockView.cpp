#include "assistant/ui/render/MarkdownBlockView.h"

#include "assistant/render/MarkdownBlockRenderer.h"
#include "assistant/render/MarkdownInlineRenderer.h"
#include "assistant/ui/render/MarkdownCodeBlockView.h"
#include "assistant/ui/render/MarkdownTextStyles.h"
#include "assistant/ui/widgets/Palette.h"

#include <QDesktopServices>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace ui {

namespace {

/// The platform's separator line, drawn over a divider's background.
const QColor kSeparatorColor = rgba(255, 255, 255, 0.10);
/// The width the view would like when nothing constrains it.
constexpr int kNominalWidth = 400;
/// Placements remembered (layouts ask for a few widths over and over).
constexpr std::size_t kRememberedPlacements = 3;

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

}  // namespace

struct MarkdownBlockView::Node {
    enum class Kind { text, stack, bar, divider, codeBlock };

    Kind kind = Kind::stack;
    /// The text block or code block.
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

struct MarkdownBlockView::Placement {
    qreal width = 0;
    qreal height = 0;
    std::vector<QRectF> texts;
    std::vector<Shape> shapes;
    std::vector<QRect> codeBlocks;
};

MarkdownBlockView::MarkdownBlockView(const QString& source, QWidget* parent)
    : TextSurface(parent), source_(source) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const assistant::MarkdownElement blocks = assistant::MarkdownBlockRenderer::blocks(source_.toStdString());
    root_ = std::make_unique<Node>(build(blocks, defaultTextColor()));
    connect(this, &TextSurface::linkActivated, this, &openAnswerLink);
}

MarkdownBlockView::~MarkdownBlockView() = default;

MarkdownBlockView::Node MarkdownBlockView::build(const assistant::MarkdownElement& element,
                                                 const QColor& defaultTextColor) {
    Node node;
    if (const auto* text = element.as<assistant::TextElement>()) {
        auto block = std::make_unique<TextBlockLayout>();
        block->setFont(fontFor(text->font));
        block->setStyledText(text->text);
        const QColor color = text->color ? colorOf(*text->color) : defaultTextColor;
        block->setColor(text->secondary ? secondary(color) : color);
        block->setSelectable(text->selectable);
        if (!text->fillsWidth) {
            block->setFillsWidth(false, text->minimumWidth,
                                 text->alignment == assistant::TextAlignment::trailing ? Qt::AlignTrailing
                                                                                        : Qt::AlignLeading);
        }
        node.kind = Node::Kind::text;
        node.index = static_cast<int>(texts_.size());
        texts_.push_back(std::move(block));
    } else if (const auto* stack = element.as<assistant::StackElement>()) {
        node.kind = Node::Kind::stack;
        node.vertical = stack->axis == assistant::StackElement::Axis::vertical;
        node.spacing = stack->spacing;
        node.padding = marginsOf(stack->padding);
        const QColor inner = stack->defaultTextColor ? colorOf(*stack->defaultTextColor) : defaultTextColor;
        for (const assistant::MarkdownElement& child : stack->children) {
            node.children.push_back(build(child, inner));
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
            qString(code.code), code.language ? std::optional<QString>(qString(*code.language)) : std::nullopt, this);
        node.kind = Node::Kind::codeBlock;
        node.index = static_cast<int>(codeBlocks_.size());
        codeBlocks_.push_back(view);
    }
    return node;
}

const QFont& MarkdownBlockView::fontFor(const assistant::TextFont& textFont) {
    // One font object per style, so the texts share its resolved font engines.
    for (const auto& [style, font] : fonts_) {
        if (style == textFont) {
            return font;
        }
    }
    fonts_.emplace_back(textFont, fontOf(textFont));
    return fonts_.back().second;
}

qreal MarkdownBlockView::preferredWidth(const Node& node, qreal available) const {
    switch (node.kind) {
        case Node::Kind::text: return texts_[static_cast<std::size_t>(node.index)]->width(available);
        case Node::Kind::bar: return std::min(node.width, available);
        default: return 0;
    }
}

qreal MarkdownBlockView::place(const Node& node, QPointF origin, qreal width, Placement& placement) const {
    switch (node.kind) {
        case Node::Kind::text: {
            const TextBlockLayout& block = *texts_[static_cast<std::size_t>(node.index)];
            const qreal blockWidth = block.width(width);
            const qreal height = block.height(blockWidth);
            placement.texts[static_cast<std::size_t>(node.index)] = QRectF(origin, QSizeF(blockWidth, height));
            return height;
        }
        case Node::Kind::codeBlock: {
            const int cardWidth = std::max(1, static_cast<int>(std::floor(width)));
            const int height = codeBlocks_[static_cast<std::size_t>(node.index)]->heightForWidth(cardWidth);
            placement.codeBlocks[static_cast<std::size_t>(node.index)] =
                QRect(QPoint(static_cast<int>(std::round(origin.x())), static_cast<int>(std::round(origin.y()))),
                      QSize(cardWidth, height));
            return height;
        }
        case Node::Kind::divider: {
            const QRectF line(origin.x() + node.padding.left(), origin.y() + node.padding.top(),
                              std::max<qreal>(0, width - node.padding.left() - node.padding.right()), 1);
            placement.shapes.push_back({line, node.fill, node.overlay, 0});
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
            extent += place(node.children[i], inner + QPointF(0, extent), innerWidth, placement);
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
            const qreal childWidth = last ? remaining : preferredWidth(child, remaining);
            if (child.kind == Node::Kind::bar) {
                bars.push_back({&child, QRectF(inner + QPointF(x, 0), QSizeF(childWidth, 0))});
            } else {
                extent = std::max(extent, place(child, inner + QPointF(x, 0), childWidth, placement));
            }
            x += childWidth + node.spacing;
        }
        for (auto& [bar, rect] : bars) {
            rect.setHeight(extent);
            placement.shapes.push_back({rect, bar->fill, std::nullopt, bar->cornerRadius});
        }
    }
    return node.padding.top() + extent + node.padding.bottom();
}

const MarkdownBlockView::Placement& MarkdownBlockView::placement(qreal width) const {
    width = std::max<qreal>(width, 1);
    for (const auto& remembered : placements_) {
        if (remembered->width == width) {
            return *remembered;
        }
    }
    auto placed = std::make_unique<Placement>();
    placed->width = width;
    placed->texts.resize(texts_.size());
    placed->codeBlocks.resize(codeBlocks_.size());
    placed->height = std::ceil(place(*root_, QPointF(0, 0), width, *placed));
    if (placements_.size() == kRememberedPlacements) {
        placements_.erase(placements_.begin());
    }
    placements_.push_back(std::move(placed));
    return *placements_.back();
}

QRectF MarkdownBlockView::textBlockRect(int index) const {
    return placement(width()).texts[static_cast<std::size_t>(index)];
}

const std::vector<MarkdownBlockView::Shape>& MarkdownBlockView::shapes() const {
    return placement(width()).shapes;
}

int MarkdownBlockView::heightForWidth(int width) const {
    return static_cast<int>(placement(width).height);
}

QSize MarkdownBlockView::sizeHint() const {
    return QSize(kNominalWidth, heightForWidth(kNominalWidth));
}

QSize MarkdownBlockView::minimumSizeHint() const {
    return QSize(0, 0);
}

void MarkdownBlockView::placeCodeBlocks() {
    const Placement& placed = placement(width());
    for (std::size_t i = 0; i < codeBlocks_.size(); ++i) {
        codeBlocks_[i]->setGeometry(placed.codeBlocks[i]);
    }
}

void MarkdownBlockView::resizeEvent(QResizeEvent* event) {
    TextSurface::resizeEvent(event);
    placeCodeBlocks();
}

void MarkdownBlockView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRectF area = event->rect();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const Shape& shape : shapes()) {
        if (!shape.rect.intersects(area)) {
            continue;
        }
        for (const std::optional<QColor>& colour : {std::optional<QColor>(shape.fill), shape.overlay}) {
            if (colour) {
                painter.setBrush(*colour);
                painter.drawRoundedRect(shape.rect, shape.cornerRadius, shape.cornerRadius);
            }
        }
    }
    paintTextBlocks(painter, area);
}

}  // namespace ui
