#include "assistant/settings/SettingsManager.h"

#include "assistant/settings/KeychainHelper.h"
#include "assistant/settings/ListMove.h"
#include "platform/DefaultsStore.h"

#include <QSet>

#include <algorithm>

namespace assistant {

namespace {
QString key(const char* name) { return QString::fromLatin1(name); }
}  // namespace

SettingsManager::SettingsManager(platform::DefaultsStore& defaults, platform::KeychainStore& keychain,
                                 QObject* parent)
    : QObject(parent), defaults_(defaults), keychain_(keychain) {
    apiBaseURL_ = defaults_.string(key(kApiBaseURLKey)).value_or(QString::fromLatin1(kDefaultBaseURL));
    modelName_ = defaults_.string(key(kModelNameKey)).value_or(QString::fromLatin1(kDefaultModelName));
    apiKey_ = KeychainHelper::read(keychain_, key(kApiKeyAccount)).value_or(QString());
    enableReasoning_ = defaults_.boolean(key(kEnableReasoningKey)).value_or(false);
    favoriteModels_ = defaults_.stringList(key(kFavoriteModelsKey)).value_or(QStringList());

    std::optional<QList<CustomPrompt>> prompts;
    if (std::optional<QByteArray> stored = defaults_.data(key(kCustomPromptsKey))) {
        prompts = CustomPrompt::decodeList(*stored);
    }
    customPrompts_ = prompts ? *prompts : CustomPrompt::defaults();

    if (std::optional<QByteArray> stored = defaults_.data(key(kHotkeyConfigKey))) {
        hotkeyConfig_ = HotkeyConfig::fromJson(*stored).value_or(HotkeyConfig());
    }
}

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
    emit apiKeyChanged();
    KeychainHelper::save(keychain_, key(kApiKeyAccount), value);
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
    updated.removeAll(modelId);
    setFavoriteModels(updated);
}

void SettingsManager::moveFavoriteModels(const QList<int>& offsets, int destination) {
    setFavoriteModels(movedEntries(favoriteModels_, offsets, destination));
}

QStringList SettingsManager::orderedModels(const QStringList& models) const {
    const QSet<QString> listed(models.begin(), models.end());
    QStringList result;
    for (const QString& favorite : favoriteModels_) {
        if (listed.contains(favorite)) result.append(favorite);
    }
    const QSet<QString> first(result.begin(), result.end());
    for (const QString& model : models) {
        if (!first.contains(model)) result.append(model);
    }
    return result;
}

}  // namespace assistant
