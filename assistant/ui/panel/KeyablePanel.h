// The window of a floating panel: frameless, translucent, kept out of the task bar, and still able
// to take keyboard focus (the panel's view needs typed keys).
//
// Besides hosting its content it offers what a window system gives such panels elsewhere: a level
// (floating panels stay above normal windows), hiding while the application is inactive, moving by
// dragging the background, and, while resizable, resizing by dragging an edge or a corner, whose
// end it reports once per drag. Main thread only.
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

#include <array>

namespace ui {

class KeyablePanel : public QWidget {
    Q_OBJECT

public:
    /// How close to an edge, in points, a press starts a resize.
    static constexpr int kResizeMargin = 5;

    /// An empty, hidden, unresizable panel at the normal level that stays visible while the
    /// application is inactive.
    explicit KeyablePanel(QWidget* parent = nullptr);
    ~KeyablePanel() override;

    /// Hosts `content` over the whole panel, taking ownership. The panel's size is its own: the
    /// content's size hints do not constrain it.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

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

signals:
    /// The panel moved, by the user or by the program.
    void moved();
    /// The user let go of an edge or corner after resizing the panel.
    void liveResizeEnded();

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    class ResizeHandle;
    friend class ResizeHandle;

    void placeResizeHandles();

    QWidget* content_ = nullptr;
    bool resizable_ = false;
    bool hidesOnDeactivate_ = false;
    bool hiddenByDeactivation_ = false;
    bool changingVisibilityForActivation_ = false;
    std::array<ResizeHandle*, 8> resizeHandles_{};

    // A drag of the background that the window system could not take over.
    bool draggingBackground_ = false;
    QPoint dragOffset_;
};

}  // namespace ui
