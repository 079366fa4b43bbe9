// Turns the growing text of a streamed answer into a sequence of render snapshots.
//
// `update` and `append` are a trailing debounce: each call supersedes the render scheduled before
// it, and a render sleeps out the throttle interval, then parses on the store's worker thread, then
// publishes on the main thread, but only while no later `update`, `append`, `finish` or `reset` came
// in and the store still exists. `finish` schedules the final render without delay.
//
// One worker per store does the sleeping and parsing: at most one render runs and one waits; a newer
// call replaces the waiting one and cancels the running one, whose parse then finishes unpublished.
// The store keeps the text in a buffer of its own that it extends by each appended fragment; the
// worker copies it when a parse starts. Every operation and every change of `snapshot` happens on
// the main thread; a QCoreApplication must exist. The worker of a destroyed store ends after its
// current parse; the process waits for such workers before it exits.
#pragma once

#include "assistant/render/MarkdownRenderSnapshot.h"

#include <QObject>
#include <QString>
#include <QStringView>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace assistant {

class ContinuousClock;

class MarkdownRenderStore : public QObject {
    Q_OBJECT

public:
    using Duration = std::chrono::nanoseconds;
    /// Produces the snapshot of a text. Runs on the worker thread, so it must not touch shared
    /// mutable state.
    using Parser = std::function<MarkdownRenderSnapshot(const QString& text, bool isFinal)>;

    /// A store with the default parser, sleeping on the machine's monotonic clock.
    explicit MarkdownRenderStore(Duration throttleInterval, QObject* parent = nullptr);
    /// A store with the given parser, sleeping on the machine's monotonic clock.
    MarkdownRenderStore(Duration throttleInterval, Parser parser, QObject* parent = nullptr);
    /// A store with the given parser and clock.
    MarkdownRenderStore(Duration throttleInterval, Parser parser, std::shared_ptr<ContinuousClock> clock,
                        QObject* parent = nullptr);
    /// Cancels the pending render; a render already parsing finds the store gone.
    ~MarkdownRenderStore() override;

    /// The current render; `snapshotChanged` tells of every assignment.
    const MarkdownRenderSnapshot& snapshot() const { return snapshot_; }

    /// Records the text and schedules a non-final render of it after the throttle interval. Copies
    /// the text: use `append` for a text that grew.
    void update(const QString& source);
    /// Extends the recorded text by `fragment` and schedules a non-final render of it after the
    /// throttle interval. Costs the fragment's length, not the text's.
    void append(QStringView fragment);
    /// Records the text and schedules the final render of it at once.
    void finish(const QString& source);
    /// Forgets everything pending and publishes the empty snapshot at once.
    void reset();

    /// Parses the text, counts the document's top-level blocks, builds their elements and chooses
    /// the presentation with the streaming fallback policy. Safe on any thread.
    static MarkdownRenderSnapshot defaultParser(const QString& text, bool isFinal);

signals:
    /// Emitted on every assignment of the snapshot, also when the new value equals the old one.
    void snapshotChanged(const assistant::MarkdownRenderSnapshot& snapshot);

protected:
    /// Takes in the render the worker handed over last.
    void customEvent(QEvent* event) override;

private:
    struct Worker;

    void schedule(bool isFinal, Duration delay);
    void nextRevision();
    void assignSnapshot(MarkdownRenderSnapshot snapshot);
    void publish(int64_t generation, MarkdownRenderSnapshot snapshot);

    MarkdownRenderSnapshot snapshot_;
    const Duration throttleInterval_;
    int64_t revision_ = 0;
    /// The recorded text, the waiting render and the worker thread; shared with that thread.
    std::shared_ptr<Worker> worker_;
};

}  // namespace assistant
