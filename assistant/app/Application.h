// The program's composition root: the one place that makes the stores (the settings file, the
// keyring, the balance cache), the network session, the settings and the window system's services,
// and hands them to the parts that use them. Nothing below it makes any of these itself.
//
// The settings file and the settings are made by their first reader (the first panel or the
// settings window), so nothing is loaded at start. Main thread only.
#pragma once

#include "assistant/app/AppDelegate.h"
#include "platform/TerminationSignals.h"
#include "platform/x11/PrimarySelectionCapture.h"
#include "platform/x11/QtScreenService.h"
#include "platform/x11/X11AccessibilityCheck.h"
#include "platform/x11/X11GlobalClickMonitor.h"
#include "platform/x11/X11HotkeyService.h"

#include <memory>

class QApplication;
class QNetworkAccessManager;

namespace assistant {
class SettingsManager;
}

namespace platform {
class JsonFileDefaultsStore;
class KeychainStore;
}  // namespace platform

namespace app {

/// The process's Qt application, named "zarvo", on Qt's X11 platform unless QT_QPA_PLATFORM names
/// another: the hot key, the selection and the clicks elsewhere are X11's. Its windows carry the
/// tray's bolt as their icon.
std::unique_ptr<QApplication> makeQtApplication(int& argc, char** argv);

class Application {
public:
    /// The program over the settings file (JsonFileDefaultsStore::standardFilePath()) and
    /// `keychain`, which must outlive it. Nothing starts yet, but from now on SIGTERM, SIGINT and
    /// SIGHUP end the program as its quit does (AppDelegate::quitApp), once the event loop runs.
    explicit Application(platform::KeychainStore& keychain);
    ~Application();

    /// Starts the application delegate once the event loop runs.
    void start();

    AppDelegate& delegate() { return *delegate_; }

private:
    platform::DefaultsStore& defaults();
    assistant::SettingsManager& settings();
    std::unique_ptr<ui::SettingsWindow> makeSettingsWindow();
    void saveNow(std::function<void()> saved);

    platform::KeychainStore& keychain_;
    std::unique_ptr<QNetworkAccessManager> network_;
    std::unique_ptr<platform::JsonFileDefaultsStore> defaults_;
    std::unique_ptr<assistant::SettingsManager> settings_;

    platform::X11HotkeyService hotkeys_;
    platform::PrimarySelectionCapture selectionCapture_;
    platform::X11GlobalClickMonitor clicks_;
    platform::QtScreenService screens_;
    platform::X11AccessibilityCheck accessibility_;
    platform::TerminationSignals terminationSignals_;

    std::unique_ptr<AppDelegate> delegate_;  // last, so that it goes first
};

}  // namespace app
