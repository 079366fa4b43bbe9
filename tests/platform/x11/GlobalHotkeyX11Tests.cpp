/*
 * Tests of the global hot key over X11: a fixture makes the hotkey service once the base check has
 * let the test run, each test starts a manager whose callback counts its calls, and key presses
 * come from a separate XTest connection while the test keeps Qt's event loop going until the count
 * moves. ForeignX11Client connections act as other programs: they probe whether Super+E is still
 * grabbed, take it first, or make a window of their own. TearDown lets go of the active manager
 * instance before the service it was created with is destroyed.
 */
#include "assistant/system/GlobalHotkeyManager.h"
#include "platform/x11/QtUserTime.h"
#include "platform/x11/X11HotkeyService.h"

#include "X11TestFixture.h"

#include "ForeignX11Client.h"

#include <X11/keysym.h>

namespace platform::testing {
namespace {

using assistant::GlobalHotkeyManager;

class GlobalHotkeyX11Test : public X11Test {
protected:
    void SetUp() override {
        X11Test::SetUp();
        // GTEST_SKIP in the base SetUp only leaves that function, so this check keeps a skipped
        // test from asserting on a driver that has no display.
        if (IsSkipped()) return;
        ASSERT_TRUE(driver.isOpen());
        // A keycode of 0 means the keymap has no key for the keysym, and every chord below starts
        // with Super.
        ASSERT_NE(driver.keycode(XK_Super_L), 0) << "the server's keymap has no Super key";
        service = std::make_unique<X11HotkeyService>();
    }

    void TearDown() override {
        GlobalHotkeyManager::releaseActiveInstance();
        service.reset();
    }

    /// A started manager that counts its calls; the lines start printed go to `printed`.
    std::shared_ptr<GlobalHotkeyManager> startedManager(int& calls, QStringList* printed = nullptr) {
        // The callback holds `calls` by reference, so the counter must outlive the manager; each
        // test declares it before the manager, which is then destroyed first.
        auto manager = GlobalHotkeyManager::create(*service, [&calls] { ++calls; });
        ::testing::internal::CaptureStdout();
        manager->start();
        const QString out = QString::fromStdString(::testing::internal::GetCapturedStdout());
        // SkipEmptyParts drops the empty piece after the last newline, so the list holds only the
        // printed lines.
        if (printed) *printed = out.split(u'\n', Qt::SkipEmptyParts);
        return manager;
    }

    void pressSuperE() { driver.chord({XK_Super_L, XK_e}); }

    XTestDriver driver;
    std::unique_ptr<X11HotkeyService> service;
};

// Three presses in a row must give exactly 1, 2 and 3 calls; a press that fires twice would fail
// the exact comparison after the wait.
TEST_F(GlobalHotkeyX11Test, EachSuperEPressReachesTheCallbackOnceInOrder) {
    int calls = 0;
    QStringList printed;
    auto manager = startedManager(calls, &printed);
    EXPECT_EQ(printed, (QStringList{"[zarvo] Event handler installed successfully",
                                    QString::fromUtf8("[zarvo] Hotkey ⌘E registered successfully")}));

    for (int press = 1; press <= 3; ++press) {
        pressSuperE();
        ASSERT_TRUE(waitUntil([&] { return calls >= press; })) << "press " << press;
        EXPECT_EQ(calls, press);
    }
    // E alone, and Super with another key, are no hot key.
    driver.tap(XK_e);
    // Super with another letter, and E with another modifier, must not match the grab.
    driver.chord({XK_Super_L, XK_r});
    driver.chord({XK_Control_L, XK_e});
    // Settling lets any stray call arrive before the count is checked to still be 3.
    settle();
    EXPECT_EQ(calls, 3);
}

TEST_F(GlobalHotkeyX11Test, APressIsTheProgramsLatestUserInputForTheWindowManager) {
    int calls = 0;
    auto manager = startedManager(calls);
    // Time passes on the server after Qt's connection last heard from it.
    QTest::qWait(50);
    ForeignX11Client other;
    other.createWindow(QRect(0, 0, 10, 10));
    // The user time Qt holds before the press; the press comes later on the server, so the time it
    // sets must be larger.
    const quint32 before = x11::qtUserTime();

    pressSuperE();
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    EXPECT_GT(x11::qtUserTime(), before) << "windows the press opens carry its time";
}

TEST_F(GlobalHotkeyX11Test, WorksWhateverTheCapsLockAndNumLockStates) {
    int calls = 0;
    auto manager = startedManager(calls);
    // One case per combination of locks; each is tapped on before the press and tapped again after
    // it, so the next case starts with every lock off.
    const QList<QList<KeySym>> locks{{XK_Caps_Lock}, {XK_Num_Lock}, {XK_Caps_Lock, XK_Num_Lock}};
    for (const QList<KeySym>& lockKeys : locks) {
        for (KeySym lock : lockKeys) driver.tap(lock);  // lock on
        const int before = calls;
        pressSuperE();
        EXPECT_TRUE(waitUntil([&] { return calls == before + 1; }))
            << "locks " << lockKeys.size() << " " << lockKeys[0];
        for (KeySym lock : lockKeys) driver.tap(lock);  // lock off again
    }
}

// E goes down three times before it comes up, yet only one call may come of it; the fresh press
// after it must give the second.
TEST_F(GlobalHotkeyX11Test, HoldingTheKeyDownIsOnePress) {
    int calls = 0;
    auto manager = startedManager(calls);
    // The server reports a key pressed again while down as auto-repeat.
    driver.key(XK_Super_L, true);
    driver.key(XK_e, true);
    driver.key(XK_e, true);
    driver.key(XK_e, true);
    driver.key(XK_e, false);
    driver.key(XK_Super_L, false);
    driver.sync();
    ASSERT_TRUE(waitUntil([&] { return calls >= 1; }));
    pressSuperE();
    ASSERT_TRUE(waitUntil([&] { return calls >= 2; }));
    settle();
    EXPECT_EQ(calls, 2);
}

// A second start must neither leave the key ungrabbed nor make one press give two calls.
TEST_F(GlobalHotkeyX11Test, StartingTwiceLeavesOneGrab) {
    int calls = 0;
    auto manager = startedManager(calls);
    ::testing::internal::CaptureStdout();
    manager->start();
    ::testing::internal::GetCapturedStdout();

    ForeignX11Client other;
    // BadAccess for the other client shows the key is still grabbed after the second start.
    EXPECT_EQ(other.grabKey(XK_e, Mod4Mask), BadAccess) << "the second start grabs Super+E again";
    pressSuperE();
    ASSERT_TRUE(waitUntil([&] { return calls >= 1; }));
    settle();
    EXPECT_EQ(calls, 1) << "one press, one call";

    manager.reset();
    // Both the test's reference and the active instance are let go before a fresh client tries the
    // grab.
    GlobalHotkeyManager::releaseActiveInstance();
    ForeignX11Client later;
    EXPECT_EQ(later.grabKey(XK_e, Mod4Mask), Success) << "the ended manager gave the key back";
}

// The other client takes Super+E first, so the start must report the failure instead of grabbing.
TEST_F(GlobalHotkeyX11Test, KeyHeldByAnotherProgramIsARegistrationFailure) {
    ForeignX11Client other;
    ASSERT_EQ(other.grabKey(XK_e, Mod4Mask), Success);

    int calls = 0;
    QStringList printed;
    auto manager = startedManager(calls, &printed);
    EXPECT_EQ(printed,
              (QStringList{"[zarvo] Event handler installed successfully",
                           "[zarvo] RegisterEventHotKey failed: 10 (Super+E is already taken by another program)"}));
    ASSERT_TRUE(manager->failure());
    EXPECT_EQ(manager->failure()->cause, platform::HotkeyFailure::takenByAnotherProgram);
    // None of the lock variants is left grabbed by us: the other program can take them all.
    EXPECT_EQ(other.grabKey(XK_e, Mod4Mask | LockMask), Success);
}

}  // namespace
}  // namespace platform::testing
