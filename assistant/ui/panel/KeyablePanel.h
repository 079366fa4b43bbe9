// The window of a floating panel: a frameless, translucent tool window that no taskbar, pager or
// window switcher lists, and that can still take keyboard focus (the panel's view needs typed keys).
//
// Besides hosting its content it offers what a window system gives such panels elsewhere: a level
// (floating panels stay above normal windows), hiding while the application is inactive, moving by
// dragging the background, animated frame changes, rounded corners and a shadow where a compositor
// blends them with what lies behind (without one, the corners are cut with a shape mask and there
// is no shadow), and, while resizable, resizing by dragging an edge or a corner, whose end it
// reports once per drag. A close asked by the window manager (Alt+F4, a taskbar) is not carried
// out but reported, so that the owner closes the panel its own way.
//
// The window manager may move or resize the panel too (openbox: Alt and a drag with the left or the
// right button). It holds the keyboard meanwhile, which does not count as the application going
// inactive: the panel stays shown, and a resize by the window manager ends as one by the panel's own
// edges does, reported once the window manager lets go.
//
// The panel's frame is its visible rectangle; with a shadow the window is larger by the shadow's
// room on every side and takes clicks only over the frame. Main thread only.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <array>
#include <chrono>

class QVariantAnimation;

namespace platform::x11 {
class KeyboardGrabWatch;
}

namespace ui {

class KeyablePanel : public QWidget {
    Q_OBJECT

public:
    /// How close to an edge, in points, a press starts a resize.
    static constexpr int kResizeMargin = 5;
    /// The side, in points, of the square at each corner where a press starts a resize.
    static constexpr int kCornerGrip = 12;
    /// How long an animated frame change takes, as desktop frame animations go.
    static constexpr std::chrono::milliseconds kFrameAnimationDuration{200};
    /// The radius of the panel's rounded corners.
    static constexpr double kCornerRadius = 16;
    /// Room for the shadow around the panel's frame, where a compositor draws it; the window is
    /// that much larger than the panel on every side.
    static constexpr int kShadowMargin = 20;
    /// How far below the panel its shadow falls, and how dark it is at the panel's edge.
    static constexpr int kShadowOffset = 4;
    static constexpr double kShadowOpacity = 0.35;

    /// An empty, hidden, unresizable panel at the normal level that stays visible while the
    /// application is inactive.
    explicit KeyablePanel(QWidget* parent = nullptr);
    ~KeyablePanel() override;

    /// Hosts `content` over the whole panel, taking ownership. The panel's size is its own: the
    /// content's size hints do not constrain it.
    void setContent(QWidget* content);

    bool isResizable() const { return resizable_; }
    /// Whether edges and corners can be dragged; the minimum and maximum sizes still apply.
    void setResizable(bool resizable);

    bool isFloatingLevel() const;
    /// Above normal windows (floating) or among them (normal); keeps the panel shown if it was.
    void setFloatingLevel(bool floating);

    bool hidesOnDeactivate() const { return hidesOnDeactivate_; }
    /// Whether the panel hides while the application is inactive and comes back when it is active
    /// again. Turning it off brings back a panel that it hid.
    void setHidesOnDeactivate(bool hides);
    /// The application became active (true) or inactive (false). Called by the application's
    /// state changes; public so that tests can make them.
    void applicationActivationChanged(bool active);

    void setVisible(bool visible) override;

    /// Whether the window manager holds the keyboard the application had (a move or resize by it).
    bool isHeldByWindowManager() const;

    /// The panel's frame: the window without the room for its shadow.
    QRect frame() const;
    /// The frame the panel has, or, while a frame change animates, the frame it is on its way to.
    QRect targetGeometry() const;
    /// Changes the frame at once, or animated over kFrameAnimationDuration (only while the panel is
    /// shown). Either way an animation still running stops first.
    void setFrame(const QRect& frame, bool animated);
    bool isAnimatingFrame() const;
    /// The smallest and largest sizes the panel takes. They hold from the next frame change that
    /// ends (at once when the current size already keeps them), so that an animated change may
    /// pass sizes outside them.
    void setSizeLimits(QSize minimum, QSize maximum);

    /// The frame sizes set by setSizeLimits.
    QSize minimumFrameSize() const { return minimumLimit_; }
    QSize maximumFrameSize() const { return maximumLimit_; }

    /// Whether the corners are cut by a shape mask: only where no compositor blends them.
    bool cutsCornersWithMask() const;
    /// Whether the panel casts a shadow: only where a compositor draws the screen. Decided each
    /// time the panel is shown.
    bool hasShadow() const { return shadowMargin_ > 0; }

signals:
    /// The panel moved, by the user or by the program; once more when the window manager lets go
    /// of a panel it moved.
    void moved();
    /// The user let go of an edge or corner after resizing the panel, or of the window manager's
    /// resize of it.
    void liveResizeEnded();
    /// The window manager asked to close the panel; it is still open.
    void closeRequested();

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    class ResizeHandle;
    friend class ResizeHandle;

    void placeResizeHandles();
    void applySizeLimits();
    void windowManagerGrabEnded(bool keyboardBack);
    void updateCornerMask();
    void updateShadowMargin();
    QMargins shadowMargins() const;
    QRect windowGeometryOf(const QRect& frame) const;

    QWidget* content_ = nullptr;
    bool resizable_ = false;
    bool hidesOnDeactivate_ = false;
    bool hiddenByDeactivation_ = false;
    bool changingVisibilityForActivation_ = false;
    // The window manager's hold on the keyboard, the frame the panel had when it began, and whether
    // the application went inactive meanwhile.
    platform::x11::KeyboardGrabWatch* grabWatch_ = nullptr;
    QRect frameAtGrab_;
    bool deactivatedWhileHeld_ = false;
    std::array<ResizeHandle*, 8> resizeHandles_{};

    QVariantAnimation* frameAnimation_ = nullptr;
    QSize minimumLimit_{0, 0};
    QSize maximumLimit_{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    int shadowMargin_ = 0;

    // A drag of the background, moved by the panel itself: handing it to the window manager would
    // take the keyboard from the application for the drag, and an unpinned panel hides then.
    bool draggingBackground_ = false;
    QPoint dragOffset_;
};

}  // namespace ui
