// Waiting the way a busy interface thread waits: it processes events again and again without ever
// blocking in the event loop. Events posted from another thread are then delivered without the
// wake-up that a blocked loop reads first, so a thread-sanitizer run sees a hand-over from that
// thread as ordered only when the code itself orders it.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

namespace testsupport {

/// Processes events until `done()` holds or `msecs` have passed; whether `done()` held.
template <typename Predicate>
bool processEventsBusilyUntil(Predicate done, int msecs) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > msecs) return false;
        QCoreApplication::processEvents();
    }
    return true;
}

}  // namespace testsupport
