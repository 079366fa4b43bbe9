/*
 * Turns termination signals into a Qt signal through a socket pair. The handler writes the signal
 * number as one byte to the write end, a socket notifier on the read end wakes the event loop, and
 * readArrived emits terminationRequested once per byte. The write end is published in signalPipe
 * before the handlers are installed, and it is withdrawn only after the previous handlers are
 * back.
 */
#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace platform {

namespace {

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};

// A signal handler reaches the watcher only through a process-wide value: the write end of its pipe,
// -1 while nobody watches.
std::atomic<int> signalPipe{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read inside a signal handler");
std::array<struct sigaction, kSignals.size()> previousActions{};

void forwardSignal(int signalNumber) {
    // write may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const int descriptor = signalPipe.load();
    if (descriptor >= 0) {
        const auto byte = static_cast<unsigned char>(signalNumber);
        // Async-signal-safe; a full pipe drops the byte, and a request is then already waiting.
        [[maybe_unused]] const ssize_t written = ::write(descriptor, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    // Another object is already watching; notifier_ stays null.
    if (signalPipe.load() >= 0) return;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) return;
    pipe_ = {ends[0], ends[1]};
    signalPipe.store(pipe_[1]);

    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readArrived);

    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    // Slow system calls interrupted by these signals resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &action, &previousActions[i]);
}

TerminationSignals::~TerminationSignals() {
    if (!notifier_) return;
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &previousActions[i], nullptr);
    signalPipe.store(-1);
    delete notifier_;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void TerminationSignals::readArrived() {
    unsigned char bytes[16];
    ssize_t count = 0;
    // The socket is non-blocking, so the loop ends once it is drained.
    while ((count = ::read(pipe_[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i) emit terminationRequested(bytes[i]);
    }
}

}  // namespace platform
