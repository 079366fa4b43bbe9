// The program: a tray assistant on an X11 desktop.
//
// A test run (--test-run <probe-socket-name>) keeps its API key in memory only, taken from the
// environment variable ZARVO_TEST_API_KEY, and answers the test's questions about its windows on the
// named local socket (TestProbe.h). Without the flag neither is read.
#include "assistant/settings/KeychainHelper.h"
#include "assistant/settings/SettingsManager.h"
#include "assistant/app/AppDelegate.h"
#include "assistant/app/TestProbe.h"
#include "platform/InMemoryKeychainStore.h"
#include "platform/x11/PrimarySelectionCopyCommand.h"
#include "platform/x11/QtClipboardPasteboard.h"
#include "platform/x11/QtScreenService.h"
#include "platform/x11/X11AccessibilityCheck.h"
#include "platform/x11/X11GlobalClickMonitor.h"
#include "platform/x11/X11HotkeyService.h"

#include <QApplication>
#include <QTimer>

#include <memory>

int main(int argc, char** argv) {
    // The hot key, the selection and the clicks elsewhere are X11's: run on X11 (or XWayland).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zarvo"));

    std::unique_ptr<app::TestProbe> probe;
    const QStringList arguments = QApplication::arguments();
    if (const qsizetype flag = arguments.indexOf(QStringLiteral("--test-run")); flag >= 0) {
        // Lives as long as the settings that keep a reference to it: to the end of the process.
        static platform::InMemoryKeychainStore testKeychain;
        const QString key = qEnvironmentVariable("ZARVO_TEST_API_KEY");
        if (!key.isEmpty()) {
            assistant::KeychainHelper::save(testKeychain, QString::fromLatin1(assistant::SettingsManager::kApiKeyAccount),
                                            key);
        }
        assistant::SettingsManager::useKeychainForShared(testKeychain);
        if (flag + 1 < arguments.size()) probe = std::make_unique<app::TestProbe>(arguments.at(flag + 1));
    }

    platform::X11HotkeyService hotkeys;
    platform::QtClipboardPasteboard pasteboard;
    platform::PrimarySelectionCopyCommand copyCommand;
    platform::X11GlobalClickMonitor clicks;
    platform::QtScreenService screens;
    platform::X11AccessibilityCheck accessibility;

    app::AppDelegate delegate({hotkeys, pasteboard, copyCommand, clicks, screens, accessibility},
                              app::AppServices::standard());
    QTimer::singleShot(0, &delegate, &app::AppDelegate::applicationDidFinishLaunching);
    return application.exec();
}
