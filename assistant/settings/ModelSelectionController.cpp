/*
 * Drives the model section over SettingsManager: fetchModels starts a fetch through the injected
 * fetcher, and complete applies its result to the list, the busy flag and the error. Each fetch
 * owns a Task whose context object and shared cancelled flag are dropped together on cancel, so
 * the transfer aborts and a late callback is ignored. A generation counter also drops results of
 * superseded fetches. The favourite and selection methods only edit the settings, and each setter
 * emits its signal only on a real change.
 */
#include "assistant/settings/ModelSelectionController.h"

#include "assistant/network/OpenAIEndpoint.h"
#include "assistant/settings/SettingsManager.h"
#include "platform/ConsoleLog.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

namespace assistant {

// A running fetch. Destroying the context aborts the transfer; the flag stops a completion that is
// already on its way.
struct ModelSelectionController::Task {
    // The fetcher's transfer is tied to this object; destroying it aborts the transfer.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    // Shared with the fetch callback, which can outlive this Task.
    std::shared_ptr<bool> cancelled = std::make_shared<bool>(false);

    void cancel() {
        *cancelled = true;
        // Resetting destroys the context after the flag is set.
        context.reset();
    }
};

ModelSelectionController::ModelSelectionController(SettingsManager& settings, ModelListFetcher fetcher, QObject* parent)
    : QObject(parent), settings_(settings), fetcher_(std::move(fetcher)) {}

ModelListFetcher ModelSelectionController::networkFetcher(QNetworkAccessManager& session) {
    // Captures the session by reference, so the session must outlive every copy of the returned
    // function.
    return [&session](const QString& baseURL, const QString& apiKey, QObject* context,
                      std::function<void(const ModelListResult&)> completion) {
        AIService::fetchModels(session, baseURL, apiKey, context, std::move(completion));
    };
}

ModelSelectionController::~ModelSelectionController() {
    // Cancelling here keeps a pending callback from reaching a destroyed controller.
    if (task_) task_->cancel();
}

bool ModelSelectionController::canFetchModels() const {
    // Untrimmed checks, so a key of spaces passes and the request itself decides.
    return !settings_.apiKey().isEmpty() && !settings_.apiBaseURL().isEmpty();
}

QString ModelSelectionController::modelListURLText(const QString& baseURL) {
    return openai::normalizedBaseURL(baseURL) + QStringLiteral("/models");
}

void ModelSelectionController::fetchModels() {
    if (!canFetchModels()) return;
    if (task_) task_->cancel();
    // The counter rises before the request. After fetch 1 and then fetch 2, a result tagged 1
    // meets fetchGeneration_ 2 and is only logged.
    const qint64 generation = ++fetchGeneration_;
    setIsFetchingModels(true);
    setFetchError(std::nullopt);

    const QString baseURL = settings_.apiBaseURL();
    const QString apiKey = settings_.apiKey();
    platform::logLine(QStringLiteral("[zarvo] Fetching models from: ") + modelListURLText(baseURL));

    task_ = std::make_unique<Task>();
    // The QPointer covers deletion of the controller, in addition to the cancelled flag.
    QPointer<ModelSelectionController> self(this);
    std::shared_ptr<bool> cancelled = task_->cancelled;
    // The callback holds only the flag and the QPointer, not the Task, so replacing task_ frees
    // the old context.
    fetcher_(baseURL, apiKey, task_->context.get(), [self, cancelled, generation](const ModelListResult& result) {
        if (*cancelled || !self) return;
        self->complete(generation, result);
    });
}

void ModelSelectionController::complete(qint64 generation, const ModelListResult& result) {
    const bool current = generation == fetchGeneration_;
    if (const QStringList* models = std::get_if<QStringList>(&result)) {
        const QStringList listed = withoutOverlongIds(*models);
        // For example, 10 fetched ids with 2 over 256 characters give 8 listed and an overlong
        // count of 2.
        const qsizetype overlong = models->size() - listed.size();
        platform::logLine(QStringLiteral("[zarvo] Fetched ") + QString::number(listed.size()) +
                          QStringLiteral(" models"));
        if (overlong > 0) {
            platform::logLine(QStringLiteral("[zarvo] Left out %1 model ids longer than %2 characters")
                                  .arg(overlong)
                                  .arg(kMaxModelIdLength));
        }
        // Stale results are still logged but change no state.
        if (!current) return;
        setAvailableModels(displayOrder(listed), overlong);
        setIsFetchingModels(false);
        // A successful fetch fills an empty current model with the first favourite.
        if (settings_.modelName().isEmpty() && !settings_.favoriteModels().isEmpty()) {
            settings_.setModelName(settings_.favoriteModels().first());
        }
        return;
    }
    const RequestFailure& failure = std::get<RequestFailure>(result);
    // Cancellations of this controller's own fetches are stopped by the flag. Any that arrive here
    // come from the fetcher.
    if (failure.isCancellation()) {
        // Not ours (ours never get here): end the busy state without an error to show.
        if (current) setIsFetchingModels(false);
        return;
    }
    platform::logLine(QStringLiteral("[zarvo] Fetch models error: ") + failure.localizedDescription());
    if (!current) return;
    setFetchError(failure.localizedDescription());
    setIsFetchingModels(false);
}

QStringList ModelSelectionController::withoutOverlongIds(const QStringList& models) {
    const auto overlong = [](const QString& id) { return id.size() > kMaxModelIdLength; };
    // When nothing is too long, the list is returned as it is, with no copy to filter.
    if (std::none_of(models.begin(), models.end(), overlong)) return models;
    QStringList kept = models;
    kept.removeIf(overlong);
    return kept;
}

QStringList ModelSelectionController::displayOrder(const QStringList& models) const {
    QStringList ordered = settings_.orderedModels(models);
    // The favourites all come first; a later copy of one is dropped.
    const QStringList& favoriteList = settings_.favoriteModels();
    const QSet<QString> favorites(favoriteList.begin(), favoriteList.end());
    QSet<QString> seen;
    qsizetype at = 0;
    // Only the leading run of favourites is scanned. For ["a","b","a","c"] with favourites a and
    // b: a and b are kept, the second a is removed, and c ends the loop, giving ["a","b","c"].
    while (at < ordered.size() && favorites.contains(ordered[at])) {
        if (seen.contains(ordered[at])) {
            ordered.removeAt(at);
        } else {
            seen.insert(ordered[at++]);
        }
    }
    return ordered;
}

void ModelSelectionController::invalidateModelLibrary() {
    setAvailableModels({}, 0);
    setFetchError(std::nullopt);
    // Cancel never touches the busy flag, so it is cleared explicitly afterwards.
    if (task_) task_->cancel();
    setIsFetchingModels(false);
}

void ModelSelectionController::cancelFetch() {
    // The busy flag stays as it is; the cancelled callback will never clear it.
    if (task_) task_->cancel();
}

void ModelSelectionController::addModel(const QString& modelId) {
    // An empty id would only clear the current model.
    if (modelId.isEmpty()) return;
    settings_.addFavoriteModel(modelId);
    const QString& current = settings_.modelName();
    // The current model stays when it is already a favourite. With current "x" a favourite, adding
    // "y" keeps "x"; with no current model, "y" becomes current.
    if (!current.isEmpty() && settings_.favoriteModels().contains(current)) return;
    settings_.setModelName(modelId);
}

void ModelSelectionController::removeFavorite(const QString& modelId) {
    settings_.removeFavoriteModel(modelId);
    // Removing a favourite other than the current model leaves the selection alone.
    if (settings_.modelName() != modelId) return;
    const QStringList& favorites = settings_.favoriteModels();
    settings_.setModelName(favorites.isEmpty() ? QString() : favorites.first());
}

void ModelSelectionController::selectModel(const QString& modelId) { settings_.setModelName(modelId); }

void ModelSelectionController::moveFavorites(const QList<int>& offsets, int destination) {
    settings_.moveFavoriteModels(offsets, destination);
}

void ModelSelectionController::setAvailableModels(const QStringList& value, qsizetype overlongCount) {
    // Both the list and the count are compared, so a change in either one emits the signal.
    if (availableModels_ == value && overlongModelCount_ == overlongCount) return;
    availableModels_ = value;
    overlongModelCount_ = overlongCount;
    emit availableModelsChanged();
}

void ModelSelectionController::setIsFetchingModels(bool value) {
    if (isFetchingModels_ == value) return;
    isFetchingModels_ = value;
    emit isFetchingModelsChanged();
}

void ModelSelectionController::setFetchError(const std::optional<QString>& value) {
    // Setting the same error or nullopt again emits nothing.
    if (fetchError_ == value) return;
    fetchError_ = value;
    emit fetchErrorChanged();
}

}  // namespace assistant
