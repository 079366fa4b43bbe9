// The test build of the program: the same application, with its API key in memory only, taken from
// the environment variable ZARVO_TEST_API_KEY (or, given "--secret-service", in the desktop's
// Secret Service as the shipped program keeps it), and, given "--test-run <probe-socket-name>", a
// probe that answers the test's questions about the windows on that local socket (TestProbe.h).
#include "assistant/app/Application.h"
#include "assistant/app/SingleInstance.h"
#include "assistant/settings/KeychainHelper.h"
#include "assistant/settings/SettingsManager.h"
#include "platform/JsonFileDefaultsStore.h"
#include "platform/SecretServiceKeychainStore.h"
#include "tests/support/app/TestProbe.h"
#include "tests/support/platform/InMemoryKeychainStore.h"

#include <QApplication>

int main(int argc, char** argv) {
    const std::unique_ptr<QApplication> qt = app::makeQtApplication(argc, argv);
    app::SingleInstance instance(platform::JsonFileDefaultsStore::standardFilePath());
    if (const std::optional<int> exitCode = app::exitCodeIfAlreadyRunning(instance)) return *exitCode;

    const QStringList arguments = QApplication::arguments();
    platform::InMemoryKeychainStore inMemory;
    if (const QString key = qEnvironmentVariable("ZARVO_TEST_API_KEY"); !key.isEmpty()) {
        inMemory.insert(QString::fromLatin1(assistant::KeychainHelper::kServiceIdentifier),
                        QString::fromLatin1(assistant::SettingsManager::kApiKeyAccount), key.toUtf8());
    }
    platform::SecretServiceKeychainStore secretService;
    platform::KeychainStore& keychain = arguments.contains(QStringLiteral("--secret-service"))
                                            ? static_cast<platform::KeychainStore&>(secretService)
                                            : inMemory;
    std::unique_ptr<app::TestProbe> probe;
    if (const qsizetype flag = arguments.indexOf(QStringLiteral("--test-run"));
        flag >= 0 && flag + 1 < arguments.size()) {
        probe = std::make_unique<app::TestProbe>(arguments.at(flag + 1));
    }

    app::Application application(keychain);
    QObject::connect(&instance, &app::SingleInstance::settingsRequested, &application.delegate(),
                     &app::AppDelegate::openSettings);
    application.start();
    return qt->exec();
}
