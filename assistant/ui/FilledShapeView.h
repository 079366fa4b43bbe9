// A rectangle filled with a colour, with rounded corners: the bar of a block quote and the thin
// divider lines. It takes whatever size its layout gives it.
#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace ui {

class FilledShapeView : public QWidget {
    Q_OBJECT

public:
    explicit FilledShapeView(const QColor& fill, qreal cornerRadius = 0, QWidget* parent = nullptr);

    /// A second colour painted over the fill (a line over its background).
    void setOverlay(const QColor& overlay);

    const QColor& fill() const { return fill_; }
    const std::optional<QColor>& overlay() const { return overlay_; }
    qreal cornerRadius() const { return cornerRadius_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    std::optional<QColor> overlay_;
    qreal cornerRadius_;
};

}  // namespace ui
