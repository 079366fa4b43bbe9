// Base of the X11 tests: skips when no DISPLAY is set (there is then no Qt GUI application).
#pragma once

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace platform::testing {

class X11Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X display (DISPLAY is not set)";
    }

    /// Keeps the event loop going until `done` holds; false if it never does. The limit only ends a
    /// test that would otherwise hang.
    template <typename Predicate>
    static bool waitUntil(Predicate done) {
        return QTest::qWaitFor(done, 10000);
    }

    /// Lets events already on their way arrive.
    static void settle() { QTest::qWait(200); }
};

}  // namespace platform::testing
