#include "assistant/ui/settings/SettingsWindow.h"

#include "assistant/ui/settings/SettingsView.h"
#include "tests/assistant/ui/settings/SettingsTestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace ui {
namespace {

TEST(SettingsWindow, HostsTheViewAndOnlyHidesWhenClosed) {
    settingstest::TestSettings stores;
    settingstest::HeldFetcher held;
    auto* view = new SettingsView(stores.settings, held.fetcher());
    SettingsWindow window(view);
    EXPECT_EQ(window.windowTitle(), "zarvo 设置");
    EXPECT_EQ(window.size(), QSize(520, 460));
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy disappeared(view, &SettingsView::disappeared);
    EXPECT_TRUE(window.close());
    EXPECT_EQ(disappeared.count(), 1);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.testAttribute(Qt::WA_DeleteOnClose));
}

}  // namespace
}  // namespace ui
