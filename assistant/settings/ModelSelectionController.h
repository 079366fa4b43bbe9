// The model section of the settings window: the fetched model list with its busy flag and error,
// and the rules for choosing the current model and editing the favourites. Ids no real model has
// (longer than kMaxModelIdLength) are left out of the list.
//
// Each fetch has a generation. A fetch that is cancelled (by a newer fetch, an edit of the key or
// base URL, or the window closing) changes nothing when its result still arrives, and neither does a
// result whose generation is no longer the latest. Main thread only.
#pragma once

#include "assistant/chat/AIService.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace assistant {

class SettingsManager;

/// Fetches the model ids of an endpoint; AIService::fetchModels in the program (networkFetcher).
/// `completion` runs once, later, on the main thread, unless `context` is destroyed first.
using ModelListFetcher = std::function<void(const QString& baseURL, const QString& apiKey, QObject* context,
                                            std::function<void(const ModelListResult&)> completion)>;

class ModelSelectionController : public QObject {
    Q_OBJECT

public:
    ModelSelectionController(SettingsManager& settings, ModelListFetcher fetcher, QObject* parent = nullptr);
    ~ModelSelectionController() override;

    /// AIService::fetchModels over `session`, which must outlive the fetcher.
    static ModelListFetcher networkFetcher(QNetworkAccessManager& session);

    /// Empty, or the latest applied fetch result with the favourites first, each id once.
    const QStringList& availableModels() const { return availableModels_; }
    /// How many ids of that fetch result were left out for being longer than kMaxModelIdLength.
    qsizetype overlongModelCount() const { return overlongModelCount_; }
    bool isFetchingModels() const { return isFetchingModels_; }
    /// The text of the last failed fetch; cleared when a fetch starts.
    const std::optional<QString>& fetchError() const { return fetchError_; }
    /// How many fetches were started.
    qint64 fetchGeneration() const { return fetchGeneration_; }
    /// A key and a base URL are set (untrimmed: a key of spaces counts).
    bool canFetchModels() const;

    /// Without a key or base URL does nothing. Otherwise cancels a running fetch, clears the error,
    /// sets the busy flag, logs the request URL and fetches with the key and base URL as they are now.
    void fetchModels();
    /// After an edit of the key or base URL: forgets the list and the error, cancels a running fetch
    /// and clears the busy flag.
    void invalidateModelLibrary();
    /// When the window closes: cancels a running fetch and leaves the busy flag as it is.
    void cancelFetch();

    /// Makes the id a favourite, and the current model unless the current model is already a
    /// favourite. An empty id changes nothing.
    void addModel(const QString& modelId);
    /// Removes the favourite; when it was the current model, the first remaining favourite (or none)
    /// becomes current.
    void removeFavorite(const QString& modelId);
    void selectModel(const QString& modelId);
    /// Reorders the favourites as a drag reports it (see SettingsManager::moveFavoriteModels).
    void moveFavorites(const QList<int>& offsets, int destination);

    /// Ids longer than this (in UTF-16 code units) are left out of the list; their count is logged
    /// and kept (overlongModelCount). Real ids ("vendor/family-size-variant:tag", a hub's
    /// "organisation/repository") stay under a hundred or so; a few hundred leaves them room, while
    /// an id of a megabyte held the library sheet for seconds in text layout and in every
    /// keystroke's search.
    static constexpr qsizetype kMaxModelIdLength = 256;

    /// The request URL as the fetch logs it: the base URL without leading or trailing "/", "/v1"
    /// unless it already ends so, then "/models".
    static QString modelListURLText(const QString& baseURL);

signals:
    /// The list or the count of the ids left out of it changed.
    void availableModelsChanged();
    void isFetchingModelsChanged();
    void fetchErrorChanged();

private:
    struct Task;

    void complete(qint64 generation, const ModelListResult& result);
    /// `models` without the ids longer than kMaxModelIdLength.
    static QStringList withoutOverlongIds(const QStringList& models);
    /// The list in display order, favourites first, each favourite once: the settings may hold one
    /// twice, which orderedModels then puts first twice. (The fetch lists each id once.)
    QStringList displayOrder(const QStringList& models) const;
    void setAvailableModels(const QStringList& value, qsizetype overlongCount);
    void setIsFetchingModels(bool value);
    void setFetchError(const std::optional<QString>& value);

    SettingsManager& settings_;
    ModelListFetcher fetcher_;

    QStringList availableModels_;
    qsizetype overlongModelCount_ = 0;
    bool isFetchingModels_ = false;
    std::optional<QString> fetchError_;
    qint64 fetchGeneration_ = 0;
    std::unique_ptr<Task> task_;
};

}  // namespace assistant
