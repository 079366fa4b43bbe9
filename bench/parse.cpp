// Document parsing (over the project's own cmark-gfm) against the packaged cmark-gfm's parse plus a
// full walk of its event stream and its release, on the same input in the same run. Each side runs
// in a benchmark of its own and both run alternated (raw, tree, tree, raw), so that the heap one
// side leaves behind does not tax the other alone; parse and release are timed apart. Whole
// processes of each side, also alternated, give the wall time and peak memory of a one-shot parse.
// Beside them, what the block-directive pre-parser adds: the same text parsed with
// parseBlockDirectives (and parseMinimalDoxygen) against the plain parse, alternated the same way, on
// the corpora as built and with directive and command lines spread through them, and the speed of a
// text of one-line directives against that of the plain parse.
#include "Corpora.h"
#include "ParseSides.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace {

using namespace markdown;

using bench::alternated;
using bench::documentParseAndRelease;
using bench::rawParseWalkAndFree;
using bench::Times;

const char* corpusName(int64_t which) { return which == 0 ? "documentation" : "answers"; }

/// The parse runs on the first 3 MB of each corpus (up to a blank line), so that every figure here
/// takes a few alternated rounds and the program ends within a minute; a prefix keeps the corpus's
/// mix, which its generator only repeats.
constexpr std::size_t kParseCorpusBytes = 3 * 1024 * 1024;

std::string corpusPrefix(const std::string& text) {
    const std::size_t end = text.rfind("\n\n", kParseCorpusBytes);
    return text.substr(0, end == std::string::npos ? kParseCorpusBytes : end + 2);
}

const std::string& corpus(int which) {
    static const std::string documentation = corpusPrefix(bench::corpus(0));
    static const std::string answers = corpusPrefix(bench::corpus(1));
    return which == 0 ? documentation : answers;
}

/// The same with a directive or Doxygen snippet about every kilobyte.
const std::string& corpusWithDirectives(int which) {
    static const std::string documentation = bench::withDirectiveLines(corpus(0), 1024);
    static const std::string answers = bench::withDirectiveLines(corpus(1), 1024);
    return which == 0 ? documentation : answers;
}

void report(benchmark::State& state, const Times& times) {
    const double n = static_cast<double>(state.iterations());
    state.counters["parse_ms"] = times.parse / n * 1000;
    state.counters["release_ms"] = times.release / n * 1000;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus(static_cast<int>(state.range(0))).size()));
    state.SetLabel(corpusName(state.range(0)));
}

void BM_RawCMark(benchmark::State& state) {
    const std::string& text = corpus(static_cast<int>(state.range(0)));
    Times times;
    for (auto _ : state) {
        const Times one = rawParseWalkAndFree(text);
        times += one;
        state.SetIterationTime(one.total());
    }
    report(state, times);
}

void BM_Document(benchmark::State& state) {
    const std::string& text = corpus(static_cast<int>(state.range(0)));
    Times times;
    for (auto _ : state) {
        const Times one = documentParseAndRelease(text);
        times += one;
        state.SetIterationTime(one.total());
    }
    report(state, times);
}

/// Both sides in one loop, in the order raw, tree, tree, raw: the ratio of their sums.
void BM_Alternated(benchmark::State& state) {
    const std::string& text = corpus(static_cast<int>(state.range(0)));
    const auto [raw, tree] = alternated(
        state, [&] { return rawParseWalkAndFree(text); }, [&] { return documentParseAndRelease(text); });
    state.counters["ratio"] = tree.total() / raw.total();
    state.counters["parse_ratio"] = tree.parse / raw.parse;
    state.counters["release_ratio"] = tree.release / raw.release;
    state.counters["raw_ms"] = raw.total() / (2.0 * static_cast<double>(state.iterations())) * 1000;
    state.counters["tree_ms"] = tree.total() / (2.0 * static_cast<double>(state.iterations())) * 1000;
    state.SetLabel(corpusName(state.range(0)));
}

/// The plain parse and the parse with block directives and Doxygen commands in one loop, in the
/// order plain, directives, directives, plain: the ratio of their sums. Each corpus is read as
/// built, where no line opens anything, and with directive and command lines spread through it
/// (second argument 1), where the pre-parser sorts every line.
void BM_BlockDirectivesAlternated(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const bool spread = state.range(1) != 0;
    const std::string& text = spread ? corpusWithDirectives(which) : corpus(which);
    const ParseOptions directives = {ParseOptions::parseBlockDirectives, ParseOptions::parseMinimalDoxygen};
    const auto [plain, withDirectives] = alternated(
        state, [&] { return documentParseAndRelease(text); },
        [&] { return documentParseAndRelease(text, directives); });
    state.counters["ratio"] = withDirectives.total() / plain.total();
    state.counters["parse_ratio"] = withDirectives.parse / plain.parse;
    state.counters["plain_ms"] = plain.total() / (2.0 * static_cast<double>(state.iterations())) * 1000;
    state.counters["directives_ms"] = withDirectives.total() / (2.0 * static_cast<double>(state.iterations())) * 1000;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4 * static_cast<int64_t>(text.size()));
    state.SetLabel(std::string(corpusName(which)) + (spread ? " with directives" : ""));
}

/// One-line directives, "@A { x }" over and over (1 MB), parsed with parseBlockDirectives, against
/// the plain parse of a corpus, alternated (plain, directives, directives, plain): the speed of each
/// in MB/s and the directives' speed over the plain one.
void BM_OneLineDirectives(benchmark::State& state) {
    static const std::string directives = [] {
        std::string text;
        while (text.size() < 1024 * 1024) {
            text += "@A { x }\n";
        }
        return text;
    }();
    const std::string& text = corpus(static_cast<int>(state.range(0)));
    const ParseOptions options = ParseOptions::parseBlockDirectives;
    const auto [plain, oneLine] = alternated(
        state, [&] { return documentParseAndRelease(text); },
        [&] { return documentParseAndRelease(directives, options); });
    const double megabytes = 2.0 * static_cast<double>(state.iterations()) / (1024.0 * 1024.0);
    const double plainSpeed = megabytes * static_cast<double>(text.size()) / plain.total();
    const double oneLineSpeed = megabytes * static_cast<double>(directives.size()) / oneLine.total();
    state.counters["plain_MBps"] = plainSpeed;
    state.counters["one_line_MBps"] = oneLineSpeed;
    state.counters["speed_ratio"] = oneLineSpeed / plainSpeed;
    state.SetLabel(corpusName(state.range(0)));
}

/// A table of 1000 rows of 1000 cells against a document of as many one-word paragraphs as the
/// table has cells (the same number of blocks and texts), alternated: a wide table costs no more
/// per cell than a paragraph does.
void BM_TableAgainstParagraphs(benchmark::State& state) {
    constexpr int kSide = 1000;
    std::string row;
    for (int i = 0; i < kSide; ++i) {
        row += "|a";
    }
    row += "|\n";
    std::string table = row;
    for (int i = 0; i < kSide; ++i) {
        table += "|-";
    }
    table += "|\n";
    for (int i = 0; i < kSide; ++i) {
        table += row;
    }
    std::string paragraphs;
    for (int i = 0; i < kSide * (kSide + 1); ++i) {
        paragraphs += "a\n\n";
    }
    const auto [tableTimes, paragraphTimes] = alternated(
        state, [&] { return documentParseAndRelease(table); }, [&] { return documentParseAndRelease(paragraphs); });
    state.counters["ratio"] = tableTimes.total() / paragraphTimes.total();
    state.counters["table_ms"] = tableTimes.total() / (2.0 * static_cast<double>(state.iterations())) * 1000;
    state.counters["paragraphs_ms"] = paragraphTimes.total() / (2.0 * static_cast<double>(state.iterations())) * 1000;
}

// MARK: - Whole processes

std::filesystem::path corpusFile(int which) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("zarvo-bench-parse-" + std::to_string(getpid()) + "-" + corpusName(which) + ".md");
    if (!std::filesystem::exists(file)) {
        std::ofstream(file, std::ios::binary) << corpus(which);
    }
    return file;
}

/// The child's work: read the file, parse it once with one side, release everything, and write
/// its peak resident memory in kB to `report` (a spawned process may inherit its parent's peak in
/// the kernel's own accounting, but not its high-water mark).
int runChild(const char* side, const char* file, const char* report) {
    {
        std::ifstream stream(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        if (std::strcmp(side, "raw") == 0) {
            rawParseWalkAndFree(text);
        } else {
            documentParseAndRelease(text);
        }
    }
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            std::ofstream(report) << std::atol(line.c_str() + 6);
        }
    }
    return 0;
}

struct ProcessRun {
    /// CPU time of the whole process.
    double seconds = 0;
    double peakMB = 0;
};

ProcessRun runProcess(const char* side, const std::filesystem::path& file) {
    const std::string path = file.string();
    const std::string report = path + ".peak";
    char* const argv[] = {const_cast<char*>("bench_parse"), const_cast<char*>("--child"),      const_cast<char*>(side),
                          const_cast<char*>(path.c_str()),  const_cast<char*>(report.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto cpu = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
    long peakKB = 0;
    std::ifstream(report) >> peakKB;
    std::filesystem::remove(report);
    return {cpu(usage.ru_utime) + cpu(usage.ru_stime), static_cast<double>(peakKB) / 1024.0};
}

/// One-shot processes of each side, alternated: their CPU time (user and system, start-up and
/// reading the file included) and peak resident memory.
void BM_WholeProcess(benchmark::State& state) {
    const std::filesystem::path file = corpusFile(static_cast<int>(state.range(0)));
    ProcessRun raw;
    ProcessRun tree;
    for (auto _ : state) {
        const ProcessRun a = runProcess("raw", file);
        const ProcessRun b = runProcess("tree", file);
        const ProcessRun c = runProcess("tree", file);
        const ProcessRun d = runProcess("raw", file);
        raw.seconds += a.seconds + d.seconds;
        tree.seconds += b.seconds + c.seconds;
        raw.peakMB = std::max({raw.peakMB, a.peakMB, d.peakMB});
        tree.peakMB = std::max({tree.peakMB, b.peakMB, c.peakMB});
        state.SetIterationTime(a.seconds + b.seconds + c.seconds + d.seconds);
    }
    std::filesystem::remove(file);
    state.counters["ratio"] = tree.seconds / raw.seconds;
    state.counters["raw_peak_MB"] = raw.peakMB;
    state.counters["tree_peak_MB"] = tree.peakMB;
    state.counters["peak_ratio"] = tree.peakMB / raw.peakMB;
    state.SetLabel(corpusName(state.range(0)));
}

// Fixed, even numbers of rounds (each side first in half of them) rather than a minimum time: a
// round parses megabytes, and the whole program stays within a minute.
BENCHMARK(BM_RawCMark)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_Document)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_Alternated)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_BlockDirectivesAlternated)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);
BENCHMARK(BM_OneLineDirectives)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_TableAgainstParagraphs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_WholeProcess)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
        return runChild(argv[2], argv[3], argv[4]);
    }
    // Writes a corpus to a file, for profiling one side alone with --child.
    if (argc == 4 && std::strcmp(argv[1], "--write-corpus") == 0) {
        std::ofstream(argv[3], std::ios::binary) << corpus(std::atoi(argv[2]));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
