#include "assistant/ui/panel/KeyablePanel.h"

#include "platform/x11/X11KeyboardGrabWatch.h"
#include "platform/x11/X11WindowHints.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>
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
        startGeometry_ = panel_.targetGeometry();
        resizing_ = true;
        resized_ = false;
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (!resizing_) return QWidget::mouseMoveEvent(event);
        const QPoint delta = event->globalPosition().toPoint() - pressPosition_;
        const QSize minimum = panel_.minimumFrameSize();
        const QSize maximum = panel_.maximumFrameSize();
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
        if (frame != panel_.frame()) {
            panel_.setFrame(frame, false);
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

    frameAnimation_ = new QVariantAnimation(this);
    frameAnimation_->setDuration(static_cast<int>(kFrameAnimationDuration.count()));
    frameAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(frameAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setGeometry(windowGeometryOf(value.toRect())); });
    connect(frameAnimation_, &QVariantAnimation::finished, this, [this] {
        setGeometry(windowGeometryOf(frameAnimation_->endValue().toRect()));
        applySizeLimits();
    });

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { applicationActivationChanged(state == Qt::ApplicationActive); });

    grabWatch_ = new platform::x11::KeyboardGrabWatch(this);
    connect(grabWatch_, &platform::x11::KeyboardGrabWatch::grabStarted, this, [this] {
        frameAtGrab_ = frame();
        deactivatedWhileHeld_ = false;
    });
    connect(grabWatch_, &platform::x11::KeyboardGrabWatch::grabEnded, this, &KeyablePanel::windowManagerGrabEnded);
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

bool KeyablePanel::isHeldByWindowManager() const { return grabWatch_->isGrabbed(); }

void KeyablePanel::windowManagerGrabEnded(bool keyboardBack) {
    // What the window manager did, told once it is done: the moves it made went by while it held
    // the panel.
    if (frame().topLeft() != frameAtGrab_.topLeft()) emit moved();
    if (resizable_ && frame().size() != frameAtGrab_.size()) emit liveResizeEnded();
    // Given back, the keyboard makes the application active again; gone elsewhere, the inactivity
    // that came meanwhile stands.
    if (!keyboardBack && deactivatedWhileHeld_ && QGuiApplication::applicationState() != Qt::ApplicationActive) {
        applicationActivationChanged(false);
    }
    deactivatedWhileHeld_ = false;
}

void KeyablePanel::applicationActivationChanged(bool active) {
    if (!active) {
        if (!hidesOnDeactivate_ || !isVisible()) return;
        if (isHeldByWindowManager()) {
            // The user is moving or resizing the panel through the window manager.
            deactivatedWhileHeld_ = true;
            return;
        }
        changingVisibilityForActivation_ = true;
        hide();
        changingVisibilityForActivation_ = false;
        hiddenByDeactivation_ = true;
        return;
    }
    deactivatedWhileHeld_ = false;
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
    if (visible && !isVisible()) {
        // Told before every mapping: the window manager forgets it when the panel hides.
        winId();
        if (QWindow* window = windowHandle()) platform::x11::keepOutOfTaskbars(*window);
        // Whether a compositor now draws the screen decides the shadow and the corners.
        updateShadowMargin();
    }
    QWidget::setVisible(visible);
}

QRect KeyablePanel::frame() const { return geometry().marginsRemoved(shadowMargins()); }

QRect KeyablePanel::targetGeometry() const {
    return isAnimatingFrame() ? frameAnimation_->endValue().toRect() : frame();
}

QMargins KeyablePanel::shadowMargins() const { return {shadowMargin_, shadowMargin_, shadowMargin_, shadowMargin_}; }

QRect KeyablePanel::windowGeometryOf(const QRect& frame) const { return frame.marginsAdded(shadowMargins()); }

void KeyablePanel::updateShadowMargin() {
    const int wanted = platform::x11::compositorRuns() ? kShadowMargin : 0;
    if (wanted == shadowMargin_) return;
    const QRect kept = targetGeometry();
    if (isAnimatingFrame()) frameAnimation_->stop();
    shadowMargin_ = wanted;
    layout()->setContentsMargins(shadowMargins());
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setGeometry(windowGeometryOf(kept));
    applySizeLimits();
    placeResizeHandles();
}

bool KeyablePanel::isAnimatingFrame() const { return frameAnimation_->state() == QAbstractAnimation::Running; }

void KeyablePanel::setFrame(const QRect& frame, bool animated) {
    if (isAnimatingFrame()) {
        // Where the running change was going no longer matters; its limits apply from this one.
        frameAnimation_->blockSignals(true);
        frameAnimation_->stop();
        frameAnimation_->blockSignals(false);
    }
    // Any size on the way; the limits hold again at the end.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (!animated || !isVisible() || frame == this->frame()) {
        setGeometry(windowGeometryOf(frame));
        applySizeLimits();
        return;
    }
    frameAnimation_->setStartValue(this->frame());
    frameAnimation_->setEndValue(frame);
    frameAnimation_->start();
}

void KeyablePanel::setSizeLimits(QSize minimum, QSize maximum) {
    minimumLimit_ = minimum;
    maximumLimit_ = maximum;
    const QSize current = targetGeometry().size();
    const bool kept = current.width() >= minimum.width() && current.height() >= minimum.height() &&
                      current.width() <= maximum.width() && current.height() <= maximum.height();
    if (kept && !isAnimatingFrame()) applySizeLimits();
}

void KeyablePanel::applySizeLimits() {
    const QSize shadow(2 * shadowMargin_, 2 * shadowMargin_);
    setMinimumSize(0, 0);
    setMaximumSize(maximumLimit_.boundedTo(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX) - shadow) + shadow);
    setMinimumSize(minimumLimit_ + shadow);
}

bool KeyablePanel::cutsCornersWithMask() const { return !mask().isEmpty(); }

void KeyablePanel::updateCornerMask() {
    if (hasShadow()) {
        // The compositor blends the corners' translucent pixels and the shadow with what lies
        // behind; clicks on the shadow go there too.
        if (!mask().isEmpty()) clearMask();
        if (QWindow* window = windowHandle())
            platform::x11::setInputRegion(*window, frame().translated(-geometry().topLeft()));
        return;
    }
    if (QWindow* window = windowHandle()) platform::x11::setInputRegion(*window, std::nullopt);
    // Without one they would show black: cut them off.
    QBitmap shape(size());
    shape.fill(Qt::color0);
    QPainter painter(&shape);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.end();
    setMask(shape);
}

void KeyablePanel::paintEvent(QPaintEvent*) {
    if (!hasShadow()) return;
    // A soft shadow a little below the panel: its rounded shape, darkest under the panel's edge
    // and fainter ring by ring as it spreads. Nothing is drawn under the panel itself, whose
    // backdrop is translucent.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF own(frame().translated(-geometry().topLeft()));
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    QPainterPath panelShape;
    panelShape.addRoundedRect(own, kCornerRadius, kCornerRadius);
    painter.setClipPath(outside.subtracted(panelShape));

    const QRectF shadow = own.translated(0, kShadowOffset);
    painter.setPen(Qt::NoPen);
    const auto shade = [](double spread) {
        return QColor(0, 0, 0, static_cast<int>(kShadowOpacity * 255 * (1 - spread) * (1 - spread)));
    };
    painter.setBrush(shade(0));
    painter.drawRoundedRect(shadow, kCornerRadius, kCornerRadius);
    painter.setBrush(Qt::NoBrush);
    for (int ring = 1; ring < shadowMargin_; ++ring) {
        painter.setPen(QPen(shade(static_cast<double>(ring) / shadowMargin_), 1.0));
        const double grow = ring - 0.5;
        painter.drawRoundedRect(shadow.adjusted(-grow, -grow, grow, grow), kCornerRadius + grow, kCornerRadius + grow);
    }
}

void KeyablePanel::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    emit moved();
}

void KeyablePanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeResizeHandles();
    updateCornerMask();
}

void KeyablePanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Asked again of the window manager once the window is mapped (the show event comes before the
    // mapping): a manager still busy withdrawing the panel from its last showing may have dropped
    // what was set before.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (QWindow* window = windowHandle(); window && window->isVisible())
                platform::x11::keepOutOfTaskbars(*window);
        },
        Qt::QueuedConnection);
    updateCornerMask();
}

void KeyablePanel::closeEvent(QCloseEvent* event) {
    // The owner closes the panel, or leaves it open.
    event->ignore();
    emit closeRequested();
}

void KeyablePanel::mousePressEvent(QMouseEvent* event) {
    // Presses that the content leaves alone land on the background, which moves the panel.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    draggingBackground_ = true;
    dragOffset_ = event->globalPosition().toPoint() - targetGeometry().topLeft();
}

void KeyablePanel::mouseMoveEvent(QMouseEvent* event) {
    if (!draggingBackground_) return QWidget::mouseMoveEvent(event);
    setFrame(QRect(event->globalPosition().toPoint() - dragOffset_, targetGeometry().size()), false);
}

void KeyablePanel::mouseReleaseEvent(QMouseEvent* event) {
    if (!draggingBackground_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    draggingBackground_ = false;
}

void KeyablePanel::placeResizeHandles() {
    const int m = kResizeMargin;
    // The corners take a larger square: the rounding cuts the outermost points of the corner away.
    const int c = kCornerGrip;
    const int w = frame().width();
    const int h = frame().height();
    const int inset = shadowMargin_;
    for (ResizeHandle* handle : resizeHandles_) {
        const Qt::Edges edges = handle->edges();
        const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
        const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
        const int handleWidth = horizontal && vertical ? c : horizontal ? m : w - 2 * c;
        const int handleHeight = horizontal && vertical ? c : vertical ? m : h - 2 * c;
        const int x = edges & Qt::LeftEdge ? 0 : edges & Qt::RightEdge ? w - handleWidth : c;
        const int y = edges & Qt::TopEdge ? 0 : edges & Qt::BottomEdge ? h - handleHeight : c;
        handle->setGeometry(inset + x, inset + y, std::max(handleWidth, 0), std::max(handleHeight, 0));
        handle->setVisible(resizable_);
        handle->raise();
    }
}

}  // namespace ui
