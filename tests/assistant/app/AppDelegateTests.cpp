#include "assistant/app/AppDelegate.h"

#include "assistant/panel/PanelSession.h"
#include "assistant/system/GlobalHotkeyManager.h"
#include "assistant/ui/panel/FloatingPanelController.h"
#include "assistant/ui/settings/SettingsView.h"
#include "assistant/ui/settings/SettingsWindow.h"
#include "tests/support/platform/InMemoryAccessibilityCheck.h"
#include "tests/support/platform/InMemoryCopyCommand.h"
#include "tests/support/platform/InMemoryGlobalClickMonitor.h"
#include "tests/support/platform/InMemoryHotkeyService.h"
#include "tests/support/platform/InMemoryPasteboard.h"
#include "tests/assistant/ui/panel/PanelTestSupport.h"
#include "tests/support/QtPrinters.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

namespace app {
namespace {

using assistant::GlobalHotkeyManager;
using assistant::GlobalPoint;

const QString kEventHandlerLine = "[zarvo] Event handler installed successfully";
const QString kHotkeyLine = QString::fromUtf8("[zarvo] Hotkey ⌘E registered successfully");
const QString kAccessibilityLine = "Accessibility permission not granted. System prompt shown.";

class AppDelegateTest : public ::testing::Test {
protected:
    explicit AppDelegateTest(bool trusted = true) : accessibility(trusted) {
        environment.screens.setPointerLocation({700, 500});
    }

    void TearDown() override {
        delegate.reset();
        GlobalHotkeyManager::releaseActiveInstance();
        QCoreApplication::processEvents();
    }

    /// The test's settings, counting how often they are asked for.
    AppServices countingServices() {
        ui::PanelServices panels = environment.services();
        panels.settings = [this]() -> assistant::SettingsManager& {
            ++settingsReads;
            return environment.settings;
        };
        return {panels, [this] {
                    ++settingsReads;
                    return std::make_unique<ui::SettingsWindow>(new ui::SettingsView(
                        environment.settings, assistant::ModelSelectionController::networkFetcher(environment.network)));
                }};
    }

    /// Starts the delegate and gives the lines it printed.
    QStringList launch() {
        testing::internal::CaptureStdout();
        delegate->applicationDidFinishLaunching();
        return QString::fromStdString(testing::internal::GetCapturedStdout()).split(u'\n', Qt::SkipEmptyParts);
    }

    /// The selection the next copy brings; nothing when absent.
    void selectText(std::optional<QString> text) { selection = std::move(text); }

    void pressHotkey() { ASSERT_EQ(hotkeys.press(GlobalHotkeyManager::kHotkey), platform::kHotkeyNoError); }

    /// Lets a press travel through the capture to the panel, or to nothing.
    void settle() { QTest::qWait(2 * 6 * 20 + 100); }

    ui::paneltest::PanelEnvironment environment;
    platform::InMemoryHotkeyService hotkeys;
    platform::InMemoryPasteboard pasteboard;
    std::optional<QString> selection;
    platform::InMemoryCopyCommand copyCommand{[this] {
        if (selection) pasteboard.setString(*selection);
    }};
    platform::InMemoryGlobalClickMonitor clicks;
    platform::InMemoryAccessibilityCheck accessibility;
    int settingsReads = 0;
    std::unique_ptr<AppDelegate> delegate = std::make_unique<AppDelegate>(
        AppPlatform{hotkeys, pasteboard, copyCommand, clicks, environment.screens, accessibility}, countingServices());
};

class UntrustedAppDelegateTest : public AppDelegateTest {
protected:
    UntrustedAppDelegateTest() : AppDelegateTest(false) {}
};

TEST_F(AppDelegateTest, StartUpBuildsTheTrayMenuAndRegistersTheHotkeyWithoutLoadingSettings) {
    EXPECT_EQ(launch(), (QStringList{kEventHandlerLine, kHotkeyLine}));

    ASSERT_NE(delegate->statusItem(), nullptr);
    EXPECT_FALSE(delegate->statusItem()->icon().isNull());
    EXPECT_EQ(delegate->statusItem()->contextMenu(), delegate->statusMenu());
    const QList<QAction*> items = delegate->statusMenu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QString::fromUtf8("设置..."));
    EXPECT_EQ(items[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), QString::fromUtf8("退出 zarvo"));
    EXPECT_EQ(items[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    ASSERT_EQ(hotkeys.registrations().size(), 1);
    EXPECT_EQ(hotkeys.registrations()[0].key, QKeyCombination(Qt::MetaModifier, Qt::Key_E));
    EXPECT_EQ(GlobalHotkeyManager::activeInstance().get(), delegate->hotkeyManager());
    EXPECT_EQ(accessibility.askCount(), 1);
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    EXPECT_EQ(settingsReads, 0) << "nothing loads the settings at start";
    EXPECT_TRUE(delegate->floatingPanels().controllers().isEmpty());
}

TEST_F(UntrustedAppDelegateTest, StartUpTellsOnceThatTheWindowSystemRefusesAndGoesOn) {
    EXPECT_EQ(launch(), (QStringList{kEventHandlerLine, kHotkeyLine, kAccessibilityLine}));
    EXPECT_EQ(hotkeys.registrations().size(), 1);
}

TEST_F(AppDelegateTest, HotkeyHeldByAnotherProgramLeavesTheMenuWorking) {
    hotkeys.setRegisterStatus(10);
    EXPECT_EQ(launch(), (QStringList{kEventHandlerLine, "[zarvo] RegisterEventHotKey failed: 10"}));
    delegate->statusMenu()->actions()[0]->trigger();
    ASSERT_NE(delegate->settingsWindow(), nullptr);
    EXPECT_TRUE(delegate->settingsWindow()->isVisible());
}

TEST_F(AppDelegateTest, HotkeyOpensAPanelWithTheSelectionWhereThePointerIsAfterTheCapture) {
    launch();
    selectText("the selection");
    // The pointer moves while the capture polls the clipboard.
    pasteboard.setChangeCountReadHook([this](int) { environment.screens.setPointerLocation({300, 600}); });
    pressHotkey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate->floatingPanels().controllers().isEmpty(); }, 5000));

    ui::FloatingPanelController& panel = *delegate->floatingPanels().controllers().front();
    EXPECT_EQ(panel.session().selectedText(), "the selection");
    EXPECT_EQ(*panel.panelFrame(), (assistant::GlobalRect{300 - 105, 600 - 10 - 244, 210, 244}));
    EXPECT_EQ(pasteboard.string(), std::nullopt) << "the clipboard is given back as it was: empty";
    EXPECT_EQ(clicks.monitorCount(), 1);
}

TEST_F(AppDelegateTest, EachPressOpensAnotherPanel) {
    launch();
    selectText("once");
    pressHotkey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate->floatingPanels().controllers().size() == 1; }, 5000));
    pressHotkey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate->floatingPanels().controllers().size() == 2; }, 5000));
}

TEST_F(AppDelegateTest, SelectionOfSpacesOpensAPanelAndNoSelectionOpensNone) {
    launch();
    selectText(std::nullopt);
    testing::internal::CaptureStdout();
    pressHotkey();
    settle();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing selected: nothing logged";
    EXPECT_TRUE(delegate->floatingPanels().controllers().isEmpty());

    selectText("");
    pressHotkey();
    settle();
    EXPECT_TRUE(delegate->floatingPanels().controllers().isEmpty()) << "empty text opens nothing";

    selectText("   ");
    pressHotkey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate->floatingPanels().controllers().size() == 1; }, 5000));
    EXPECT_EQ(delegate->floatingPanels().controllers().front()->session().selectedText(), "   ");
}

TEST_F(AppDelegateTest, SettingsComeForwardWhileOpenAndAreMadeAnewOnceClosed) {
    launch();
    delegate->openSettings();
    ui::SettingsWindow* first = delegate->settingsWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QString::fromUtf8("zarvo 设置"));
    EXPECT_EQ(first->size(), QSize(520, 460));
    EXPECT_EQ(settingsReads, 1);

    delegate->openSettings();
    EXPECT_EQ(delegate->settingsWindow(), first) << "the open window comes forward";

    QPointer<ui::SettingsView> firstView = first->view();
    first->close();
    delegate->openSettings();
    EXPECT_NE(delegate->settingsWindow()->view(), firstView.data()) << "a closed window is replaced with a fresh view";
    EXPECT_TRUE(firstView.isNull()) << "the closed window is released";
    EXPECT_TRUE(delegate->settingsWindow()->isVisible());
}

TEST_F(AppDelegateTest, QuitEndsTheEventLoopAndTheDelegateGivesTheHotkeyBack) {
    launch();
    bool ended = false;
    QTimer::singleShot(0, [&] { delegate->statusMenu()->actions()[2]->trigger(); });
    QTimer::singleShot(5000, [&] { QCoreApplication::exit(1); });
    ended = QCoreApplication::exec() == 0;
    EXPECT_TRUE(ended);

    delegate.reset();
    EXPECT_EQ(GlobalHotkeyManager::activeInstance(), nullptr);
    EXPECT_TRUE(hotkeys.registrations().isEmpty());
    EXPECT_EQ(hotkeys.handlerCount(), 0);
}

}  // namespace
}  // namespace app
