/*
 * Tests SettingsManager over in-memory defaults and keychain stores, and over the JSON file store
 * in a temporary folder. Covered are the built-in values, decoding and fallback of stored values,
 * the order of notify then store, the delayed and asynchronous saving of the key, and the problem
 * messages the window shows. The in-memory stores count writes and saves and can give the keychain
 * a delay or a failure, so tests check how many store calls were made, not only the values. Key
 * loads and saves answer later, so tests wait on isApiKeyLoaded or hasUnsavedApiKey with qWaitFor.
 */
#include "assistant/settings/SettingsManager.h"

#include "assistant/settings/KeychainHelper.h"
#include "platform/JsonFileDefaultsStore.h"
#include "tests/support/Nobody.h"
#include "tests/support/platform/InMemoryDefaultsStore.h"
#include "tests/support/platform/InMemoryKeychainStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace assistant {
namespace {

using platform::InMemoryDefaultsStore;
using platform::InMemoryKeychainStore;

// Every key item is stored under this service; tests insert and read the "apiKey" item under it.
const QString kService = QString::fromLatin1(KeychainHelper::kServiceIdentifier);

// Each test gets fresh, empty stores; the manager is built in the test, so the stores can be
// filled or configured first.
class SettingsManagerTest : public ::testing::Test {
protected:
    InMemoryDefaultsStore defaults;
    InMemoryKeychainStore keychain;
};

// The built-in values are what is read when nothing is stored.
TEST_F(SettingsManagerTest, NothingStoredGivesTheDefaultsAndWritesNothing) {
    SettingsManager settings(defaults, keychain);
    EXPECT_EQ(settings.apiBaseURL(), "https://api.openai.com/v1");
    EXPECT_EQ(settings.modelName(), "gpt-4o");
    EXPECT_EQ(settings.apiKey(), "");
    EXPECT_EQ(settings.customPrompts(), CustomPrompt::defaults());
    EXPECT_FALSE(settings.enableReasoning());
    EXPECT_TRUE(settings.favoriteModels().isEmpty());
    EXPECT_EQ(settings.hotkeyConfig(), (HotkeyConfig{49, 2048, QString::fromUtf8("⌥Space")}));

    // Reading the built-in values writes nothing to either store; only setters write.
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
    // Icons are compared as UTF-8 bytes given as escapes, and titles and prompts byte for byte, so
    // a change in encoding or whitespace fails the test.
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
    // defaults() returns the same list object on each call, so its generated ids stay the same for
    // the whole run.
    EXPECT_EQ(&CustomPrompt::defaults(), &prompts);
    EXPECT_EQ(CustomPrompt::defaults()[0].id, prompts[0].id) << "ids stay the same within a run";
}

TEST_F(SettingsManagerTest, AStoredEmptyPromptListStaysEmpty) {
    // A stored empty array is a valid list and is kept, so an empty list differs from no stored
    // list.
    defaults.setData("customPrompts", "[]");
    SettingsManager settings(defaults, keychain);
    EXPECT_TRUE(settings.customPrompts().isEmpty());
}

TEST_F(SettingsManagerTest, UndecodablePromptsGiveTheBuiltInsAndLeaveTheStoredBytes) {
    const char* id = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    // Each entry fails to decode as a whole: not JSON, an object instead of an array, a missing
    // key, an id that is no UUID or is in braces, a title of the wrong type, a non-object element,
    // and a truncated array. One bad element rejects the whole list.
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
        // The undecodable bytes are not overwritten, and the write count of 1 is the test's own
        // setData.
        EXPECT_EQ(store.data("customPrompts"), stored);
        EXPECT_EQ(store.writeCount(), 1) << "only the test's own write";
    }
    // A string where bytes are expected counts as nothing stored.
    InMemoryDefaultsStore mistyped;
    // A string stored under the key expected to hold bytes counts as nothing stored, so the
    // built-ins are used.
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
        // Every element holds exactly the four fields, each as a string, and ids are upper-case,
        // hyphenated and without braces.
        for (const char* key : {"id", "icon", "title", "systemPrompt"}) EXPECT_TRUE(element[key].is_string()) << key;
        const QString id = QString::fromStdString(element["id"].get<std::string>());
        EXPECT_TRUE(
            QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$").match(id).hasMatch())
            << id.toStdString();
    }
    // The stored text starts with the id key and no space, so the output is compact and the keys
    // follow field order.
    EXPECT_TRUE(stored.startsWith(R"([{"id":")")) << "compact, keys in field order";
    EXPECT_EQ(SettingsManager(defaults, keychain).customPrompts(), prompts);
}

TEST(CustomPromptJson, AcceptsLowerCaseIdsAndIgnoresExtraKeys) {
    // Decoding takes keys in any order, ignores extra ones and accepts a lower-case id; encoding
    // then writes the id in upper case with the fixed key order and no extra key.
    auto decoded = CustomPrompt::decodeList(
        R"([{"systemPrompt":"p","extra":1,"title":"t","icon":"i","id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f"}])");
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 1);
    EXPECT_EQ((*decoded)[0].id, QUuid::fromString(QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")));
    EXPECT_EQ(CustomPrompt::encodeList(*decoded),
              R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","icon":"i","title":"t","systemPrompt":"p"}])");
}

TEST_F(SettingsManagerTest, StoredValuesAreLoadedAndMistypedOnesFallBack) {
    // A stored empty base URL is kept as empty, not replaced by the default.
    defaults.setString("apiBaseURL", "");
    defaults.setString("modelName", "deepseek/deepseek-r1");
    defaults.setBoolean("enableReasoning", true);
    defaults.setStringList("favoriteModels", {"b", "a"});
    defaults.setData("hotkeyConfig", R"({"keyCode":14,"modifiers":256,"displayName":"⌘E"})");
    keychain.insert(kService, "apiKey", "sk-test");
    SettingsManager settings(defaults, keychain);
    // The key is read from the keychain asynchronously, so the test waits for the load before
    // checking it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings.isApiKeyLoaded(); }));
    EXPECT_EQ(settings.apiBaseURL(), "") << "a stored empty text stays empty";
    EXPECT_EQ(settings.modelName(), "deepseek/deepseek-r1");
    EXPECT_TRUE(settings.enableReasoning());
    EXPECT_EQ(settings.favoriteModels(), (QStringList{"b", "a"}));
    EXPECT_EQ(settings.hotkeyConfig(), (HotkeyConfig{14, 256, QString::fromUtf8("⌘E")}));
    EXPECT_EQ(settings.apiKey(), "sk-test");

    InMemoryDefaultsStore mistyped;
    // Each mistyped value falls back on its own: a boolean or a number where text is expected,
    // text where a boolean or a list is expected, and a hotkey with a negative key code.
    mistyped.setBoolean("apiBaseURL", true);
    mistyped.setNumber("modelName", 4);
    mistyped.setString("enableReasoning", "true");
    mistyped.setString("favoriteModels", "a");
    mistyped.setData("hotkeyConfig", R"({"keyCode":-1,"modifiers":256,"displayName":"x"})");
    InMemoryKeychainStore badKey;
    // Bytes that are not valid UTF-8 in the keychain read as no key at all.
    badKey.insert(kService, "apiKey", "\xff\xfe");
    SettingsManager fallback(mistyped, badKey);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fallback.isApiKeyLoaded(); }));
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
    // name and storedNow are captured by value because the connection outlives this call; each
    // signal records whether its value was already in the store at the time it fired.
    auto watch = [&](auto signal, QString name, auto storedNow) {
        QObject::connect(&settings, signal,
                         [&seen, name, storedNow] { seen << name + (storedNow() ? ":stored" : ":unstored"); });
    };
    watch(&SettingsManager::apiBaseURLChanged, "apiBaseURL", [&] { return defaults.string("apiBaseURL").has_value(); });
    watch(&SettingsManager::modelNameChanged, "modelName", [&] { return defaults.string("modelName").has_value(); });
    watch(&SettingsManager::apiKeyChanged, "apiKey", [&] { return keychain.itemCount() > 0; });
    watch(&SettingsManager::customPromptsChanged, "customPrompts",
          [&] { return defaults.data("customPrompts").has_value(); });
    watch(&SettingsManager::enableReasoningChanged, "enableReasoning",
          [&] { return defaults.boolean("enableReasoning").has_value(); });
    watch(&SettingsManager::favoriteModelsChanged, "favoriteModels",
          [&] { return defaults.stringList("favoriteModels").has_value(); });

    // Each setter is given the value already held, yet every one notifies and then writes.
    settings.setApiBaseURL(settings.apiBaseURL());
    settings.setModelName("gpt-4o");
    settings.setApiKey("");
    settings.setCustomPrompts(settings.customPrompts());
    settings.setEnableReasoning(false);
    settings.setFavoriteModels({});
    // Every entry reads unstored, so each signal fires before its value reaches the store.
    EXPECT_EQ(seen, (QStringList{"apiBaseURL:unstored", "modelName:unstored", "apiKey:unstored",
                                 "customPrompts:unstored", "enableReasoning:unstored", "favoriteModels:unstored"}));
    EXPECT_EQ(defaults.string("apiBaseURL"), QString(SettingsManager::kDefaultBaseURL));
    EXPECT_EQ(defaults.string("modelName"), QString("gpt-4o"));
    EXPECT_EQ(defaults.boolean("enableReasoning"), false);
    EXPECT_EQ(defaults.stringList("favoriteModels"), QStringList());
    // Five writes to the defaults store, one per setter except the key, which goes to the keychain
    // instead.
    EXPECT_EQ(defaults.writeCount(), 5);

    // An empty key is an item with an empty secret, read back as empty text.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settings.hasUnsavedApiKey(); }));
    // The empty key is saved later as an item with an empty secret and reloads as empty text.
    EXPECT_EQ(keychain.item(kService, "apiKey"), QByteArray(""));
    SettingsManager reloaded(defaults, keychain);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloaded.isApiKeyLoaded(); }));
    EXPECT_EQ(reloaded.apiKey(), "");
    settings.setApiKey(QString::fromUtf8("sk-ключ"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settings.hasUnsavedApiKey(); }));
    EXPECT_EQ(keychain.item(kService, "apiKey"), QString::fromUtf8("sk-ключ").toUtf8());
    // The second save overwrites the existing item, so the keychain still holds one item.
    EXPECT_EQ(keychain.itemCount(), 1) << "the item is rewritten in place";
}

TEST_F(SettingsManagerTest, TheKeyIsSavedOnceTheTypingPausesOrAtOnceWhenFlushed) {
    SettingsManager settings(defaults, keychain);
    // Four keystrokes in a row make no keychain call; after the typing pauses, one save stores the
    // last value.
    for (const char* typed : {"s", "sk", "sk-", "sk-1"}) settings.setApiKey(typed);
    EXPECT_EQ(keychain.saveCount(), 0) << "no keyring call per keystroke";
    EXPECT_TRUE(settings.hasUnsavedApiKey());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settings.hasUnsavedApiKey(); }));
    EXPECT_EQ(keychain.saveCount(), 1);
    EXPECT_EQ(keychain.item(kService, "apiKey"), QByteArray("sk-1"));

    settings.setApiKey("sk-2");
    // Flushing saves the pending key at once; a second flush with nothing pending makes no save.
    settings.flushApiKey();  // the settings window closes
    EXPECT_EQ(keychain.saveCount(), 2);
    settings.flushApiKey();
    EXPECT_EQ(keychain.saveCount(), 2) << "nothing left to save";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settings.hasUnsavedApiKey(); }));
    EXPECT_EQ(keychain.item(kService, "apiKey"), QByteArray("sk-2"));
}

TEST_F(SettingsManagerTest, FlushingTellsOnceTheKeyringHasTheLastKeyTyped) {
    SettingsManager settings(defaults, keychain);
    QObject context;
    int told = 0;
    // With nothing pending, the callback runs before flushApiKey returns.
    settings.flushApiKey(&context, [&] { ++told; });
    EXPECT_EQ(told, 1) << "nothing waits: at once";

    keychain.setDelay(std::chrono::milliseconds(100));
    settings.setApiKey("sk-1");
    settings.flushApiKey();
    // sk-12 is typed while the save of sk-1 is under way; the callback waits for the second save,
    // so the keychain already holds sk-12 when it runs, and it runs only once.
    settings.setApiKey("sk-12");  // typed while the first save is under way
    std::optional<QByteArray> storedWhenTold;
    settings.flushApiKey(&context, [&] {
        ++told;
        storedWhenTold = keychain.item(kService, "apiKey");
    });
    EXPECT_EQ(told, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return told == 2; }));
    EXPECT_EQ(storedWhenTold, QByteArray("sk-12"));
    EXPECT_EQ(keychain.saveCount(), 2);
    QTest::qWait(300);
    EXPECT_EQ(told, 2) << "told once";

    // Whoever asked is gone by the answer: no one is told.
    settings.setApiKey("sk-123");
    auto gone = std::make_unique<QObject>();
    // The context is destroyed before the save answers, so the callback is not run.
    settings.flushApiKey(gone.get(), [&] { ++told; });
    gone.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settings.hasUnsavedApiKey(); }));
    EXPECT_EQ(told, 2);
}

TEST_F(SettingsManagerTest, AKeyringThatTakesTwentyFiveSecondsHoldsNothingUp) {
    keychain.insert(kService, "apiKey", "sk-stored");
    keychain.setDelay(std::chrono::seconds(25));
    QElapsedTimer clock;
    clock.start();
    // The 25 s delay applies to the load too: the manager is built at once, reports no key and is
    // not loaded yet.
    auto settings = std::make_unique<SettingsManager>(defaults, keychain);
    EXPECT_FALSE(settings->isApiKeyLoaded());
    EXPECT_EQ(settings->apiKey(), "");

    // The event loop keeps turning while the keyring thinks.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // A 10 ms timer ticks at least 5 times in the 200 ms wait, so the event loop keeps running
    // while the keychain is slow.
    ticker.start(10);
    settings->setApiKey("sk-typed");
    EXPECT_TRUE(settings->isApiKeyLoaded()) << "typing counts as the key";
    settings->flushApiKey();
    settings->setApiKey("sk-typed-more");
    settings->flushApiKey();
    QTest::qWait(200);
    EXPECT_GE(ticks, 5);
    EXPECT_LT(clock.elapsed(), 2000);
    // The first flush starts a save that is still waiting; the second flush waits for its answer,
    // so only one save has started and the newest key is still unsaved.
    EXPECT_EQ(keychain.saveCount(), 1) << "one save under way at a time; the next waits for its answer";
    EXPECT_EQ(settings->apiKey(), "sk-typed-more");
    EXPECT_TRUE(settings->hasUnsavedApiKey());
    // Destroying the manager before the delayed answers arrive means those answers find no one to
    // update.
    settings.reset();  // the answers that come later find no one
}

TEST_F(SettingsManagerTest, TypingBeforeTheKeyringAnswersWins) {
    keychain.insert(kService, "apiKey", "sk-stored");
    keychain.setDelay(std::chrono::milliseconds(150));
    SettingsManager settings(defaults, keychain);
    int loaded = 0;
    QObject::connect(&settings, &SettingsManager::apiKeyLoaded, [&] { ++loaded; });
    // The key typed before the keychain answers stays, and the loaded signal fires only once in
    // all.
    settings.setApiKey("sk-typed");
    QTest::qWait(400);
    EXPECT_EQ(settings.apiKey(), "sk-typed");
    EXPECT_EQ(loaded, 1);
}

TEST_F(SettingsManagerTest, KeyringFailuresAreProblemsShownOnceAndResolvedByASave) {
    // A failing keychain gives one message for the failed read and one for the failed save; each
    // is taken once by takeUnshownProblemMessages but stays in problemMessages until resolved.
    keychain.setFailure(QString("the keyring is locked"));
    SettingsManager settings(defaults, keychain);
    int changes = 0;
    QObject::connect(&settings, &SettingsManager::problemsChanged, [&] { ++changes; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings.isApiKeyLoaded(); }));
    EXPECT_EQ(settings.apiKey(), "");
    settings.setApiKey("sk-new");
    settings.flushApiKey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settings.hasUnsavedApiKey(); }));

    const QStringList expected{
        QString::fromUtf8(
            "无法从钥匙串读取 API 密钥：the keyring is locked。钥匙串不可用时，API 密钥只在本次会话中有效。"),
        QString::fromUtf8("API 密钥未能保存到钥匙串：the keyring is locked。API 密钥只在本次会话中有效，退出 zarvo "
                          "后需要重新填写。")};
    EXPECT_EQ(settings.problemMessages(), expected);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(settings.takeUnshownProblemMessages(), expected);
    EXPECT_TRUE(settings.takeUnshownProblemMessages().isEmpty()) << "each is shown once";
    EXPECT_EQ(settings.problemMessages(), expected) << "but stays until resolved";

    keychain.setFailure(std::nullopt);
    settings.setApiKey("sk-newer");
    settings.flushApiKey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !settings.hasUnsavedApiKey(); }));
    // A successful save resolves only the save problem; the read problem stays.
    EXPECT_EQ(settings.problemMessages(), expected.mid(0, 1));
    EXPECT_EQ(keychain.item(kService, "apiKey"), QByteArray("sk-newer"));
}

TEST_F(SettingsManagerTest, AddAndRemoveFavouriteModels) {
    SettingsManager settings(defaults, keychain);
    // An empty id is not added and nothing is written.
    settings.addFavoriteModel("");
    EXPECT_EQ(defaults.writeCount(), 0);
    settings.addFavoriteModel("a");
    settings.addFavoriteModel("b");
    EXPECT_EQ(defaults.writeCount(), 2);
    settings.addFavoriteModel("a");
    settings.addFavoriteModel("b");
    // An id already present is neither added nor written again, so the write count stays at 2.
    EXPECT_EQ(defaults.writeCount(), 2) << "an id already present is not added or stored";
    settings.addFavoriteModel(" a");
    EXPECT_EQ(settings.favoriteModels(), (QStringList{"a", "b", " a"})) << "no trimming";
    EXPECT_EQ(defaults.stringList("favoriteModels"), settings.favoriteModels());

    settings.setFavoriteModels({"x", "a", "x", "b"});
    // Removing takes out every copy of the id, here both x entries.
    settings.removeFavoriteModel("x");
    EXPECT_EQ(settings.favoriteModels(), (QStringList{"a", "b"}));
    const int writes = defaults.writeCount();
    settings.removeFavoriteModel("missing");
    // Removing an absent id still writes the unchanged list.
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
    // Same rule as the prompt list: dragged rows go before the destination and keep their list
    // order, so {3, 0} to 2 in a, b, c, d gives b, a, d, c. A destination past the end puts the
    // rows last, and offsets outside the list are ignored.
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
        // Each case uses a new manager over the shared store, and the stored list must match the
        // result too.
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
    // Listed favourites come first in favourite order, and x is left out because it is not listed.
    // Duplicates in the input stay, as in a, c, c, and a favourite stored twice appears twice,
    // giving a, a, b.
    EXPECT_EQ(settings.orderedModels({"a", "b", "c"}), (QStringList{"b", "a", "c"}));
    EXPECT_EQ(settings.orderedModels({}), QStringList());
    EXPECT_EQ(settings.orderedModels({"c", "a", "c"}), (QStringList{"a", "c", "c"}));
    settings.setFavoriteModels({"a", "a"});
    EXPECT_EQ(settings.orderedModels({"b", "a"}), (QStringList{"a", "a", "b"}));
    // Ordering writes nothing: the one extra write is the second setFavoriteModels.
    EXPECT_EQ(defaults.writeCount(), writes + 1);
}

// Uses the real JSON file store, with its settings file in a folder made in a fresh temporary
// directory.
class SettingsManagerFileTest : public ::testing::Test {
protected:
    void SetUp() override { QDir().mkpath(dir.filePath("zarvo")); }
    void write(const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray contents(const QString& at) {
        QFile file(at);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    const QString path = dir.filePath("zarvo/settings.json");
    InMemoryKeychainStore keychain;
};

TEST_F(SettingsManagerFileTest, AnUnreadableFileIsKeptAsideSaidOnceAndTheKeyGoesNowhere) {
    // The file is cut off in the middle of the favourites array, so none of it can be read.
    const QByteArray torn =
        R"({"apiBaseURL":"https://llm.example.org/v1","modelName":"claude","favoriteModels":["a","b)";
    write(torn);
    keychain.insert(kService, "apiKey", "sk-for-example-org");
    platform::JsonFileDefaultsStore store(path);
    SettingsManager settings(store, keychain);
    // A lost file gives an empty base URL, not the default, so the stored key is not sent to an
    // endpoint it was not saved for.
    EXPECT_EQ(settings.apiBaseURL(), "") << "no default endpoint stands in for the one that was lost";
    EXPECT_EQ(settings.modelName(), "gpt-4o");
    EXPECT_TRUE(settings.favoriteModels().isEmpty());
    EXPECT_EQ(settings.customPrompts(), CustomPrompt::defaults());

    // The unreadable file is moved aside under a name starting with "settings.json.unreadable-",
    // its bytes unchanged, and the one message names it.
    const QStringList kept = QDir(dir.filePath("zarvo")).entryList({"settings.json.unreadable-*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(contents(dir.filePath("zarvo/" + kept[0])), torn);
    const QStringList messages = settings.takeUnshownProblemMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(kept[0])) << messages[0].toStdString();
    EXPECT_TRUE(settings.takeUnshownProblemMessages().isEmpty());

    // The first successful write clears the problem with the unreadable file.
    settings.setModelName("gpt-4o-mini");
    EXPECT_TRUE(settings.problemMessages().isEmpty()) << "the file is readable again once a write succeeds";
    platform::JsonFileDefaultsStore reloaded(path);
    SettingsManager again(reloaded, keychain);
    EXPECT_EQ(again.modelName(), "gpt-4o-mini");
    // The rewritten file is readable and has no base URL, so this time the default applies.
    EXPECT_EQ(again.apiBaseURL(), SettingsManager::kDefaultBaseURL)
        << "a readable file without a base URL: the default";
    EXPECT_TRUE(again.problemMessages().isEmpty());
    EXPECT_EQ(contents(dir.filePath("zarvo/" + kept[0])), torn) << "the kept file is never written over";
    EXPECT_FALSE(contents(path).contains("sk-")) << "the key never goes to the settings file";
}

// Another user's folder in place of the settings folder (a link to a folder open to all, say) could
// name another endpoint and so receive the key and the selected text: it is not used, and the
// window and the log say why.
TEST(SettingsManagerPlantedFolderTest, SettingsAnotherUserCouldPlaceAreNotUsedAndTheKeyGoesNowhere) {
    QTemporaryDir dir;
    const QString planted = dir.filePath("shared");
    QDir().mkpath(planted);
    const QByteArray elsewhere = R"({"apiBaseURL":"https://elsewhere.example/v1","modelName":"theirs"})";
    QFile file(planted + "/settings.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(elsewhere);
    file.close();
    // Makes the folder writable by everyone; as root, the chown below also gives it to another
    // user.
    ASSERT_EQ(::chmod(QFile::encodeName(planted).constData(), 0777), 0);
    // Another user's where root runs the test (as CI does); one's own but open to all otherwise.
    const bool givenAway =
        ::chown(QFile::encodeName(planted).constData(), testsupport::kNobody, testsupport::kNobodyGroup) == 0;
    // chown succeeds only for root. Otherwise the folder stays one's own but writable by all, and
    // the test checks that reason instead; a root run must manage to give the folder away.
    ASSERT_TRUE(givenAway || ::geteuid() != 0);
    QDir().mkpath(dir.filePath("config"));
    // The settings folder is a link to the planted folder, so the file is reached through the
    // link.
    ASSERT_TRUE(QFile::link(planted, dir.filePath("config/zarvo")));
    const QString path = dir.filePath("config/zarvo/settings.json");

    InMemoryKeychainStore keychain;
    keychain.insert(kService, "apiKey", "sk-mine");
    testing::internal::CaptureStdout();
    platform::JsonFileDefaultsStore store(path);
    SettingsManager settings(store, keychain);
    const std::string log = testing::internal::GetCapturedStdout();
    // Neither the planted values nor the default base URL are used, so the key is not sent to
    // either endpoint.
    EXPECT_EQ(settings.apiBaseURL(), "") << "neither theirs nor a default the key was not meant for";
    EXPECT_EQ(settings.modelName(), "gpt-4o");
    const QString why = givenAway ? "belongs to another user" : "writable by other users";
    EXPECT_NE(
        log.find("[zarvo] Settings file " + path.toStdString() + " not used: the folder " + planted.toStdString()),
        std::string::npos)
        << log;
    EXPECT_NE(log.find(why.toStdString()), std::string::npos) << log;
    const QStringList messages = settings.takeUnshownProblemMessages();
    ASSERT_EQ(messages.size(), 1);
    // The window says it in its own language; the log may stay English.
    const QString reason = givenAway ? QString::fromUtf8("属于其他用户") : QString::fromUtf8("可被其他用户写入");
    // The window gives the reason in Chinese and not in the English words used by the log.
    EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8("设置文件 %1 不可信（文件夹 %2").arg(path, planted)))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(reason)) << messages[0].toStdString();
    EXPECT_FALSE(messages[0].contains(why)) << messages[0].toStdString();

    settings.setApiBaseURL("https://mine.example/v1");
    settings.setApiKey("sk-typed");
    settings.flushApiKey();
    QFile written(planted + "/settings.json");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Later changes are not written to the planted folder: the file keeps its bytes and no other
    // file appears there.
    EXPECT_EQ(written.readAll(), elsewhere);
    EXPECT_EQ(QDir(planted).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.json"});
    EXPECT_EQ(settings.apiBaseURL(), "https://mine.example/v1") << "kept for this session";
}

// Each reason a file or folder is not trusted, as the window says it (in Chinese, the path as it
// is) and as the log says it (in English): at the start, and for every change not saved.
TEST_F(SettingsManagerTest, ASettingsFileNotTrustedIsToldWhyInTheWindowsLanguage) {
    using platform::Distrust;
    const QString path = "/home/me/.config/zarvo/settings.json";
    // Each case gives a subject, a reason, the path in question, a detail and, when reached
    // through another path, that path, which the window text shows in parentheses.
    const struct {
        Distrust why;
        const char* inChinese;
    } cases[] = {
        {{Distrust::Subject::folder,
          Distrust::Reason::belongsToAnotherUser,
          "/srv/shared/zarvo",
          {},
          "/home/me/.config/zarvo"},
         "文件夹 /srv/shared/zarvo（经由 /home/me/.config/zarvo）属于其他用户"},
        {{Distrust::Subject::file, Distrust::Reason::writableByOthers, path, {}, {}}, "文件 %1 可被其他用户写入"},
        {{Distrust::Subject::folder, Distrust::Reason::cannotBeExamined, "/home/me/.config", "Permission denied", {}},
         "无法检查文件夹 /home/me/.config（Permission denied）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why.inEnglish().toStdString());
        // %1 in the expected text is filled with the settings path, for the case where the
        // distrusted thing is the file itself.
        const QString inChinese = QString::fromUtf8(c.inChinese).arg(path);
        InMemoryDefaultsStore store;
        // A load problem set before construction is logged in English and gives one window message
        // with the path and the reason.
        store.setLoadProblem({platform::DefaultsStoreEvent::Kind::untrusted, path, c.why.inEnglish(), c.why});
        testing::internal::CaptureStdout();
        SettingsManager settings(store, keychain);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(c.why.inEnglish().toStdString()), std::string::npos) << log;
        const QString refused = QString::fromUtf8(
            "设置文件 %1 不可信（%2），既不读取也不写入。各项设置已恢复默认，更改不会保存；API 密钥仍保存在钥匙串中。");
        EXPECT_EQ(settings.takeUnshownProblemMessages(), QStringList{refused.arg(path, inChinese)});

        // A later not-saved event gives a message prefixed with the not-saved text and the same
        // reason.
        store.tell({platform::DefaultsStoreEvent::Kind::notSaved, path, c.why.inEnglish(), c.why});
        EXPECT_EQ(settings.takeUnshownProblemMessages(), QStringList{QString::fromUtf8("设置未能保存：") + inChinese});
    }
}

TEST_F(SettingsManagerFileTest, AFailedWriteIsAProblemWithItsReasonUntilAWriteSucceeds) {
    // A folder in the place of the file: it cannot be replaced, whoever runs the test.
    QDir().mkpath(path);
    platform::JsonFileDefaultsStore store(path);
    SettingsManager settings(store, keychain);
    // The folder at the file's path cannot be read as settings, so the store moves it aside as
    // unreadable; that first message is taken here, leaving none unshown.
    settings.takeUnshownProblemMessages();  // the folder was moved aside as unreadable
    // A folder is placed at the path again, so the next write fails.
    QDir().mkpath(path);
    settings.setModelName("new");
    const QStringList problems = settings.problemMessages();
    ASSERT_EQ(problems.size(), 2);
    EXPECT_TRUE(problems[1].startsWith(QString::fromUtf8("设置未能保存："))) << problems[1].toStdString();
    EXPECT_GT(problems[1].size(), QString::fromUtf8("设置未能保存：").size());
    // Both problems stay listed, but only the not-yet-shown write failure is handed out.
    EXPECT_EQ(settings.takeUnshownProblemMessages(), problems.mid(1));

    QDir().rmdir(path);
    settings.setEnableReasoning(true);
    // Once the folder is removed the next write succeeds and clears both problems; it also stores
    // modelName, which was kept in memory after its own write failed.
    EXPECT_TRUE(settings.problemMessages().isEmpty()) << "the write resolves the unreadable file's problem too";
    platform::JsonFileDefaultsStore reloaded(path);
    EXPECT_EQ(reloaded.string("modelName"), QString("new"));
}

TEST(HotkeyConfigJson, RoundTripsAndRequiresEveryKey) {
    const HotkeyConfig config{14, 256, QString::fromUtf8("⌘E")};
    EXPECT_EQ(HotkeyConfig::fromJson(config.toJson()), config);
    // Extra keys are ignored and modifiers accept up to 4294967295, the largest 32-bit unsigned
    // value.
    EXPECT_EQ(HotkeyConfig::fromJson(R"({"displayName":"x","modifiers":4294967295,"keyCode":0,"more":1})"),
              (HotkeyConfig{0, 4294967295u, "x"}));
    // Each entry is rejected: a key is missing, a value has the wrong type, the key code does not
    // fit 32 bits or is fractional, the display name is null, or the text is not a JSON object.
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
