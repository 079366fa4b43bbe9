// Other X clients for the X11 tests: each object is a connection of its own to $DISPLAY, seen by
// the server as another program. Qt's headers must come before this one (Xlib's macros).
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QRect>

#include <X11/Xlib.h>

#include <atomic>
#include <optional>
#include <thread>

namespace platform::testing {

/// Data offered in one target (UTF8_STRING, image/png, …).
using SelectionTargets = QList<QPair<QByteArray, QByteArray>>;

/// How a selection owner answers requests for its data (TARGETS is always answered at once).
struct SelectionOwnerConduct {
    /// Waits this long before each answer.
    int answerDelayMs = 0;
    /// Never answers a request for data.
    bool hangs = false;
    /// Sends data in increments (INCR) of this many bytes; 0: in one piece.
    int incrementBytes = 0;
    /// With increments: closes the connection, as a program that dies, after sending this many
    /// pieces; -1: sends them all.
    int diesAfterPieces = -1;
};

class ForeignX11Client {
public:
    ForeignX11Client();
    ~ForeignX11Client();

    bool isOpen() const { return display_ != nullptr; }
    Display* display() const { return display_; }

    /// Becomes the owner of `selection` ("PRIMARY", "CLIPBOARD") and answers requests for the given
    /// targets (and TARGETS) from a thread of its own until it loses the selection or ends. Use no
    /// other member after this one.
    void ownSelection(const char* selection, const SelectionTargets& targets, SelectionOwnerConduct conduct = {});
    /// Whether this client still owns the selection it took (asked on a connection of its own).
    bool ownsSelection() const;

    /// Grabs the key of `keysym` with `modifiers` on the root window; the X error code, or 0.
    int grabKey(KeySym keysym, unsigned modifiers);
    /// A mapped top-level window at `rect` (root coordinates), after the server has mapped it.
    Window createWindow(const QRect& rect);

private:
    void serve();
    /// Sends `data` in increments; false when the client died on the way (its connection is closed).
    bool sendIncrementally(Window requestor, Atom property, Atom type, const QByteArray& data);

    Display* display_ = nullptr;
    Window window_ = 0;
    Atom selection_ = 0;
    SelectionTargets targets_;
    SelectionOwnerConduct conduct_;
    std::atomic<bool> died_{false};
    std::atomic<bool> stopping_{false};
    std::thread server_;
};

/// Gives up whoever owns `selection`, leaving it without owner.
void clearSelectionOwner(const char* selection);

/// What another program reads from `selection`: the targets it offers, and the data of `wanted`
/// targets (absent ones are missing). Runs on a thread of its own, while the calling (main)
/// thread keeps Qt's event loop going so that this program can answer. Nothing when the selection
/// has no owner or does not answer.
struct SelectionRead {
    QList<QByteArray> targets;
    QMap<QByteArray, QByteArray> data;
};
std::optional<SelectionRead> readSelection(const char* selection, const QList<QByteArray>& wanted);

/// Input through XTest on a connection of its own, as if typed or clicked by the user.
class XTestDriver {
public:
    XTestDriver();
    ~XTestDriver();

    bool isOpen() const { return display_ != nullptr; }
    KeyCode keycode(KeySym keysym) const;
    void key(KeySym keysym, bool press);
    /// Presses and releases each key in order, then releases them in reverse order.
    void chord(const QList<KeySym>& keys);
    void tap(KeySym keysym);
    void movePointer(int x, int y);
    void click(int x, int y, unsigned button);
    /// Presses or releases `button` where the pointer is.
    void button(unsigned button, bool press);
    /// Waits until the server has handled everything sent.
    void sync();

private:
    Display* display_ = nullptr;
};

}  // namespace platform::testing
