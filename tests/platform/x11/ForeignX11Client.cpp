/*
 * Plays the other X11 programs around the code under test: a client on its own connection that
 * owns a selection and answers requests for it in a chosen manner, grabs keys and creates windows;
 * a selection reader; and an XTest driver for fake key and pointer events. After ownSelection
 * starts the serve thread, that thread reads display_ until the destructor sets stopping_ and
 * joins it. died_ records that sendIncrementally has already closed display_, so ownsSelection and
 * the destructor no longer use it. readSelection reads on a separate thread and connection while
 * the Qt event loop keeps running, so an owner in this process can still answer.
 */
#include <QCoreApplication>
#include <QTest>

#include "ForeignX11Client.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>

#include <poll.h>

#include <chrono>
#include <future>
#include <thread>

namespace platform::testing {

namespace {

/// Waits up to `timeoutMs` for an event of `type`; other events are dropped.
bool waitForEvent(Display* display, int type, XEvent& event, int timeoutMs) {
    // The count advances by each 10 ms poll timeout; time spent handling events is not counted, so
    // the real wait can exceed timeoutMs.
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        while (XPending(display) > 0) {
            XNextEvent(display, &event);
            if (event.type == type) return true;
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, 10);
    }
    return false;
}

// Shared by every connection that installs recordError; grabKey clears it before each grab and
// reads it afterwards.
int lastError = 0;
int recordError(Display*, XErrorEvent* error) {
    lastError = error->error_code;
    return 0;
}

}  // namespace

ForeignX11Client::ForeignX11Client() : display_(XOpenDisplay(nullptr)) {}

ForeignX11Client::~ForeignX11Client() {
    // The flag is set before joining, since serve and its incremental loop check it between waits
    // of at most about 20 ms.
    stopping_ = true;
    if (server_.joinable()) server_.join();
    // After died_, display_ was already closed in sendIncrementally and must not be closed twice.
    if (display_ && !died_) XCloseDisplay(display_);
}

void ForeignX11Client::ownSelection(const char* selection, const SelectionTargets& targets,
                                    SelectionOwnerConduct conduct) {
    selection_ = XInternAtom(display_, selection, False);
    targets_ = targets;
    conduct_ = conduct;
    // A 1 by 1 window that is never mapped; it exists only to own the selection and to receive
    // requests for it.
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display_, selection_, window_, CurrentTime);
    // Synced before the thread starts and before returning, so the caller sees the ownership in
    // place right away.
    XSync(display_, False);
    server_ = std::thread([this] { serve(); });
}

bool ForeignX11Client::ownsSelection() const {
    if (died_) return false;
    // A separate connection, because display_ is in use by the serve thread.
    Display* other = XOpenDisplay(nullptr);
    const bool owns = XGetSelectionOwner(other, selection_) == window_;
    XCloseDisplay(other);
    return owns;
}

void ForeignX11Client::serve() {
    const Atom targetsAtom = XInternAtom(display_, "TARGETS", False);
    while (!stopping_) {
        XEvent event;
        // Short waits, so stopping_ is checked about every 20 ms.
        if (!waitForEvent(display_, SelectionRequest, event, 20)) continue;
        const XSelectionRequestEvent& request = event.xselectionrequest;
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = display_;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        // A request with no property names the target as the property to use, as the selection
        // convention allows for older clients.
        reply.property = request.property != None ? request.property : request.target;
        // TARGETS is answered even in hanging mode: the list is TARGETS followed by each
        // configured target name, so a reader can always learn what is offered.
        if (request.target == targetsAtom) {
            QList<Atom> atoms{targetsAtom};
            for (const auto& [name, data] : targets_) atoms.append(XInternAtom(display_, name.constData(), False));
            XChangeProperty(display_, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(atoms.constData()), int(atoms.size()));
        } else {
            // A hanging owner sends no reply at all, leaving the requestor to run into its own
            // timeout.
            if (conduct_.hangs) continue;
            if (conduct_.answerDelayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(conduct_.answerDelayMs));
            // Starts as a refusal; only a target whose name matches a configured one sets a
            // property.
            reply.property = None;
            for (const auto& [name, data] : targets_) {
                if (XInternAtom(display_, name.constData(), False) != request.target) continue;
                reply.property = request.property != None ? request.property : request.target;
                if (conduct_.incrementBytes > 0) {
                    // A false return means the connection was closed mid-transfer, so the thread
                    // can do nothing more and ends.
                    if (!sendIncrementally(request.requestor, reply.property, request.target, data)) return;
                    reply.property = None;  // already answered
                    break;
                }
                XChangeProperty(display_, request.requestor, reply.property, request.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
            }
            // An incremental transfer already sent its own SelectionNotify, so the reply below is
            // skipped.
            if (reply.property == None && conduct_.incrementBytes > 0) continue;
        }
        XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(display_);
    }
}

// Follows the INCR protocol: writes an INCR-typed property holding the total size, notifies the
// requestor, then writes one piece for each deletion the requestor makes, finishing with an empty
// piece. With 10 bytes and incrementBytes 4, the pieces are 4, 4, 2 and then 0 bytes.
bool ForeignX11Client::sendIncrementally(Window requestor, Atom property, Atom type, const QByteArray& data) {
    // The requestor deletes the property to ask for each next piece.
    XSelectInput(display_, requestor, PropertyChangeMask);
    // A long because Xlib takes format-32 property data as an array of long.
    const long size = long(data.size());
    XChangeProperty(display_, requestor, property, XInternAtom(display_, "INCR", False), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display_;
    reply.requestor = requestor;
    reply.selection = selection_;
    reply.target = type;
    reply.property = property;
    reply.time = CurrentTime;
    XSendEvent(display_, requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display_);

    const auto waitForDelete = [&] {
        for (int waited = 0; waited < 5000 && !stopping_; waited += 10) {
            XEvent event;
            while (XPending(display_) > 0) {
                XNextEvent(display_, &event);
                if (event.type == PropertyNotify && event.xproperty.window == requestor &&
                    event.xproperty.atom == property && event.xproperty.state == PropertyDelete) {
                    return true;
                }
            }
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            poll(&fd, 1, 10);
        }
        return false;
    };
    int pieces = 0;
    for (qsizetype offset = 0;; offset += conduct_.incrementBytes) {
        // When the requestor stops deleting for five seconds, or stopping_ is set, the transfer is
        // abandoned but true is returned so serve keeps running.
        if (!waitForDelete()) return true;
        // A negative diesAfterPieces never dies; with 1, one piece goes out and the connection
        // closes at the next deletion, taking the selection ownership with it.
        if (conduct_.diesAfterPieces >= 0 && pieces == conduct_.diesAfterPieces) {
            died_ = true;
            XCloseDisplay(display_);
            return false;
        }
        const QByteArray piece = data.mid(offset, conduct_.incrementBytes);
        XChangeProperty(display_, requestor, property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(piece.constData()), int(piece.size()));
        XFlush(display_);
        ++pieces;
        // The empty piece is written before the loop ends, because it is what tells the requestor
        // the transfer is complete.
        if (piece.isEmpty()) break;
    }
    // Stops listening to the requestor's property changes once the transfer is done.
    XSelectInput(display_, requestor, NoEventMask);
    XFlush(display_);
    return true;
}

int ForeignX11Client::grabKey(KeySym keysym, unsigned modifiers) {
    // Syncing first makes earlier errors reach the previous handler instead of being recorded as
    // this grab's result.
    XSync(display_, False);
    lastError = 0;
    auto previous = XSetErrorHandler(&recordError);
    XGrabKey(display_, XKeysymToKeycode(display_, keysym), modifiers, DefaultRootWindow(display_), False, GrabModeAsync,
             GrabModeAsync);
    XSync(display_, False);
    XSetErrorHandler(previous);
    // The X error code of the grab, or 0 if it succeeded; another client already holding the key
    // gives BadAccess.
    return lastError;
}

Window ForeignX11Client::createWindow(const QRect& rect) {
    XSetWindowAttributes attributes{};
    // StructureNotifyMask in the event mask is what lets MapNotify arrive in the wait below.
    attributes.override_redirect = True;  // placed where asked, with or without a window manager
    attributes.event_mask = StructureNotifyMask;
    const Window window = XCreateWindow(display_, DefaultRootWindow(display_), rect.x(), rect.y(),
                                        unsigned(rect.width()), unsigned(rect.height()), 0, CopyFromParent, InputOutput,
                                        CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
    XMapRaised(display_, window);
    XEvent event;
    // Waits up to five seconds; the window is returned even if the map was never confirmed.
    waitForEvent(display_, MapNotify, event, 5000);
    XSync(display_, False);
    return window;
}

void clearSelectionOwner(const char* selection) {
    Display* display = XOpenDisplay(nullptr);
    // Any client may clear the owner; done on a fresh connection so it does not interfere with a
    // serving thread.
    XSetSelectionOwner(display, XInternAtom(display, selection, False), None, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
}

namespace {

std::optional<QByteArray> convert(Display* display, Window window, Atom selection, Atom target, Atom* type) {
    // The reply is written into this property on the reader's own window and deleted again as it
    // is read.
    const Atom property = XInternAtom(display, "ZARVO_TEST_READ", False);
    XConvertSelection(display, selection, target, property, window, CurrentTime);
    XFlush(display);
    XEvent event;
    // A None property in the notice means the owner refused the target; a timeout of five seconds
    // gives the same empty result.
    if (!waitForEvent(display, SelectionNotify, event, 5000) || event.xselection.property == None) return std::nullopt;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* bytes = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1 << 24, True, AnyPropertyType, &actualType, &format, &count,
                           &remaining, &bytes) != Success) {
        return std::nullopt;
    }
    // Xlib hands format-32 data back as longs, so on a 64-bit system three atoms come to 3 * 8 =
    // 24 bytes, not 12.
    const int unit = format == 32 ? int(sizeof(long)) : format / 8;
    QByteArray data(reinterpret_cast<const char*>(bytes), int(count) * unit);
    if (bytes) XFree(bytes);
    if (type) *type = actualType;
    return data;
}

// Returns nothing if no display opens or TARGETS is not answered; a wanted target the owner
// refuses is only left out of data.
std::optional<SelectionRead> readOnOwnConnection(const char* selectionName, const QList<QByteArray>& wanted) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(display, selectionName, False);
    std::optional<SelectionRead> result;
    Atom type = None;
    if (std::optional<QByteArray> targets =
            convert(display, window, selection, XInternAtom(display, "TARGETS", False), &type)) {
        result.emplace();
        // Each atom in the TARGETS reply is one long, matching the unit used in convert.
        const auto* atoms = reinterpret_cast<const long*>(targets->constData());
        for (qsizetype i = 0; i < targets->size() / qsizetype(sizeof(long)); ++i) {
            char* name = XGetAtomName(display, Atom(atoms[i]));
            if (name) {
                result->targets.append(QByteArray(name));
                XFree(name);
            }
        }
        for (const QByteArray& target : wanted) {
            if (auto data =
                    convert(display, window, selection, XInternAtom(display, target.constData(), False), nullptr)) {
                result->data.insert(target, *data);
            }
        }
    }
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return result;
}

}  // namespace

std::optional<SelectionRead> readSelection(const char* selection, const QList<QByteArray>& wanted) {
    // The read runs on another thread with its own connection, so this thread can keep processing
    // Qt events and an owner living in this process can answer.
    auto reading = std::async(std::launch::async, readOnOwnConnection, selection, wanted);
    (void)QTest::qWaitFor([&] { return reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                          20000);
    // Blocks here if the read has not finished within the 20 seconds; it still ends, since each
    // conversion gives up after five seconds.
    return reading.get();
}

XTestDriver::XTestDriver() : display_(XOpenDisplay(nullptr)) {}

XTestDriver::~XTestDriver() {
    if (display_) XCloseDisplay(display_);
}

KeyCode XTestDriver::keycode(KeySym keysym) const { return XKeysymToKeycode(display_, keysym); }

void XTestDriver::key(KeySym keysym, bool press) {
    // Not synced: the callers that send several keys sync once at the end.
    XTestFakeKeyEvent(display_, keycode(keysym), press ? True : False, CurrentTime);
}

// Presses the keys in order and releases them in reverse, so {Ctrl, Shift, 5} goes down as Ctrl,
// Shift, 5 and up as 5, Shift, Ctrl.
void XTestDriver::chord(const QList<KeySym>& keys) {
    for (KeySym keysym : keys) key(keysym, true);
    for (auto it = keys.crbegin(); it != keys.crend(); ++it) key(*it, false);
    sync();
}

void XTestDriver::tap(KeySym keysym) { chord({keysym}); }

void XTestDriver::movePointer(int x, int y) {
    // Screen -1 moves the pointer on the screen it is currently on.
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    sync();
}

void XTestDriver::click(int x, int y, unsigned button) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    sync();
}

void XTestDriver::button(unsigned button, bool press) {
    XTestFakeButtonEvent(display_, button, press ? True : False, CurrentTime);
    sync();
}

// Waits until the server has processed the fake events, so their effects have reached the server
// when a driver method returns.
void XTestDriver::sync() { XSync(display_, False); }

}  // namespace platform::testing
