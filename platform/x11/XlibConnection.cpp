#include <QAbstractEventDispatcher>
#include <QSocketNotifier>
#include <QThread>

#include "platform/x11/XlibConnection.h"

namespace platform::x11 {

XlibConnection::XlibConnection(EventHandler handler, const char* displayName)
    : display_(XOpenDisplay(displayName)), handler_(std::move(handler)) {
    if (!display_) return;
    notifier_ = std::make_unique<QSocketNotifier>(ConnectionNumber(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { dispatchPendingEvents(); });
    // Xlib reads events into its own queue whenever it waits for a reply, after which the socket
    // has nothing left to announce: look at that queue each time the event loop is about to sleep.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread())) {
        aboutToBlock_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, notifier_.get(),
                                         [this] { dispatchQueuedEvents(); });
    }
}

XlibConnection::~XlibConnection() {
    QObject::disconnect(aboutToBlock_);
    notifier_.reset();
    if (display_) XCloseDisplay(display_);
}

Window XlibConnection::rootWindow() const { return display_ ? DefaultRootWindow(display_) : 0; }

void XlibConnection::dispatchPendingEvents() {
    if (!display_ || dispatching_) return;
    dispatching_ = true;
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (handler_) handler_(event);
    }
    dispatching_ = false;
}

void XlibConnection::dispatchQueuedEvents() {
    if (display_ && XEventsQueued(display_, QueuedAlready) > 0) dispatchPendingEvents();
}

namespace {
XErrorTrap* activeTrap = nullptr;
}  // namespace

XErrorTrap::XErrorTrap(Display* display) : display_(display) {
    XSync(display_, False);  // errors of earlier requests are not ours to catch
    activeTrap = this;
    previous_ = XSetErrorHandler(&XErrorTrap::handleError);
}

XErrorTrap::~XErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
    activeTrap = nullptr;
}

int XErrorTrap::sync() {
    XSync(display_, False);
    return firstError_;
}

int XErrorTrap::handleError(Display* display, XErrorEvent* error) {
    if (activeTrap && display == activeTrap->display_) {
        if (activeTrap->firstError_ == 0) activeTrap->firstError_ = error->error_code;
        return 0;
    }
    if (activeTrap && activeTrap->previous_) return activeTrap->previous_(display, error);
    return 0;
}

}  // namespace platform::x11
