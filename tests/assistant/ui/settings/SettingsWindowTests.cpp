/*
 * Checks that the settings window sets its title and 520×460 size, has no minimise or maximise
 * hints, and only hides when closed, so the view reports disappearing once. It also checks that
 * with no usable icon theme, every tab icon, button icon and row mark still draws at least one
 * non-transparent pixel. The hasInk helpers do the pixel test, and NoIconTheme swaps the theme
 * name for as long as it lives.
 */
#include "assistant/ui/settings/SettingsWindow.h"

#include "assistant/ui/settings/ModelLibrarySheet.h"
#include "assistant/ui/settings/SettingsView.h"
#include "assistant/ui/widgets/ReorderableListWidget.h"
#include "tests/assistant/ui/settings/SettingsTestSupport.h"

#include <QAbstractButton>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTabWidget>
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
    // The spy is attached after the window is exposed, so only the close below can account for the
    // one emission.
    QSignalSpy disappeared(view, &SettingsView::disappeared);
    EXPECT_TRUE(window.close());
    EXPECT_EQ(disappeared.count(), 1);
    EXPECT_FALSE(window.isVisible());
    // With delete-on-close unset, the stack-allocated window outlives close() and can be shown
    // again.
    EXPECT_FALSE(window.testAttribute(Qt::WA_DeleteOnClose));
}

// Whether `image` has a pixel that is not fully transparent.
bool hasInk(const QImage& image) {
    // Scans row by row and returns at the first pixel with any alpha; a null image has zero height
    // and yields false.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() > 0) return true;
        }
    }
    return false;
}

// A null icon counts as no ink without being rendered; otherwise it is drawn at 16×16 and scanned.
bool hasInk(const QIcon& icon) { return !icon.isNull() && hasInk(icon.pixmap(QSize(16, 16)).toImage()); }

// A desktop without an icon theme for as long as it lives.
class NoIconTheme {
public:
    // The current theme name is saved before being replaced, and the destructor restores it, so
    // later tests see the desktop's theme.
    NoIconTheme() : name_(QIcon::themeName()) { QIcon::setThemeName(QStringLiteral("no-such-icon-theme")); }
    ~NoIconTheme() { QIcon::setThemeName(name_); }

private:
    QString name_;
};

TEST(SettingsWindow, ShowsEverySymbolWithoutAnIconTheme) {
    NoIconTheme noTheme;
    // Guards the premise: if this lookup succeeded, the icons below could come from a theme rather
    // than being drawn.
    ASSERT_TRUE(QIcon::fromTheme(QStringLiteral("list-add")).isNull());
    settingstest::TestSettings stores;
    stores.settings.setApiKey("sk-test");
    stores.settings.setFavoriteModels({"vendor/a", "vendor/b"});
    stores.settings.setModelName("vendor/a");
    settingstest::HeldFetcher held;
    SettingsView view(stores.settings, held.fetcher());
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Opening the library makes its sheet and refresh button exist so they can be checked too.
    view.openModelLibrary();
    ModelLibrarySheet* library = settingstest::openSheet<ModelLibrarySheet>(view);
    ASSERT_TRUE(library);

    const QTabWidget* tabs = settingstest::part<QTabWidget>(view, "tabs");
    EXPECT_TRUE(hasInk(tabs->tabIcon(0))) << "通用";
    EXPECT_TRUE(hasInk(tabs->tabIcon(1))) << "提示词";
    // Buttons and marks, by the window that holds them and their names.
    QListWidget* prompts = settingstest::part<ReorderableListWidget>(view, "promptList");
    // Row 0 of the favourites is "vendor/a", set above as the current model, which is why its star
    // mark is looked up there.
    QListWidget* favorites = settingstest::part<ReorderableListWidget>(view, "favoriteList");
    const std::pair<const char*, const QAbstractButton*> buttons[] = {
        {"添加提示词", settingstest::part<QAbstractButton>(view, "addButton")},
        {"添加模型", settingstest::part<QAbstractButton>(view, "addModelButton")},
        {"刷新列表", settingstest::part<QAbstractButton>(*library, "refreshButton")},
        {"a prompt's pencil", settingstest::rowChild<QAbstractButton>(prompts, 0, "editButton")},
        {"a prompt's bin", settingstest::rowChild<QAbstractButton>(prompts, 0, "deleteButton")},
        {"a favourite's remove button", settingstest::rowChild<QAbstractButton>(favorites, 0, "removeButton")},
    };
    // ASSERT ends the test on a missing widget before its icon is read.
    for (const auto& [name, button] : buttons) {
        ASSERT_TRUE(button) << name;
        EXPECT_TRUE(hasInk(button->icon())) << name;
    }
    const std::pair<const char*, const QLabel*> marks[] = {
        {"a prompt's drag handle", settingstest::rowChild<QLabel>(prompts, 0, "dragHandle")},
        {"the current model's star", settingstest::rowChild<QLabel>(favorites, 0, "currentModelMark")},
    };
    for (const auto& [name, mark] : marks) {
        ASSERT_TRUE(mark) << name;
        // Labels carry their symbol as a pixmap rather than an icon, so the pixmap is scanned
        // directly.
        EXPECT_TRUE(hasInk(mark->pixmap().toImage())) << name;
    }
}

}  // namespace
}  // namespace ui
