// Fragments per second through the chat client, from a loopback server in another thread, against
// reading the same response bytes with a plain socket. The ratio of the two is printed at the end.
#include "assistant/chat/AIService.h"
#include "tests/support/LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <map>

namespace {

constexpr int kFragments = 100'000;

using testsupport::ScriptedResponse;

// Builds the loopback server once, on first call, and keeps it for the whole run. Both routes
// serve the same scripted event stream, so the two benchmarks read identical bytes.
testsupport::LoopbackHttpServerThread& server() {
    static auto* const instance = [] {
        auto* thread = new testsupport::LoopbackHttpServerThread;
        ScriptedResponse response = ScriptedResponse::eventStream();
        // Each event carries the two characters "ab", which is why BM_AIServiceStream expects 2 *
        // kFragments characters of response text.
        for (int i = 0; i < kFragments; ++i) response.data(R"({"choices":[{"delta":{"content":"ab"}}]})");
        response.done();
        thread->server().route("/v1/chat/completions", response);
        thread->server().route("/raw", response);
        return thread;
    }();
    return *instance;
}

void BM_PlainSocketRead(benchmark::State& state) {
    const quint16 port = server().server().port();
    for (auto _ : state) {
        QTcpSocket socket;
        socket.setProxy(QNetworkProxy::NoProxy);
        socket.connectToHost(QHostAddress::LocalHost, port);
        // Returning after SkipWithError leaves the loop, so no rate is reported for a run that
        // could not connect.
        if (!socket.waitForConnected(10000)) return state.SkipWithError("cannot connect");
        socket.write("GET /raw HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QByteArray tail;
        qint64 total = 0;
        // Stops at the zero-length chunk that ends a chunked body.
        while (!tail.endsWith("\r\n0\r\n\r\n")) {
            if (!socket.waitForReadyRead(10000)) return state.SkipWithError("read timed out");
            const QByteArray bytes = socket.readAll();
            total += bytes.size();
            // Only the last 16 bytes are kept. That is enough to catch the 7-byte terminator even
            // when it arrives split across two reads.
            tail = (tail + bytes).right(16);
        }
        benchmark::DoNotOptimize(total);
    }
    // The rate multiplies kFragments by the iteration count and divides by the elapsed time. For
    // example, 100,000 fragments in 20 ms gives 5,000,000 per second.
    state.counters["fragments_per_s"] = benchmark::Counter(kFragments, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_AIServiceStream(benchmark::State& state) {
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    const assistant::ChatSettings settings{server().server().baseUrl(), "sk-bench", "gpt-4o", false};
    assistant::AIService service(network);
    for (auto _ : state) {
        QEventLoop loop;
        // Passing the loop as the context drops this connection when the loop is destroyed at the
        // end of each iteration. Without it, later iterations would still call into dead loops.
        QObject::connect(&service, &assistant::AIService::isLoadingChanged, &loop, [&] {
            if (!service.isLoading()) loop.quit();
        });
        service.sendRequest(settings, "", "text");
        loop.exec();
        if (service.errorMessage()) return state.SkipWithError(qPrintable(*service.errorMessage()));
        // A response shorter than the stream sent means events were dropped, so the timing would
        // not measure the whole stream.
        if (service.responseText().size() != 2 * kFragments) return state.SkipWithError("fragments lost");
    }
    state.counters["fragments_per_s"] = benchmark::Counter(kFragments, benchmark::Counter::kIsIterationInvariantRate);
}

// Real time is used because most of the wait is spent blocked on the socket and the server thread,
// which the main thread's CPU time would not show.
BENCHMARK(BM_PlainSocketRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AIServiceStream)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the real time per iteration of each benchmark, to print their ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                // GetAdjustedRealTime gives the time per iteration in the benchmark's unit,
                // milliseconds for both here, so their ratio has no unit. Aggregate and failed
                // runs are not recorded.
                seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The client logs one line per request on standard output; the results go to standard error.
    if (!std::freopen("/dev/null", "w", stdout)) return 1;
    RatioReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto baseline = reporter.seconds.find("BM_PlainSocketRead");
    const auto client = reporter.seconds.find("BM_AIServiceStream");
    // The ratio is printed only when both benchmarks ran without error, for example not when a
    // filter selects just one. A client time of 50 ms against 20 ms prints 2.50.
    if (baseline != reporter.seconds.end() && client != reporter.seconds.end() && baseline->second > 0) {
        std::fprintf(stderr, "AIService time / plain socket time: %.2f\n", client->second / baseline->second);
    }
    benchmark::Shutdown();
    return 0;
}
