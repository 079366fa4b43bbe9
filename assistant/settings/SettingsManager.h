// The settings of the assistant: endpoint, model, key, prompts, reasoning switch, favourite models.
//
// Every value is loaded once, when the object is made, without writing anything back: values still
// at their built-in defaults stay unstored until first changed. Every assignment notifies (the
// property's change signal) and then stores the new value at once, also when it equals the old one.
// The API key lives in the keyring, the rest in the defaults store. Main thread only.
#pragma once

#include "assistant/settings/CustomPrompt.h"
#include "assistant/settings/HotkeyConfig.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace platform {
class DefaultsStore;
class KeychainStore;
}  // namespace platform

namespace assistant {

class SettingsManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString apiBaseURL READ apiBaseURL WRITE setApiBaseURL NOTIFY apiBaseURLChanged)
    Q_PROPERTY(QString modelName READ modelName WRITE setModelName NOTIFY modelNameChanged)
    Q_PROPERTY(QString apiKey READ apiKey WRITE setApiKey NOTIFY apiKeyChanged)
    Q_PROPERTY(bool enableReasoning READ enableReasoning WRITE setEnableReasoning NOTIFY enableReasoningChanged)
    Q_PROPERTY(QStringList favoriteModels READ favoriteModels WRITE setFavoriteModels NOTIFY favoriteModelsChanged)

public:
    /// An OpenAI-style endpoint that serves the default model.
    static constexpr char kDefaultBaseURL[] = "https://api.openai.com/v1";
    static constexpr char kDefaultModelName[] = "gpt-4o";

    /// Store keys.
    static constexpr char kApiBaseURLKey[] = "apiBaseURL";
    static constexpr char kModelNameKey[] = "modelName";
    static constexpr char kApiKeyAccount[] = "apiKey";
    static constexpr char kCustomPromptsKey[] = "customPrompts";
    static constexpr char kEnableReasoningKey[] = "enableReasoning";
    static constexpr char kFavoriteModelsKey[] = "favoriteModels";
    static constexpr char kHotkeyConfigKey[] = "hotkeyConfig";

    /// Loads from the given stores, which must outlive the object.
    SettingsManager(platform::DefaultsStore& defaults, platform::KeychainStore& keychain,
                    QObject* parent = nullptr);

    const QString& apiBaseURL() const { return apiBaseURL_; }
    const QString& modelName() const { return modelName_; }
    const QString& apiKey() const { return apiKey_; }
    const QList<CustomPrompt>& customPrompts() const { return customPrompts_; }
    bool enableReasoning() const { return enableReasoning_; }
    const QStringList& favoriteModels() const { return favoriteModels_; }
    /// Loaded and kept; nothing reads or writes it.
    const HotkeyConfig& hotkeyConfig() const { return hotkeyConfig_; }

    void setApiBaseURL(const QString& value);
    void setModelName(const QString& value);
    void setApiKey(const QString& value);
    void setCustomPrompts(const QList<CustomPrompt>& value);
    void setEnableReasoning(bool value);
    void setFavoriteModels(const QStringList& value);

    /// Appends the id unless it is empty (no trimming) or already a favourite; nothing is stored then.
    void addFavoriteModel(const QString& modelId);
    /// Removes every entry equal to the id and stores the list, also when nothing was removed.
    void removeFavoriteModel(const QString& modelId);
    /// Takes out the entries at `offsets` (keeping their order) and puts them back as one block in
    /// front of the entry that stood at `destination` (at the end when `destination` is the
    /// length); offsets outside the list are ignored. Stores the list.
    void moveFavoriteModels(const QList<int>& offsets, int destination);
    /// The favourites that occur in `models`, in favourite order, then the rest of `models` in its
    /// own order. Changes nothing.
    QStringList orderedModels(const QStringList& models) const;

signals:
    void apiBaseURLChanged();
    void modelNameChanged();
    void apiKeyChanged();
    void customPromptsChanged();
    void enableReasoningChanged();
    void favoriteModelsChanged();

private:
    platform::DefaultsStore& defaults_;
    platform::KeychainStore& keychain_;

    QString apiBaseURL_;
    QString modelName_;
    QString apiKey_;
    QList<CustomPrompt> customPrompts_;
    bool enableReasoning_ = false;
    QStringList favoriteModels_;
    HotkeyConfig hotkeyConfig_;
};

}  // namespace assistant
