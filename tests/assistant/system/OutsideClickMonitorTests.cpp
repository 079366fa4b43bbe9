/*
 * Checks OutsideClickMonitor against an in-memory global click monitor. start installs one monitor
 * watching left and right presses and ignores further starts while installed. stop removes the
 * monitor and may be repeated. A refused install leaves nothing installed, so the next start tries
 * again. The handler may stop its own monitor, and destroying the holder removes whatever is still
 * installed.
 */
#include "assistant/system/OutsideClickMonitor.h"

#include "tests/support/platform/InMemoryGlobalClickMonitor.h"

#include <gtest/gtest.h>

namespace assistant {
namespace {

using platform::InMemoryGlobalClickMonitor;

TEST(OutsideClickMonitor, WatchesLeftAndRightPressesOnceStartedAndNoneAfterStop) {
    InMemoryGlobalClickMonitor clicks;
    OutsideClickMonitor monitor(clicks);
    int outside = 0;

    monitor.start([&] { ++outside; });
    monitor.start([&] { outside += 100; });  // already installed: ignored
    EXPECT_TRUE(monitor.isInstalled());
    EXPECT_EQ(clicks.watchedButtons(), QList<Qt::MouseButtons>{Qt::LeftButton | Qt::RightButton});

    clicks.click(Qt::LeftButton);
    clicks.click(Qt::RightButton);
    // The middle button is not watched, so only two of the three clicks count.
    clicks.click(Qt::MiddleButton);
    EXPECT_EQ(outside, 2);

    monitor.stop();
    // A second stop with nothing installed is harmless.
    monitor.stop();
    EXPECT_FALSE(monitor.isInstalled());
    EXPECT_EQ(clicks.monitorCount(), 0);
    clicks.click(Qt::LeftButton);
    EXPECT_EQ(outside, 2);
}

TEST(OutsideClickMonitor, RefusedMonitorIsRetriedByTheNextStart) {
    InMemoryGlobalClickMonitor clicks;
    OutsideClickMonitor monitor(clicks);
    // A refused install leaves isInstalled false, which is what lets the next start retry.
    clicks.setRefusesMonitors(true);
    monitor.start([] {});
    EXPECT_FALSE(monitor.isInstalled());

    clicks.setRefusesMonitors(false);
    monitor.start([] {});
    EXPECT_TRUE(monitor.isInstalled());
    EXPECT_EQ(clicks.monitorCount(), 1);
}

TEST(OutsideClickMonitor, HandlerMayStopItsOwnMonitorAndEndingTheHolderRemovesIt) {
    InMemoryGlobalClickMonitor clicks;
    int outside = 0;
    {
        OutsideClickMonitor monitor(clicks);
        monitor.start([&] {
            ++outside;
            // Stopping from inside the handler removes the monitor, so the second click reaches
            // nothing.
            monitor.stop();
        });
        clicks.click(Qt::LeftButton);
        clicks.click(Qt::LeftButton);
        EXPECT_EQ(outside, 1);

        // After a self-stop, start installs again, giving one monitor.
        monitor.start([&] { ++outside; });
        EXPECT_EQ(clicks.monitorCount(), 1);
    }
    // The destructor removed the monitor that was still installed.
    EXPECT_EQ(clicks.monitorCount(), 0);
}

}  // namespace
}  // namespace assistant
