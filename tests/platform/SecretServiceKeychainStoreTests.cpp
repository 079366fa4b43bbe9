#include "platform/SecretServiceKeychainStore.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace platform {
namespace {

// Points the session bus at a socket that does not exist, so that no real keyring is touched
// and the store meets the situation of a desktop without a Secret Service.
class NoSecretServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedBus_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        hadBus_ = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zarvo-test-bus");
        savedHome_ = qgetenv("HOME");
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home_.path() + "/.config").toUtf8());
    }
    void TearDown() override {
        if (hadBus_) qputenv("DBUS_SESSION_BUS_ADDRESS", savedBus_);
        else qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("HOME", savedHome_);
        if (savedConfig_.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
        else qputenv("XDG_CONFIG_HOME", savedConfig_);
    }

    QTemporaryDir home_;

private:
    QByteArray savedBus_;
    QByteArray savedHome_;
    QByteArray savedConfig_;
    bool hadBus_ = false;
};

TEST_F(NoSecretServiceTest, ReadsGiveNothingAndSavesStayInMemoryWithOneNotice) {
    SecretServiceKeychainStore store;
    const QString service = "dev.zarvo.tests";
    EXPECT_FALSE(store.readPassword(service, "apiKey"));

    testing::internal::CaptureStdout();
    store.savePassword(service, "apiKey", "sk-first");
    store.savePassword(service, "apiKey", "sk-second");
    store.savePassword(service, "other", "x");
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(store.readPassword(service, "apiKey"), QByteArray("sk-second"));
    EXPECT_EQ(store.readPassword(service, "other"), QByteArray("x"));
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    EXPECT_EQ(printed.rfind("[zarvo] ", 0), 0u) << printed;
    EXPECT_EQ(printed.find("sk-"), std::string::npos) << "the secret must never be printed";

    store.deletePassword(service, "apiKey");
    EXPECT_FALSE(store.readPassword(service, "apiKey"));

    // Nothing of the secret reached the disk (QtKeychain's plain-text fallback stays off).
    QDirIterator files(home_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("sk-")) << file.fileName().toStdString();
    }
}

}  // namespace
}  // namespace platform
