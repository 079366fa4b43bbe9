/*
 * Tests the Secret Service keychain store in two settings: with the session bus pointed at a
 * socket that does not exist, and against a keyring session started for the test on its own bus.
 * The Calls helper wraps each asynchronous store call, spins the Qt event loop until the callback
 * arrives and returns its answer, so the tests read as plain sequences. Without a bus, reads must
 * report an error, saves must be kept in memory with an error and one stdout line, and no secret
 * may reach the disk; with a keyring, items must outlive the store object that wrote them.
 */
#include "platform/SecretServiceKeychainStore.h"

#include "tests/support/SecretServiceSession.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace platform {
namespace {

// Points the session bus at a socket that does not exist, so that no real keyring is touched
// and the store meets the situation of a desktop without a Secret Service.
class NoSecretServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The value and whether the variable was set are saved apart, because TearDown must tell
        // an unset bus address from an empty one when restoring it.
        savedBus_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        hadBus_ = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zarvo-test-bus");
        savedHome_ = qgetenv("HOME");
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        // HOME and XDG_CONFIG_HOME are moved into the temporary directory, so any file the store
        // or its library writes lands where the first test can scan it afterwards.
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home_.path() + "/.config").toUtf8());
    }
    void TearDown() override {
        if (hadBus_)
            qputenv("DBUS_SESSION_BUS_ADDRESS", savedBus_);
        else
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("HOME", savedHome_);
        if (savedConfig_.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedConfig_);
    }

    // Protected so the tests can walk it; the directory and everything in it are removed when the
    // fixture is destroyed.
    QTemporaryDir home_;

private:
    QByteArray savedBus_;
    QByteArray savedHome_;
    QByteArray savedConfig_;
    bool hadBus_ = false;
};

/// Runs the calls of a test to their completions, with the event loop going meanwhile.
struct Calls {
    KeychainStore& store;
    // Passed to every call as its context, so each callback's delivery is tied to this object's
    // lifetime.
    QObject context{nullptr};

    KeychainStore::ReadResult read(const QString& service, const QString& account) {
        // An optional, not a ReadResult, so that "not answered yet" is told apart from an answer
        // equal to a default ReadResult.
        std::optional<KeychainStore::ReadResult> result;
        store.readPassword(service, account, &context, [&](const KeychainStore::ReadResult& r) { result = r; });
        EXPECT_FALSE(result) << "answered later, never inside the call";
        // Waits up to 20 seconds while processing events; on a timeout the expectation fails and a
        // default ReadResult is returned, so the test goes on with failing checks rather than
        // hanging.
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
        return result.value_or(KeychainStore::ReadResult{});
    }
    std::optional<QString> save(const QString& service, const QString& account, const QByteArray& secret) {
        // A separate flag is needed because an empty error is also the success answer and cannot
        // mark completion.
        bool done = false;
        std::optional<QString> error;
        store.savePassword(service, account, secret, &context, [&](const std::optional<QString>& e) {
            done = true;
            error = e;
        });
        EXPECT_FALSE(done) << "answered later, never inside the call";
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
        return error;
    }
    std::optional<QString> remove(const QString& service, const QString& account) {
        bool done = false;
        std::optional<QString> error;
        store.deletePassword(service, account, &context, [&](const std::optional<QString>& e) {
            done = true;
            error = e;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
        return error;
    }
};

TEST_F(NoSecretServiceTest, ReadsGiveNothingAndSavesStayInMemoryWithAnErrorAndOneNotice) {
    SecretServiceKeychainStore store;
    Calls calls{store};
    const QString service = "dev.zarvo.tests";
    const KeychainStore::ReadResult first = calls.read(service, "apiKey");
    EXPECT_FALSE(first.secret);
    EXPECT_TRUE(first.error) << "no Secret Service is a failure to read, not an empty keyring";

    // Stdout is captured across all three saves, so the later line count covers every notice the
    // store printed for them.
    testing::internal::CaptureStdout();
    const std::optional<QString> saveError = calls.save(service, "apiKey", "sk-first");
    calls.save(service, "apiKey", "sk-second");
    calls.save(service, "other", "x");
    const std::string printed = testing::internal::GetCapturedStdout();

    ASSERT_TRUE(saveError);
    EXPECT_FALSE(saveError->contains("sk-"));
    // The second save replaced the first in memory, and a different account is kept apart from it.
    EXPECT_EQ(calls.read(service, "apiKey").secret, QByteArray("sk-second"));
    EXPECT_EQ(calls.read(service, "other").secret, QByteArray("x"));
    // Exactly one newline across three failed saves: the store tells of the missing Secret Service
    // once, not once per save.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    // rfind from position 0 matches only at the start, so this checks that the line begins with
    // the prefix.
    EXPECT_EQ(printed.rfind("[zarvo] ", 0), 0u) << printed;
    EXPECT_EQ(printed.find("sk-"), std::string::npos) << "the secret must never be printed";

    // Removing also has to drop the in-memory copy, or the read below would still find it.
    calls.remove(service, "apiKey");
    EXPECT_FALSE(calls.read(service, "apiKey").secret);

    // Nothing of the secret reached the disk (QtKeychain's plain-text fallback stays off).
    QDirIterator files(home_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // Hidden files and subdirectories are included, so configuration files written under the
    // temporary HOME are checked too.
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("sk-")) << file.fileName().toStdString();
    }
}

TEST_F(NoSecretServiceTest, ACallWhoseContextIsGoneNeverAnswers) {
    SecretServiceKeychainStore store;
    int answers = 0;
    {
        // The context is destroyed at the end of this block, before the event loop has run once,
        // so both pending answers find their context gone.
        QObject context;
        store.readPassword("dev.zarvo.tests", "apiKey", &context, [&](const KeychainStore::ReadResult&) { ++answers; });
        store.savePassword("dev.zarvo.tests", "apiKey", "sk-x", &context,
                           [&](const std::optional<QString>&) { ++answers; });
    }
    // 300 ms of event processing gives any queued answer the chance to arrive; the count must
    // still be zero.
    QTest::qWait(300);
    EXPECT_EQ(answers, 0);
}

// The store against a real Secret Service as a desktop user has one: gnome-keyring with the login
// keyring unlocked, on a bus of the test's own.
class SecretServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Asserting here stops the test with the session's own failure text when the keyring could
        // not be started.
        ASSERT_TRUE(keyring.isRunning()) << keyring.failure().toStdString();
        keyring.useInThisProcess();
    }

    // A member, so each test starts with a fresh keyring session of its own.
    testsupport::SecretServiceSession keyring;
};

// Three scopes each build a new store, so whatever the second and third see can only have come
// through the keyring, not from the store's memory.
TEST_F(SecretServiceTest, TheKeySavedIsReadBackByTheNextRunAndDeleted) {
    const QString service = "dev.zarvo.tests";
    testing::internal::CaptureStdout();
    {
        SecretServiceKeychainStore store;
        Calls calls{store};
        const KeychainStore::ReadResult none = calls.read(service, "apiKey");
        EXPECT_FALSE(none.secret);
        // Unlike the case without a bus, a missing item in a reachable keyring carries no error.
        EXPECT_FALSE(none.error) << "an empty keyring answers: no item";
        EXPECT_EQ(calls.save(service, "apiKey", "sk-in-the-keyring"), std::nullopt);
    }
    {
        // The program's side anew, with nothing of the last run in memory: the keyring has the key.
        SecretServiceKeychainStore store;
        Calls calls{store};
        const KeychainStore::ReadResult read = calls.read(service, "apiKey");
        EXPECT_EQ(read.secret, QByteArray("sk-in-the-keyring"));
        EXPECT_FALSE(read.error);
        EXPECT_FALSE(calls.read(service, "other").secret) << "items are told apart by their account";

        EXPECT_EQ(calls.save(service, "apiKey", "sk-replaced"), std::nullopt);
        EXPECT_EQ(calls.read(service, "apiKey").secret, QByteArray("sk-replaced"));
        EXPECT_EQ(calls.remove(service, "apiKey"), std::nullopt);
    }
    {
        SecretServiceKeychainStore store;
        Calls calls{store};
        const KeychainStore::ReadResult deleted = calls.read(service, "apiKey");
        EXPECT_FALSE(deleted.secret);
        EXPECT_FALSE(deleted.error);
        EXPECT_EQ(calls.remove(service, "apiKey"), std::nullopt) << "deleting what is not there is no failure";
    }
    // The capture spans all three scopes: with the keyring present no notice may be printed at
    // all.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the keyring was there: nothing to tell";
}

}  // namespace
}  // namespace platform
