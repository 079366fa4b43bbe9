/*
 * Drives MarkdownRenderStore through an injected manual clock and a recording parser, checking
 * what its snapshotChanged signal publishes and when. update and append restart a debounce sleep,
 * and only the text current when the sleep ends is parsed. finish parses at once as the final
 * render and drops any pending update, while reset publishes the empty snapshot on the calling
 * thread. Parses run off the calling thread, so the tests wait on the parser's counters or the
 * signal spy rather than assume an order. Later tests use the real clock to check thread use and
 * hand-over of results.
 */
#include "assistant/render/MarkdownRenderStore.h"

#include "tests/support/BusyWait.h"
#include "tests/support/ManualContinuousClock.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace assistant {
namespace {

using namespace std::chrono_literals;
using enum MarkdownPresentationMode;

// An upper bound of ten seconds; each wait returns as soon as its condition holds.
constexpr int kWaitMSecs = 10000;

/// A parser that records its calls and can be held inside a call until released. Shared with the
/// render tasks, which may outlive a test's store.
class RecordingParser : public std::enable_shared_from_this<RecordingParser> {
public:
    // One parse request as the store made it; the defaulted equality lets tests compare whole call
    // lists.
    struct Call {
        QString text;
        bool isFinal;
        friend bool operator==(const Call&, const Call&) = default;
    };

    // The lambda keeps a shared_ptr to this parser, so a render task still running after its store
    // is destroyed calls a live object. The parser must itself be owned by a shared_ptr for
    // shared_from_this to work.
    MarkdownRenderStore::Parser parser() {
        return [self = shared_from_this()](const QString& text, bool isFinal) { return self->parse(text, isFinal); };
    }

    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // From now on, each parse records its call and then blocks until release.
    void hold() {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    void release() {
        std::lock_guard lock(mutex_);
        holding_ = false;
        changed_.notify_all();
    }
    // Counts are cumulative over the parser's life. Returns false if fewer than count calls have
    // entered after ten seconds.
    bool waitUntilEntered(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return entered_ >= count; });
    }
    // A true result means the parser has returned, not that the store has finished handling the
    // snapshot.
    bool waitUntilReturned(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return returned_ >= count; });
    }

private:
    // The call is recorded and counted before the hold, so a test can see a parse in progress
    // while it is held. The mutex is held through defaultParser, so concurrent parses run one at a
    // time.
    MarkdownRenderSnapshot parse(const QString& text, bool isFinal) {
        std::unique_lock lock(mutex_);
        calls_.push_back({text, isFinal});
        ++entered_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !holding_; });
        MarkdownRenderSnapshot snapshot = MarkdownRenderStore::defaultParser(text, isFinal);
        ++returned_;
        changed_.notify_all();
        return snapshot;
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Call> calls_;
    int entered_ = 0;
    int returned_ = 0;
    bool holding_ = false;
};

// Members start in declaration order: the clock and parser exist before the store that receives
// them, and the spy is made after the store it watches.
struct StoreFixture {
    std::shared_ptr<ManualContinuousClock> clock = std::make_shared<ManualContinuousClock>();
    std::shared_ptr<RecordingParser> parser = std::make_shared<RecordingParser>();
    // A 75 ms stillness interval: every update restarts the sleep until 75 ms have passed without
    // another.
    std::unique_ptr<MarkdownRenderStore> store = std::make_unique<MarkdownRenderStore>(75ms, parser->parser(), clock);
    std::unique_ptr<QSignalSpy> published =
        std::make_unique<QSignalSpy>(store.get(), &MarkdownRenderStore::snapshotChanged);

    // The snapshot carried by the i-th emitted signal, counting from 0.
    MarkdownRenderSnapshot publication(int i) const {
        return qvariant_cast<MarkdownRenderSnapshot>(published->at(i).at(0));
    }
    bool waitForPublications(int count) const {
        return QTest::qWaitFor([&] { return published->count() >= count; }, kWaitMSecs);
    }
};

/// The number of children of an element's stack (0 for any other element).
TEST(MarkdownRenderStore, StartsEmpty) {
    StoreFixture f;
    EXPECT_EQ(f.store->snapshot(), MarkdownRenderSnapshot::empty());
    // The fields are source, top-level block count, final flag, presentation mode and render.
    EXPECT_EQ(MarkdownRenderSnapshot::empty(), (MarkdownRenderSnapshot{"", 0, false, markdown, {}}));
}

// Trace: "H" at 0 ms sleeps until 75 ms. "He" at 20 ms moves the deadline to 95 ms. At 94 ms
// nothing has been parsed, and 1 ms later exactly one non-final parse of "He" is published.
TEST(MarkdownRenderStore, DebounceRendersOnlyTheLastTextAfterTheIntervalOfStillness) {
    StoreFixture f;
    f.store->update("H");
    ASSERT_TRUE(f.clock->waitForSleepers({75ms}));
    f.clock->advance(20ms);
    f.store->update("He");
    ASSERT_TRUE(f.clock->waitForSleepers({95ms}));  // the first render was cancelled in its sleep

    f.clock->advance(74ms);
    ASSERT_TRUE(f.clock->waitForSleepers({95ms}));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.published->count(), 0);
    EXPECT_TRUE(f.parser->calls().empty());

    f.clock->advance(1ms);
    ASSERT_TRUE(f.waitForPublications(1));
    EXPECT_EQ(f.store->snapshot(), (MarkdownRenderSnapshot{"He", 1, false, markdown, {}}));
    EXPECT_EQ(f.parser->calls(), (std::vector<RecordingParser::Call>{{"He", false}}));
}

TEST(MarkdownRenderStore, FastFragmentsPublishNothingUntilTheStreamPauses) {
    StoreFixture f;
    QString text;
    // The last update comes at 1980 ms, so its deadline is 2055 ms. After the loop the clock reads
    // 2000 ms, and advancing by 55 ms reaches that deadline exactly.
    for (int i = 0; i < 100; ++i) {  // two seconds of fragments every 20 ms
        text += QStringLiteral("word ");
        f.store->update(text);
        f.clock->advance(20ms);
    }
    const auto lastDeadline = 99 * 20ms + 75ms;
    ASSERT_TRUE(f.clock->waitForSleepers({lastDeadline}));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.published->count(), 0);
    EXPECT_TRUE(f.parser->calls().empty());

    f.clock->advance(lastDeadline - f.clock->now());
    ASSERT_TRUE(f.waitForPublications(1));
    EXPECT_EQ(f.store->snapshot().source, text);
    EXPECT_EQ(f.parser->calls().size(), 1u);
}

// finish renders without waiting for the clock, which still reads 0, and marks the snapshot final.
TEST(MarkdownRenderStore, FinishPublishesAtOnceAndIsTheOnlyFinalRender) {
    StoreFixture f;
    f.store->update("Done.");
    f.store->finish("Done.");
    ASSERT_TRUE(f.waitForPublications(1));
    EXPECT_EQ(f.store->snapshot(), (MarkdownRenderSnapshot{"Done.", 1, true, markdown, {}}));
    EXPECT_EQ(f.clock->now(), 0ms);

    // The superseded update never renders, also once its time has come.
    ASSERT_TRUE(f.clock->waitForSleepers({}));
    f.clock->advance(1s);
    f.store->finish("Later.");
    ASSERT_TRUE(f.waitForPublications(2));
    EXPECT_EQ(f.publication(1).source, "Later.");
    EXPECT_EQ(f.parser->calls(), (std::vector<RecordingParser::Call>{{"Done.", true}, {"Later.", true}}));
}

// An unclosed fence is shown as plain text while the answer streams. The final render of the same
// text uses markdown mode.
TEST(MarkdownRenderStore, OpenFenceIsPlainWhileStreamingAndMarkdownWhenFinal) {
    StoreFixture f;
    const QString text = "```\nlet x = 1";
    f.store->update(text);
    f.clock->advance(75ms);
    ASSERT_TRUE(f.waitForPublications(1));
    EXPECT_EQ(f.store->snapshot(), (MarkdownRenderSnapshot{text, 1, false, plainText, {}}));

    f.store->finish(text);
    ASSERT_TRUE(f.waitForPublications(2));
    EXPECT_EQ(f.store->snapshot(), (MarkdownRenderSnapshot{text, 1, true, markdown, {}}));
}

TEST(MarkdownRenderStore, EmptyTextRendersToNoBlocks) {
    EXPECT_EQ(MarkdownRenderStore::defaultParser("", false), (MarkdownRenderSnapshot{"", 0, false, markdown, {}}));
    EXPECT_EQ(MarkdownRenderStore::defaultParser("", true), (MarkdownRenderSnapshot{"", 0, true, markdown, {}}));
    // The heading, the paragraph and the list make three top-level blocks.
    EXPECT_EQ(MarkdownRenderStore::defaultParser("# A\n\npara\n\n- x\n", false).topLevelBlockCount, 3);
}

// The parse of "Old answer" is held so reset lands while it runs. Its result must never be
// published, and after release only the parse of "New answer" adds a publication, leaving 2 in
// all.
TEST(MarkdownRenderStore, ResetDuringAParsePublishesTheEmptySnapshotAndNothingLater) {
    StoreFixture f;
    f.parser->hold();
    f.store->finish("Old answer");
    ASSERT_TRUE(f.parser->waitUntilEntered(1));

    f.store->reset();
    ASSERT_EQ(f.published->count(), 1);  // at once, on the calling thread
    EXPECT_EQ(f.publication(0), MarkdownRenderSnapshot::empty());

    f.parser->release();
    ASSERT_TRUE(f.parser->waitUntilReturned(1));
    f.store->finish("New answer");
    ASSERT_TRUE(f.waitForPublications(2));
    EXPECT_EQ(f.publication(1).source, "New answer");
    QCoreApplication::processEvents();
    EXPECT_EQ(f.published->count(), 2);
}

// The spy goes first because it watches the store. Destroying the store ends its sleep, so
// advancing well past 75 ms then parses nothing.
TEST(MarkdownRenderStore, DestroyedStoreNeverCallsTheParser) {
    StoreFixture f;
    f.store->update("Pending");
    ASSERT_TRUE(f.clock->waitForSleepers({75ms}));
    f.published.reset();
    f.store.reset();
    ASSERT_TRUE(f.clock->waitForSleepers({}));  // the sleep was cut short
    f.clock->advance(1s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.parser->calls().empty());
}

// There is nothing to assert: the test passes if the parse returning after the store is gone
// neither crashes nor draws a sanitizer report.
TEST(MarkdownRenderStore, StoreDestroyedDuringAParseIsNotTouchedAfterwards) {
    StoreFixture f;
    f.parser->hold();
    f.store->finish("Answer");
    ASSERT_TRUE(f.parser->waitUntilEntered(1));
    f.published.reset();
    f.store.reset();
    f.parser->release();
    ASSERT_TRUE(f.parser->waitUntilReturned(1));
    QTest::qWait(20);  // room for a wrong publication to arrive
}

// The signal fires on every assignment, so two resets give two signals and two identical finishes
// give two equal publications.
TEST(MarkdownRenderStore, EveryAssignmentNotifiesAlsoWhenTheValueIsUnchanged) {
    StoreFixture f;
    f.store->reset();
    f.store->reset();
    EXPECT_EQ(f.published->count(), 2);

    f.store->finish("Same");
    ASSERT_TRUE(f.waitForPublications(3));
    f.store->finish("Same");
    ASSERT_TRUE(f.waitForPublications(4));
    EXPECT_EQ(f.publication(2), f.publication(3));
}

// With no clock given, the store sleeps on real time. The two quick updates collapse into one
// render of the last text.
TEST(MarkdownRenderStore, RealClockDebounces) {
    MarkdownRenderStore store(10ms);
    QSignalSpy published(&store, &MarkdownRenderStore::snapshotChanged);
    store.update("**a");
    store.update("**a**");
    ASSERT_TRUE(QTest::qWaitFor([&] { return published.count() >= 1; }, kWaitMSecs));
    EXPECT_EQ(store.snapshot(), (MarkdownRenderSnapshot{"**a**", 1, false, markdown, {}}));
}

/// The threads of this process now.
qsizetype threadCount() { return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); }

/// The thread count once the process has started a thread: ThreadSanitizer's runtime adds a helper
/// thread of its own with the first one, which must not count as the store's.
qsizetype threadCountAfterAFirstThread() {
    // A thread is started and joined once, so a sanitizer's helper thread already exists when the
    // baseline is counted.
    std::thread([] {}).join();
    return threadCount();
}

// With a 0 ms interval, mixing append and update must never leave more than one thread beyond the
// baseline. The final render must match the whole text of 200 items.
TEST(MarkdownRenderStore, ManyUpdatesShareOneWorkerAndTheFinalRenderFollowsTheLastText) {
    const qsizetype before = threadCountAfterAFirstThread();
    MarkdownRenderStore store(0ms);
    QSignalSpy published(&store, &MarkdownRenderStore::snapshotChanged);
    QString text;
    for (int i = 0; i < 200; ++i) {
        const QString fragment = QStringLiteral("- item %1\n").arg(i);
        text += fragment;
        if (i % 2 == 0) {
            store.append(fragment);
        } else {
            store.update(text);
        }
        EXPECT_LE(threadCount(), before + 1) << "after update " << i;
    }
    store.finish(text);
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.snapshot().isFinal; }, kWaitMSecs));
    const MarkdownRenderSnapshot& last = store.snapshot();
    EXPECT_EQ(last, (MarkdownRenderSnapshot{text, 1, true, markdown, {}}));
    ASSERT_NE(last.render, nullptr);
    EXPECT_EQ(last.render->topLevelBlockCount, 1);
    // A list comes an item at a time.
    EXPECT_EQ(last.render->blocks.size(), 200u);
    EXPECT_LE(threadCount(), before + 1);
    // Renders that were superseded published nothing after the final one.
    QTest::qWait(20);
    // Every later publication would come after this one, so the last one being final shows
    // superseded renders stayed silent.
    EXPECT_TRUE(qvariant_cast<MarkdownRenderSnapshot>(published.last().at(0)).isFinal);
}

// Renders finished one after another reach a caller that never blocks, each in turn, whole. Each
// hand-over is a fresh chance for the worker's writes to reach the caller unordered, which the
// thread-sanitizer run of this test reports.
TEST(MarkdownRenderStore, RendersFinishedOneAfterAnotherReachACallerThatNeverBlocks) {
    // Each finish is awaited by polling the event loop without blocking until the snapshot is
    // final for exactly that text. Item i gives i + 1 blocks.
    MarkdownRenderStore store(0ms);
    QString text;
    for (int i = 0; i < 100; ++i) {
        text += QStringLiteral("- item %1\n").arg(i);
        store.finish(text);
        ASSERT_TRUE(testsupport::processEventsBusilyUntil(
            [&] { return store.snapshot().isFinal && store.snapshot().source == text; }, kWaitMSecs))
            << "render " << i;
        ASSERT_NE(store.snapshot().render, nullptr);
        EXPECT_EQ(store.snapshot().render->blocks.size(), static_cast<std::size_t>(i + 1));
    }
}

// Appends extend the text given by update, so the debounced render sees all three parts. After
// reset, appending starts from empty text. The publications are then the debounced render, the
// empty snapshot and the final "new".
TEST(MarkdownRenderStore, AppendedFragmentsExtendTheRecordedText) {
    StoreFixture f;
    f.store->update("# Title\n\nfirst");
    f.store->append(QStringLiteral(" second"));
    f.store->append(QStringLiteral(" third"));
    ASSERT_TRUE(f.clock->waitForSleepers({75ms}));
    f.clock->advance(75ms);
    ASSERT_TRUE(f.waitForPublications(1));
    EXPECT_EQ(f.store->snapshot().source, "# Title\n\nfirst second third");
    f.store->reset();
    f.store->append(QStringLiteral("new"));
    f.store->finish("new");
    ASSERT_TRUE(f.waitForPublications(3));
    EXPECT_EQ(f.publication(2).source, "new");
    EXPECT_EQ(f.parser->calls().back(), (RecordingParser::Call{"new", true}));
}

// Elements are compared by pointer. The heading and first paragraph are unchanged and reuse the
// earlier objects, while "Second" grew into another paragraph and gets a new one.
TEST(MarkdownRenderStore, UnchangedBlocksAreSharedWithThePreviousRender) {
    StoreFixture f;
    f.store->finish("# Title\n\nOne paragraph.\n\nSecond");
    ASSERT_TRUE(f.waitForPublications(1));
    const std::shared_ptr<const MarkdownRender> first = f.store->snapshot().render;
    f.store->finish("# Title\n\nOne paragraph.\n\nSecond paragraph.\n\n- a list");
    ASSERT_TRUE(f.waitForPublications(2));
    const std::shared_ptr<const MarkdownRender> second = f.store->snapshot().render;
    ASSERT_EQ(first->blocks.size(), 3u);
    ASSERT_EQ(second->blocks.size(), 4u);
    EXPECT_EQ(second->elementOf(0), first->elementOf(0));
    EXPECT_EQ(second->elementOf(1), first->elementOf(1));
    EXPECT_NE(second->elementOf(2), first->elementOf(2));
}

}  // namespace
}  // namespace assistant
