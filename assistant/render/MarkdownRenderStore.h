// Turns the growing text of a streamed answer into a sequence of render snapshots.
//
// `update` is a trailing debounce: each call supersedes the render scheduled before it, and a
// render sleeps out the throttle interval, then parses on a background thread, then publishes on
// the main thread, but only while no later `update`, `finish` or `reset` came in and the store
// still exists. `finish` schedules the final render without delay. Every operation and every
// change of `snapshot` happens on the main thread; a QCoreApplication must exist.
#pragma once

#include "assistant/render/MarkdownRenderSnapshot.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace assistant {

class ContinuousClock;

class MarkdownRenderStore : public QObject {
    Q_OBJECT

public:
    using Duration = std::chrono::nanoseconds;
    /// Produces the snapshot of a text. Runs on background threads, possibly several at once, so it
    /// must not touch shared mutable state.
    using Parser = std::function<MarkdownRenderSnapshot(const QString& text, bool isFinal)>;

    /// A store with the default parser, sleeping on the machine's monotonic clock.
    explicit MarkdownRenderStore(Duration throttleInterval, QObject* parent = nullptr);
    /// A store with the given parser, sleeping on the machine's monotonic clock.
    MarkdownRenderStore(Duration throttleInterval, Parser parser, QObject* parent = nullptr);
    /// A store with the given parser and clock.
    MarkdownRenderStore(Duration throttleInterval, Parser parser, std::shared_ptr<ContinuousClock> clock,
                        QObject* parent = nullptr);
    /// Cancels the pending render; a render already past its checks finds the store gone.
    ~MarkdownRenderStore() override;

    /// The current render; `snapshotChanged` tells of every assignment.
    const MarkdownRenderSnapshot& snapshot() const { return snapshot_; }

    /// Records the text and schedules a non-final render of it after the throttle interval.
    void update(const QString& source);
    /// Records the text and schedules the final render of it at once.
    void finish(const QString& source);
    /// Forgets everything pending and publishes the empty snapshot at once.
    void reset();

    /// Parses the text, counts the document's top-level blocks and chooses the presentation with
    /// the streaming fallback policy. Safe on any thread.
    static MarkdownRenderSnapshot defaultParser(const QString& text, bool isFinal);

signals:
    /// Emitted on every assignment of the snapshot, also when the new value equals the old one.
    void snapshotChanged(const assistant::MarkdownRenderSnapshot& snapshot);

private:
    void schedule(const QString& source, bool isFinal, Duration delay);
    void nextRevision();
    void assignSnapshot(MarkdownRenderSnapshot snapshot);

    MarkdownRenderSnapshot snapshot_;
    const Duration throttleInterval_;
    const Parser parser_;
    const std::shared_ptr<ContinuousClock> clock_;
    /// Cancels the render task started last, when there is one.
    std::optional<std::stop_source> parseTask_;
    int64_t revision_ = 0;
    QString latestSource_;
    /// Render tasks hold this weakly to learn whether the store still exists.
    std::shared_ptr<const bool> lifetime_ = std::make_shared<const bool>(true);
};

}  // namespace assistant
