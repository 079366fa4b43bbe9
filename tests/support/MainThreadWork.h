// The main thread's work, timed as the CPU time of the main thread (another process's load does not
// count), one slice at a time: a slice is what the main thread does between two chances to answer
// the user, one pass of the event loop or one piece of work handed to it from outside.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <functional>
#include <utility>
#include <vector>

namespace testsupport {

/// The CPU time of the calling thread so far, in milliseconds.
inline double threadCpuMs() {
    timespec spec{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spec);
    return static_cast<double>(spec.tv_sec) * 1e3 + static_cast<double>(spec.tv_nsec) / 1e6;
}

/// Counts the events delivered on the main thread while it exists, whatever they are sent to.
class DeliveredEvents : public QObject {
public:
    DeliveredEvents() { QCoreApplication::instance()->installEventFilter(this); }
    ~DeliveredEvents() override { QCoreApplication::instance()->removeEventFilter(this); }
    DeliveredEvents(const DeliveredEvents&) = delete;
    DeliveredEvents& operator=(const DeliveredEvents&) = delete;

    int64_t count() const { return count_; }

protected:
    bool eventFilter(QObject*, QEvent*) override {
        ++count_;
        return false;
    }

private:
    int64_t count_ = 0;
};

/// The slices of main-thread work timed so far.
class MainThreadSlices {
public:
    MainThreadSlices() = default;
    /// `timed` is told the time of each slice, in milliseconds, as it ends.
    explicit MainThreadSlices(std::function<void(double)> timed) : timed_(std::move(timed)) {}

    /// Runs `work` as one slice; gives its time in milliseconds.
    template <class Work>
    double run(Work&& work) {
        const double start = threadCpuMs();
        std::forward<Work>(work)();
        const double slice = threadCpuMs() - start;
        slices_.push_back(slice);
        total_ += slice;
        if (timed_) {
            timed_(slice);
        }
        return slice;
    }

    /// One pass of the event loop as a slice, waiting for an event first when `wait` is set (the
    /// wait costs no CPU time).
    double pass(bool wait = false) {
        return run(
            [wait] { QCoreApplication::processEvents(wait ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents); });
    }

    /// Passes of the event loop until one delivers no event (at most `maxPasses`): until all the
    /// work that the events so far cause is done, layouts and paints included. Gives their time.
    double settle(int maxPasses = 1000) {
        const DeliveredEvents delivered;
        double spent = 0;
        for (int i = 0; i < maxPasses; ++i) {
            const int64_t before = delivered.count();
            spent += pass();
            if (delivered.count() == before) {
                break;
            }
        }
        return spent;
    }

    const std::vector<double>& slices() const { return slices_; }
    double total() const { return total_; }
    double longest() const { return slices_.empty() ? 0 : *std::max_element(slices_.begin(), slices_.end()); }

private:
    std::function<void(double)> timed_;
    std::vector<double> slices_;
    double total_ = 0;
};

}  // namespace testsupport
