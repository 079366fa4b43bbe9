// The settings of the assistant: endpoint, model, key, prompts, reasoning switch, favourite models.
//
// Every value is loaded once, when the object is made, without writing anything back: values still
// at their built-in defaults stay unstored until first changed. Every assignment notifies (the
// property's change signal) and then stores the new value at once, also when it equals the old one.
// The API key lives in the keyring, the rest in the defaults store. Main thread only.
//
// The keyring is never waited for. The key is read in the background when the object is made (it
// reads as empty until then; isApiKeyLoaded() and apiKeyLoaded() tell); typing that comes first
// wins over what the keyring returns. A changed key is saved once the typing pauses for
// kApiKeySavePause, or at once by flushApiKey() (the settings window closing); at most one save is
// under way, and the last text typed is the one saved.
//
// What went wrong while keeping the settings (a settings file that could not be read, a write or a
// keyring call that failed) is kept as a problem, with a message for the user, until it is resolved
// by a later write or save that succeeds (a good write of the settings file resolves the unreadable
// file too); a settings window shows each problem once. When the settings file could not be read,
// the base URL starts empty instead of at the default, so that a key kept in the keyring never goes
// to an endpoint the user did not choose. The same holds for a settings file that another user
// could have put in place (the store reads nothing from it and writes nothing there); that is also
// said in the log.
#pragma once

#include "assistant/settings/CustomPrompt.h"
#include "assistant/settings/HotkeyConfig.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace platform {
class DefaultsStore;
class KeychainStore;
struct DefaultsStoreEvent;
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

    static constexpr std::chrono::milliseconds kApiKeySavePause{800};

    /// What can go wrong while keeping the settings, each kept with its message until resolved.
    enum class Problem {
        settingsFileUnreadable,
        settingsFileUntrusted,
        settingsNotSaved,
        apiKeyNotRead,
        apiKeyNotSaved
    };

    /// Loads from the given stores, which must outlive the object, and listens to the defaults
    /// store's events.
    SettingsManager(platform::DefaultsStore& defaults, platform::KeychainStore& keychain, QObject* parent = nullptr);
    /// Stops listening to the defaults store; keyring answers still on their way find no one.
    ~SettingsManager() override;

    const QString& apiBaseURL() const { return apiBaseURL_; }
    const QString& modelName() const { return modelName_; }
    const QString& apiKey() const { return apiKey_; }
    const QList<CustomPrompt>& customPrompts() const { return customPrompts_; }
    bool enableReasoning() const { return enableReasoning_; }
    const QStringList& favoriteModels() const { return favoriteModels_; }
    /// Loaded and kept; nothing reads or writes it.
    const HotkeyConfig& hotkeyConfig() const { return hotkeyConfig_; }

    /// Whether the keyring has answered the read of the key (or the key was typed before it did).
    bool isApiKeyLoaded() const { return apiKeyLoaded_; }
    /// Whether a typed key is still waiting for, or under way to, the keyring.
    bool hasUnsavedApiKey() const { return apiKeySaveTimer_.isActive() || apiKeySaveInFlight_; }
    /// Saves a key typed since the last save now instead of after the pause.
    void flushApiKey();
    /// The same, then calls `saved` once the keyring has answered every save of a typed key (at
    /// once when none waits), unless `context` is gone by then.
    void flushApiKey(QObject* context, std::function<void()> saved);

    /// The messages of the problems not yet resolved, in the order of Problem.
    QStringList problemMessages() const;
    /// The messages of the problems that no settings window has shown yet, which now count as shown.
    QStringList takeUnshownProblemMessages();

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
    /// The keyring answered the read of the key (once).
    void apiKeyLoaded();
    /// The keyring answered the save of the last key typed (saved or failed): no key waits any more.
    void apiKeySaveFinished();
    /// A problem came up or was resolved.
    void problemsChanged();

private:
    struct ProblemEntry {
        QString message;
        bool shown = false;
    };

    void storeEvent(const platform::DefaultsStoreEvent& event);
    void saveApiKey();
    void raise(Problem problem, const QString& message);
    void resolve(Problem problem);

    platform::DefaultsStore& defaults_;
    platform::KeychainStore& keychain_;

    QString apiBaseURL_;
    QString modelName_;
    QString apiKey_;
    QList<CustomPrompt> customPrompts_;
    bool enableReasoning_ = false;
    QStringList favoriteModels_;
    HotkeyConfig hotkeyConfig_;

    bool settingsFileNotRead_ = false;
    bool apiKeyLoaded_ = false;
    QTimer apiKeySaveTimer_;
    bool apiKeySaveInFlight_ = false;
    bool apiKeySaveAgain_ = false;
    QMap<Problem, ProblemEntry> problems_;
};

}  // namespace assistant
