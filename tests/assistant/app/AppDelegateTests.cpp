/*
 * Launches an AppDelegate on in-memory hotkey, pasteboard, copy, click-monitor, screen and
 * accessibility services, then checks what it prints, builds and tells the user. The tests cover
 * the tray menu and its shortcuts, hotkey registration and its failure notices, panels opened from
 * the captured selection, the single settings window, and quitting. launch() must run before the
 * tray, menu or panel lookups, which find the delegate's children by object name. Wrapped services
 * count every settings read, which shows that start-up loads none. TearDown drops the delegate and
 * releases the process-wide hotkey instance, so the next test starts without one.
 */
#include "assistant/app/AppDelegate.h"

#include "assistant/chat/AIService.h"
#include "assistant/panel/PanelSession.h"
#include "assistant/settings/KeychainHelper.h"
#include "assistant/system/GlobalHotkeyManager.h"
#include "assistant/ui/panel/FloatingPanelController.h"
#include "assistant/ui/panel/KeyablePanel.h"
#include "assistant/ui/panel/PresetPromptView.h"
#include "assistant/ui/settings/SettingsView.h"
#include "assistant/ui/settings/SettingsWindow.h"
#include "tests/assistant/ui/panel/PanelTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/platform/InMemoryAccessibilityCheck.h"
#include "tests/support/platform/InMemoryCopyCommand.h"
#include "tests/support/platform/InMemoryGlobalClickMonitor.h"
#include "tests/support/platform/InMemoryHotkeyService.h"
#include "tests/support/platform/InMemoryPasteboard.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

namespace app {
namespace {

using assistant::GlobalHotkeyManager;
using assistant::GlobalPoint;

// The lines launch() expects on standard output, in this order.
const QString kEventHandlerLine = "[zarvo] Event handler installed successfully";
const QString kHotkeyLine = QString::fromUtf8("[zarvo] Hotkey ⌘E registered successfully");
const QString kAccessibilityLine = "Accessibility permission not granted. System prompt shown.";

class AppDelegateTest : public ::testing::Test {
protected:
    // trusted sets the accessibility check's answer. The pointer starts at (700, 500), where
    // panels shown by tests appear.
    explicit AppDelegateTest(bool trusted = true) : accessibility(trusted) {
        environment.screens.setPointerLocation({700, 500});
    }

    void TearDown() override {
        delegate.reset();
        // The hotkey manager keeps a process-wide active instance. Releasing it here keeps it from
        // leaking into the next test.
        GlobalHotkeyManager::releaseActiveInstance();
        // Runs any events the teardown left pending.
        QCoreApplication::processEvents();
    }

    /// The test's settings, counting how often they are asked for.
    AppServices countingServices() {
        ui::PanelServices panels = environment.services();
        // Both the panel services' settings accessor and the settings-window factory increment
        // settingsReads, so every settings access by the delegate shows up in the count.
        panels.settings = [this]() -> assistant::SettingsManager& {
            ++settingsReads;
            return environment.settings;
        };
        return {
            panels,
            [this] {
                ++settingsReads;
                auto window = std::make_unique<ui::SettingsWindow>(new ui::SettingsView(
                    environment.settings, assistant::ModelSelectionController::networkFetcher(environment.network)));
                // Remembers the window, which the delegate owns once it is returned, so tests can
                // look at it later.
                lastSettingsWindow = window.get();
                return window;
            },
            [this](std::function<void()> saved) {
                // Saves a pending API key and calls saved when done, with the delegate as the
                // context object.
                environment.settings.flushApiKey(delegate.get(), std::move(saved));
            }};
    }

    /// Starts the delegate, noting what the tray tells the user, and gives the lines it printed.
    QStringList launchNoting(QStringList& notices) {
        QObject::connect(delegate.get(), &AppDelegate::userNotified,
                         [&notices](const QString& message) { notices.append(message); });
        return launch();
    }

    /// Starts the delegate and gives the lines it printed.
    QStringList launch() {
        // Standard output is captured only around the launch, then split into non-empty lines.
        testing::internal::CaptureStdout();
        delegate->applicationDidFinishLaunching();
        return QString::fromStdString(testing::internal::GetCapturedStdout()).split(u'\n', Qt::SkipEmptyParts);
    }

    /// The tray icon, once started, and its menu.
    QSystemTrayIcon* statusItem() const { return delegate->findChild<QSystemTrayIcon*>("statusItem"); }
    QMenu* statusMenu() const { return statusItem()->contextMenu(); }
    ui::FloatingPanelManager& floatingPanels() const {
        return *delegate->findChild<ui::FloatingPanelManager*>("floatingPanels");
    }
    /// The settings window the delegate made last (it keeps one at a time).
    ui::SettingsWindow* settingsWindow() const { return lastSettingsWindow; }

    /// The selection the next copy brings; nothing when absent.
    void selectText(std::optional<QString> text) { selection = std::move(text); }

    void pressHotkey() { ASSERT_EQ(hotkeys.press(GlobalHotkeyManager::kHotkey), platform::kHotkeyNoError); }

    /// Lets a press travel through the capture to the panel, or to nothing.
    void settle() { QTest::qWait(2 * 6 * 20 + 100); }

    ui::paneltest::PanelEnvironment environment;
    platform::InMemoryHotkeyService hotkeys;
    platform::InMemoryPasteboard pasteboard;
    std::optional<QString> selection;
    // Puts the chosen selection on the pasteboard and leaves the pasteboard untouched when none is
    // set, which is how nothing being selected is modelled.
    platform::InMemoryCopyCommand copyCommand{[this] {
        if (selection) pasteboard.setString(*selection);
    }};
    platform::InMemoryGlobalClickMonitor clicks;
    platform::InMemoryAccessibilityCheck accessibility;
    bool trayAvailable = true;
    int settingsReads = 0;
    ui::SettingsWindow* lastSettingsWindow = nullptr;
    // Declared last, so it is built after every member it refers to. The tray lambda reads
    // trayAvailable when the delegate asks, so a test may change it before launch.
    std::unique_ptr<AppDelegate> delegate =
        std::make_unique<AppDelegate>(AppPlatform{hotkeys, pasteboard, copyCommand, clicks, environment.screens,
                                                  accessibility, [this] { return trayAvailable; }},
                                      countingServices());
};

class UntrustedAppDelegateTest : public AppDelegateTest {
protected:
    UntrustedAppDelegateTest() : AppDelegateTest(false) {}
};

TEST_F(AppDelegateTest, StartUpBuildsTheTrayMenuAndRegistersTheHotkeyWithoutLoadingSettings) {
    // The hotkey line follows the event-handler line. With accessibility granted, no third line
    // appears.
    EXPECT_EQ(launch(), (QStringList{kEventHandlerLine, kHotkeyLine}));

    ASSERT_NE(statusItem(), nullptr);
    EXPECT_FALSE(statusItem()->icon().isNull());
    ASSERT_NE(statusMenu(), nullptr);
    const QList<QAction*> items = statusMenu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QString::fromUtf8("设置..."));
    EXPECT_EQ(items[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), QString::fromUtf8("退出 zarvo"));
    EXPECT_EQ(items[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    ASSERT_EQ(hotkeys.registrations().size(), 1);
    EXPECT_EQ(hotkeys.registrations()[0].key, QKeyCombination(Qt::MetaModifier, Qt::Key_E));
    EXPECT_NE(GlobalHotkeyManager::activeInstance(), nullptr);
    // Accessibility is asked once at start, even when it is already granted.
    EXPECT_EQ(accessibility.askCount(), 1);
    // Closing the last window must not end the app, since it lives in the tray.
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    EXPECT_EQ(settingsReads, 0) << "nothing loads the settings at start";
    EXPECT_TRUE(floatingPanels().controllers().isEmpty());
}

TEST_F(UntrustedAppDelegateTest, StartUpTellsOnceThatTheWindowSystemRefusesAndGoesOn) {
    EXPECT_EQ(launch(), (QStringList{kEventHandlerLine, kHotkeyLine, kAccessibilityLine}));
    EXPECT_EQ(hotkeys.registrations().size(), 1);
}

TEST_F(AppDelegateTest, StartWithoutATrayTellsWhyOnTheLogAndOpensTheSettingsOnce) {
    trayAvailable = false;
    // Without a tray the delegate logs why and opens the settings instead. The icon is still made
    // and set visible, ready for a tray that appears later.
    EXPECT_EQ(launch(), (QStringList{kEventHandlerLine, kHotkeyLine,
                                     "[zarvo] No system tray: the settings window opens instead; Ctrl+Q quits, and "
                                     "the icon appears once a tray does"}));
    ASSERT_NE(settingsWindow(), nullptr);
    ui::SettingsWindow* opened = settingsWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(opened));
    ASSERT_NE(statusItem(), nullptr) << "the icon waits for a tray";
    EXPECT_TRUE(statusItem()->isVisible());
}

TEST_F(AppDelegateTest, HotkeyHeldByAnotherProgramIsToldOnceAndLeavesTheMenuWorking) {
    // Registration reports the taken status. The log line carries the status code, and the one
    // tray notice names the key.
    hotkeys.setRegisterStatus(platform::InMemoryHotkeyService::kTakenStatus);
    QStringList notices;
    const QStringList printed = launchNoting(notices);
    EXPECT_EQ(printed,
              (QStringList{kEventHandlerLine,
                           "[zarvo] RegisterEventHotKey failed: 10 (Super+E is already taken by another program)"}));
    ASSERT_EQ(notices.size(), 1) << "told once, through the tray";
    EXPECT_TRUE(notices[0].contains("Super+E")) << notices[0].toStdString();
    EXPECT_TRUE(notices[0].contains(QString::fromUtf8("已被其他程序占用"))) << notices[0].toStdString();

    // The menu's settings item still works after the failure and raises no second notice.
    statusMenu()->actions()[0]->trigger();
    ASSERT_NE(settingsWindow(), nullptr);
    EXPECT_TRUE(settingsWindow()->isVisible());
    EXPECT_EQ(notices.size(), 1);
}

TEST_F(AppDelegateTest, RegisteredHotkeyTellsTheUserNothing) {
    QStringList notices;
    launchNoting(notices);
    EXPECT_TRUE(notices.isEmpty());
}

TEST(AppDelegateNotice, EachCauseNamesTheKey) {
    using Failure = GlobalHotkeyManager::Failure;
    // Every cause yields a notice naming the key. The status code, 11 here, is checked only for
    // the other cause.
    for (const platform::HotkeyFailure cause :
         {platform::HotkeyFailure::takenByAnotherProgram, platform::HotkeyFailure::noWindowSystem,
          platform::HotkeyFailure::unknownKey, platform::HotkeyFailure::other}) {
        const QString notice = AppDelegate::hotkeyFailureNotice(Failure{11, cause, "Super+E"});
        EXPECT_TRUE(notice.contains("Super+E")) << notice.toStdString();
    }
    EXPECT_TRUE(
        AppDelegate::hotkeyFailureNotice(Failure{11, platform::HotkeyFailure::other, "Super+E"}).contains("11"));
}

TEST_F(AppDelegateTest, TrayIconIsNamedZarvo) {
    launch();
    EXPECT_EQ(statusItem()->toolTip(), "zarvo");
}

/// Where the keyboard is when the user presses a key equivalent of the tray menu.
enum class KeyboardIn { panel, settingsWindow, openMenu };

// Parameterized over where the keyboard is, to show that Ctrl+, and Ctrl+Q reach the tray actions
// from a panel field, the settings window or the open menu.
class AppDelegateShortcutTest : public AppDelegateTest, public ::testing::WithParamInterface<KeyboardIn> {
protected:
    /// The widget that receives the keys: a panel's instruction field, the settings window, or
    /// the tray menu popped up.
    QWidget* keyboardTarget() {
        switch (GetParam()) {
            case KeyboardIn::panel: {
                floatingPanels().show({700, 500}, "text");
                ui::FloatingPanelController* panel = floatingPanels().controllers().front();
                auto* field = panel->panel()->findChild<QLineEdit*>();
                field->setFocus();
                return field;
            }
            case KeyboardIn::settingsWindow: delegate->openSettings(); return settingsWindow();
            case KeyboardIn::openMenu: statusMenu()->popup({100, 100}); return statusMenu();
        }
        return nullptr;
    }
};

TEST_P(AppDelegateShortcutTest, CommaOpensTheSettingsAndQQuits) {
    launch();
    QWidget* target = keyboardTarget();
    ASSERT_NE(target, nullptr);
    QAction* settingsItem = statusMenu()->actions()[0];
    QAction* quitItem = statusMenu()->actions()[2];
    QSignalSpy settingsChosen(settingsItem, &QAction::triggered);
    QSignalSpy quitChosen(quitItem, &QAction::triggered);
    // Quitting is seen on the item: the test's event loop goes on.
    QObject::disconnect(quitItem, &QAction::triggered, delegate.get(), nullptr);

    QTest::keyClick(target, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(settingsChosen.count(), 1);
    ASSERT_NE(settingsWindow(), nullptr);
    EXPECT_TRUE(settingsWindow()->isVisible());
    EXPECT_FALSE(statusMenu()->isVisible()) << "the menu closes as when an item is clicked";

    // In the panel and menu cases Ctrl+Q goes to the original target, even though the settings
    // window has opened in between.
    QTest::keyClick(GetParam() == KeyboardIn::settingsWindow ? settingsWindow() : target, Qt::Key_Q,
                    Qt::ControlModifier);
    EXPECT_EQ(quitChosen.count(), 1);
    // Other keys still reach the focused widget.
    if (auto* field = qobject_cast<QLineEdit*>(target)) {
        QTest::keyClicks(field, "ab");
        EXPECT_EQ(field->text(), "ab");
    }
}

INSTANTIATE_TEST_SUITE_P(PanelSettingsAndMenu, AppDelegateShortcutTest,
                         ::testing::Values(KeyboardIn::panel, KeyboardIn::settingsWindow, KeyboardIn::openMenu));

TEST_F(AppDelegateTest, HotkeyOpensAPanelWithTheSelectionWhereThePointerIsAfterTheCapture) {
    launch();
    selectText("the selection");
    // The pointer moves while the capture polls the clipboard.
    pasteboard.setChangeCountReadHook([this](int) { environment.screens.setPointerLocation({300, 600}); });
    pressHotkey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !floatingPanels().controllers().isEmpty(); }, 5000));

    ui::FloatingPanelController& panel = *floatingPanels().controllers().front();
    EXPECT_EQ(panel.session().selectedText(), "the selection");
    // The panel is 210 by 244, centred on x = 300 (300 - 105 = 195), with its bottom 10 above y =
    // 600 (600 - 10 - 244 = 346).
    EXPECT_EQ(*panel.panelFrame(), (assistant::GlobalRect{300 - 105, 600 - 10 - 244, 210, 244}));
    // The pasteboard was empty before the capture, so once restored it holds no string.
    EXPECT_EQ(pasteboard.string(), std::nullopt) << "the clipboard is given back as it was: empty";
    EXPECT_EQ(clicks.monitorCount(), 1);
}

TEST_F(AppDelegateTest, EachPressOpensAnotherPanel) {
    launch();
    selectText("once");
    pressHotkey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return floatingPanels().controllers().size() == 1; }, 5000));
    pressHotkey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return floatingPanels().controllers().size() == 2; }, 5000));
}

TEST_F(AppDelegateTest, SelectionOfSpacesOpensAPanelAndNoSelectionOpensNone) {
    launch();
    selectText(std::nullopt);
    testing::internal::CaptureStdout();
    pressHotkey();
    settle();
    // With nothing selected the copy leaves the pasteboard as it was, so the capture finds nothing
    // and logs nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing selected: nothing logged";
    EXPECT_TRUE(floatingPanels().controllers().isEmpty());

    selectText("");
    pressHotkey();
    settle();
    EXPECT_TRUE(floatingPanels().controllers().isEmpty()) << "empty text opens nothing";

    selectText("   ");
    pressHotkey();
    // Blank text is kept as it is and still counts as a selection. Only an empty string opens
    // nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return floatingPanels().controllers().size() == 1; }, 5000));
    EXPECT_EQ(floatingPanels().controllers().front()->session().selectedText(), "   ");
}

TEST_F(AppDelegateTest, SettingsComeForwardWhileOpenAndAreMadeAnewOnceClosed) {
    launch();
    delegate->openSettings();
    ui::SettingsWindow* first = settingsWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QString::fromUtf8("zarvo 设置"));
    EXPECT_EQ(first->size(), QSize(520, 460));
    // Opening settings reads them once, through the window factory.
    EXPECT_EQ(settingsReads, 1);

    delegate->openSettings();
    EXPECT_EQ(settingsWindow(), first) << "the open window comes forward";

    QPointer<ui::SettingsView> firstView = first->findChild<ui::SettingsView*>();
    ASSERT_NE(firstView.data(), nullptr);
    first->close();
    delegate->openSettings();
    // Closing releases the window and its view, and the next open builds a new one.
    EXPECT_NE(settingsWindow()->findChild<ui::SettingsView*>(), firstView.data())
        << "a closed window is replaced with a fresh view";
    EXPECT_TRUE(firstView.isNull()) << "the closed window is released";
    EXPECT_TRUE(settingsWindow()->isVisible());
}

TEST_F(AppDelegateTest, QuitEndsTheEventLoopAndTheDelegateGivesTheHotkeyBack) {
    launch();
    bool ended = false;
    // The quit item is triggered once the loop runs. The 5 s timer exits with 1 only if quitting
    // never ended the loop, so a status of 0 shows that the quit did.
    QTimer::singleShot(0, [&] { statusMenu()->actions()[2]->trigger(); });
    QTimer::singleShot(5000, [&] { QCoreApplication::exit(1); });
    ended = QCoreApplication::exec() == 0;
    EXPECT_TRUE(ended);

    delegate.reset();
    // Destroying the delegate unregisters the hotkey, removes its handler and clears the active
    // instance.
    EXPECT_EQ(GlobalHotkeyManager::activeInstance(), nullptr);
    EXPECT_TRUE(hotkeys.registrations().isEmpty());
    EXPECT_EQ(hotkeys.handlerCount(), 0);
}

/// Runs the event loop until the program quits; its exit status, or -1 when it never did.
int runUntilQuit(std::chrono::milliseconds limit, qint64* elapsed = nullptr) {
    QElapsedTimer clock;
    clock.start();
    // The fallback exit with -1 fires only if nothing has quit within limit.
    QTimer::singleShot(limit, [] { QCoreApplication::exit(-1); });
    const int status = QCoreApplication::exec();
    if (elapsed) *elapsed = clock.elapsed();
    return status;
}

TEST_F(AppDelegateTest, QuitClosesEveryPanelItsOwnWayAndEndsOnceTheKeyJustTypedIsSaved) {
    launch();
    // An answer streaming in one panel, a pinned prompt list in another.
    environment.server.enqueue(testsupport::ScriptedResponse::eventStream()
                                   .data(R"({"choices":[{"delta":{"content":"partial"}}]})")
                                   .hold()
                                   .done());
    ui::FloatingPanelManager& panels = floatingPanels();
    ui::FloatingPanelController& answering = *panels.controller(panels.show({400, 500}, "one"));
    answering.view()->model().choosePrompt(environment.settings.customPrompts().front());
    QPointer<assistant::AIService> request(&answering.session().aiService());
    ASSERT_TRUE(QTest::qWaitFor([&] { return request->responseText() == "partial"; }, 5000));
    panels.controller(panels.show({900, 500}, "two"))->session().setPinState(assistant::PinState::pinned);

    // A key typed in the settings window a moment ago, into a keyring that takes its time.
    environment.keychain.setDelay(std::chrono::milliseconds(300));
    delegate->openSettings();
    environment.settings.setApiKey("sk-typed-just-now");
    ASSERT_TRUE(environment.settings.hasUnsavedApiKey());

    std::optional<QByteArray> storedAtTheEnd;
    // Reads the keyring at aboutToQuit, so the key must already be stored when the loop is about
    // to end.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, delegate.get(), [&] {
        storedAtTheEnd =
            environment.keychain.item(QString::fromLatin1(assistant::KeychainHelper::kServiceIdentifier), "apiKey");
    });
    QTimer::singleShot(0, [&] { statusMenu()->actions()[2]->trigger(); });
    qint64 elapsed = 0;
    EXPECT_EQ(runUntilQuit(std::chrono::seconds(10), &elapsed), 0);
    // At least 250 ms, set below the 300 ms delay to allow for timer slack, shows that quitting
    // waited for the save.
    EXPECT_GE(elapsed, 250) << "the keyring's answer was waited for";
    EXPECT_EQ(storedAtTheEnd, QByteArray("sk-typed-just-now"));
    EXPECT_TRUE(panels.controllers().isEmpty()) << "pinned or not";
    EXPECT_TRUE(request.isNull()) << "the request went with its panel";
    EXPECT_FALSE(settingsWindow()->isVisible());
    EXPECT_FALSE(statusItem()->isVisible());
    EXPECT_FALSE(panels.isWatchingOutsideClicks());
    // Releases the held response, so the server is not left waiting.
    environment.server.release();
}

TEST_F(AppDelegateTest, QuitWaitsForAKeyringThatDoesNotAnswerOnlySoLong) {
    launch();
    // A 25 s delay is meant to outlast kQuitSaveWait, so quitting gives up after that wait.
    // elapsed must fall between 100 ms below it and 1.5 s above it.
    environment.keychain.setDelay(std::chrono::seconds(25));
    environment.settings.setApiKey("sk-typed");
    QTimer::singleShot(0, [&] { delegate->quitApp(); });
    qint64 elapsed = 0;
    EXPECT_EQ(runUntilQuit(std::chrono::seconds(10), &elapsed), 0);
    EXPECT_GE(elapsed, AppDelegate::kQuitSaveWait.count() - 100);
    EXPECT_LT(elapsed, AppDelegate::kQuitSaveWait.count() + 1500);
}

TEST_F(AppDelegateTest, NoPanelOpensOnceQuitting) {
    launch();
    selectText("late");
    pressHotkey();
    // One press comes before quitting starts and one after. Neither may open a panel once quitApp
    // has run.
    delegate->quitApp();
    pressHotkey();
    settle();
    EXPECT_TRUE(floatingPanels().controllers().isEmpty());
}

}  // namespace
}  // namespace app
