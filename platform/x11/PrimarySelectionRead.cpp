/*
 * Reads the text of the X11 PRIMARY selection over a display connection made for that one read, so
 * the read can run on any thread. A hidden window asks the owner to convert the selection into a
 * property on it. It asks first as UTF8_STRING and, only if that is refused, as STRING. Waits for
 * the answer or for incremental pieces poll the connection in short slices, so both the deadline
 * and the stop flag are honoured. The outcome tells text apart from refusal, silence, a broken
 * transfer or a stop.
 */
#include "platform/x11/PrimarySelectionRead.h"

#include <QByteArray>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <functional>

namespace platform::x11 {

namespace {

using Clock = std::chrono::steady_clock;
using Outcome = PrimarySelectionText::Outcome;

// How long one wait for the server lasts at most before the stop flag is looked at again.
constexpr std::chrono::milliseconds kStopCheckInterval{50};

enum class Wait { event, timedOut, stopped };

class Connection {
public:
    // Without a display every other member stays zero; callers check display() first.
    Connection() : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        XSetWindowAttributes attributes{};
        // PropertyChangeMask brings the PropertyNotify events that announce each piece of an
        // incremental transfer.
        attributes.event_mask = PropertyChangeMask;
        window_ = XCreateWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                                CopyFromParent, CWEventMask, &attributes);
        property_ = XInternAtom(display_, "_ZARVO_PRIMARY", False);
    }
    ~Connection() {
        if (display_) XCloseDisplay(display_);  // also destroys the window
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* display() const { return display_; }
    Window window() const { return window_; }
    Atom property() const { return property_; }

    /// Takes events off the connection until one satisfies `matches` (which it then holds in
    /// `event`), the deadline passes or `stop` is set.
    Wait waitFor(const std::function<bool(const XEvent&)>& matches, XEvent& event, Clock::time_point deadline,
                 const std::atomic<bool>& stop) {
        // Sends the queued request before waiting for its answer.
        XFlush(display_);
        for (;;) {
            while (XPending(display_) > 0) {
                XNextEvent(display_, &event);
                // Events that do not match are dropped.
                if (matches(event)) return Wait::event;
            }
            if (stop.load()) return Wait::stopped;
            const Clock::time_point now = Clock::now();
            if (now >= deadline) return Wait::timedOut;
            // At most 50 ms per poll: with 900 ms left, the stop flag is still looked at every 50
            // ms.
            const auto slice = std::min<Clock::duration>(deadline - now, kStopCheckInterval);
            pollfd descriptor{ConnectionNumber(display_), POLLIN, 0};
            // Rounded up, so a remainder under a millisecond polls for 1 ms instead of returning
            // at once.
            const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(slice).count();
            // A signal that interrupts poll just loops; any other failure ends the wait as a
            // timeout.
            if (poll(&descriptor, 1, static_cast<int>(milliseconds)) < 0 && errno != EINTR) return Wait::timedOut;
        }
    }

    /// Reads and deletes the property the owner wrote. False when there is none.
    bool takeProperty(Atom& type, QByteArray& data) {
        int format = 0;
        unsigned long items = 0;
        unsigned long bytesAfter = 0;
        unsigned char* bytes = nullptr;
        // True deletes the property as it is read; the length is counted in 32-bit units and asks
        // for all of it.
        const int status = XGetWindowProperty(display_, window_, property_, 0, LONG_MAX / 4, True, AnyPropertyType,
                                              &type, &format, &items, &bytesAfter, &bytes);
        if (status != Success) return false;
        data.clear();
        if (bytes) {
            // Format 32 data comes as longs, whatever their size; text is 8-bit.
            const qsizetype unit = format == 8 ? 1 : format == 16 ? 2 : format == 32 ? qsizetype(sizeof(long)) : 0;
            data = QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(items) * unit);
            XFree(bytes);
        }
        return type != 0;  // None: no such property
    }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
    Atom property_ = 0;
};

struct Conversion {
    Outcome outcome = Outcome::none;
    QByteArray data;
};

// Asks for the selection in target, with CurrentTime standing for now, and returns its data or why
// there is none.
Conversion convert(Connection& connection, Atom target, Clock::time_point deadline, const std::atomic<bool>& stop) {
    Display* display = connection.display();
    const Window window = connection.window();
    const Atom property = connection.property();
    XConvertSelection(display, XA_PRIMARY, target, property, window, CurrentTime);

    XEvent event;
    const auto isAnswer = [window](const XEvent& e) {
        return e.type == SelectionNotify && e.xselection.requestor == window;
    };
    switch (connection.waitFor(isAnswer, event, deadline, stop)) {
        case Wait::timedOut: return {Outcome::noAnswer, {}};
        case Wait::stopped: return {Outcome::stopped, {}};
        case Wait::event: break;
    }
    if (event.xselection.property == 0) return {Outcome::none, {}};  // refused: not in this target

    Atom type = 0;
    QByteArray data;
    // A missing property counts as no text.
    if (!connection.takeProperty(type, data)) return {Outcome::none, {}};
    const Atom incr = XInternAtom(display, "INCR", False);
    // Anything but INCR is the whole text in one piece.
    if (type != incr) return {Outcome::text, data};

    // An incremental transfer: deleting the property (done above) asks for the next piece; an
    // empty piece ends it.
    QByteArray whole;
    const auto isNewPiece = [window, property](const XEvent& e) {
        return e.type == PropertyNotify && e.xproperty.window == window && e.xproperty.atom == property &&
               e.xproperty.state == PropertyNewValue;
    };
    // The same deadline covers every piece; running out of it mid-transfer is a broken transfer,
    // not silence.
    for (;;) {
        switch (connection.waitFor(isNewPiece, event, deadline, stop)) {
            case Wait::timedOut: return {Outcome::brokenTransfer, {}};
            case Wait::stopped: return {Outcome::stopped, {}};
            case Wait::event: break;
        }
        if (!connection.takeProperty(type, data)) return {Outcome::brokenTransfer, {}};
        if (data.isEmpty()) return {Outcome::text, whole};
        whole += data;
    }
}

}  // namespace

PrimarySelectionText readPrimarySelectionText(Clock::time_point deadline, const std::atomic<bool>& stop) {
    Connection connection;
    Display* display = connection.display();
    // With no display or no owner, the result is empty and nothing is waited for.
    if (!display) return {};
    if (XGetSelectionOwner(display, XA_PRIMARY) == 0) return {};

    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Conversion conversion = convert(connection, utf8, deadline, stop);
    if (conversion.outcome == Outcome::text) return {Outcome::text, QString::fromUtf8(conversion.data)};
    // A timeout, stop or broken transfer is final; only a refusal falls back to STRING.
    if (conversion.outcome != Outcome::none) return {conversion.outcome, {}};

    conversion = convert(connection, XA_STRING, deadline, stop);
    // STRING data is Latin-1.
    if (conversion.outcome == Outcome::text) return {Outcome::text, QString::fromLatin1(conversion.data)};
    return {conversion.outcome, {}};
}

}  // namespace platform::x11
