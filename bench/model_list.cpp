// What a refresh or a closed settings window costs the interface while a long model list is still
// being read: the longest the main thread could not serve a 1 ms timer (StallMeter) from the moment
// the read is stopped (its context destroyed) until the reading thread is gone. The baseline, taken
// in the same iteration with the two sides in turn, is reading the whole list on this thread; the
// ratio stall_per_read is the stall as a share of the read.
//
// The lists are the two shapes a real endpoint could send within the cap: 400,000 objects of some
// 40 bytes (an id and an object kind; 16 MB) and a million plain ids (14 MB). Each iteration stops
// its read at another point of it (a fifth, two, three and four fifths of the baseline's
// time), where the reader holds more or less of the parsed list.
#include "assistant/chat/ModelListDecoding.h"
#include "bench/Alternation.h"
#include "tests/support/StallMeter.h"
#include "tests/support/ThreadCount.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>

namespace {

enum Shape { objects = 0, plainIds = 1 };

QByteArray listOf(Shape shape) {
    QByteArray body = R"({"data":[)";
    if (shape == objects) {
        for (int i = 400'000; i > 0; --i) {
            body += R"({"id":"org/model-)" + QByteArray::number(i).rightJustified(6, '0') + R"(","object":"model"})";
            if (i > 1) body += ',';
        }
    } else {
        for (int i = 1'000'000; i > 0; --i) {
            body += R"({"id":")" + QByteArray::number(i, 36) + (i > 1 ? "\"}," : "\"}");
        }
    }
    return body + "]}";
}

/// Starts reading `body`, stops the read after `after` by destroying its context, and returns the
/// longest main-thread stall from then until the reading thread has ended.
double stallOfStoppedRead(const QByteArray& body, std::chrono::milliseconds after) {
    const int threadsBefore = testsupport::runningThreadCount();
    auto context = std::make_unique<QObject>();
    bool answered = false;
    assistant::decodeModelListInBackground(body, context.get(),
                                           [&answered](const assistant::ModelListResult&) { answered = true; });
    QEventLoop waiting;
    QTimer::singleShot(after, &waiting, &QEventLoop::quit);
    waiting.exec();

    std::optional<testsupport::StallMeter> meter(std::in_place);
    QEventLoop stopping;
    QTimer::singleShot(0, &stopping, [&] {
        context.reset();
        stopping.quit();
    });
    stopping.exec();
    // The reader ends on its own; the meter runs until it has.
    QEventLoop ending;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &ending, [&] {
        if (testsupport::runningThreadCount() <= threadsBefore) ending.quit();
    });
    poll.start(1);
    ending.exec();
    const double stall = meter->longestMs();
    return answered ? -1 : stall;
}

void BM_StopReadingModelList(benchmark::State& state) {
    const auto shape = static_cast<Shape>(state.range(0));
    const QByteArray body = listOf(shape);
    // The moments to stop at, as shares of a whole read.
    constexpr double kShares[] = {0.2, 0.4, 0.6, 0.8};
    double readSeconds = 0;
    double stallMs = 0;
    double longestStallMs = 0;
    int64_t round = 0;
    for (auto _ : state) {
        const auto read = [&] {
            const assistant::ModelListResult ids = assistant::decodedModelList(body);
            benchmark::DoNotOptimize(ids);
        };
        const auto wholeRead = [&] { return bench::threadSeconds(read); };
        double stall = 0;
        double readTime = 0;
        const auto stopped = [&] {
            // Stopped at a share of the reads timed so far (the first time, of one read up front).
            const double perRead = round > 0 ? readSeconds / static_cast<double>(round) : wholeRead();
            const auto after =
                std::chrono::milliseconds(static_cast<int64_t>(perRead * kShares[round % std::size(kShares)] * 1000));
            stall = stallOfStoppedRead(body, after);
        };
        if (round % 2 == 0) {
            readTime = wholeRead();
            stopped();
        } else {
            stopped();
            readTime = wholeRead();
        }
        if (stall < 0) return state.SkipWithError("a stopped read was handed over");
        readSeconds += readTime;
        stallMs += stall;
        longestStallMs = std::max(longestStallMs, stall);
        ++round;
        state.SetIterationTime(stall / 1000);
    }
    state.counters["read_ms"] = readSeconds * 1000 / static_cast<double>(round);
    state.counters["stall_ms"] = stallMs / static_cast<double>(round);
    state.counters["longest_stall_ms"] = longestStallMs;
    state.counters["stall_per_read"] = stallMs / (readSeconds * 1000);
}

BENCHMARK(BM_StopReadingModelList)
    ->Arg(objects)
    ->Arg(plainIds)
    ->ArgName("plain_ids")
    ->Iterations(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
