#include "assistant/settings/SettingsManager.h"

#include "assistant/settings/KeychainHelper.h"
#include "tests/support/platform/InMemoryDefaultsStore.h"
#include "tests/support/platform/InMemoryKeychainStore.h"
#include "platform/JsonFileDefaultsStore.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace assistant {
namespace {

using platform::InMemoryDefaultsStore;
using platform::InMemoryKeychainStore;

const QString kService = QString::fromLatin1(KeychainHelper::kServiceIdentifier);

class SettingsManagerTest : public ::testing::Test {
protected:
    InMemoryDefaultsStore defaults;
    InMemoryKeychainStore keychain;
};

TEST_F(SettingsManagerTest, NothingStoredGivesTheDefaultsAndWritesNothing) {
    SettingsManager settings(defaults, keychain);
    EXPECT_EQ(settings.apiBaseURL(), "https://api.openai.com/v1");
    EXPECT_EQ(settings.modelName(), "gpt-4o");
    EXPECT_EQ(settings.apiKey(), "");
    EXPECT_EQ(settings.customPrompts(), CustomPrompt::defaults());
    EXPECT_FALSE(settings.enableReasoning());
    EXPECT_TRUE(settings.favoriteModels().isEmpty());
    EXPECT_EQ(settings.hotkeyConfig(), (HotkeyConfig{49, 2048, QString::fromUtf8("⌥Space")}));

    EXPECT_EQ(defaults.writeCount(), 0);
    EXPECT_TRUE(defaults.keys().isEmpty());
    EXPECT_EQ(keychain.saveCount(), 0);
    EXPECT_EQ(keychain.itemCount(), 0);
}

TEST(CustomPromptDefaults, AreTheFiveBuiltInPromptsByteForByte) {
    struct Expected {
        const char* icon;
        const char* title;
        const char* systemPrompt;
    };
    const Expected expected[] = {
        {"\xF0\x9F\x93\x96", "解释", "请清晰简洁地解释以下内容。如果是词语或短语，请给出定义和用法。\n\n{{text}}"},
        {"\xF0\x9F\x93\x9D", "总结", "请简洁地总结以下内容，提炼关键要点。\n\n{{text}}"},
        {"\xF0\x9F\x8C\x90", "翻译为中文", "请将以下内容翻译为中文。只输出翻译结果，不需要解释。\n\n{{text}}"},
        {"\xE2\x9C\x8F\xEF\xB8\x8F", "润色", "请润色和改进以下内容，保持原意不变，使其更流畅、更专业。\n\n{{text}}"},
        {"\xF0\x9F\x92\xA1", "续写", "请根据以下内容继续写作，保持一致的风格和语气。\n\n{{text}}"},
    };
    const QList<CustomPrompt>& prompts = CustomPrompt::defaults();
    ASSERT_EQ(prompts.size(), 5);
    QSet<QUuid> ids;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(prompts[i].icon.toUtf8(), QByteArray(expected[i].icon)) << i;
        EXPECT_EQ(prompts[i].title.toUtf8(), QByteArray(expected[i].title)) << i;
        EXPECT_EQ(prompts[i].systemPrompt.toUtf8(), QByteArray(expected[i].systemPrompt)) << i;
        EXPECT_FALSE(prompts[i].id.isNull());
        ids.insert(prompts[i].id);
    }
    EXPECT_EQ(ids.size(), 5);
    EXPECT_EQ(&CustomPrompt::defaults(), &prompts);
    EXPECT_EQ(CustomPrompt::defaults()[0].id, prompts[0].id) << "ids stay the same within a run";
}

TEST_F(SettingsManagerTest, AStoredEmptyPromptListStaysEmpty) {
    defaults.setData("customPrompts", "[]");
    SettingsManager settings(defaults, keychain);
    EXPECT_TRUE(settings.customPrompts().isEmpty());
}

TEST_F(SettingsManagerTest, UndecodablePromptsGiveTheBuiltInsAndLeaveTheStoredBytes) {
    const char* id = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    const QByteArray undecodable[] = {
        "not json",
        R"({"id":"x"})",
        R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","icon":"i","title":"t"}])",
        R"([{"id":"abc","icon":"i","title":"t","systemPrompt":"p"}])",
        R"([{"id":"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}","icon":"i","title":"t","systemPrompt":"p"}])",
        R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","icon":"i","title":7,"systemPrompt":"p"}])",
        QByteArray(R"([{"id":")") + id + R"(","icon":"i","title":"t","systemPrompt":"p"}, 3])",
        R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","icon":"i","title":"t","systemPrompt":"p")",
    };
    for (const QByteArray& stored : undecodable) {
        InMemoryDefaultsStore store;
        store.setData("customPrompts", stored);
        SettingsManager settings(store, keychain);
        EXPECT_EQ(settings.customPrompts(), CustomPrompt::defaults()) << stored.constData();
        EXPECT_EQ(store.data("customPrompts"), stored);
        EXPECT_EQ(store.writeCount(), 1) << "only the test's own write";
    }
    // A string where bytes are expected counts as nothing stored.
    InMemoryDefaultsStore mistyped;
    mistyped.setString("customPrompts", "[]");
    EXPECT_EQ(SettingsManager(mistyped, keychain).customPrompts(), CustomPrompt::defaults());
}

TEST_F(SettingsManagerTest, ASavedPromptListReadsBackEqualWithUpperCaseIds) {
    QList<CustomPrompt> prompts = {
        CustomPrompt::make("A", "First", "Say {{text}}"),
        CustomPrompt::make(QString::fromUtf8("🧪"), QString::fromUtf8("第二"), "line\n\"quoted\"\t"),
    };
    {
        SettingsManager settings(defaults, keychain);
        settings.setCustomPrompts(prompts);
    }
    const QByteArray stored = *defaults.data("customPrompts");
    const nlohmann::json json = nlohmann::json::parse(stored.toStdString());
    ASSERT_TRUE(json.is_array());
    ASSERT_EQ(json.size(), 2u);
    for (const auto& element : json) {
        EXPECT_EQ(element.size(), 4u);
        for (const char* key : {"id", "icon", "title", "systemPrompt"}) EXPECT_TRUE(element[key].is_string()) << key;
        const QString id = QString::fromStdString(element["id"].get<std::string>());
        EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                        .match(id).hasMatch()) << id.toStdString();
    }
    EXPECT_TRUE(stored.startsWith(R"([{"id":")")) << "compact, keys in field order";
    EXPECT_EQ(SettingsManager(defaults, keychain).customPrompts(), prompts);
}

TEST(CustomPromptJson, AcceptsLowerCaseIdsAndIgnoresExtraKeys) {
    auto decoded = CustomPrompt::decodeList(
        R"([{"systemPrompt":"p","extra":1,"title":"t","icon":"i","id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f"}])");
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 1);
    EXPECT_EQ((*decoded)[0].id, QUuid::fromString(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")));
    EXPECT_EQ(CustomPrompt::encodeList(*decoded),
              R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","icon":"i","title":"t","systemPrompt":"p"}])");
}

TEST_F(SettingsManagerTest, StoredValuesAreLoadedAndMistypedOnesFallBack) {
    defaults.setString("apiBaseURL", "");
    defaults.setString("modelName", "deepseek/deepseek-r1");
    defaults.setBoolean("enableReasoning", true);
    defaults.setStringList("favoriteModels", {"b", "a"});
    defaults.setData("hotkeyConfig", R"({"keyCode":14,"modifiers":256,"displayName":"⌘E"})");
    KeychainHelper::save(keychain, "apiKey", "sk-test");
    SettingsManager settings(defaults, keychain);
    EXPECT_EQ(settings.apiBaseURL(), "") << "a stored empty text stays empty";
    EXPECT_EQ(settings.modelName(), "deepseek/deepseek-r1");
    EXPECT_TRUE(settings.enableReasoning());
    EXPECT_EQ(settings.favoriteModels(), (QStringList{"b", "a"}));
    EXPECT_EQ(settings.hotkeyConfig(), (HotkeyConfig{14, 256, QString::fromUtf8("⌘E")}));
    EXPECT_EQ(settings.apiKey(), "sk-test");

    InMemoryDefaultsStore mistyped;
    mistyped.setBoolean("apiBaseURL", true);
    mistyped.setNumber("modelName", 4);
    mistyped.setString("enableReasoning", "true");
    mistyped.setString("favoriteModels", "a");
    mistyped.setData("hotkeyConfig", R"({"keyCode":-1,"modifiers":256,"displayName":"x"})");
    InMemoryKeychainStore badKey;
    badKey.savePassword(kService, "apiKey", "\xff\xfe");
    SettingsManager fallback(mistyped, badKey);
    EXPECT_EQ(fallback.apiBaseURL(), SettingsManager::kDefaultBaseURL);
    EXPECT_EQ(fallback.modelName(), "gpt-4o");
    EXPECT_FALSE(fallback.enableReasoning());
    EXPECT_TRUE(fallback.favoriteModels().isEmpty());
    EXPECT_EQ(fallback.hotkeyConfig(), HotkeyConfig());
    EXPECT_EQ(fallback.apiKey(), "") << "a secret that is not UTF-8 reads as no key";
}

TEST_F(SettingsManagerTest, EveryAssignmentNotifiesThenStoresEvenWhenUnchanged) {
    SettingsManager settings(defaults, keychain);
    QStringList seen;
    auto watch = [&](auto signal, QString name, auto storedNow) {
        QObject::connect(&settings, signal, [&seen, name, storedNow] { seen << name + (storedNow() ? ":stored" : ":unstored"); });
    };
    watch(&SettingsManager::apiBaseURLChanged, "apiBaseURL", [&] { return defaults.string("apiBaseURL").has_value(); });
    watch(&SettingsManager::modelNameChanged, "modelName", [&] { return defaults.string("modelName").has_value(); });
    watch(&SettingsManager::apiKeyChanged, "apiKey", [&] { return keychain.itemCount() > 0; });
    watch(&SettingsManager::customPromptsChanged, "customPrompts", [&] { return defaults.data("customPrompts").has_value(); });
    watch(&SettingsManager::enableReasoningChanged, "enableReasoning", [&] { return defaults.boolean("enableReasoning").has_value(); });
    watch(&SettingsManager::favoriteModelsChanged, "favoriteModels", [&] { return defaults.stringList("favoriteModels").has_value(); });

    settings.setApiBaseURL(settings.apiBaseURL());
    settings.setModelName("gpt-4o");
    settings.setApiKey("");
    settings.setCustomPrompts(settings.customPrompts());
    settings.setEnableReasoning(false);
    settings.setFavoriteModels({});
    EXPECT_EQ(seen, (QStringList{"apiBaseURL:unstored", "modelName:unstored", "apiKey:unstored",
                                 "customPrompts:unstored", "enableReasoning:unstored", "favoriteModels:unstored"}));
    EXPECT_EQ(defaults.string("apiBaseURL"), QString(SettingsManager::kDefaultBaseURL));
    EXPECT_EQ(defaults.string("modelName"), QString("gpt-4o"));
    EXPECT_EQ(defaults.boolean("enableReasoning"), false);
    EXPECT_EQ(defaults.stringList("favoriteModels"), QStringList());
    EXPECT_EQ(defaults.writeCount(), 5);

    // An empty key is an item with an empty secret, read back as empty text.
    EXPECT_EQ(keychain.readPassword(kService, "apiKey"), QByteArray(""));
    EXPECT_EQ(SettingsManager(defaults, keychain).apiKey(), "");
    settings.setApiKey(QString::fromUtf8("sk-ключ"));
    EXPECT_EQ(keychain.readPassword(kService, "apiKey"), QString::fromUtf8("sk-ключ").toUtf8());
    EXPECT_EQ(keychain.itemCount(), 1) << "the item is rewritten in place";
}

TEST_F(SettingsManagerTest, AddAndRemoveFavouriteModels) {
    SettingsManager settings(defaults, keychain);
    settings.addFavoriteModel("");
    EXPECT_EQ(defaults.writeCount(), 0);
    settings.addFavoriteModel("a");
    settings.addFavoriteModel("b");
    EXPECT_EQ(defaults.writeCount(), 2);
    settings.addFavoriteModel("a");
    settings.addFavoriteModel("b");
    EXPECT_EQ(defaults.writeCount(), 2) << "an id already present is not added or stored";
    settings.addFavoriteModel(" a");
    EXPECT_EQ(settings.favoriteModels(), (QStringList{"a", "b", " a"})) << "no trimming";
    EXPECT_EQ(defaults.stringList("favoriteModels"), settings.favoriteModels());

    settings.setFavoriteModels({"x", "a", "x", "b"});
    settings.removeFavoriteModel("x");
    EXPECT_EQ(settings.favoriteModels(), (QStringList{"a", "b"}));
    const int writes = defaults.writeCount();
    settings.removeFavoriteModel("missing");
    EXPECT_EQ(defaults.writeCount(), writes + 1) << "the unchanged list is still stored";
    EXPECT_EQ(defaults.stringList("favoriteModels"), (QStringList{"a", "b"}));
}

TEST_F(SettingsManagerTest, MoveFavouriteModels) {
    struct Case {
        QStringList before;
        QList<int> offsets;
        int destination;
        QStringList after;
    };
    const Case cases[] = {
        {{"a", "b", "c"}, {0}, 2, {"b", "a", "c"}},
        {{"a", "b", "c"}, {0}, 3, {"b", "c", "a"}},
        {{"a", "b", "c"}, {2}, 0, {"c", "a", "b"}},
        {{"a", "b", "c", "d"}, {3, 0}, 2, {"b", "a", "d", "c"}},
        {{"a", "b", "c", "d"}, {1, 2}, 1, {"a", "b", "c", "d"}},
        {{"a", "b", "c"}, {1}, 1, {"a", "b", "c"}},
        {{"a", "b", "c"}, {7, -1}, 0, {"a", "b", "c"}},
        {{"a", "b", "c"}, {0}, 99, {"b", "c", "a"}},
    };
    for (const Case& c : cases) {
        SettingsManager settings(defaults, keychain);
        settings.setFavoriteModels(c.before);
        settings.moveFavoriteModels(c.offsets, c.destination);
        EXPECT_EQ(settings.favoriteModels(), c.after) << c.before.join(',').toStdString() << " -> " << c.destination;
        EXPECT_EQ(defaults.stringList("favoriteModels"), c.after);
    }
}

TEST_F(SettingsManagerTest, OrderedModelsPutListedFavouritesFirst) {
    SettingsManager settings(defaults, keychain);
    settings.setFavoriteModels({"b", "x", "a"});
    const int writes = defaults.writeCount();
    EXPECT_EQ(settings.orderedModels({"a", "b", "c"}), (QStringList{"b", "a", "c"}));
    EXPECT_EQ(settings.orderedModels({}), QStringList());
    EXPECT_EQ(settings.orderedModels({"c", "a", "c"}), (QStringList{"a", "c", "c"}));
    settings.setFavoriteModels({"a", "a"});
    EXPECT_EQ(settings.orderedModels({"b", "a"}), (QStringList{"a", "a", "b"}));
    EXPECT_EQ(defaults.writeCount(), writes + 1);
}

TEST(SettingsManagerFile, ATornSettingsFileFallsBackToDefaultsAndIsKeptUntilAValueChanges) {
    QTemporaryDir dir;
    const QString path = dir.filePath("zarvo/settings.json");
    QDir().mkpath(dir.filePath("zarvo"));
    const QByteArray torn = R"({"modelName":"claude","favoriteModels":["a","b)";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(torn);
    }
    platform::JsonFileDefaultsStore store(path);
    InMemoryKeychainStore keychain;
    SettingsManager settings(store, keychain);
    EXPECT_EQ(settings.modelName(), "gpt-4o");
    EXPECT_TRUE(settings.favoriteModels().isEmpty());
    EXPECT_EQ(settings.customPrompts(), CustomPrompt::defaults());
    auto contents = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_EQ(contents(), torn);

    settings.setModelName("gpt-4o-mini");
    platform::JsonFileDefaultsStore reloaded(path);
    EXPECT_EQ(SettingsManager(reloaded, keychain).modelName(), "gpt-4o-mini");
    EXPECT_FALSE(contents().contains("sk-")) << "the key never goes to the settings file";
}

TEST(HotkeyConfigJson, RoundTripsAndRequiresEveryKey) {
    const HotkeyConfig config{14, 256, QString::fromUtf8("⌘E")};
    EXPECT_EQ(HotkeyConfig::fromJson(config.toJson()), config);
    EXPECT_EQ(HotkeyConfig::fromJson(R"({"displayName":"x","modifiers":4294967295,"keyCode":0,"more":1})"),
              (HotkeyConfig{0, 4294967295u, "x"}));
    for (const char* json : {R"({"keyCode":49,"modifiers":2048})", R"({"keyCode":49,"displayName":"x"})",
                             R"({"keyCode":"49","modifiers":2048,"displayName":"x"})",
                             R"({"keyCode":4294967296,"modifiers":2048,"displayName":"x"})",
                             R"({"keyCode":49.5,"modifiers":2048,"displayName":"x"})",
                             R"({"keyCode":49,"modifiers":2048,"displayName":null})", "[]", "x"}) {
        EXPECT_FALSE(HotkeyConfig::fromJson(json)) << json;
    }
}

}  // namespace
}  // namespace assistant
