// The program: a tray assistant on an X11 desktop, its API key in the Secret Service.
#include "assistant/app/Application.h"
#include "platform/SecretServiceKeychainStore.h"

#include <QApplication>

int main(int argc, char** argv) {
    const std::unique_ptr<QApplication> qt = app::makeQtApplication(argc, argv);
    platform::SecretServiceKeychainStore keychain;
    app::Application application(keychain);
    application.start();
    return qt->exec();
}
