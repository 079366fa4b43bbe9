/*
 * Holds the assistant's settings in memory: the constructor loads them from the defaults store and
 * the keyring, and each setter writes its change back. The defaults store reports outcomes through
 * storeEvent and the keyring through KeychainHelper callbacks; both feed raise and resolve, which
 * keep problems_ keyed by Problem with a shown flag for the settings window. The API key takes the
 * path setApiKey, then the single-shot timer or flushApiKey, then saveApiKey, which keeps one
 * keyring call out at a time and sends the newer text once that call is answered.
 */
#include "assistant/settings/SettingsManager.h"

#include "assistant/settings/KeychainHelper.h"
#include "assistant/settings/ListMove.h"
#include "platform/ConsoleLog.h"
#include "platform/DefaultsStore.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_set>

namespace assistant {

namespace {

// Store keys are ASCII constants, so Latin-1 conversion keeps them as they are.
QString key(const char* name) { return QString::fromLatin1(name); }

/// Why a file or folder is not trusted, as the settings window says it.
QString inWindowLanguage(const platform::Distrust& why) {
    // With no link the text is the subject word, the path and a trailing space before the reason;
    // with a link, the link in parentheses follows the path directly.
    QString what =
        why.subject == platform::Distrust::Subject::file ? QString::fromUtf8("文件 ") : QString::fromUtf8("文件夹 ");
    // A path is set off from the words after it by a space; the link it was reached by, in
    // parentheses, needs none.
    what += why.reachedBy.isEmpty() ? why.path + QLatin1Char(' ')
                                    : QString::fromUtf8("%1（经由 %2）").arg(why.path, why.reachedBy);
    switch (why.reason) {
        case platform::Distrust::Reason::belongsToAnotherUser: return what + QString::fromUtf8("属于其他用户");
        case platform::Distrust::Reason::writableByOthers: return what + QString::fromUtf8("可被其他用户写入");
        case platform::Distrust::Reason::cannotBeExamined:
            // Here the reason comes first, so the trailing space after a bare path is trimmed
            // before the text is wrapped.
            return QString::fromUtf8("无法检查%1（%2）").arg(what.trimmed(), why.systemError);
    }
    // Reached only for a reason value outside the enumerators.
    return what.trimmed();
}

/// The event's reason as the settings window says it: its own words for a distrust, the system's
/// or the store's otherwise.
QString reasonInWindow(const platform::DefaultsStoreEvent& event) {
    return event.distrust ? inWindowLanguage(*event.distrust) : event.reason;
}

}  // namespace

SettingsManager::SettingsManager(platform::DefaultsStore& defaults, platform::KeychainStore& keychain, QObject* parent)
    : QObject(parent), defaults_(defaults), keychain_(keychain) {
    // Tells at once of a file that could not be read.
    defaults_.setEventListener([this](const platform::DefaultsStoreEvent& event) { storeEvent(event); });

    // Without the file (unreadable, or not to be trusted), the endpoint the key was meant for is
    // unknown: no default stands in for it.
    const QString baseURLDefault = settingsFileNotRead_ ? QString() : QString::fromLatin1(kDefaultBaseURL);
    // settingsFileNotRead_ is set only in storeEvent, so the listener must be in place before this
    // choice for a bad file to leave the URL empty; a value the store returns wins over either
    // default.
    apiBaseURL_ = defaults_.string(key(kApiBaseURLKey)).value_or(baseURLDefault);
    modelName_ = defaults_.string(key(kModelNameKey)).value_or(QString::fromLatin1(kDefaultModelName));

    // Each setApiKey restarts this single-shot timer: with keystrokes at 0, 300 and 600 ms and the
    // 800 ms pause, one save runs, at 1400 ms.
    apiKeySaveTimer_.setSingleShot(true);
    apiKeySaveTimer_.setInterval(kApiKeySavePause);
    connect(&apiKeySaveTimer_, &QTimer::timeout, this, &SettingsManager::saveApiKey);
    KeychainHelper::read(
        keychain_, key(kApiKeyAccount), this, [this](std::optional<QString> text, std::optional<QString> error) {
            // A read error is raised even when the key was already typed.
            if (error) {
                // Without a keyring, a key typed now cannot be kept past this session either.
                raise(Problem::apiKeyNotRead,
                      QString::fromUtf8("无法从钥匙串读取 API 密钥：%1。钥匙串不可用时，API 密钥只在本次会话中有效。")
                          .arg(*error));
            }
            if (apiKeyLoaded_) return;  // typed first
            apiKeyLoaded_ = true;
            // A missing key, or one equal to the current text, emits no apiKeyChanged;
            // apiKeyLoaded is still emitted once.
            if (text && *text != apiKey_) {
                apiKey_ = *text;
                emit apiKeyChanged();
            }
            emit apiKeyLoaded();
        });
    enableReasoning_ = defaults_.boolean(key(kEnableReasoningKey)).value_or(false);
    favoriteModels_ = defaults_.stringList(key(kFavoriteModelsKey)).value_or(QStringList());

    // A stored list that fails to decode falls back to the built-in prompts like a missing one; a
    // decoded empty list stays empty.
    std::optional<QList<CustomPrompt>> prompts;
    if (std::optional<QByteArray> stored = defaults_.data(key(kCustomPromptsKey))) {
        prompts = CustomPrompt::decodeList(*stored);
    }
    customPrompts_ = prompts ? *prompts : CustomPrompt::defaults();

    if (std::optional<QByteArray> stored = defaults_.data(key(kHotkeyConfigKey))) {
        // Absent data leaves the member default-constructed; data that does not parse gives the
        // same default.
        hotkeyConfig_ = HotkeyConfig::fromJson(*stored).value_or(HotkeyConfig());
    }
}

// Clears the listener so the store no longer calls storeEvent on a destroyed object.
SettingsManager::~SettingsManager() { defaults_.setEventListener(nullptr); }

void SettingsManager::setApiBaseURL(const QString& value) {
    apiBaseURL_ = value;
    emit apiBaseURLChanged();
    defaults_.setString(key(kApiBaseURLKey), value);
}

void SettingsManager::setModelName(const QString& value) {
    modelName_ = value;
    emit modelNameChanged();
    defaults_.setString(key(kModelNameKey), value);
}

void SettingsManager::setApiKey(const QString& value) {
    apiKey_ = value;
    // Typing counts as the load: the flag makes the keyring's later answer leave apiKey_ alone,
    // and apiKeyLoaded fires here only if the keyring has not answered yet.
    const bool firstLoad = !apiKeyLoaded_;
    apiKeyLoaded_ = true;
    emit apiKeyChanged();
    if (firstLoad) emit apiKeyLoaded();
    apiKeySaveTimer_.start();
}

void SettingsManager::flushApiKey() {
    // An idle timer means no key was typed since the last save began, so nothing is sent.
    if (!apiKeySaveTimer_.isActive()) return;
    // Stopping first keeps the timer from firing a second save of the same text.
    apiKeySaveTimer_.stop();
    saveApiKey();
}

void SettingsManager::flushApiKey(QObject* context, std::function<void()> saved) {
    flushApiKey();
    // With no save pending or under way, the callback runs synchronously.
    if (!hasUnsavedApiKey()) return saved();
    // The connection is held in a shared_ptr so the lambda can disconnect itself on the first
    // apiKeySaveFinished; if context is destroyed first, Qt drops the connection and saved never
    // runs.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &SettingsManager::apiKeySaveFinished, context, [connection, saved = std::move(saved)] {
        disconnect(*connection);
        saved();
    });
}

void SettingsManager::saveApiKey() {
    if (apiKeySaveInFlight_) {
        apiKeySaveAgain_ = true;  // the text typed since goes once this save is answered
        return;
    }
    apiKeySaveInFlight_ = true;
    KeychainHelper::save(keychain_, key(kApiKeyAccount), apiKey_, this, [this](const std::optional<QString>& error) {
        // Cleared before the repeat below, which would otherwise only set apiKeySaveAgain_ again.
        apiKeySaveInFlight_ = false;
        if (error) {
            // The key is still held in memory: it lasts until zarvo quits.
            raise(Problem::apiKeyNotSaved,
                  QString::fromUtf8(
                      "API 密钥未能保存到钥匙串：%1。API 密钥只在本次会话中有效，退出 zarvo 后需要重新填写。")
                      .arg(*error));
        } else {
            resolve(Problem::apiKeyNotSaved);
        }
        // The repeat sends apiKey_ as it is now, so only the latest text is saved however many
        // edits came during the call.
        if (apiKeySaveAgain_) {
            apiKeySaveAgain_ = false;
            saveApiKey();
        }
        // While a repeat is under way or the timer runs again, the signal waits for that later
        // answer.
        if (!hasUnsavedApiKey()) emit apiKeySaveFinished();
    });
}

void SettingsManager::storeEvent(const platform::DefaultsStoreEvent& event) {
    using Kind = platform::DefaultsStoreEvent::Kind;
    switch (event.kind) {
        case Kind::unreadableKeptAside:
            // Each unreadable or untrusted case sets the flag the constructor uses to leave the
            // base URL empty.
            settingsFileNotRead_ = true;
            raise(Problem::settingsFileUnreadable,
                  QString::fromUtf8("设置文件无法读取，已原样另存为 %1。各项设置已恢复默认，请重新填写 API 基础地址。")
                      .arg(event.path));
            break;
        case Kind::unreadableLeftInPlace:
            settingsFileNotRead_ = true;
            raise(Problem::settingsFileUnreadable,
                  QString::fromUtf8("设置文件 %1 无法读取，也无法移到一旁（%2）。各项设置已恢复默认，更改不会保存。")
                      .arg(event.path, event.reason));
            break;
        case Kind::untrusted:
            settingsFileNotRead_ = true;
            platform::logLine(QStringLiteral("[zarvo] Settings file %1 not used: %2; nothing is read from or "
                                             "written there until it is the user's own.")
                                  .arg(event.path, event.reason));
            // No event here resolves this problem, so it lasts for the object's life.
            raise(Problem::settingsFileUntrusted,
                  QString::fromUtf8("设置文件 %1 不可信（%2），既不读取也不写入。各项设置已恢复默认，更改不会保存；"
                                    "API 密钥仍保存在钥匙串中。")
                      .arg(event.path, reasonInWindow(event)));
            break;
        case Kind::notSaved:
            // Stays until a later saved event.
            raise(Problem::settingsNotSaved, QString::fromUtf8("设置未能保存：%1").arg(reasonInWindow(event)));
            break;
        case Kind::saved:
            // The file is readable again: what was kept aside no longer stands in the way.
            resolve(Problem::settingsNotSaved);
            resolve(Problem::settingsFileUnreadable);
            break;
    }
}

void SettingsManager::raise(Problem problem, const QString& message) {
    const auto found = problems_.constFind(problem);
    // The same message again changes nothing and keeps its shown flag; a different message
    // replaces the entry with shown false, so a settings window shows it anew.
    if (found != problems_.constEnd() && found->message == message) return;  // already known
    problems_.insert(problem, {message, false});
    emit problemsChanged();
}

void SettingsManager::resolve(Problem problem) {
    // remove returns how many entries went, so an unknown problem emits nothing.
    if (problems_.remove(problem) > 0) emit problemsChanged();
}

QStringList SettingsManager::problemMessages() const {
    QStringList messages;
    for (const ProblemEntry& entry : problems_) messages.append(entry.message);
    return messages;
}

QStringList SettingsManager::takeUnshownProblemMessages() {
    QStringList messages;
    // Iterates by reference so the shown flag is written into the map itself.
    for (ProblemEntry& entry : problems_) {
        if (entry.shown) continue;
        entry.shown = true;
        messages.append(entry.message);
    }
    return messages;
}

void SettingsManager::setCustomPrompts(const QList<CustomPrompt>& value) {
    customPrompts_ = value;
    emit customPromptsChanged();
    defaults_.setData(key(kCustomPromptsKey), CustomPrompt::encodeList(value));
}

void SettingsManager::setEnableReasoning(bool value) {
    enableReasoning_ = value;
    emit enableReasoningChanged();
    defaults_.setBoolean(key(kEnableReasoningKey), value);
}

void SettingsManager::setFavoriteModels(const QStringList& value) {
    favoriteModels_ = value;
    emit favoriteModelsChanged();
    defaults_.setStringList(key(kFavoriteModelsKey), value);
}

void SettingsManager::addFavoriteModel(const QString& modelId) {
    if (modelId.isEmpty() || favoriteModels_.contains(modelId)) return;
    QStringList updated = favoriteModels_;
    updated.append(modelId);
    setFavoriteModels(updated);
}

void SettingsManager::removeFavoriteModel(const QString& modelId) {
    QStringList updated = favoriteModels_;
    // removeAll drops every copy, since setFavoriteModels accepts duplicates.
    updated.removeAll(modelId);
    setFavoriteModels(updated);
}

void SettingsManager::moveFavoriteModels(const QList<int>& offsets, int destination) {
    setFavoriteModels(movedEntries(favoriteModels_, offsets, destination));
}

QStringList SettingsManager::orderedModels(const QStringList& models) const {
    if (favoriteModels_.isEmpty()) return models;
    // Sets of the favourites only, over a plain hash of the text: a list of a million ids costs one
    // quick pass (Qt's string hash takes several times as long, long enough to be felt).
    const auto text = [](const QString& string) {
        // The views point into the strings of favoriteModels_ and models, which stay alive and
        // unchanged for this call.
        return std::u16string_view(reinterpret_cast<const char16_t*>(string.utf16()),
                                   static_cast<std::size_t>(string.size()));
    };
    std::unordered_set<std::u16string_view> favorites;
    for (const QString& favorite : favoriteModels_) favorites.insert(text(favorite));
    std::unordered_set<std::u16string_view> listedFavorites;
    for (const QString& model : models) {
        // Inserting the view found in favorites keeps this set pointing into favoriteModels_.
        if (auto found = favorites.find(text(model)); found != favorites.end()) listedFavorites.insert(*found);
    }
    // No favourite occurs in models, so its order is returned unchanged.
    if (listedFavorites.empty()) return models;
    QStringList result;
    result.reserve(models.size() + favoriteModels_.size());
    // A favourite listed twice in favoriteModels_ is appended twice. Example: favourites [b, x]
    // and models [a, b, c, b] give [b, a, c], since every b in models is skipped below.
    for (const QString& favorite : favoriteModels_) {
        if (listedFavorites.contains(text(favorite))) result.append(favorite);
    }
    for (const QString& model : models) {
        if (!listedFavorites.contains(text(model))) result.append(model);
    }
    return result;
}

}  // namespace assistant
