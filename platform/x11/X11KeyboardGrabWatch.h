// Tells when another X client takes the keyboard from the application's windows with a grab, and
// when that grab ends. A window manager does so while the user moves or resizes a window with the
// mouse (openbox: Alt and a drag): Qt then counts the application as inactive although the user is
// still busy with one of its windows, and a panel that hides while the application is inactive must
// not hide for that.
//
// Main thread. Off Qt's xcb platform nothing is ever told.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

namespace platform::x11 {

class KeyboardGrabWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit KeyboardGrabWatch(QObject* parent = nullptr);
    ~KeyboardGrabWatch() override;

    /// Whether another client holds the keyboard that a window of the application had.
    bool isGrabbed() const { return grabbed_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    /// Another client took the keyboard from the application's focused window with a grab.
    void grabStarted();
    /// The grab ended: the keyboard came back to a window of the application (`keyboardBack`), or it
    /// went elsewhere meanwhile.
    void grabEnded(bool keyboardBack);

private:
    bool grabbed_ = false;
};

}  // namespace platform::x11
