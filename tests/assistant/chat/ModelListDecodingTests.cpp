#include "assistant/chat/ModelListDecoding.h"

#include "tests/support/BusyWait.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ThreadCount.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace assistant {
namespace {

constexpr int kWaitMSecs = 15000;

QByteArray listOf(int count) {
    QByteArray body = R"({"data":[)";
    for (int i = count; i > 0; --i) body += R"({"id":"m)" + QByteArray::number(i) + (i > 1 ? "\"}," : "\"}");
    return body + "]}";
}

// A list is read off the caller's thread and its ids come back on it, whole and in order.
TEST(ModelListDecoding, TheIdsComeBackOnTheCallersThreadInOrder) {
    QObject context;
    std::optional<ModelListResult> result;
    QThread* deliveredOn = nullptr;
    decodeModelListInBackground(listOf(20'000), &context, [&](const ModelListResult& ids) {
        result = ids;
        deliveredOn = QThread::currentThread();
    });
    EXPECT_FALSE(result) << "read on the caller's thread";
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, kWaitMSecs));
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
    ASSERT_TRUE(std::holds_alternative<QStringList>(*result));
    const QStringList& ids = std::get<QStringList>(*result);
    EXPECT_EQ(ids.size(), 20'000);
    EXPECT_EQ(ids.first(), "m1");
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
}

// Reads one after another, handed to a caller that never blocks, each answer once and leave nothing
// behind on the context. Each hand-over is a fresh chance for the thread's writes to reach the caller
// unordered, which the thread-sanitizer run of this test reports.
TEST(ModelListDecoding, ReadsOneAfterAnotherEachAnswerOnceAndLeaveNothingBehind) {
    QObject context;
    std::vector<int> calls(200, 0);
    for (size_t i = 0; i < calls.size(); ++i) {
        decodeModelListInBackground(listOf(2), &context, [&calls, i](const ModelListResult& ids) {
            ++calls[i];
            EXPECT_EQ(std::get<QStringList>(ids), QStringList({"m1", "m2"}));
        });
        ASSERT_TRUE(testsupport::processEventsBusilyUntil([&] { return calls[i] > 0; }, kWaitMSecs)) << "read " << i;
    }
    QTest::qWait(50);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), 1), static_cast<long>(calls.size()));
    EXPECT_TRUE(context.children().isEmpty());
}

// A caller gone before its list is read, or after it is read but before it is handed over, gets
// nothing; what its reading held goes with it.
TEST(ModelListDecoding, ACallerGoneGetsNothing) {
    bool called = false;
    auto goneAtOnce = std::make_unique<QObject>();
    decodeModelListInBackground(listOf(20'000), goneAtOnce.get(), [&](const ModelListResult&) { called = true; });
    goneAtOnce.reset();

    auto goneLater = std::make_unique<QObject>();
    decodeModelListInBackground(listOf(3), goneLater.get(), [&](const ModelListResult&) { called = true; });
    QThread::msleep(500);  // read and posted meanwhile, not yet delivered
    goneLater.reset();

    // A later call is answered: the event loop went past anything the others could have sent.
    QObject context;
    bool answered = false;
    decodeModelListInBackground(listOf(3), &context, [&](const ModelListResult&) { answered = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, kWaitMSecs));
    QTest::qWait(100);
    EXPECT_FALSE(called);
}

// A caller that goes (a new fetch, a closed window) stops its read: a long list is not read on
// beside the next one, and what it would have built is never built.
TEST(ModelListDecoding, ACallerGoneStopsItsRead) {
    const QByteArray list = listOf(400'000);  // some 400 ms of reading
    // Counted once a first read has come and gone, which starts what threads the runtime keeps.
    QObject first;
    bool firstRead = false;
    decodeModelListInBackground(listOf(1), &first, [&](const ModelListResult&) { firstRead = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstRead; }, kWaitMSecs));
    const int threadsBefore = testsupport::runningThreadCount();
    bool called = false;
    for (int fetch = 0; fetch < 4; ++fetch) {
        auto context = std::make_unique<QObject>();
        decodeModelListInBackground(list, context.get(), [&](const ModelListResult&) { called = true; });
        QThread::msleep(20);  // well into the read
        context.reset();
        // A read that went on would run for hundreds of milliseconds more.
        EXPECT_TRUE(testsupport::threadCountFallsTo(threadsBefore, std::chrono::milliseconds(100)))
            << "a read goes on after its caller, fetch " << fetch << ": " << testsupport::runningThreadCount()
            << " threads against " << threadsBefore;
    }
    QTest::qWait(50);
    EXPECT_FALSE(called);
}

// An id listed more than once comes back once.
TEST(ModelListDecoding, EachIdComesBackOnce) {
    const QByteArray body = R"({"data":[{"id":"b"},{"id":"a"},{"id":"b"},{"id":"a","object":"model"},{"id":"c"}]})";
    EXPECT_EQ(std::get<QStringList>(decodedModelList(body)), (QStringList{"a", "b", "c"}));
}

// Told to stop, a read ends with a cancellation, whatever the list.
TEST(ModelListDecoding, AStoppedReadIsACancellation) {
    std::stop_source stop;
    stop.request_stop();
    for (const QByteArray& body : {listOf(3), QByteArray("not json")}) {
        const ModelListResult result = decodedModelList(body, stop.get_token());
        ASSERT_TRUE(std::holds_alternative<RequestFailure>(result));
        EXPECT_TRUE(std::get<RequestFailure>(result).isCancellation());
    }
    EXPECT_EQ(std::get<QStringList>(decodedModelList(listOf(2))), QStringList({"m1", "m2"}));
}

// Told to stop while it reads a long list, a read ends with a cancellation then, not with the list.
TEST(ModelListDecoding, AReadStoppedPartWayIsACancellation) {
    const QByteArray body = listOf(400'000);
    std::stop_source stop;
    std::optional<ModelListResult> result;
    std::thread reader([&] { result = decodedModelList(body, stop.get_token()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop.request_stop();
    reader.join();
    ASSERT_TRUE(result && std::holds_alternative<RequestFailure>(*result));
    EXPECT_TRUE(std::get<RequestFailure>(*result).isCancellation());
}

}  // namespace
}  // namespace assistant
