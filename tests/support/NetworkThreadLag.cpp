#include "tests/support/NetworkThreadLag.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstring>

namespace testsupport {

namespace {

/// How late the next event to a request object comes, in milliseconds; 0 for on time.
std::atomic<int> pauseMSecs{0};

/// Qt calls this before it delivers any event, in the thread that delivers it.
bool beforeEvent(void** data) {
    if (pauseMSecs.load(std::memory_order_relaxed) == 0) return false;
    auto* receiver = static_cast<QObject*>(data[0]);
    const auto* event = static_cast<const QEvent*>(data[1]);
    if (event->type() != QEvent::MetaCall || QThread::currentThread() == QCoreApplication::instance()->thread())
        return false;
    if (std::strcmp(receiver->metaObject()->className(), "QHttpThreadDelegate") != 0) return false;
    const int pause = pauseMSecs.exchange(0);
    if (pause == 0) return false;
    // The thread goes on with the events after this one meanwhile.
    const QPointer<QObject> alive(receiver);
    QEventLoop meanwhile;
    QTimer::singleShot(pause, &meanwhile, &QEventLoop::quit);
    meanwhile.exec();
    if (alive) return false;               // delivered as usual
    *static_cast<bool*>(data[2]) = false;  // deleted meanwhile: the event goes nowhere
    return true;
}

}  // namespace

NetworkThreadLag::NetworkThreadLag(std::chrono::milliseconds pause) : pause_(pause) {
    // Registered once and never removed: Qt reads its hooks from every thread without a lock.
    static const bool registered = QInternal::registerCallback(QInternal::EventNotifyCallback, beforeEvent);
    Q_UNUSED(registered);
}

NetworkThreadLag::~NetworkThreadLag() { pauseMSecs.store(0); }

void NetworkThreadLag::delayNextEvent() { pauseMSecs.store(static_cast<int>(pause_.count())); }

}  // namespace testsupport
