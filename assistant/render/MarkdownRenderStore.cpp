#include "assistant/render/MarkdownRenderStore.h"

#include "assistant/render/ContinuousClock.h"
#include "assistant/render/MarkdownStreamingFallbackPolicy.h"

#include "Markdown/Base/Document.h"
#include "Markdown/Infrastructure/FatalError.h"

#include <QCoreApplication>
#include <QPointer>

#include <limits>
#include <thread>
#include <utility>

namespace assistant {

MarkdownRenderStore::MarkdownRenderStore(Duration throttleInterval, QObject* parent)
    : MarkdownRenderStore(throttleInterval, &MarkdownRenderStore::defaultParser, parent) {}

MarkdownRenderStore::MarkdownRenderStore(Duration throttleInterval, Parser parser, QObject* parent)
    : MarkdownRenderStore(throttleInterval, std::move(parser), std::make_shared<SteadyContinuousClock>(), parent) {}

MarkdownRenderStore::MarkdownRenderStore(Duration throttleInterval, Parser parser,
                                         std::shared_ptr<ContinuousClock> clock, QObject* parent)
    : QObject(parent), throttleInterval_(throttleInterval), parser_(std::move(parser)), clock_(std::move(clock)) {}

MarkdownRenderStore::~MarkdownRenderStore() {
    if (parseTask_) {
        parseTask_->request_stop();
    }
}

void MarkdownRenderStore::update(const QString& source) {
    latestSource_ = source;
    schedule(source, false, throttleInterval_);
}

void MarkdownRenderStore::finish(const QString& source) {
    latestSource_ = source;
    schedule(latestSource_, true, Duration::zero());
}

void MarkdownRenderStore::reset() {
    if (parseTask_) {
        parseTask_->request_stop();
    }
    nextRevision();
    latestSource_.clear();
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

void MarkdownRenderStore::schedule(const QString& source, bool isFinal, Duration delay) {
    nextRevision();
    const int64_t generation = revision_;
    if (parseTask_) {
        parseTask_->request_stop();
    }
    parseTask_.emplace();
    const Duration deadline = clock_->now() + delay;

    std::thread task([stop = parseTask_->get_token(), store = std::weak_ptr<const bool>(lifetime_),
                      publisher = QPointer<MarkdownRenderStore>(this), text = source, isFinal, parser = parser_,
                      clock = clock_, delay, deadline, generation] {
        if (delay > Duration::zero()) {
            clock->sleepUntil(deadline, stop);
        }
        if (stop.stop_requested()) {
            return;
        }
        MarkdownRenderSnapshot snapshot = parser(text, isFinal);
        if (stop.stop_requested() || store.expired()) {
            return;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [publisher, generation, snapshot = std::move(snapshot)]() mutable {
                if (publisher && publisher->revision_ == generation) {
                    publisher->assignSnapshot(std::move(snapshot));
                }
            },
            Qt::QueuedConnection);
    });
    task.detach();
}

MarkdownRenderSnapshot MarkdownRenderStore::defaultParser(const QString& text, bool isFinal) {
    const std::string utf8 = text.toStdString();
    const markdown::Document document = markdown::Document::parsing(utf8);
    return MarkdownRenderSnapshot{
        .source = text,
        .topLevelBlockCount = document.childCount(),
        .isFinal = isFinal,
        .presentationMode = MarkdownStreamingFallbackPolicy::presentationMode(utf8, isFinal),
    };
}

}  // namespace assistant
