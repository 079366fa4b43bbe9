/*
 * Grabs global hot keys on the root window of its own connection and calls the installed handlers
 * when one is pressed. registerHotkey turns a Qt letter or digit with Meta, Control, Shift or Alt
 * into a keycode and a modifier mask, and grabs it in four lock variants. handleEvent matches
 * presses against the grabs, suppresses auto-repeat, advances Qt's user time and calls the
 * handlers newest first. Handlers and grabs draw their refs from one counter.
 */
#include "platform/x11/X11HotkeyService.h"

#include "platform/x11/QtUserTime.h"

#include <QList>

#include "platform/x11/XlibConnection.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>

namespace platform {

namespace {

using x11::XErrorTrap;
using x11::XlibConnection;

/// The X key symbol of a Qt key: letters and digits, which is all a hot key here uses.
KeySym keysymOf(Qt::Key key) {
    // Maps to the lower-case symbol, so Qt::Key_C gives XK_a + 2, which is XK_c.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return XK_0 + (key - Qt::Key_0);
    return NoSymbol;
}

std::optional<unsigned> modifierMaskOf(Qt::KeyboardModifiers modifiers) {
    // Any modifier other than these four, such as Keypad, makes the key unregistrable.
    if (modifiers & ~(Qt::MetaModifier | Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) {
        return std::nullopt;
    }
    unsigned mask = 0;
    // Meta is grabbed as Mod4.
    if (modifiers & Qt::MetaModifier) mask |= Mod4Mask;
    if (modifiers & Qt::ControlModifier) mask |= ControlMask;
    if (modifiers & Qt::ShiftModifier) mask |= ShiftMask;
    if (modifiers & Qt::AltModifier) mask |= Mod1Mask;
    return mask;
}

/// The modifier bit that Num Lock sets in this server's modifier map (0 when it sets none).
unsigned numLockMaskOf(Display* display) {
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    if (numLock == 0) return 0;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map) return 0;
    unsigned mask = 0;
    // Each of the eight modifiers lists up to max_keypermod keycodes. If Num Lock's keycode sits
    // under modifier index 4, the mask is 1 << 4, which is Mod2Mask.
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            if (map->modifiermap[modifier * map->max_keypermod + i] == numLock) mask = 1u << modifier;
        }
    }
    XFreeModifiermap(map);
    return mask;
}

}  // namespace

struct X11HotkeyService::State {
    struct Handler {
        HandlerRef ref = 0;
        HotkeyEventHandler function = nullptr;
    };
    struct Grab {
        HotkeyRef ref = 0;
        KeyCode keycode = 0;
        unsigned modifiers = 0;
        // Pressed and not yet released: further presses are auto-repeat. The press activates a
        // keyboard grab of ours that lasts until the key is released, so the release reaches us.
        bool isDown = false;
    };

    State() : connection([this](XEvent& event) { handleEvent(event); }) {
        if (!connection.isOpen()) return;
        Bool supported = False;
        // With detectable auto-repeat the server sends no release between repeated presses, so
        // isRepeatRelease has nothing to do.
        XkbSetDetectableAutoRepeat(connection.display(), True, &supported);
        detectableAutoRepeat = supported;
        numLockMask = numLockMaskOf(connection.display());
    }

    std::array<unsigned, 4> lockVariants() const {
        // A grab matches the modifier state exactly, so each hot key is grabbed with Caps Lock,
        // Num Lock, both and neither. When Num Lock sets no bit, the variants repeat.
        return {0u, unsigned(LockMask), numLockMask, unsigned(LockMask) | numLockMask};
    }

    void ungrab(const Grab& grab) {
        Display* display = connection.display();
        XErrorTrap trap(display);
        for (unsigned locks : lockVariants()) {
            XUngrabKey(display, grab.keycode, grab.modifiers | locks, connection.rootWindow());
        }
        // Errors from keys that were never granted are synced and discarded inside the trap.
        trap.sync();
    }

    void handleEvent(XEvent& event) {
        if (event.type != KeyPress && event.type != KeyRelease) return;
        // Lock bits are dropped before comparing, so Control pressed with Caps Lock on compares as
        // Control.
        const unsigned modifiers = event.xkey.state & ~(unsigned(LockMask) | numLockMask);
        for (Grab& grab : grabs) {
            if (grab.keycode != event.xkey.keycode) continue;
            if (event.type == KeyRelease) {
                // A real release clears isDown, while a repeat's release leaves it set so that the
                // repeat's press is ignored below.
                grab.isDown = isRepeatRelease(event);
                continue;
            }
            // A press whose modifiers differ from the grab's is ignored. Such a press can arrive
            // while our keyboard grab is active.
            if (modifiers != grab.modifiers || grab.isDown) continue;
            grab.isDown = true;
            // The press is the user's input to this program: windows it opens may take the focus.
            x11::advanceQtUserTime(static_cast<quint32>(event.xkey.time));
            deliverPress();
        }
    }

    /// Without detectable auto-repeat the server sends a release and a press with the same time
    /// for every repeat; such a release does not end the press.
    bool isRepeatRelease(const XEvent& release) {
        if (detectableAutoRepeat) return false;
        Display* display = connection.display();
        if (XEventsQueued(display, QueuedAfterReading) == 0) return false;
        XEvent next;
        XPeekEvent(display, &next);
        return next.type == KeyPress && next.xkey.keycode == release.xkey.keycode &&
               next.xkey.time == release.xkey.time;
    }

    void deliverPress() {
        // The handlers are copied, so a handler may install or remove handlers while it is being
        // called.
        const QList<Handler> current = handlers;
        // Handlers run newest first, and the first one that returns anything but kEventNotHandled
        // ends the round.
        for (auto it = current.crbegin(); it != current.crend(); ++it) {
            if (it->function() != kEventNotHandled) return;
        }
    }

    XlibConnection connection;
    bool detectableAutoRepeat = false;
    unsigned numLockMask = 0;
    QList<Handler> handlers;
    QList<Grab> grabs;
    std::uint64_t nextRef = 1;
};

X11HotkeyService::X11HotkeyService() : state_(std::make_unique<State>()) {}

X11HotkeyService::~X11HotkeyService() {
    // Without a connection nothing was grabbed.
    if (!state_->connection.isOpen()) return;
    for (const State::Grab& grab : state_->grabs) state_->ungrab(grab);
}

HotkeyStatus X11HotkeyService::installEventHandler(HotkeyEventHandler handler, HandlerRef& ref) {
    if (!state_->connection.isOpen()) return kNoDisplay;
    // Handler refs come from the same counter as hot key refs, so the two never coincide.
    ref = state_->nextRef++;
    state_->handlers.append({ref, handler});
    return kHotkeyNoError;
}

HotkeyStatus X11HotkeyService::registerHotkey(QKeyCombination key, HotkeyId, HotkeyRef& ref) {
    if (!state_->connection.isOpen()) return kNoDisplay;
    Display* display = state_->connection.display();
    const KeySym keysym = keysymOf(key.key());
    const std::optional<unsigned> modifiers = modifierMaskOf(key.keyboardModifiers());
    const KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
    if (keycode == 0 || !modifiers) return kUnknownKey;

    // The grab takes the ref the counter holds now, which is the ref handed out on success below.
    const State::Grab grab{state_->nextRef, keycode, *modifiers, false};
    int error = 0;
    {
        XErrorTrap trap(display);
        for (unsigned locks : state_->lockVariants()) {
            XGrabKey(display, keycode, *modifiers | locks, state_->connection.rootWindow(), False, GrabModeAsync,
                     GrabModeAsync);
        }
        error = trap.sync();
    }
    if (error != Success) {
        // Some variants may have been granted before one was refused: give them back.
        state_->ungrab(grab);
        // The X error code is returned as the status, and failureOf reads BadAccess as another
        // program holding the key.
        return error;
    }
    ref = state_->nextRef++;
    state_->grabs.append(grab);
    return kHotkeyNoError;
}

HotkeyStatus X11HotkeyService::unregisterHotkey(HotkeyRef ref) {
    auto found =
        std::find_if(state_->grabs.begin(), state_->grabs.end(), [ref](const State::Grab& g) { return g.ref == ref; });
    // An unknown ref, or one already unregistered, is not an error.
    if (found == state_->grabs.end()) return kHotkeyNoError;
    const State::Grab grab = *found;
    state_->grabs.erase(found);
    // Another registration of the same key keeps the grab.
    const bool stillGrabbed = std::any_of(state_->grabs.cbegin(), state_->grabs.cend(), [&](const State::Grab& g) {
        return g.keycode == grab.keycode && g.modifiers == grab.modifiers;
    });
    if (!stillGrabbed) state_->ungrab(grab);
    return kHotkeyNoError;
}

HotkeyStatus X11HotkeyService::removeEventHandler(HandlerRef ref) {
    // Removing an unknown ref is not an error.
    state_->handlers.removeIf([ref](const State::Handler& h) { return h.ref == ref; });
    return kHotkeyNoError;
}

HotkeyFailure X11HotkeyService::failureOf(HotkeyStatus status) const {
    switch (status) {
        case BadAccess: return HotkeyFailure::takenByAnotherProgram;
        case kNoDisplay: return HotkeyFailure::noWindowSystem;
        case kUnknownKey: return HotkeyFailure::unknownKey;
        default: return HotkeyFailure::other;
    }
}

QString X11HotkeyService::keyName(QKeyCombination key) const { return hotkeyName(key, QStringLiteral("Super")); }

}  // namespace platform
