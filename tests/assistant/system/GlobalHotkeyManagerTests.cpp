/*
 * Drives GlobalHotkeyManager against an in-memory hotkey service. start installs an event handler,
 * then registers Super+E, and logs each step. A failed step is kept in failure(), and a later
 * start that succeeds clears it. Each press queues the callback onto the Qt event loop instead of
 * running it inside the handler. One process-wide active instance serves handleHotkeyEvent.
 * Creating a new manager replaces the active one, and the fixture releases it after each test.
 */
#include "assistant/system/GlobalHotkeyManager.h"

#include "tests/support/platform/InMemoryHotkeyService.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace assistant {
namespace {

using platform::InMemoryHotkeyService;

// The combination start is expected to register, and the one press() uses to act as the user
// pressing it.
const QKeyCombination kSuperE(Qt::MetaModifier, Qt::Key_E);

class GlobalHotkeyManagerTest : public ::testing::Test {
protected:
    // The active instance is static and outlives the fixture, so it is released here; otherwise
    // the next test's presses could reach this test's manager.
    void TearDown() override {
        GlobalHotkeyManager::releaseActiveInstance();
        QCoreApplication::processEvents();  // no queued press of one test runs in the next
    }

    /// Runs `action` and gives the lines it printed.
    template <typename Action>
    QStringList printedLines(Action action) {
        testing::internal::CaptureStdout();
        action();
        const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
        // SkipEmptyParts drops the empty piece after the final newline, so the list holds only
        // real lines.
        return out.split(u'\n', Qt::SkipEmptyParts);
    }

    // Built fresh for each test, so handler and registration counts start at zero.
    InMemoryHotkeyService service;
};

TEST_F(GlobalHotkeyManagerTest, SuccessfulStartRegistersSuperEAndPrintsTwoLines) {
    auto manager = GlobalHotkeyManager::create(service, [] {});
    const QStringList lines = printedLines([&] { manager->start(); });

    EXPECT_EQ(lines, (QStringList{"[zarvo] Event handler installed successfully",
                                  QString::fromUtf8("[zarvo] Hotkey ⌘E registered successfully")}));
    EXPECT_EQ(service.handlerCount(), 1);
    ASSERT_EQ(service.registrations().size(), 1);
    EXPECT_EQ(service.registrations()[0].key, kSuperE);
    EXPECT_EQ(service.registrations()[0].id.signature, 0x4B575431u);  // "KWT1"
    // The registration carries id 1 with the signature checked above.
    EXPECT_EQ(service.registrations()[0].id.id, 1u);
}

TEST_F(GlobalHotkeyManagerTest, HandlerThatCannotBeInstalledIsLoggedAndNothingIsRegistered) {
    // The status given here comes back unchanged in the log and in failure(), with cause other
    // because it is not the taken status.
    service.setInstallStatus(-50);
    auto manager = GlobalHotkeyManager::create(service, [] {});
    const QStringList lines = printedLines([&] { manager->start(); });

    EXPECT_EQ(lines, QStringList{"[zarvo] InstallEventHandler failed: -50 (the window system refused Super+E)"});
    // A handler that fails to install stops start before any registration is tried.
    EXPECT_EQ(service.registerAttempts(), 0);
    EXPECT_EQ(service.handlerCount(), 0);
    ASSERT_TRUE(manager->failure());
    EXPECT_EQ(manager->failure()->status, -50);
    EXPECT_EQ(manager->failure()->cause, platform::HotkeyFailure::other);
}

TEST_F(GlobalHotkeyManagerTest, RefusedRegistrationIsLoggedAndLeavesTheHandlerInstalled) {
    // The taken status shows up as 10 below, and the log gives the taken-by-another-program
    // reason.
    service.setRegisterStatus(platform::InMemoryHotkeyService::kTakenStatus);
    auto manager = GlobalHotkeyManager::create(service, [] {});
    const QStringList lines = printedLines([&] { manager->start(); });

    // The failure line, and why: another program holds the key.
    EXPECT_EQ(lines,
              (QStringList{"[zarvo] Event handler installed successfully",
                           "[zarvo] RegisterEventHotKey failed: 10 (Super+E is already taken by another program)"}));
    // The handler installed before the refused registration stays in place.
    EXPECT_EQ(service.handlerCount(), 1);
    EXPECT_TRUE(service.registrations().isEmpty());
    ASSERT_TRUE(manager->failure());
    EXPECT_EQ(manager->failure()->status, 10);
    EXPECT_EQ(manager->failure()->keyName, "Super+E");

    // A later start that gets the key clears the failure.
    service.setRegisterStatus(0);
    printedLines([&] { manager->start(); });
    EXPECT_FALSE(manager->failure());
}

TEST_F(GlobalHotkeyManagerTest, EachPressCallsTheCallbackLaterOnTheEventLoopInPressOrder) {
    QList<int> calls;
    int pressesSoFar = 0;
    // The callback records pressesSoFar when it runs, not when the key was pressed, which shows
    // when each call actually happened.
    auto manager = GlobalHotkeyManager::create(service, [&] { calls.append(pressesSoFar); });
    printedLines([&] { manager->start(); });

    pressesSoFar = 1;
    EXPECT_EQ(service.press(kSuperE), platform::kHotkeyNoError);
    pressesSoFar = 2;
    EXPECT_EQ(service.press(kSuperE), platform::kHotkeyNoError);
    EXPECT_TRUE(calls.isEmpty()) << "the callback never runs inside the handler";

    QCoreApplication::processEvents();
    // Both calls ran after both presses, one per press.
    EXPECT_EQ(calls, (QList<int>{2, 2}));
}

TEST_F(GlobalHotkeyManagerTest, PressWithNoActiveManagerIsNotHandledAndCallsNothing) {
    int calls = 0;
    auto manager = GlobalHotkeyManager::create(service, [&] { ++calls; });
    // Only the static active instance is dropped; the local manager is still alive but no longer
    // reachable from the handler.
    GlobalHotkeyManager::releaseActiveInstance();

    // With no active instance the event is reported as not handled, so it passes on.
    EXPECT_EQ(GlobalHotkeyManager::handleHotkeyEvent(), platform::kEventNotHandled);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}

TEST_F(GlobalHotkeyManagerTest, StartingTwiceLeavesOneHandlerAndOneHotkey) {
    int calls = 0;
    auto manager = GlobalHotkeyManager::create(service, [&] { ++calls; });
    printedLines([&] {
        manager->start();
        manager->start();
    });
    EXPECT_EQ(service.handlerCount(), 1);
    // The second start neither adds a handler nor registers the key again.
    EXPECT_EQ(service.registrations().size(), 1);

    service.press(kSuperE);
    QCoreApplication::processEvents();
    // One press gives one call, which confirms a single registration.
    EXPECT_EQ(calls, 1);
}

TEST_F(GlobalHotkeyManagerTest, NewManagerReplacesTheOldOneWhichThenUnregisters) {
    int oldCalls = 0, newCalls = 0;
    // Watches the first manager's lifetime without keeping it alive.
    std::weak_ptr<GlobalHotkeyManager> old;
    {
        auto first = GlobalHotkeyManager::create(service, [&] { ++oldCalls; });
        printedLines([&] { first->start(); });
        old = first;
    }
    EXPECT_FALSE(old.expired()) << "the active instance keeps its manager alive";

    auto second = GlobalHotkeyManager::create(service, [&] { ++newCalls; });
    // Creating the second manager releases the first. Its destruction removes the handler and the
    // hotkey, so the counts are zero even before the second manager starts.
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(GlobalHotkeyManager::activeInstance(), second);
    EXPECT_EQ(service.handlerCount(), 0);
    EXPECT_TRUE(service.registrations().isEmpty());

    printedLines([&] { second->start(); });
    service.press(kSuperE);
    QCoreApplication::processEvents();
    EXPECT_EQ(oldCalls, 0);
    EXPECT_EQ(newCalls, 1);
}

TEST_F(GlobalHotkeyManagerTest, StopRemovesBothAndPressesGoNowhere) {
    int calls = 0;
    auto manager = GlobalHotkeyManager::create(service, [&] { ++calls; });
    printedLines([&] { manager->start(); });
    manager->stop();

    EXPECT_EQ(service.handlerCount(), 0);
    // With no handler installed, press yields no status at all.
    EXPECT_FALSE(service.press(kSuperE).has_value());
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace assistant
