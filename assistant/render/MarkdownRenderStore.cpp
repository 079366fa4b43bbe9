#include "assistant/render/MarkdownRenderStore.h"

#include "assistant/render/ContinuousClock.h"
#include "assistant/render/MarkdownStreamingFallbackPolicy.h"

#include "Markdown/Infrastructure/FatalError.h"

#include <QCoreApplication>
#include <QEvent>

#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

namespace assistant {

namespace {

/// A copy that shares no buffer with `text`, so neither side's later appends copy the other's.
QString detachedCopy(QStringView text) { return QString(text.data(), text.size()); }

}  // namespace

struct MarkdownRenderStore::Worker {
    /// A render waiting for the worker.
    struct Job {
        bool isFinal = false;
        int64_t generation = 0;
        Duration delay{};
        Duration deadline{};
    };

    Worker(Parser parse, std::shared_ptr<ContinuousClock> workerClock)
        : parser(std::move(parse)), clock(std::move(workerClock)) {}

    void run();

    const Parser parser;
    const std::shared_ptr<ContinuousClock> clock;

    std::mutex mutex;
    std::condition_variable wake;
    /// Guarded by `mutex`: the text to render.
    QString source;
    /// Guarded by `mutex`: the render to run next.
    std::optional<Job> waiting;
    /// Guarded by `mutex`: cancels the render the worker took last.
    std::stop_source running;
    /// Guarded by `mutex`: the store, null once it is gone.
    MarkdownRenderStore* store = nullptr;
    /// Guarded by `mutex`: the render finished last, with the generation it was asked for, until the
    /// store takes it in.
    std::optional<std::pair<int64_t, MarkdownRenderSnapshot>> finished;

    std::thread thread;
    std::atomic<bool> ended = false;
    /// The render published last; the worker thread's own.
    std::shared_ptr<const MarkdownRender> previous;
};

void MarkdownRenderStore::Worker::run() {
    while (true) {
        Job job;
        std::stop_token cancelled;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return store == nullptr || waiting.has_value(); });
            if (store == nullptr) {
                break;
            }
            job = *std::exchange(waiting, std::nullopt);
            running = std::stop_source();
            cancelled = running.get_token();
        }
        if (job.delay > Duration::zero()) {
            clock->sleepUntil(job.deadline, cancelled);
        }
        QString text;
        {
            std::lock_guard lock(mutex);
            if (cancelled.stop_requested() || store == nullptr) {
                continue;
            }
            text = detachedCopy(source);
        }
        MarkdownRenderSnapshot snapshot = parser(text, job.isFinal);
        snapshot.render = MarkdownRender::sharingBlocksOf(std::move(snapshot.render), previous);
        if (snapshot.render) {
            previous = snapshot.render;
        }
        std::lock_guard lock(mutex);
        if (cancelled.stop_requested() || store == nullptr) {
            continue;
        }
        // The event carries nothing: the store takes the render under the lock it was handed over
        // by, which orders the store's side after everything this thread wrote. A render not yet
        // taken in is older than this one, whose scheduling made it stale. Posted to the store
        // itself: should it go before the event is delivered, Qt drops the event.
        finished.emplace(job.generation, std::move(snapshot));
        QCoreApplication::postEvent(store, new QEvent(QEvent::User));
    }
    ended = true;
}

namespace {

/// The workers of destroyed stores, which end on their own after their current parse; joined as
/// they are found ended, and all of them when the process exits.
class RetiredWorkers {
public:
    static void add(std::shared_ptr<void> owner, std::thread thread, const std::atomic<bool>& ended) {
        static RetiredWorkers retired;
        std::lock_guard lock(retired.mutex_);
        std::erase_if(retired.workers_, [](Entry& entry) {
            if (!entry.ended->load()) {
                return false;
            }
            entry.thread.join();
            return true;
        });
        retired.workers_.push_back({std::move(owner), std::move(thread), &ended});
    }

    ~RetiredWorkers() {
        for (Entry& entry : workers_) {
            entry.thread.join();
        }
    }

private:
    struct Entry {
        std::shared_ptr<void> owner;  // keeps the worker's state alive while its thread runs
        std::thread thread;
        const std::atomic<bool>* ended;
    };

    std::mutex mutex_;
    std::vector<Entry> workers_;
};

}  // namespace

MarkdownRenderStore::MarkdownRenderStore(Duration throttleInterval, QObject* parent)
    : MarkdownRenderStore(throttleInterval, &MarkdownRenderStore::defaultParser, parent) {}

MarkdownRenderStore::MarkdownRenderStore(Duration throttleInterval, Parser parser, QObject* parent)
    : MarkdownRenderStore(throttleInterval, std::move(parser), std::make_shared<SteadyContinuousClock>(), parent) {}

MarkdownRenderStore::MarkdownRenderStore(Duration throttleInterval, Parser parser,
                                         std::shared_ptr<ContinuousClock> clock, QObject* parent)
    : QObject(parent),
      throttleInterval_(throttleInterval),
      worker_(std::make_shared<Worker>(std::move(parser), std::move(clock))) {
    worker_->store = this;
}

MarkdownRenderStore::~MarkdownRenderStore() {
    {
        std::lock_guard lock(worker_->mutex);
        worker_->store = nullptr;
        worker_->waiting.reset();
        worker_->running.request_stop();
    }
    worker_->wake.notify_all();
    if (worker_->thread.joinable()) {
        std::thread thread = std::move(worker_->thread);
        const std::atomic<bool>& ended = worker_->ended;
        RetiredWorkers::add(std::move(worker_), std::move(thread), ended);
    }
}

void MarkdownRenderStore::update(const QString& source) {
    {
        std::lock_guard lock(worker_->mutex);
        worker_->source = detachedCopy(source);
    }
    schedule(false, throttleInterval_);
}

void MarkdownRenderStore::append(QStringView fragment) {
    {
        std::lock_guard lock(worker_->mutex);
        worker_->source.append(fragment);
    }
    schedule(false, throttleInterval_);
}

void MarkdownRenderStore::finish(const QString& source) {
    {
        std::lock_guard lock(worker_->mutex);
        if (worker_->source.size() != source.size() || worker_->source != source) {
            worker_->source = detachedCopy(source);
        }
    }
    schedule(true, Duration::zero());
}

void MarkdownRenderStore::reset() {
    {
        std::lock_guard lock(worker_->mutex);
        worker_->waiting.reset();
        worker_->running.request_stop();
        worker_->source.clear();
    }
    nextRevision();
    assignSnapshot(MarkdownRenderSnapshot::empty());
}

void MarkdownRenderStore::nextRevision() {
    markdown::precondition(revision_ < std::numeric_limits<int64_t>::max(), "Render revision overflow");
    ++revision_;
}

void MarkdownRenderStore::assignSnapshot(MarkdownRenderSnapshot snapshot) {
    snapshot_ = std::move(snapshot);
    emit snapshotChanged(snapshot_);
}

void MarkdownRenderStore::customEvent(QEvent*) {
    std::optional<std::pair<int64_t, MarkdownRenderSnapshot>> finished;
    {
        std::lock_guard lock(worker_->mutex);
        finished = std::exchange(worker_->finished, std::nullopt);
    }
    if (finished) publish(finished->first, std::move(finished->second));
}

void MarkdownRenderStore::publish(int64_t generation, MarkdownRenderSnapshot snapshot) {
    if (revision_ == generation) {
        assignSnapshot(std::move(snapshot));
    }
}

void MarkdownRenderStore::schedule(bool isFinal, Duration delay) {
    nextRevision();
    Worker& worker = *worker_;
    if (!worker.thread.joinable()) {
        worker.thread = std::thread([&worker] { worker.run(); });
    }
    {
        std::lock_guard lock(worker.mutex);
        worker.waiting = Worker::Job{isFinal, revision_, delay, worker.clock->now() + delay};
        worker.running.request_stop();
    }
    worker.wake.notify_all();
}

MarkdownRenderSnapshot MarkdownRenderStore::defaultParser(const QString& text, bool isFinal) {
    const std::string utf8 = text.toStdString();
    std::shared_ptr<const MarkdownRender> render = MarkdownRender::of(utf8);
    return MarkdownRenderSnapshot{
        .source = text,
        .topLevelBlockCount = render->topLevelBlockCount,
        .isFinal = isFinal,
        .presentationMode = MarkdownStreamingFallbackPolicy::presentationMode(utf8, isFinal),
        .render = std::move(render),
    };
}

}  // namespace assistant
