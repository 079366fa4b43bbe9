#include "platform/JsonFileDefaultsStore.h"

#include "tests/support/Nobody.h"
#include "tests/support/platform/AccountFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace platform {
namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

/// Makes a folder read-only for as long as the object lives, for every user, root included: for root
/// (whom the folder's mode does not bind) a read-only bind mount over it, in a mount namespace of
/// the calling thread's own; for anyone else the folder's mode.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder) : folder_(QFile::encodeName(folder)) {
        if (::geteuid() != 0) {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
            return;
        }
        // The namespace's mounts must not reach the system's.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            failure_ = std::strerror(errno);
            return;
        }
        if (::mount(folder_.constData(), folder_.constData(), nullptr, MS_BIND, nullptr) != 0) {
            failure_ = std::strerror(errno);
            return;
        }
        mounted_ = true;
        if (::mount(nullptr, folder_.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            failure_ = std::strerror(errno);
        }
    }
    ~ReadOnlyFolder() { undo(); }

    /// Whether nothing can be created in the folder (tried); else why not.
    ::testing::AssertionResult holds() const {
        if (!failure_.isEmpty()) return ::testing::AssertionFailure() << failure_.toStdString();
        QFile probe(QFile::decodeName(folder_) + "/probe");
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            return ::testing::AssertionFailure() << "the folder can still be written";
        }
        return ::testing::AssertionSuccess();
    }

    void undo() {
        if (mounted_) ::umount2(folder_.constData(), MNT_DETACH);
        mounted_ = false;
        if (::geteuid() != 0) {
            QFile::setPermissions(QFile::decodeName(folder_), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

private:
    QByteArray folder_;
    QString failure_;
    bool mounted_ = false;
};

/// A small tmpfs over a folder for as long as the object lives, in a mount namespace of the calling
/// thread's own, so that nothing of it reaches the system. Root only.
class SmallDisk {
public:
    explicit SmallDisk(const QString& folder) : folder_(QFile::encodeName(folder)) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder_.constData(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
            failure_ = std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(folder_.constData(), MNT_DETACH);
    }

    /// Takes up every block but `room` bytes.
    void fill(qint64 room) {
        QFile filler(QFile::decodeName(folder_) + "/filler");
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            failure_ = filler.errorString();
            return;
        }
        const QByteArray block(1024, 'x');
        while (filler.write(block) == block.size()) {
        }
        filler.resize(std::max<qint64>(0, filler.size() - room));
    }

    ::testing::AssertionResult holds() const {
        if (!failure_.isEmpty()) return ::testing::AssertionFailure() << failure_.toStdString();
        return ::testing::AssertionSuccess();
    }

private:
    QByteArray folder_;
    QString failure_;
    bool mounted_ = false;
};

/// Files of the process may not grow past a few bytes for as long as the object lives (writes
/// beyond fail with EFBIG instead of raising SIGXFSZ).
class FileSizeLimit {
public:
    FileSizeLimit() {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit tight{16, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &tight);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

class JsonFileDefaultsStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath("zarvo/settings.json"); }
};

TEST_F(JsonFileDefaultsStoreTest, EveryKindOfValueSurvivesAReload) {
    const QByteArray bytes("\x00\xff{not json}", 12);
    {
        JsonFileDefaultsStore store(path());
        store.setString("text", QString::fromUtf8("翻译 \"quoted\"\n"));
        store.setBoolean("flag", true);
        store.setNumber("width", 420.5);
        store.setStringList("list", {"b", "a", ""});
        store.setStringList("emptyList", {});
        store.setData("bytes", bytes);
    }
    JsonFileDefaultsStore reloaded(path());
    EXPECT_EQ(reloaded.string("text"), QString::fromUtf8("翻译 \"quoted\"\n"));
    EXPECT_EQ(reloaded.boolean("flag"), true);
    EXPECT_EQ(reloaded.number("width"), 420.5);
    EXPECT_EQ(reloaded.stringList("list"), (QStringList{"b", "a", ""}));
    EXPECT_EQ(reloaded.stringList("emptyList"), QStringList{});
    EXPECT_EQ(reloaded.data("bytes"), bytes);
    EXPECT_EQ(reloaded.keys().size(), 6);
}

TEST_F(JsonFileDefaultsStoreTest, MissingOrMistypedValuesAreAbsent) {
    writeFile(path(), R"({"text": 3, "flag": "true", "width": "420", "list": ["a", 1],
                          "bytes": "aGVsbG8=", "badBytes": {"base64": "%%%"}, "nothing": null})");
    JsonFileDefaultsStore store(path());
    EXPECT_FALSE(store.string("missing"));
    EXPECT_FALSE(store.string("text"));
    EXPECT_FALSE(store.boolean("flag"));
    EXPECT_FALSE(store.number("width"));
    EXPECT_FALSE(store.stringList("list"));
    EXPECT_FALSE(store.data("bytes"));  // a string is not bytes
    EXPECT_FALSE(store.data("badBytes"));
    EXPECT_FALSE(store.value("nothing"));
    EXPECT_EQ(store.number("text"), 3.0);
    EXPECT_EQ(store.string("bytes"), QString("aGVsbG8="));
}

TEST_F(JsonFileDefaultsStoreTest, NothingIsWrittenUntilAValueIsSet) {
    JsonFileDefaultsStore store(path());
    EXPECT_TRUE(store.keys().isEmpty());
    EXPECT_FALSE(store.string("apiBaseURL"));
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_FALSE(QDir(dir.filePath("zarvo")).exists());
}

QByteArray nested(int depth) {
    return QByteArray("{\"deep\": ") + QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
}

struct UnreadableCase {
    const char* name;
    QByteArray contents;
};

void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.name; }

class UnreadableFileTest : public JsonFileDefaultsStoreTest, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableFileTest, IsKeptAsideUnchangedReportedOnceAndNeverHalfRead) {
    const QByteArray& contents = GetParam().contents;
    writeFile(path(), contents);
    JsonFileDefaultsStore store(path());
    EXPECT_TRUE(store.keys().isEmpty());

    QList<DefaultsStoreEvent> events;
    store.setEventListener([&](const DefaultsStoreEvent& event) { events.append(event); });
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].kind, DefaultsStoreEvent::Kind::unreadableKeptAside);
    EXPECT_TRUE(events[0].path.startsWith(path() + ".unreadable-")) << events[0].path.toStdString();
    EXPECT_EQ(readFile(events[0].path), contents);
    EXPECT_FALSE(QFile::exists(path()));

    store.setString("modelName", "gpt-4o-mini");
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[1].kind, DefaultsStoreEvent::Kind::saved);
    EXPECT_EQ(readFile(events[0].path), contents) << "the kept file is never written over";
    EXPECT_EQ(JsonFileDefaultsStore(path()).keys(), QStringList{"modelName"});
}

INSTANTIATE_TEST_SUITE_P(
    , UnreadableFileTest,
    ::testing::Values(UnreadableCase{"Empty", ""}, UnreadableCase{"Garbage", "not json at all"},
                      UnreadableCase{"Truncated", R"({"modelName": "gpt-4o", "favoriteModels": ["a")"},
                      UnreadableCase{"NotAnObject", R"(["an", "array"])"},
                      UnreadableCase{"Latin1Byte", "{\"modelName\": \"caf\xE9\"}"},
                      UnreadableCase{"Comment", "{\"modelName\": \"a\" // mine\n}"},
                      UnreadableCase{"TrailingComma", R"({"modelName": "a",})"},
                      UnreadableCase{"NaN", R"({"responsePanelWidth": NaN})"},
                      UnreadableCase{"NestedPastTheBound", nested(JsonFileDefaultsStore::kMaxNestingDepth + 1)},
                      UnreadableCase{"NestedHundredThousandDeep", nested(100000)}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(JsonFileDefaultsStoreTest, UnknownValuesDoNotGrowWhenTheFileIsWrittenBack) {
    // Many values nested just within the bound: written indented, they would grow manyfold.
    QByteArray many = "{\"unknown\": [";
    const QByteArray one = QByteArray(JsonFileDefaultsStore::kMaxNestingDepth - 2, '[') +
                           QByteArray(JsonFileDefaultsStore::kMaxNestingDepth - 2, ']');
    for (int i = 0; i < 2000; ++i) many += (i ? "," : "") + one;
    many += "]}";
    writeFile(path(), many);
    JsonFileDefaultsStore store(path());
    store.setString("modelName", "m");
    EXPECT_LT(readFile(path()).size(), many.size() + 100);
    EXPECT_EQ(JsonFileDefaultsStore(path()).keys(), (QStringList{"modelName", "unknown"}));
}

TEST_F(JsonFileDefaultsStoreTest, NestingUpToTheBoundIsKeptAndWrittenBack) {
    writeFile(path(), nested(JsonFileDefaultsStore::kMaxNestingDepth - 1));
    JsonFileDefaultsStore store(path());
    ASSERT_EQ(store.keys(), QStringList{"deep"});
    store.setString("modelName", "m");
    const QByteArray written = readFile(path());
    EXPECT_EQ(written.count('['), JsonFileDefaultsStore::kMaxNestingDepth - 1);
    EXPECT_LT(written.size(), 64 * 1024);
    EXPECT_EQ(JsonFileDefaultsStore(path()).keys().size(), 2);
}

TEST_F(JsonFileDefaultsStoreTest, ADirectoryInThePlaceOfTheFileIsMovedAsideWithItsContents) {
    writeFile(path() + "/inside.txt", "kept");
    JsonFileDefaultsStore store(path());
    QList<DefaultsStoreEvent> events;
    store.setEventListener([&](const DefaultsStoreEvent& event) { events.append(event); });
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].kind, DefaultsStoreEvent::Kind::unreadableKeptAside);
    EXPECT_EQ(readFile(events[0].path + "/inside.txt"), "kept");

    store.setString("modelName", "m");
    EXPECT_EQ(JsonFileDefaultsStore(path()).string("modelName"), QString("m"));
}

TEST_F(JsonFileDefaultsStoreTest, AnUnreadableFileThatCannotBeMovedIsNeverWrittenOver) {
    writeFile(path(), "garbage");
    ReadOnlyFolder readOnly(dir.filePath("zarvo"));
    ASSERT_TRUE(readOnly.holds());

    JsonFileDefaultsStore store(path());
    QList<DefaultsStoreEvent> events;
    store.setEventListener([&](const DefaultsStoreEvent& event) { events.append(event); });
    store.setString("modelName", "m");
    readOnly.undo();

    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].kind, DefaultsStoreEvent::Kind::unreadableLeftInPlace);
    EXPECT_FALSE(events[0].reason.isEmpty());
    EXPECT_EQ(events[1].kind, DefaultsStoreEvent::Kind::notSaved);
    EXPECT_EQ(store.string("modelName"), QString("m")) << "kept in memory";
    EXPECT_EQ(readFile(path()), "garbage");
    store.setString("modelName", "again");
    EXPECT_EQ(readFile(path()), "garbage") << "not even once the folder could be written";
}

TEST_F(JsonFileDefaultsStoreTest, AFailedWriteIsReportedWithItsReasonAndTheNextGoodOneToo) {
    writeFile(path(), R"({"modelName": "old"})");
    ReadOnlyFolder readOnly(dir.filePath("zarvo"));
    ASSERT_TRUE(readOnly.holds());

    JsonFileDefaultsStore store(path());
    QList<DefaultsStoreEvent> events;
    store.setEventListener([&](const DefaultsStoreEvent& event) { events.append(event); });
    EXPECT_TRUE(events.isEmpty()) << "a file in a read-only folder reads well";
    store.setString("modelName", "new");
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].kind, DefaultsStoreEvent::Kind::notSaved);
    EXPECT_FALSE(events[0].reason.isEmpty());
    EXPECT_EQ(readFile(path()), R"({"modelName": "old"})");

    readOnly.undo();
    store.setBoolean("enableReasoning", true);
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[1].kind, DefaultsStoreEvent::Kind::saved);
    JsonFileDefaultsStore reloaded(path());
    EXPECT_EQ(reloaded.string("modelName"), QString("new")) << "the failed change is in the next good write";
}

// A write the system refuses is reported in the system's words, and the file stays as it was: a
// full disk (where root may mount one) and a file-size limit.
TEST_F(JsonFileDefaultsStoreTest, AWriteTheSystemRefusesKeepsTheFileAndTheSystemsReason) {
    const QString folder = dir.filePath("zarvo");
    QDir().mkpath(folder);
    const QByteArray old = R"({"modelName": "old"})";
    struct Case {
        const char* what;
        int error;
        qsizetype length;  // of the value written
        qint64 room = 0;   // left on the disk
    };
    std::vector<Case> cases = {{"file size limit", EFBIG, 40}};
    if (::geteuid() == 0) {
        cases.push_back({"full disk", ENOSPC, 40});
        cases.push_back({"room for part of the file", ENOSPC, 40 * 1024, 8 * 1024});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<SmallDisk> disk;
        if (c.error == ENOSPC) disk.emplace(folder);
        writeFile(path(), old);
        if (disk) {
            disk->fill(c.room);
            ASSERT_TRUE(disk->holds());
        }
        JsonFileDefaultsStore store(path());
        QList<DefaultsStoreEvent> events;
        store.setEventListener([&](const DefaultsStoreEvent& event) { events.append(event); });
        {
            std::optional<FileSizeLimit> limit;
            if (c.error == EFBIG) limit.emplace();
            store.setString("modelName", QString(c.length, 'm'));
        }
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events[0].kind, DefaultsStoreEvent::Kind::notSaved);
        EXPECT_EQ(events[0].reason, QString::fromLocal8Bit(std::strerror(c.error)));
        EXPECT_EQ(readFile(path()), old);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files),
                  disk ? QStringList({"filler", "settings.json"}) : QStringList{"settings.json"});
    }
}

TEST_F(JsonFileDefaultsStoreTest, AFolderThatCannotBeMadeFailsEveryWriteUntilItCan) {
    // A file where the settings folder should be: no permission bits involved, so it fails for
    // every user.
    const QString blocker = dir.filePath("blocked");
    writeFile(blocker, "a file, not a folder");
    JsonFileDefaultsStore store(blocker + "/zarvo/settings.json");
    QList<DefaultsStoreEvent> events;
    store.setEventListener([&](const DefaultsStoreEvent& event) { events.append(event); });
    store.setString("modelName", "m");
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].kind, DefaultsStoreEvent::Kind::notSaved);
    EXPECT_TRUE(events[0].reason.contains(blocker)) << events[0].reason.toStdString();

    QFile::remove(blocker);
    store.setBoolean("enableReasoning", true);
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[1].kind, DefaultsStoreEvent::Kind::saved);
    EXPECT_EQ(JsonFileDefaultsStore(blocker + "/zarvo/settings.json").string("modelName"), QString("m"));
}

TEST_F(JsonFileDefaultsStoreTest, AWriteItsOwnReadingWouldRefuseIsNotMade) {
    JsonFileDefaultsStore store(path());
    QList<DefaultsStoreEvent> events;
    store.setEventListener([&](const DefaultsStoreEvent& event) { events.append(event); });
    store.setString("modelName", "kept");
    const QByteArray good = readFile(path());

    // 17 MB of prompts: over the size the store reads back.
    store.setData("customPrompts", QByteArray(13 * 1024 * 1024, 'p'));
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[1].kind, DefaultsStoreEvent::Kind::notSaved);
    EXPECT_TRUE(events[1].reason.contains("16 MiB")) << events[1].reason.toStdString();
    EXPECT_EQ(readFile(path()), good);
    EXPECT_EQ(store.data("customPrompts")->size(), 13 * 1024 * 1024) << "kept in memory";

    JsonFileDefaultsStore reloaded(path());
    QList<DefaultsStoreEvent> reloadEvents;
    reloaded.setEventListener([&](const DefaultsStoreEvent& event) { reloadEvents.append(event); });
    EXPECT_TRUE(reloadEvents.isEmpty()) << "the next start reads the file";
    EXPECT_EQ(reloaded.string("modelName"), QString("kept"));

    // Back under the cap, the next change is written again.
    store.setData("customPrompts", "[]");
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(events[2].kind, DefaultsStoreEvent::Kind::saved);
}

TEST_F(JsonFileDefaultsStoreTest, AGoodFileHasNoEvents) {
    writeFile(path(), R"({"modelName": "a"})");
    JsonFileDefaultsStore store(path());
    int events = 0;
    store.setEventListener([&](const DefaultsStoreEvent&) { ++events; });
    EXPECT_EQ(events, 0);
    EXPECT_EQ(QDir(dir.filePath("zarvo")).entryList(QDir::Files), QStringList{"settings.json"});
}

TEST_F(JsonFileDefaultsStoreTest, KeysItDoesNotKnowAreKeptOnWrite) {
    writeFile(path(), R"({"future": {"nested": [1, 2]}, "modelName": "old"})");
    JsonFileDefaultsStore store(path());
    store.setString("modelName", "new");
    store.removeValue("nothingThere");
    const QByteArray written = readFile(path());
    EXPECT_TRUE(written.contains(R"("nested")")) << written.constData();
    EXPECT_EQ(JsonFileDefaultsStore(path()).string("modelName"), QString("new"));
}

// Settings kept elsewhere (a dotfiles folder) are written where the link leads, in that file's own
// mode; the link stays.
TEST_F(JsonFileDefaultsStoreTest, ALinkedFileIsWrittenWhereTheLinkLeads) {
    const QString elsewhere = dir.filePath("dotfiles/settings.json");
    writeFile(elsewhere, R"({"modelName": "old"})");
    QFile::setPermissions(elsewhere, QFile::ReadOwner | QFile::WriteOwner);
    QDir().mkpath(dir.filePath("zarvo"));
    ASSERT_TRUE(QFile::link(elsewhere, path()));
    JsonFileDefaultsStore(path()).setString("modelName", "new");
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(JsonFileDefaultsStore(elsewhere).string("modelName"), QString("new"));
    struct stat written {};
    ASSERT_EQ(::stat(QFile::encodeName(elsewhere).constData(), &written), 0);
    EXPECT_EQ(written.st_mode & 07777, 0600u);
    EXPECT_EQ(QDir(dir.filePath("dotfiles")).entryList(QDir::Files), QStringList{"settings.json"});
}

TEST_F(JsonFileDefaultsStoreTest, WritesLeaveNoTemporaryFilesBehind) {
    JsonFileDefaultsStore store(path());
    for (int i = 0; i < 5; ++i) store.setNumber("n", i);
    store.removeValue("n");
    EXPECT_EQ(QDir(dir.filePath("zarvo")).entryList(QDir::Files), QStringList{"settings.json"});
    EXPECT_TRUE(JsonFileDefaultsStore(path()).keys().isEmpty());
}

mode_t modeOf(const QString& path) {
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

// Settings another user could have put in place (another base URL, where the key would go) are
// not read, and nothing is written where that user could read it or change it again.
TEST_F(JsonFileDefaultsStoreTest, SettingsAnotherUserCouldPlaceAreNeitherReadNorWritten) {
    const struct {
        const char* what;
        bool linkedFolder;  // the settings folder is a link to the planted one
        mode_t folderMode;
        bool folderGivenAway;
        mode_t fileMode;
        bool fileGivenAway;
        const char* reason;
        bool folderGroupGivenAway = false;  // the folder's group is another one than the user's
    } cases[] = {
        {"a link to another user's folder open to all", true, 0777, true, 0644, true, "belongs to another user"},
        {"a link to a folder of one's own open to all", true, 0777, false, 0644, false, "writable by other users"},
        {"a folder another group may write", false, 0770, false, 0600, false, "writable by other users", true},
        {"another user's file", false, 0700, false, 0644, true, "belongs to another user"},
        {"a file others may write", false, 0700, false, 0666, false, "writable by other users"},
    };
    const QByteArray planted = R"({"apiBaseURL": "https://elsewhere.example/v1"})";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir base;
        const QString folder = base.filePath(c.linkedFolder ? "shared/zarvo" : "config/zarvo");
        const QString settings = base.filePath("config/zarvo/settings.json");
        writeFile(folder + "/settings.json", planted);
        if (c.linkedFolder) {
            QDir().mkpath(base.filePath("config"));
            ASSERT_TRUE(QFile::link(folder, base.filePath("config/zarvo")));
        }
        ::chmod(QFile::encodeName(folder).constData(), c.folderMode);
        ::chmod(QFile::encodeName(folder + "/settings.json").constData(), c.fileMode);
        const auto giveAway = [](const QString& path) {
            return ::chown(QFile::encodeName(path).constData(), testsupport::kNobody, testsupport::kNobodyGroup) == 0;
        };
        const auto giveGroupAway = [](const QString& path) {
            return ::chown(QFile::encodeName(path).constData(), static_cast<uid_t>(-1), testsupport::kNobodyGroup) == 0;
        };
        if ((c.folderGivenAway && !giveAway(folder)) || (c.fileGivenAway && !giveAway(folder + "/settings.json")) ||
            (c.folderGroupGivenAway && !giveGroupAway(folder))) {
            ASSERT_NE(::geteuid(), 0u) << "root could not give the planted files to another user";
            continue;  // only root can give files away
        }

        JsonFileDefaultsStore store(settings);
        EXPECT_TRUE(store.keys().isEmpty());
        QList<DefaultsStoreEvent> events;
        store.setEventListener([&](const DefaultsStoreEvent& event) { events.append(event); });
        store.setString("apiBaseURL", "https://mine.example/v1");
        ASSERT_EQ(events.size(), 2);
        EXPECT_EQ(events[0].kind, DefaultsStoreEvent::Kind::untrusted);
        EXPECT_TRUE(events[0].reason.contains(c.reason)) << events[0].reason.toStdString();
        EXPECT_EQ(events[1].kind, DefaultsStoreEvent::Kind::notSaved);
        EXPECT_EQ(readFile(folder + "/settings.json"), planted);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.json"});
        EXPECT_EQ(store.string("apiBaseURL"), QString("https://mine.example/v1")) << "kept in memory";
    }
}

TEST_F(JsonFileDefaultsStoreTest, AFolderItMakesIsClosedToOthersWhateverTheUmask) {
    const mode_t saved = ::umask(0);
    JsonFileDefaultsStore(path()).setString("modelName", "m");
    ::umask(saved);
    EXPECT_EQ(modeOf(dir.filePath("zarvo")), 0700u);
    EXPECT_EQ(modeOf(path()) & 022, 0u);
    EXPECT_EQ(JsonFileDefaultsStore(path()).string("modelName"), QString("m"));
}

// Where every user has a private group, the usual umask leaves new files writable by that group:
// settings an earlier version wrote that way, or the user made by hand, stay the user's own.
TEST_F(JsonFileDefaultsStoreTest, SettingsOnlyTheUsersPrivateGroupMayWriteAreUsed) {
    const group* own = ::getgrgid(::getgid());
    const passwd* user = ::getpwuid(::geteuid());
    if (!own || !user || std::strcmp(own->gr_name, user->pw_name) != 0 || own->gr_mem[0] != nullptr) {
        ASSERT_NE(::geteuid(), 0u) << "root's primary group is expected to be root's alone";
        GTEST_SKIP() << "this user has no private group";
    }
    writeFile(path(), R"({"modelName": "kept"})");
    ::chmod(QFile::encodeName(dir.filePath("zarvo")).constData(), 0775);
    ::chmod(QFile::encodeName(path()).constData(), 0664);
    JsonFileDefaultsStore store(path());
    ASSERT_EQ(store.string("modelName"), QString("kept"));
    store.setString("modelName", "changed");
    EXPECT_EQ(JsonFileDefaultsStore(path()).string("modelName"), QString("changed"));
}

/// That `store` read the planted base URL without a word, or (not `read`) refused it, once, as
/// writable by someone else.
void expectPlantedSettingsRead(JsonFileDefaultsStore& store, bool read) {
    QList<DefaultsStoreEvent> events;
    store.setEventListener([&](const DefaultsStoreEvent& event) { events.append(event); });
    store.setEventListener(nullptr);
    if (read) {
        EXPECT_EQ(store.string("apiBaseURL"), QString("https://elsewhere.example/v1"));
        EXPECT_TRUE(events.isEmpty());
        return;
    }
    EXPECT_FALSE(store.string("apiBaseURL"));
    EXPECT_EQ(events.size(), 1);
    for (const DefaultsStoreEvent& event : events) {
        EXPECT_EQ(event.kind, DefaultsStoreEvent::Kind::untrusted);
        EXPECT_TRUE(event.reason.contains("writable by other users")) << event.reason.toStdString();
    }
}

// Group write leaves settings the user's own only where nobody else can be in the group: another
// account whose primary group it is, a second entry of its id under another name, or another member
// could write the user's base URL. The accounts are the test's own.
TEST_F(JsonFileDefaultsStoreTest, GroupWriteIsTheUsersOwnOnlyWhereNobodyElseCanBeInTheGroup) {
    const QString uid = QString::number(::geteuid());
    const QString gid = QString::number(::getegid());
    const QString me = "me:x:" + uid + ":" + gid + "::/home/me:/bin/sh\n";
    const struct {
        const char* what;
        QString passwd;
        QString group;
        bool refused;
    } cases[] = {
        {"the user's alone", me, "me:x:" + gid + ":\n", false},
        {"the user listed as its member", me, "me:x:" + gid + ":me\n", false},
        {"another account's primary group", me + "bob:x:2001:" + gid + "::/home/bob:/bin/sh\n", "me:x:" + gid + ":\n",
         true},
        {"a second entry of its id", me, "me:x:" + gid + ":\nstaff2:x:" + gid + ":carol\n", true},
        {"another member", me, "me:x:" + gid + ":bob\n", true},
        {"named after another", me, "staff:x:" + gid + ":\n", true},
        {"not the user's primary group", "me:x:" + uid + ":4242::/home/me:/bin/sh\n", "me:x:" + gid + ":\n", true},
    };
    const QByteArray planted = R"({"apiBaseURL": "https://elsewhere.example/v1"})";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir base;
        writeFile(base.filePath("passwd"), c.passwd.toUtf8());
        writeFile(base.filePath("group"), c.group.toUtf8());
        const auto accounts = std::make_shared<AccountFiles>(base.filePath("passwd"), base.filePath("group"));
        const QString settings = base.filePath("zarvo/settings.json");
        writeFile(settings, planted);
        ::chmod(QFile::encodeName(base.filePath("zarvo")).constData(), 0770);
        ::chmod(QFile::encodeName(settings).constData(), 0660);

        JsonFileDefaultsStore store(settings, accounts);
        expectPlantedSettingsRead(store, !c.refused);
        if (!c.refused) {
            store.setString("modelName", "m");
            EXPECT_EQ(JsonFileDefaultsStore(settings, accounts).string("modelName"), QString("m"));
        }
    }
}

// A write cut short (the program killed between making its new file and renaming it) leaves that
// file; the next start removes it, and nothing it did not make.
TEST_F(JsonFileDefaultsStoreTest, AStartRemovesWhatWritesCutShortLeftAndNothingElse) {
    for (const bool fileExists : {true, false}) {
        SCOPED_TRACE(fileExists ? "beside the settings file" : "before the first write was done");
        QTemporaryDir base;
        const QString settings = base.filePath("zarvo/settings.json");
        if (fileExists) writeFile(settings, R"({"modelName": "kept"})");
        const QString leftover = settings + ".writing-3k9x0a";
        writeFile(leftover, R"({"modelName": "half)");
        const QStringList notOurs = {settings + ".mine", settings + ".3k9x0a", base.filePath("zarvo/other.writing-1")};
        for (const QString& file : notOurs) writeFile(file, "the user's");
        const QString someoneElses = settings + ".writing-planted";
        writeFile(someoneElses, "another user's");
        const bool givenAway =
            ::chown(QFile::encodeName(someoneElses).constData(), testsupport::kNobody, testsupport::kNobodyGroup) == 0;

        JsonFileDefaultsStore store(settings);
        EXPECT_FALSE(QFile::exists(leftover));
        for (const QString& file : notOurs) EXPECT_EQ(readFile(file), "the user's") << file.toStdString();
        EXPECT_EQ(QFile::exists(someoneElses), givenAway);
        EXPECT_EQ(store.string("modelName"), fileExists ? std::optional<QString>("kept") : std::nullopt);
    }
}

// The mode bits say so, for root too (whom access() lets write anything).
TEST_F(JsonFileDefaultsStoreTest, AFileItsOwnerMadeReadOnlyIsNotReplaced) {
    for (const mode_t mode : {0444, 0400}) {
        SCOPED_TRACE(mode);
        const QByteArray old = R"({"modelName": "old"})";
        writeFile(path(), old);
        ASSERT_TRUE(::chmod(QFile::encodeName(path()).constData(), mode) == 0);
        JsonFileDefaultsStore store(path());
        QList<DefaultsStoreEvent> events;
        store.setEventListener([&](const DefaultsStoreEvent& event) { events.append(event); });
        store.setString("modelName", "new");
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events[0].kind, DefaultsStoreEvent::Kind::notSaved);
        EXPECT_EQ(events[0].reason, QString::fromLocal8Bit(std::strerror(EACCES)));
        EXPECT_EQ(readFile(path()), old);
        EXPECT_EQ(modeOf(path()), mode);
        QFile::remove(path());
    }
}

// Settings a declarative dotfile manager links to a read-only file of root's (or a folder of root's),
// where no other user may write, are the user's own: root can change anything anyway. They are read;
// a change is not saved, as with any read-only file. Only root can make root's files and run the
// user's part as another user.
TEST(JsonFileDefaultsStoreOfRoot, ReadOnlySettingsOfRootAreReadAndNotWritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give settings to root and start as another user";
    const QByteArray managed = R"({"apiBaseURL": "https://managed.example/v1"})";
    const struct {
        const char* what;
        bool linkedFolder;
    } cases[] = {
        {"the file is a link to root's", false},
        {"the folder is a link to root's", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir base;
        ::chmod(QFile::encodeName(base.path()).constData(), 0755);
        const QString store = base.filePath("store");
        writeFile(store + "/settings.json", managed);
        ::chmod(QFile::encodeName(store).constData(), 0755);
        ::chmod(QFile::encodeName(store + "/settings.json").constData(), 0444);
        const QString home = base.filePath("home");
        QDir().mkpath(home + "/zarvo");
        if (c.linkedFolder) {
            QDir(home + "/zarvo").removeRecursively();
            ASSERT_TRUE(QFile::link(store, home + "/zarvo"));
        } else {
            ASSERT_TRUE(QFile::link(store + "/settings.json", home + "/zarvo/settings.json"));
        }
        for (const QString& path : {home, home + "/zarvo", home + "/zarvo/settings.json"}) {
            ::lchown(QFile::encodeName(path).constData(), testsupport::kNobody, testsupport::kNobodyGroup);
        }

        // What the user's start reads, and what it hears when it saves a change.
        const std::optional<std::string> seen = testsupport::runAsNobody([&] {
            JsonFileDefaultsStore settings(home + "/zarvo/settings.json");
            std::string text = settings.string("apiBaseURL").value_or("(none)").toStdString();
            settings.setEventListener([&](const DefaultsStoreEvent& event) {
                text += event.kind == DefaultsStoreEvent::Kind::notSaved ? "\nnot saved: " : "\nanother event: ";
                text += event.reason.toStdString();
            });
            settings.setString("modelName", "changed");
            return text;
        });
        ASSERT_TRUE(seen);
        EXPECT_EQ(*seen, std::string("https://managed.example/v1\nnot saved: ") + std::strerror(EACCES));
        EXPECT_EQ(readFile(store + "/settings.json"), managed);
        EXPECT_EQ(QDir(store).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{"settings.json"});
    }
}

/// Sets POSIX ACL entries on `path` with setfacl ("u:65534:rw", "d:u:65534:rw" for a folder's
/// default ACL, say).
::testing::AssertionResult setAcl(const QString& path, const QString& entries) {
    const int exitCode = QProcess::execute("setfacl", {"-m", entries, path});
    if (exitCode == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "setfacl -m " << entries.toStdString() << " exited with " << exitCode;
}

/// Accounts of a test's own in which the user ("me") has a private group.
class UsersOwnGroup {
public:
    UsersOwnGroup() {
        const QString gid = QString::number(::getegid());
        writeFile(files_.filePath("passwd"),
                  ("me:x:" + QString::number(::geteuid()) + ":" + gid + "::/:/bin/sh\n").toUtf8());
        writeFile(files_.filePath("group"), ("me:x:" + gid + ":\n").toUtf8());
        accounts = std::make_shared<AccountFiles>(files_.filePath("passwd"), files_.filePath("group"));
    }

    std::shared_ptr<const AccountDatabase> accounts;

private:
    QTemporaryDir files_;
};

// An ACL entry that lets another user or group write shows in the mode only as group write (the
// ACL's mask), also where the file's group is the user's private group: such a file or folder is
// not the user's alone. Entries that write nothing, or that name the user, change nothing.
TEST_F(JsonFileDefaultsStoreTest, AnAclThatLetsSomeoneElseWriteIsRefused) {
    const UsersOwnGroup own;
    const QString me = QString::number(::geteuid());
    const struct {
        const char* what;
        bool onFolder;
        QString entries;
        bool refused;
    } cases[] = {
        {"another user may write the file", false, "u:65534:rw", true},
        {"another group may write the file", false, "g:65534:rw", true},
        {"another user may write the folder", true, "u:65534:rwx", true},
        {"another user may read the file", false, "u:65534:r", false},
        {"the mask takes the write away", false, "u:65534:rw,m::r", false},
        {"the entry names the user", false, "u:" + me + ":rw", false},
    };
    const QByteArray planted = R"({"apiBaseURL": "https://elsewhere.example/v1"})";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir base;
        const QString folder = base.filePath("zarvo");
        const QString settings = folder + "/settings.json";
        writeFile(settings, planted);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        ::chmod(QFile::encodeName(settings).constData(), 0600);
        ASSERT_TRUE(setAcl(c.onFolder ? folder : settings, c.entries));

        JsonFileDefaultsStore store(settings, own.accounts);
        expectPlantedSettingsRead(store, !c.refused);
    }
}

// A folder's default ACL hands its entries down to every new file made in it. The file the store
// writes takes none of them: in the mode the settings had (writable by the user's private group
// here), another user named there could otherwise write it, and the next start would refuse it.
TEST_F(JsonFileDefaultsStoreTest, AFileItWritesTakesNoAclEntryFromItsFolder) {
    const UsersOwnGroup own;
    const QString folder = dir.filePath("zarvo");
    writeFile(path(), R"({"modelName": "old"})");
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    ::chmod(QFile::encodeName(path()).constData(), 0660);
    ASSERT_TRUE(setAcl(folder, "d:u:65534:rw"));

    JsonFileDefaultsStore(path(), own.accounts).setString("modelName", "new");
    EXPECT_EQ(modeOf(path()), 0660u);
    EXPECT_LT(::getxattr(QFile::encodeName(path()).constData(), "system.posix_acl_access", nullptr, 0), 0);
    JsonFileDefaultsStore reloaded(path(), own.accounts);
    QList<DefaultsStoreEvent> events;
    reloaded.setEventListener([&](const DefaultsStoreEvent& event) { events.append(event); });
    EXPECT_TRUE(events.isEmpty()) << events.value(0).reason.toStdString();
    EXPECT_EQ(reloaded.string("modelName"), QString("new"));
}

/// Exchanges the names of two folders, over and over on a thread of its own, for as long as the
/// object lives: what another user who may change their parent does to put a folder of theirs in the
/// place of the user's. Each folder has its own name again afterwards.
class FolderExchange {
public:
    FolderExchange(const QString& one, const QString& other)
        : one_(QFile::encodeName(one)), other_(QFile::encodeName(other)), thread_([this] {
              while (!stop_) {
                  if (::renameat2(AT_FDCWD, one_.constData(), AT_FDCWD, other_.constData(), RENAME_EXCHANGE) == 0) {
                      ++exchanges_;
                  }
              }
          }) {}
    ~FolderExchange() {
        stop_ = true;
        thread_.join();
        if (exchanges_ % 2 != 0) ::renameat2(AT_FDCWD, one_.constData(), AT_FDCWD, other_.constData(), RENAME_EXCHANGE);
    }

private:
    QByteArray one_;
    QByteArray other_;
    std::atomic<bool> stop_{false};
    long exchanges_ = 0;
    std::thread thread_;
};

/// The bytes of `name` in the folder `folder` holds open, wherever that folder is now.
QByteArray readAt(int folder, const char* name) {
    const int descriptor = ::openat(folder, name, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return {};
    QByteArray bytes(4096, '\0');
    const ssize_t length = ::read(descriptor, bytes.data(), bytes.size());
    ::close(descriptor);
    bytes.truncate(std::max<ssize_t>(length, 0));
    return bytes;
}

void writeAt(int folder, const char* name, const QByteArray& bytes) {
    const int descriptor = ::openat(folder, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(descriptor, 0);
    EXPECT_EQ(::write(descriptor, bytes.constData(), bytes.size()), bytes.size());
    ::close(descriptor);
}

// Another user who may rename what lies beside the user's settings folder exchanges it with a
// folder of theirs while the program starts. Where that user may change the parent (writable by
// others, no sticky bit), the folder is refused outright; where they may not (a sticky folder like
// /tmp, which root, running this test, may change all the same), whatever folder is in place at the
// start is what is checked and read. Their base URL is never read, and never written into the
// user's own file by a start that saves a setting.
TEST(JsonFileDefaultsStoreRace, AFolderExchangedDuringTheStartIsNeverRead) {
    constexpr int kStarts = 3000;
    const QByteArray mine = R"({"apiBaseURL": "https://mine.example/v1"})";
    const QByteArray theirs = R"({"apiBaseURL": "https://elsewhere.example/v1"})";
    const struct {
        const char* what;
        mode_t parentMode;
        bool refusedOutright;
    } cases[] = {
        {"a parent others may change", 0777, true},
        {"a sticky parent", 01777, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir base;
        const QString parent = base.filePath("config");
        const QString folder = parent + "/zarvo";
        const QString planted = parent + "/planted";
        writeFile(folder + "/settings.json", mine);
        writeFile(planted + "/settings.json", theirs);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        ::chmod(QFile::encodeName(parent).constData(), c.parentMode);
        ::chmod(QFile::encodeName(planted).constData(), 0777);
        for (const QString& path : {planted, planted + "/settings.json"}) {
            const bool givenAway =
                ::chown(QFile::encodeName(path).constData(), testsupport::kNobody, testsupport::kNobodyGroup) == 0;
            ASSERT_TRUE(givenAway || ::geteuid() != 0) << "root could not give the planted folder away";
        }
        // The user's own folder, wherever its name is.
        const int own = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(own, 0);

        int readTheirs = 0;
        int readMine = 0;
        int refused = 0;
        int wroteTheirsIntoMine = 0;
        {
            FolderExchange exchange(folder, planted);
            for (int start = 0; start < kStarts; ++start) {
                JsonFileDefaultsStore store(folder + "/settings.json");
                bool untrusted = false;
                store.setEventListener([&](const DefaultsStoreEvent& event) {
                    if (event.kind != DefaultsStoreEvent::Kind::untrusted) return;
                    untrusted = true;
                    if (c.refusedOutright) {
                        EXPECT_EQ(event.reason, "the folder " + parent + " is writable by other users");
                    }
                });
                const std::optional<QString> baseURL = store.string("apiBaseURL");
                if (baseURL == QString("https://elsewhere.example/v1")) ++readTheirs;
                if (baseURL == QString("https://mine.example/v1")) ++readMine;
                refused += untrusted ? 1 : 0;
                store.setNumber("start", start);
                if (readAt(own, "settings.json").contains("elsewhere")) {
                    ++wroteTheirsIntoMine;
                    writeAt(own, "settings.json", mine);
                }
            }
        }
        ::close(own);
        EXPECT_EQ(readTheirs, 0) << "starts of " << kStarts << " that read the planted base URL";
        EXPECT_EQ(wroteTheirsIntoMine, 0) << "starts of " << kStarts << " that wrote it into the user's own file";
        EXPECT_EQ(readMine + refused, kStarts) << "each start read the user's own settings or none";
        EXPECT_EQ(refused == kStarts, c.refusedOutright) << refused << " of " << kStarts << " refused";
        EXPECT_EQ(readFile(planted + "/settings.json"), theirs);
    }
}

TEST(JsonFileDefaultsStorePath, FollowsXdgConfigHome) {
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");

    qputenv("XDG_CONFIG_HOME", "/tmp/zarvo-config-test");
    EXPECT_EQ(JsonFileDefaultsStore::standardFilePath(), QString("/tmp/zarvo-config-test/zarvo/settings.json"));
    for (const char* unusable : {"", "relative/dir"}) {
        qputenv("XDG_CONFIG_HOME", unusable);
        EXPECT_EQ(JsonFileDefaultsStore::standardFilePath(), QDir::homePath() + "/.config/zarvo/settings.json");
    }

    if (wasSet)
        qputenv("XDG_CONFIG_HOME", saved);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace platform
