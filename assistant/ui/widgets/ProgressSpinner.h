// An indeterminate progress indicator: a turning arc. It turns only while it is shown.
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace ui {

class ProgressSpinner : public QWidget {
    Q_OBJECT

public:
    enum class ControlSize {
        small,  ///< 16 points
        mini,   ///< 10 points
    };

    explicit ProgressSpinner(ControlSize size, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    bool isSpinning() const { return timer_.isActive(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int side_;
    int angle_ = 0;
    QColor color_;
    QTimer timer_;
};

}  // namespace ui
