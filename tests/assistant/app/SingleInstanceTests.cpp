#include "assistant/app/SingleInstance.h"

#include "tests/support/Nobody.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app {
namespace {

constexpr int kWaitMSecs = 10000;

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

mode_t modeOf(const QString& path) {
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

/// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }
    ~ScopedEnvironment() { had_ ? qputenv(name_, old_) : qunsetenv(name_); }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

/// A later start's claim, made on a thread of its own while this thread's event loop serves the
/// running one.
SingleInstance::Claim claimLater(const QString& settingsPath, std::function<QString()> runtime) {
    std::optional<SingleInstance::Claim> claim;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        SingleInstance later(settingsPath, runtime);
        claim = later.claim();
    }));
    thread->start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return thread->isFinished(); }, kWaitMSecs));
    thread->wait();
    return claim.value_or(SingleInstance::Claim::runningSilent);
}

SingleInstance::Claim claimLater(const QString& settingsPath, const QString& runtime) {
    return claimLater(settingsPath, [runtime] { return runtime; });
}

class SingleInstanceTest : public ::testing::Test {
protected:
    QString settingsPath() const { return config.filePath("zarvo/settings.json"); }

    QTemporaryDir runtime;  // private to this user, as a runtime directory is
    QTemporaryDir config;
};

TEST_F(SingleInstanceTest, TheFirstStartListensInThePrivateFolderAndALaterOneAsksIt) {
    auto first = std::make_unique<SingleInstance>(settingsPath(), runtime.path());
    QSignalSpy requests(first.get(), &SingleInstance::settingsRequested);
    ASSERT_EQ(first->claim(), SingleInstance::Claim::first);
    EXPECT_EQ(first->lockFilePath(), settingsPath() + ".lock");
    EXPECT_EQ(QFileInfo(first->socketPath()).absolutePath(), runtime.path());
    EXPECT_EQ(modeOf(first->lockFilePath()), 0600u);

    EXPECT_EQ(claimLater(settingsPath(), runtime.path()), SingleInstance::Claim::askedRunning);
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests.count() == 1; }, kWaitMSecs));

    // Gone, it leaves nothing that refuses the next start.
    first.reset();
    EXPECT_EQ(SingleInstance(settingsPath(), runtime.path()).claim(), SingleInstance::Claim::first);
}

// Before, the lock and the socket sat in the shared temporary folder under a name anyone could
// work out: another user's file there refused every start.
TEST_F(SingleInstanceTest, AnotherUsersFilesInTheSharedTemporaryFolderStopNothing) {
    QTemporaryDir shared;
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    const QByteArray digest =
        QCryptographicHash::hash(QFileInfo(settingsPath()).absoluteFilePath().toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    const QString name = QStringLiteral("zarvo-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
    writeFile(shared.filePath(name + ".lock"), "not a lock of ours");
    writeFile(shared.filePath(name), "not our socket");
    [[maybe_unused]] const int owned = ::chown(QFile::encodeName(shared.filePath(name + ".lock")).constData(),
                                               testsupport::kNobody, testsupport::kNobodyGroup);

    const ScopedEnvironment temporary("TMPDIR", shared.path().toUtf8());
    const ScopedEnvironment runtimeDirectory("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    QElapsedTimer clock;
    clock.start();
    SingleInstance instance(settingsPath());
    EXPECT_EQ(instance.claim(), SingleInstance::Claim::first);
    EXPECT_LT(clock.elapsed(), 1000) << "no wait for an answer";
    EXPECT_EQ(claimLater(settingsPath(), runtime.path()), SingleInstance::Claim::askedRunning);
}

TEST_F(SingleInstanceTest, ALockNoRunningProgramHoldsIsTakenOver) {
    const struct {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"a process that is gone", "999999999\nzarvo\n" + QSysInfo::machineHostName().toUtf8() + "\n"},
        {"another host name", QByteArray::number(::getpid()) + "\nzarvo\nsome-other-host\n"},
        {"empty", ""},
        {"garbage", QByteArray("\xff\x00\x01 garbage", 11)},
    };
    ASSERT_TRUE(QDir().mkpath(config.filePath("zarvo")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SingleInstance instance(settingsPath(), runtime.path());
        writeFile(instance.lockFilePath(), c.content);
        EXPECT_EQ(instance.claim(), SingleInstance::Claim::first);
    }
}

TEST_F(SingleInstanceTest, TwoSpellingsOfOneSettingsFileAreOneProgram) {
    // The settings folder reached through a link, and with a detour, before the file exists.
    const QString linked = config.filePath("linked");
    ASSERT_TRUE(QFile::link(config.path(), linked));
    SingleInstance first(settingsPath(), runtime.path());
    ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
    EXPECT_EQ(SingleInstance::canonicalPath(linked + "/zarvo/../zarvo/settings.json"),
              QFileInfo(config.path()).canonicalFilePath() + "/zarvo/settings.json");
    EXPECT_EQ(claimLater(linked + "/zarvo/settings.json", runtime.path()), SingleInstance::Claim::askedRunning);
    // Another settings file is another program.
    EXPECT_EQ(claimLater(config.filePath("other/settings.json"), runtime.path()), SingleInstance::Claim::first);
}

TEST(SingleInstanceFolder, OnlyAFolderNobodyElseCanEnterIsUsed) {
    QTemporaryDir parent;
    const QString own = parent.filePath(QStringLiteral("zarvo-%1").arg(::getuid()));
    const auto make = [&](const QString& path, mode_t mode, uid_t owner) {
        QDir().mkpath(path);
        ::chmod(QFile::encodeName(path).constData(), mode);
        return ::chown(QFile::encodeName(path).constData(), owner, owner) == 0;
    };
    const QString xdg = parent.filePath("xdg");

    // A private runtime folder of this user's is taken as it is.
    make(xdg, 0700, ::getuid());
    EXPECT_EQ(SingleInstance::privateRuntimeDirectory(xdg, parent.path()), xdg);
    // One that others may enter, a relative one, or none: a folder of our own, made private.
    make(xdg, 0755, ::getuid());
    EXPECT_EQ(SingleInstance::privateRuntimeDirectory(xdg, parent.path()), own);
    EXPECT_EQ(modeOf(own), 0700u);
    EXPECT_EQ(SingleInstance::privateRuntimeDirectory("relative/xdg", parent.path()), own);
    EXPECT_EQ(SingleInstance::privateRuntimeDirectory(QString(), parent.path()), own);
    // Our own folder opened to others is closed again.
    ::chmod(QFile::encodeName(own).constData(), 0777);
    EXPECT_EQ(SingleInstance::privateRuntimeDirectory(QString(), parent.path()), own);
    EXPECT_EQ(modeOf(own), 0700u);

    // A link in its place, or a folder someone else made first, is never used.
    QDir(own).removeRecursively();
    make(xdg, 0700, ::getuid());
    ASSERT_TRUE(QFile::link(xdg, own));
    EXPECT_EQ(SingleInstance::privateRuntimeDirectory(QString(), parent.path()), QString());
    QFile::remove(own);
    if (make(own, 0700, testsupport::kNobody)) {
        EXPECT_EQ(SingleInstance::privateRuntimeDirectory(QString(), parent.path()), QString());
        EXPECT_EQ(SingleInstance::privateRuntimeDirectory(xdg, parent.path()), xdg);
        make(xdg, 0700, testsupport::kNobody);
        EXPECT_EQ(SingleInstance::privateRuntimeDirectory(xdg, parent.path()), QString()) << "someone else's";
    }

    // Without a runtime folder, the folder of our own does not follow TMPDIR: every start finds it.
    // It is the one every start of this user shares: removed again if this test made it.
    const ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", QByteArray());
    const ScopedEnvironment temporary("TMPDIR", parent.path().toUtf8());
    const QString shared = QStringLiteral("/tmp/zarvo-%1").arg(::getuid());
    const bool existed = QFileInfo::exists(shared);
    const QString fallback = SingleInstance::privateRuntimeDirectory();
    EXPECT_FALSE(fallback.startsWith(parent.path())) << fallback.toStdString();
    if (!existed) QDir().rmdir(shared);
}

// A start with a runtime folder and another without one (from cron or sudo, say) used to give two
// programs on one settings file: the lock sat in the runtime folder. Now it sits beside the settings
// file, and the running program's socket is found through it.
TEST_F(SingleInstanceTest, StartsWithAndWithoutARuntimeFolderMeetAtTheSettingsFile) {
    QTemporaryDir parent;
    const QString otherRuntime = parent.filePath("other");
    ASSERT_TRUE(QDir().mkpath(otherRuntime));
    ASSERT_EQ(::chmod(QFile::encodeName(otherRuntime).constData(), 0700), 0);
    // Without a runtime folder: this user's folder in the shared temporary folder (here, the test's own).
    const QString fallback = SingleInstance::privateRuntimeDirectory(QString(), parent.path());
    ASSERT_FALSE(fallback.isEmpty());
    const struct {
        const char* what;
        QString first;
        QString later;
        SingleInstance::Claim expected;
    } cases[] = {
        {"another runtime folder", runtime.path(), otherRuntime, SingleInstance::Claim::askedRunning},
        {"none, then one", fallback, runtime.path(), SingleInstance::Claim::askedRunning},
        {"one, then none", runtime.path(), fallback, SingleInstance::Claim::askedRunning},
        {"no private folder at all first", QString(), runtime.path(), SingleInstance::Claim::runningSilent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SingleInstance first(settingsPath(), c.first);
        QSignalSpy requests(&first, &SingleInstance::settingsRequested);
        ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
        EXPECT_EQ(claimLater(settingsPath(), c.later), c.expected);
        if (c.expected == SingleInstance::Claim::askedRunning) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return requests.count() == 1; }, kWaitMSecs));
        }
    }
}

// A later start without a runtime folder used to make its own folder in the temporary folder for a
// socket it never listened on, and leave it there.
TEST_F(SingleInstanceTest, ALaterStartMakesNoFolderItDoesNotListenIn) {
    QTemporaryDir parent;
    const auto fallback = [&] { return SingleInstance::privateRuntimeDirectory(QString(), parent.path()); };
    SingleInstance first(settingsPath(), runtime.path());
    QSignalSpy requests(&first, &SingleInstance::settingsRequested);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
    EXPECT_EQ(claimLater(settingsPath(), fallback), SingleInstance::Claim::askedRunning);
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests.count() == 1; }, kWaitMSecs));
    EXPECT_EQ(QDir(parent.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    // The first start makes it, and listens there.
    QTemporaryDir otherConfig;
    SingleInstance alone(otherConfig.filePath("zarvo/settings.json"), fallback);
    ASSERT_EQ(alone.claim(), SingleInstance::Claim::first);
    EXPECT_EQ(QFileInfo(alone.socketPath()).absolutePath(), fallback());
}

// A settings folder another user may change (a link to a folder open to all, say) is no place for
// the lock: that user could hold it, or read where the running program listens. It goes beside the
// socket, and later starts still meet it.
TEST_F(SingleInstanceTest, TheLockIsNotKeptInASettingsFolderAnotherUserMayChange) {
    const QString planted = config.filePath("shared");
    ASSERT_TRUE(QDir().mkpath(planted));
    ASSERT_EQ(::chmod(QFile::encodeName(planted).constData(), 0777), 0);
    const bool givenAway =
        ::chown(QFile::encodeName(planted).constData(), testsupport::kNobody, testsupport::kNobodyGroup) == 0;
    ASSERT_TRUE(givenAway || ::geteuid() != 0);
    ASSERT_TRUE(QFile::link(planted, config.filePath("zarvo")));

    SingleInstance first(settingsPath(), runtime.path());
    QSignalSpy requests(&first, &SingleInstance::settingsRequested);
    testing::internal::CaptureStdout();
    ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[zarvo] The single-instance lock is not kept beside the settings file: the folder " +
                       planted.toStdString()),
              std::string::npos)
        << log;
    EXPECT_EQ(QFileInfo(first.lockFilePath()).absolutePath(), runtime.path());
    EXPECT_EQ(modeOf(first.lockFilePath()), 0600u);
    EXPECT_EQ(QDir(planted).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    EXPECT_EQ(claimLater(settingsPath(), runtime.path()), SingleInstance::Claim::askedRunning);
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests.count() == 1; }, kWaitMSecs));
}

// A settings folder in a folder of root's, one only root may write or a sticky one like /tmp, is a
// place for the lock: nobody else can rename or replace the folder there. Only root can give a
// folder to root and start as another user.
TEST(SingleInstanceRootsFolder, TheLockStaysBesideSettingsInAFolderOfRoots) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to root and start as another user";
    for (const mode_t mode : {0755, 01777}) {
        SCOPED_TRACE(mode);
        QTemporaryDir base;
        ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
        const QString config = base.filePath("config");
        ASSERT_TRUE(QDir().mkpath(config + "/zarvo"));
        ASSERT_EQ(::chmod(QFile::encodeName(config).constData(), mode), 0);
        ASSERT_EQ(
            ::chown(QFile::encodeName(config + "/zarvo").constData(), testsupport::kNobody, testsupport::kNobodyGroup),
            0);
        const QString settings = config + "/zarvo/settings.json";
        const std::optional<std::string> lock = testsupport::runAsNobody([&] {
            SingleInstance instance(settings, QString());
            return instance.claim() == SingleInstance::Claim::first ? instance.lockFilePath().toStdString()
                                                                    : std::string("(not first)");
        });
        ASSERT_TRUE(lock);
        EXPECT_EQ(*lock, (settings + ".lock").toStdString());
        EXPECT_TRUE(QFileInfo::exists(settings + ".lock"));
    }
}

// Another user who could put files in this user's folder in the shared temporary folder before the
// program closed it (it was left open to all) is never handed a request: not through a lock and a
// socket planted where the program keeps its own, nor through a socket put in place of the running
// program's.
TEST_F(SingleInstanceTest, AnotherUsersLockAndSocketInTheFallbackFolderAreNeverTrusted) {
    QTemporaryDir parent;
    const QString own = parent.filePath(QStringLiteral("zarvo-%1").arg(::getuid()));
    ASSERT_TRUE(QDir().mkpath(own));
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0777), 0);
    const QString socketPath = SingleInstance(settingsPath(), own).socketPath();
    const QString plantedLock = QFileInfo(socketPath).path() + "/" + QFileInfo(socketPath).completeBaseName() + ".lock";
    // The planter holds a lock where the program kept its lock before, and listens where it listens.
    QFile lock(plantedLock);
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    ASSERT_EQ(::flock(lock.handle(), LOCK_EX | LOCK_NB), 0);
    QLocalServer planter;
    planter.setSocketOptions(QLocalServer::WorldAccessOption);
    ASSERT_TRUE(planter.listen(socketPath));
    const bool givenAway =
        ::chown(QFile::encodeName(plantedLock).constData(), testsupport::kNobody, testsupport::kNobodyGroup) == 0 &&
        ::chown(QFile::encodeName(socketPath).constData(), testsupport::kNobody, testsupport::kNobodyGroup) == 0;
    if (!givenAway && ::geteuid() != 0) {
        GTEST_SKIP() << "only root can give files to another user";
    }
    ASSERT_TRUE(givenAway) << "root could not give the planted files to another user";
    QSignalSpy planted(&planter, &QLocalServer::newConnection);

    const QString fallback = SingleInstance::privateRuntimeDirectory(QString(), parent.path());
    ASSERT_EQ(fallback, own);
    auto first = std::make_unique<SingleInstance>(settingsPath(), fallback);
    QSignalSpy requests(first.get(), &SingleInstance::settingsRequested);
    EXPECT_EQ(first->claim(), SingleInstance::Claim::first);
    EXPECT_EQ(claimLater(settingsPath(), runtime.path()), SingleInstance::Claim::askedRunning);
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests.count() == 1; }, kWaitMSecs));

    // A socket of another user's in place of the running program's is not asked.
    ASSERT_TRUE(QFile::remove(socketPath));
    QLocalServer replacement;
    replacement.setSocketOptions(QLocalServer::WorldAccessOption);
    ASSERT_TRUE(replacement.listen(socketPath));
    ASSERT_EQ(::chown(QFile::encodeName(socketPath).constData(), testsupport::kNobody, testsupport::kNobodyGroup), 0);
    QSignalSpy replaced(&replacement, &QLocalServer::newConnection);
    EXPECT_EQ(claimLater(settingsPath(), runtime.path()), SingleInstance::Claim::runningSilent);
    QTest::qWait(50);
    EXPECT_EQ(planted.count(), 0);
    EXPECT_EQ(replaced.count(), 0);
    EXPECT_EQ(requests.count(), 1);
}

TEST_F(SingleInstanceTest, WhatLiesWhereTheSocketGoesIsReplacedOrTheFailureLogged) {
    {
        SingleInstance instance(settingsPath(), runtime.path());
        writeFile(instance.socketPath(), "left behind");
        ASSERT_EQ(instance.claim(), SingleInstance::Claim::first);
        EXPECT_EQ(claimLater(settingsPath(), runtime.path()), SingleInstance::Claim::askedRunning);
    }
    SingleInstance instance(settingsPath(), runtime.path());
    ASSERT_TRUE(QDir().mkpath(instance.socketPath() + "/in-the-way"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(instance.claim(), SingleInstance::Claim::first);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[zarvo] Cannot listen at " + instance.socketPath().toStdString()), std::string::npos) << log;
}

TEST_F(SingleInstanceTest, ALongLineOrAnIdleConnectionIsDropped) {
    SingleInstance instance(settingsPath(), runtime.path());
    QSignalSpy requests(&instance, &SingleInstance::settingsRequested);
    ASSERT_EQ(instance.claim(), SingleInstance::Claim::first);

    // 16 MiB without a line feed: dropped long before the program has read it.
    QLocalSocket flood;
    flood.connectToServer(instance.socketPath());
    ASSERT_TRUE(flood.waitForConnected(kWaitMSecs));
    qint64 passedOn = 0;
    QObject::connect(&flood, &QLocalSocket::bytesWritten, [&](qint64 bytes) { passedOn += bytes; });
    QElapsedTimer clock;
    clock.start();
    flood.write(QByteArray(16 * 1024 * 1024, 's'));
    EXPECT_TRUE(QTest::qWaitFor([&] { return flood.state() == QLocalSocket::UnconnectedState; }, kWaitMSecs));
    EXPECT_LT(clock.elapsed(), SingleInstance::kIdleTimeoutMSecs) << "for its length, not for being idle";
    EXPECT_LT(passedOn, 4 * 1024 * 1024) << "what the socket's buffers hold, at most";

    // Connections that say nothing are let go.
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < 50; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(instance.socketPath());
        ASSERT_TRUE(idle.back()->waitForConnected(kWaitMSecs));
    }
    QTest::qWait(SingleInstance::kIdleTimeoutMSecs / 2);
    EXPECT_EQ(idle.front()->state(), QLocalSocket::ConnectedState) << "not before their time";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(idle.begin(), idle.end(),
                               [](const auto& socket) { return socket->state() == QLocalSocket::UnconnectedState; });
        },
        kWaitMSecs));
    EXPECT_EQ(requests.count(), 0);

    // A request still gets through.
    EXPECT_EQ(claimLater(settingsPath(), runtime.path()), SingleInstance::Claim::askedRunning);
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests.count() == 1; }, kWaitMSecs));
}

}  // namespace
}  // namespace app
