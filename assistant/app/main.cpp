// The program: a tray assistant on an X11 desktop.
//
// A test run (--test-run <probe-socket-name>) keeps its API key in memory only, taken from the
// environment variable ZARVO_TEST_API_KEY, and answers the test's questions about its windows on the
// named local socket (TestProbe.h). Without the flag neither is read.
#include "assistant/settings/KeychainHelper.h"
#include "assistant/settings/SettingsManager.h"
#include "assistant/app/AppDelegate.h"
#include "assistant/app/SingleInstance.h"
#include "assistant/app/TestProbe.h"
#include "platform/ConsoleLog.h"
#include "platform/InMemoryKeychainStore.h"
#include "platform/JsonFileDefaultsStore.h"
#include "platform/x11/PrimarySelectionCapture.h"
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

    // Before anything else, so that a second start changes nothing.
    app::SingleInstance instance(platform::JsonFileDefaultsStore::standardFilePath());
    switch (instance.claim()) {
        case app::SingleInstance::Claim::first:
            break;
        case app::SingleInstance::Claim::askedRunning:
            platform::logLine(QStringLiteral("[zarvo] Already running: the running zarvo opens its settings window."));
            return 0;
        case app::SingleInstance::Claim::runningSilent:
            platform::logLine(QStringLiteral("[zarvo] Already running, but the running zarvo does not answer."));
            return 1;
    }

    std::unique_ptr<app::TestProbe> probe;
    const QStringList arguments = QApplication::arguments();
    if (const qsizetype flag = arguments.indexOf(QStringLiteral("--test-run")); flag >= 0) {
        // Lives as long as the settings that keep a reference to it: to the end of the process.
        static platform::InMemoryKeychainStore testKeychain;
        const QString key = qEnvironmentVariable("ZARVO_TEST_API_KEY");
        if (!key.isEmpty()) {
            testKeychain.insert(QString::fromLatin1(assistant::KeychainHelper::kServiceIdentifier),
                                QString::fromLatin1(assistant::SettingsManager::kApiKeyAccount), key.toUtf8());
        }
        assistant::SettingsManager::useKeychainForShared(testKeychain);
        if (flag + 1 < arguments.size()) probe = std::make_unique<app::TestProbe>(arguments.at(flag + 1));
    }

    platform::X11HotkeyService hotkeys;
    platform::PrimarySelectionCapture selectionCapture;
    platform::X11GlobalClickMonitor clicks;
    platform::QtScreenService screens;
    platform::X11AccessibilityCheck accessibility;

    app::AppDelegate delegate({hotkeys, selectionCapture, selectionCapture, clicks, screens, accessibility},
                              app::AppServices::standard());
    QObject::connect(&instance, &app::SingleInstance::settingsRequested, &delegate, &app::AppDelegate::openSettings);
    QTimer::singleShot(0, &delegate, &app::AppDelegate::applicationDidFinishLaunching);
    return application.exec();
}
