#include "assistant/ui/panel/KeyablePanel.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace ui {

// A thin strip along an edge, or a square in a corner, that resizes the panel when dragged.
class KeyablePanel::ResizeHandle : public QWidget {
public:
    ResizeHandle(KeyablePanel& panel, Qt::Edges edges) : QWidget(&panel), panel_(panel), edges_(edges) {
        const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
        const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
        if (horizontal && vertical) {
            const bool falling = edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge);
            setCursor(falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
        } else {
            setCursor(horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        }
        hide();
    }

    Qt::Edges edges() const { return edges_; }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
        pressPosition_ = event->globalPosition().toPoint();
        startGeometry_ = panel_.geometry();
        resizing_ = true;
        resized_ = false;
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (!resizing_) return QWidget::mouseMoveEvent(event);
        const QPoint delta = event->globalPosition().toPoint() - pressPosition_;
        const QSize minimum = panel_.minimumSize();
        const QSize maximum = panel_.maximumSize();
        QRect frame = startGeometry_;
        if (edges_ & Qt::LeftEdge) {
            const int width = std::clamp(startGeometry_.width() - delta.x(), minimum.width(), maximum.width());
            frame.setLeft(startGeometry_.x() + startGeometry_.width() - width);
        } else if (edges_ & Qt::RightEdge) {
            frame.setWidth(std::clamp(startGeometry_.width() + delta.x(), minimum.width(), maximum.width()));
        }
        if (edges_ & Qt::TopEdge) {
            const int height = std::clamp(startGeometry_.height() - delta.y(), minimum.height(), maximum.height());
            frame.setTop(startGeometry_.y() + startGeometry_.height() - height);
        } else if (edges_ & Qt::BottomEdge) {
            frame.setHeight(std::clamp(startGeometry_.height() + delta.y(), minimum.height(), maximum.height()));
        }
        if (frame != panel_.geometry()) {
            panel_.setGeometry(frame);
            resized_ = true;
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!resizing_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
        resizing_ = false;
        if (resized_) emit panel_.liveResizeEnded();
    }

private:
    KeyablePanel& panel_;
    const Qt::Edges edges_;
    QPoint pressPosition_;
    QRect startGeometry_;
    bool resizing_ = false;
    bool resized_ = false;
};

KeyablePanel::KeyablePanel(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    const Qt::Edges edges[] = {Qt::TopEdge,
                               Qt::BottomEdge,
                               Qt::LeftEdge,
                               Qt::RightEdge,
                               Qt::TopEdge | Qt::LeftEdge,
                               Qt::TopEdge | Qt::RightEdge,
                               Qt::BottomEdge | Qt::LeftEdge,
                               Qt::BottomEdge | Qt::RightEdge};
    for (std::size_t i = 0; i < resizeHandles_.size(); ++i) resizeHandles_[i] = new ResizeHandle(*this, edges[i]);

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { applicationActivationChanged(state == Qt::ApplicationActive); });
}

KeyablePanel::~KeyablePanel() = default;

void KeyablePanel::setContent(QWidget* content) {
    delete content_;
    content_ = content;
    if (content_) layout()->addWidget(content_);
    placeResizeHandles();
}

void KeyablePanel::setResizable(bool resizable) {
    resizable_ = resizable;
    placeResizeHandles();
}

bool KeyablePanel::isFloatingLevel() const { return windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

void KeyablePanel::setFloatingLevel(bool floating) {
    if (isFloatingLevel() == floating) return;
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, floating);
    // Told to the window as it is: making it anew, as setWindowFlags does, would hide it and take
    // the keyboard focus away from it.
    overrideWindowFlags(flags);
    if (QWindow* window = windowHandle()) window->setFlags(flags);
}

void KeyablePanel::setHidesOnDeactivate(bool hides) {
    hidesOnDeactivate_ = hides;
    if (!hides && hiddenByDeactivation_) applicationActivationChanged(true);
}

void KeyablePanel::applicationActivationChanged(bool active) {
    if (!active) {
        if (!hidesOnDeactivate_ || !isVisible()) return;
        changingVisibilityForActivation_ = true;
        hide();
        changingVisibilityForActivation_ = false;
        hiddenByDeactivation_ = true;
        return;
    }
    if (!hiddenByDeactivation_) return;
    // Back in its place, without taking the focus from whatever window has it now.
    const bool showsWithoutActivating = testAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_ShowWithoutActivating);
    show();
    setAttribute(Qt::WA_ShowWithoutActivating, showsWithoutActivating);
}

void KeyablePanel::setVisible(bool visible) {
    // Shown or hidden by anyone else, the panel is no longer waiting for the application to return.
    if (!changingVisibilityForActivation_) hiddenByDeactivation_ = false;
    QWidget::setVisible(visible);
}

void KeyablePanel::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    emit moved();
}

void KeyablePanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeResizeHandles();
}

void KeyablePanel::mousePressEvent(QMouseEvent* event) {
    // Presses that the content leaves alone land on the background, which moves the panel.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    draggingBackground_ = true;
    dragOffset_ = event->globalPosition().toPoint() - pos();
}

void KeyablePanel::mouseMoveEvent(QMouseEvent* event) {
    if (!draggingBackground_) return QWidget::mouseMoveEvent(event);
    move(event->globalPosition().toPoint() - dragOffset_);
}

void KeyablePanel::mouseReleaseEvent(QMouseEvent* event) {
    if (!draggingBackground_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    draggingBackground_ = false;
}

void KeyablePanel::placeResizeHandles() {
    const int m = kResizeMargin;
    const int w = width();
    const int h = height();
    for (ResizeHandle* handle : resizeHandles_) {
        const Qt::Edges edges = handle->edges();
        const int x = edges & Qt::LeftEdge ? 0 : edges & Qt::RightEdge ? w - m : m;
        const int y = edges & Qt::TopEdge ? 0 : edges & Qt::BottomEdge ? h - m : m;
        const int handleWidth = edges & (Qt::LeftEdge | Qt::RightEdge) ? m : w - 2 * m;
        const int handleHeight = edges & (Qt::TopEdge | Qt::BottomEdge) ? m : h - 2 * m;
        handle->setGeometry(x, y, std::max(handleWidth, 0), std::max(handleHeight, 0));
        handle->setVisible(resizable_);
        handle->raise();
    }
}

}  // namespace ui
