#include "platform/JsonFileDefaultsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

TEST_F(JsonFileDefaultsStoreTest, AnUnreadableFileReadsAsEmptyAndIsKeptUntilAValueChanges) {
    const QList<QByteArray> unreadable = {
        R"({"modelName": "gpt-4o", "favoriteModels": ["a")",  // torn in the middle
        "not json at all",
        R"(["an", "array"])",
        "",
    };
    for (const QByteArray& contents : unreadable) {
        writeFile(path(), contents);
        JsonFileDefaultsStore store(path());
        EXPECT_TRUE(store.keys().isEmpty()) << contents.constData();
        EXPECT_FALSE(store.string("modelName")) << contents.constData();
        EXPECT_EQ(readFile(path()), contents);

        store.setString("modelName", "gpt-4o-mini");
        JsonFileDefaultsStore reloaded(path());
        EXPECT_EQ(reloaded.string("modelName"), QString("gpt-4o-mini"));
        EXPECT_EQ(reloaded.keys(), QStringList{"modelName"});
    }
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

TEST_F(JsonFileDefaultsStoreTest, WritesLeaveNoTemporaryFilesBehind) {
    JsonFileDefaultsStore store(path());
    for (int i = 0; i < 5; ++i) store.setNumber("n", i);
    store.removeValue("n");
    EXPECT_EQ(QDir(dir.filePath("zarvo")).entryList(QDir::Files), QStringList{"settings.json"});
    EXPECT_TRUE(JsonFileDefaultsStore(path()).keys().isEmpty());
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

    if (wasSet) qputenv("XDG_CONFIG_HOME", saved);
    else qunsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace platform
