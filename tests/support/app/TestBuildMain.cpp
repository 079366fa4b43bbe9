// The test build of the program: the same application, with its API key in memory only, taken from
// the environment variable ZARVO_TEST_API_KEY, and, given "--test-run <probe-socket-name>", a probe
// that answers the test's questions about the windows on that local socket (TestProbe.h).
#include "assistant/app/Application.h"
#include "assistant/settings/KeychainHelper.h"
#include "assistant/settings/SettingsManager.h"
#include "tests/support/app/TestProbe.h"
#include "tests/support/platform/InMemoryKeychainStore.h"

#include <QApplication>

int main(int argc, char** argv) {
    const std::unique_ptr<QApplication> qt = app::makeQtApplication(argc, argv);

    platform::InMemoryKeychainStore keychain;
    if (const QString key = qEnvironmentVariable("ZARVO_TEST_API_KEY"); !key.isEmpty()) {
        assistant::KeychainHelper::save(keychain, QString::fromLatin1(assistant::SettingsManager::kApiKeyAccount), key);
    }
    std::unique_ptr<app::TestProbe> probe;
    const QStringList arguments = QApplication::arguments();
    if (const qsizetype flag = arguments.indexOf(QStringLiteral("--test-run")); flag >= 0 && flag + 1 < arguments.size()) {
        probe = std::make_unique<app::TestProbe>(arguments.at(flag + 1));
    }

    app::Application application(keychain);
    application.start();
    return qt->exec();
}
