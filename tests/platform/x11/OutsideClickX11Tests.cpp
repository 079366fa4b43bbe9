#include "assistant/system/OutsideClickMonitor.h"
#include "platform/x11/X11GlobalClickMonitor.h"

#include <QRasterWindow>

#include "X11TestFixture.h"

#include "ForeignX11Client.h"

namespace platform::testing {
namespace {

class OutsideClickX11Test : public X11Test {
protected:
    void SetUp() override {
        X11Test::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(driver.isOpen());
        ASSERT_TRUE(other.isOpen());
        otherWindow = other.createWindow(kOtherRect);
        ownWindow = std::make_unique<OwnWindow>();
        ownWindow->setGeometry(kOwnRect);
        ownWindow->setFlag(Qt::BypassWindowManagerHint);
        ownWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ownWindow.get()));
    }

    static constexpr QRect kOtherRect{100, 100, 200, 150};
    static constexpr QRect kOwnRect{600, 300, 200, 150};

    /// Counts the presses Qt delivers to it.
    struct OwnWindow : QRasterWindow {
        void mousePressEvent(QMouseEvent*) override { ++presses; }
        int presses = 0;
    };

    XTestDriver driver;
    ForeignX11Client other;
    Window otherWindow = 0;
    std::unique_ptr<OwnWindow> ownWindow;
};

TEST_F(OutsideClickX11Test, ClickInAnotherProgramsWindowCountsOneInOurOwnDoesNot) {
    X11GlobalClickMonitor clicks;
    assistant::OutsideClickMonitor monitor(clicks);
    int outside = 0;
    monitor.start([&] { ++outside; });
    ASSERT_TRUE(monitor.isInstalled());

    // A press is judged by where the pointer is when the press is read, so the pointer stays in
    // our window until our window has had the press and the monitor has had time to read it.
    ownWindow->presses = 0;
    driver.click(kOwnRect.center().x(), kOwnRect.center().y(), Button1);
    ASSERT_TRUE(waitUntil([&] { return ownWindow->presses == 1; }));
    settle();
    EXPECT_EQ(outside, 0);

    driver.click(kOtherRect.center().x(), kOtherRect.center().y(), Button1);
    ASSERT_TRUE(waitUntil([&] { return outside >= 1; }));
    settle();
    EXPECT_EQ(outside, 1);
}

TEST_F(OutsideClickX11Test, LeftAndRightButtonsCountOthersDoNot) {
    X11GlobalClickMonitor clicks;
    assistant::OutsideClickMonitor monitor(clicks);
    int outside = 0;
    monitor.start([&] { ++outside; });
    // A second monitor on the same connection sees every press of the three buttons, after the
    // first monitor has had its say on it.
    int witnessed = 0;
    ASSERT_TRUE(clicks.addMonitor(Qt::LeftButton | Qt::MiddleButton | Qt::RightButton, [&] { ++witnessed; }));

    struct Case {
        unsigned button;
        int counts;
    };
    const QPoint at = kOtherRect.center();
    for (const Case& c : {Case{Button2, 0}, Case{Button1, 1}, Case{Button3, 1}, Case{Button4, 0}, Case{Button5, 0}}) {
        const int outsideBefore = outside;
        const int witnessedBefore = witnessed;
        driver.click(at.x(), at.y(), c.button);
        driver.click(at.x(), at.y(), Button2);  // the wheel is not witnessed: the middle button follows
        ASSERT_TRUE(waitUntil([&] { return witnessed > witnessedBefore; })) << "button " << c.button;
        ASSERT_TRUE(waitUntil(
            [&] { return witnessed == witnessedBefore + (c.button == Button4 || c.button == Button5 ? 1 : 2); }));
        EXPECT_EQ(outside - outsideBefore, c.counts) << "button " << c.button;
    }
}

TEST_F(OutsideClickX11Test, ClickOnTheDesktopCountsAndAStoppedMonitorHearsNothing) {
    X11GlobalClickMonitor clicks;
    assistant::OutsideClickMonitor monitor(clicks);
    int outside = 0;
    monitor.start([&] { ++outside; });
    driver.click(1000, 900, Button3);
    ASSERT_TRUE(waitUntil([&] { return outside == 1; }));

    monitor.stop();
    int later = 0;
    // A second monitor on its own connection tells when the press has gone round.
    X11GlobalClickMonitor witness;
    const auto token = witness.addMonitor(Qt::LeftButton, [&] { ++later; });
    ASSERT_TRUE(token.has_value());
    driver.click(1000, 900, Button1);
    ASSERT_TRUE(waitUntil([&] { return later == 1; }));
    settle();
    EXPECT_EQ(outside, 1);
}

}  // namespace
}  // namespace platform::testing
