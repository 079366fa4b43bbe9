/*
 * Checks that a TerminationSignals object turns SIGTERM, SIGINT and SIGHUP into its
 * terminationRequested signal, carrying the signal number, that a second instance does not watch
 * while the first does, and that each signal's earlier handler is back once the watcher is gone.
 */
#include "platform/TerminationSignals.h"

#include <QSignalSpy>

#include <csignal>

#include <gtest/gtest.h>

namespace platform {
namespace {

/// The handler `signalNumber` has now.
void (*handlerOf(int signalNumber))(int) {
    struct sigaction action {};
    // A null new action makes sigaction only report the current handling without changing it.
    sigaction(signalNumber, nullptr, &action);
    return action.sa_handler;
}

TEST(TerminationSignals, EachSignalOfASessionsEndBecomesARequestOnTheEventLoop) {
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        void (*const before)(int) = handlerOf(signalNumber);
        {
            TerminationSignals watcher;
            ASSERT_TRUE(watcher.isWatching());
            QSignalSpy requests(&watcher, &TerminationSignals::terminationRequested);
            // raise runs the handler at once; the spy then waits up to five seconds for the
            // request to arrive through the event loop.
            ASSERT_EQ(std::raise(signalNumber), 0);
            ASSERT_TRUE(requests.wait(5000)) << "the process goes on and hears of the signal";
            ASSERT_EQ(requests.size(), 1);
            EXPECT_EQ(requests[0][0].toInt(), signalNumber);

            // Only one watches the process's signals.
            const TerminationSignals second;
            EXPECT_FALSE(second.isWatching());
        }
        EXPECT_EQ(handlerOf(signalNumber), before) << "the handling before is given back";
    }
}

}  // namespace
}  // namespace platform
