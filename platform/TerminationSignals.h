// The signals by which a session ends a program (SIGTERM at logout or shutdown, SIGHUP when its
// terminal goes, SIGINT for Ctrl+C) as a request on the main thread, so that the program can end as
// its own quit does instead of being killed where it stands.
//
// Signal dispositions belong to the process: only one object may watch at a time. Main thread.
#pragma once

#include <QObject>

#include <array>

class QSocketNotifier;

namespace platform {

class TerminationSignals : public QObject {
    Q_OBJECT

public:
    /// Handles SIGTERM, SIGINT and SIGHUP from now on. Fails (isWatching() false, the signals keep
    /// their way) when another object watches or the process has no descriptor left.
    explicit TerminationSignals(QObject* parent = nullptr);
    /// Gives the signals back the handling they had before.
    ~TerminationSignals() override;

    bool isWatching() const { return notifier_ != nullptr; }

signals:
    /// One of the signals arrived (its number); emitted from the event loop, once per signal.
    void terminationRequested(int signalNumber);

private:
    void readArrived();

    /// Both ends of the pipe from the signal handler to the event loop.
    std::array<int, 2> pipe_{-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace platform
