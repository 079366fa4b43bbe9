// A plain button drawn as a capsule: an optional symbol and an optional title in one colour, a
// fill, and a hairline outline. No bezel and no highlight of its own; its width follows its content.
#pragma once

#include "assistant/ui/widgets/Symbol.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>

#include <optional>

namespace ui {

class CapsuleButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit CapsuleButton(QWidget* parent = nullptr);

    void setSymbol(std::optional<Symbol> symbol);
    std::optional<Symbol> symbol() const { return symbol_; }
    /// The title beside the symbol (after it); empty for none.
    void setTitle(const QString& title);
    QString title() const { return text(); }
    /// The colour of symbol and title.
    void setForeground(const QColor& color);
    QColor foreground() const { return foreground_; }
    void setFill(const QColor& color);
    QColor fill() const { return fill_; }
    /// Whether the hairline is drawn round the capsule.
    void setOutlined(bool outlined);
    /// The room left and right of the content.
    void setHorizontalPadding(int padding);
    /// The capsule's height; 0 lets the content decide.
    void setFixedCapsuleHeight(int height);
    void setLabelFont(const QFont& font);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    /// The width of the symbol's square, taken from the label font.
    int symbolSide() const;
    int contentWidth() const;

    std::optional<Symbol> symbol_;
    QColor foreground_;
    QColor fill_;
    bool outlined_ = true;
    int horizontalPadding_ = 12;
    int capsuleHeight_ = 28;
    QFont labelFont_;
};

/// Fills `rect` as a capsule (a rounded rectangle whose radius is half its height) with `fill` and,
/// when `outlined`, strokes the hairline inside its edge.
void paintCapsule(QPainter& painter, const QRectF& rect, const QColor& fill, bool outlined);

}  // namespace ui
