// A Markdown text drawn as blocks: the parsed document's top-level blocks one below the other, then
// the footnote definition lines of the text.
//
// One widget lays the whole element tree out and draws it (texts, quote bars, divider lines); only
// code blocks are widgets of their own, for their copy button. Each text can be selected on its own.
#pragma once

#include "assistant/render/MarkdownElement.h"
#include "assistant/ui/widgets/TextSurface.h"

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

class MarkdownCodeBlockView;

class MarkdownBlockView : public TextSurface {
    Q_OBJECT

public:
    /// Parses `source` and builds its blocks, on the calling (main) thread.
    explicit MarkdownBlockView(const QString& source, QWidget* parent = nullptr);
    ~MarkdownBlockView() override;

    const QString& source() const { return source_; }

    int textBlockCount() const override { return static_cast<int>(texts_.size()); }
    const TextBlockLayout& textBlock(int index) const override { return *texts_[static_cast<std::size_t>(index)]; }
    QRectF textBlockRect(int index) const override;

    /// A quote bar or a divider line, where it is drawn.
    struct Shape {
        QRectF rect;
        QColor fill;
        /// Drawn over the fill (a divider's line over its background).
        std::optional<QColor> overlay;
        qreal cornerRadius = 0;
    };
    /// The shapes laid out for the current width, in drawing order.
    const std::vector<Shape>& shapes() const;
    /// The code blocks, in document order.
    const std::vector<MarkdownCodeBlockView*>& codeBlocks() const { return codeBlocks_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Node;
    struct Placement;

    Node build(const assistant::MarkdownElement& element, const QColor& defaultTextColor);
    const QFont& fontFor(const assistant::TextFont& textFont);
    /// Where everything stands at a width (remembered for the last few widths).
    const Placement& placement(qreal width) const;
    qreal place(const Node& node, QPointF origin, qreal width, Placement& placement) const;
    qreal preferredWidth(const Node& node, qreal available) const;
    void placeCodeBlocks();

    QString source_;
    std::vector<std::unique_ptr<TextBlockLayout>> texts_;
    std::vector<MarkdownCodeBlockView*> codeBlocks_;
    std::vector<std::pair<assistant::TextFont, QFont>> fonts_;
    std::unique_ptr<Node> root_;
    mutable std::vector<std::unique_ptr<Placement>> placements_;
};

}  // namespace ui
