// A button drawn as its icon and title alone, without a bezel in any system style.
#pragma once

#include <QAbstractButton>
#include <QColor>

namespace ui {

class PlainButton : public QAbstractButton {
    Q_OBJECT

public:
    /// `color` draws the title; the icon is drawn as it is.
    PlainButton(const QIcon& icon, const QString& title, const QColor& color, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kIconSpacing = 4;
    QColor color_;
};

}  // namespace ui
