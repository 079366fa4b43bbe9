// The program: a tray assistant on an X11 desktop, its API key in the Secret Service.
#include "assistant/app/Application.h"
#include "assistant/app/SingleInstance.h"
#include "platform/JsonFileDefaultsStore.h"
#include "platform/SecretServiceKeychainStore.h"

#include <QApplication>

int main(int argc, char** argv) {
    const std::unique_ptr<QApplication> qt = app::makeQtApplication(argc, argv);
    // Before anything else, so that a second start changes nothing.
    app::SingleInstance instance(platform::JsonFileDefaultsStore::standardFilePath());
    if (const std::optional<int> exitCode = app::exitCodeIfAlreadyRunning(instance)) return *exitCode;

    platform::SecretServiceKeychainStore keychain;
    app::Application application(keychain);
    QObject::connect(&instance, &app::SingleInstance::settingsRequested, &application.delegate(),
                     &app::AppDelegate::openSettings);
    application.start();
    return qt->exec();
}
