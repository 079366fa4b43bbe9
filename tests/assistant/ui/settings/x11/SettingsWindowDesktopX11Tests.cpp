// The settings window under a real window manager (openbox): what it tells the manager about its
// size, and a prompt row dragged with the real pointer.
#include "assistant/ui/settings/SettingsView.h"
#include "assistant/ui/settings/SettingsWindow.h"
#include "assistant/ui/widgets/ReorderableListWidget.h"
#include "tests/assistant/ui/settings/SettingsTestSupport.h"

#include "tests/platform/x11/DesktopSession.h"
#include "tests/platform/x11/X11TestFixture.h"

#include <QDrag>
#include <QImage>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <memory>

// Last: Xlib's macros clash with names in the headers above.
#include "tests/platform/x11/ForeignX11Client.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace ui {
namespace {

using assistant::CustomPrompt;
using platform::testing::DesktopSession;
using platform::testing::XTestDriver;
using settingstest::part;
using settingstest::rowChild;

// The Motif hints' bits the test reads.
constexpr long kMotifFunctionResize = 1L << 1;
constexpr long kMotifFunctionMove = 1L << 2;
constexpr long kMotifFunctionMinimize = 1L << 3;
constexpr long kMotifFunctionMaximize = 1L << 4;
constexpr long kMotifFunctionClose = 1L << 5;
constexpr long kMotifDecorationResizeHandles = 1L << 2;
constexpr long kMotifDecorationTitle = 1L << 3;
constexpr long kMotifDecorationMinimize = 1L << 5;
constexpr long kMotifDecorationMaximize = 1L << 6;

struct Connection {
    Display* display = XOpenDisplay(nullptr);
    ~Connection() {
        if (display) XCloseDisplay(display);
    }
};

// The 32-bit items of `window`'s property `name` (atoms, longs), or none.
QList<long> property(unsigned long window, const char* name) {
    Connection connection;
    QList<long> items;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(connection.display, window, XInternAtom(connection.display, name, False), 0, 64, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data) {
        if (format == 32) items = QList<long>(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
        XFree(data);
    }
    return items;
}

// The names of the actions the window manager allows on `window`.
QStringList allowedActions(unsigned long window) {
    Connection connection;
    QStringList names;
    for (const long atom : property(window, "_NET_WM_ALLOWED_ACTIONS")) {
        char* name = XGetAtomName(connection.display, static_cast<Atom>(atom));
        names << QString::fromLatin1(name);
        XFree(name);
    }
    return names;
}

// How far apart two colours are: the largest difference of their red, green and blue.
int distance(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// How far the colour of `image` farthest from its top left pixel lies from it: the contrast of
// what is drawn there with its background.
int inkContrast(const QImage& image) {
    const QColor background = image.pixelColor(0, 0);
    int farthest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            farthest = std::max(farthest, distance(image.pixelColor(x, y), background));
    }
    return farthest;
}

class SettingsWindowDesktopX11Test : public platform::testing::X11Test {
protected:
    void SetUp() override {
        X11Test::SetUp();
        if (IsSkipped()) return;
        desktop = std::make_unique<DesktopSession>();
        ASSERT_TRUE(desktop->isRunning());
        ASSERT_TRUE(driver.isOpen());
        stores.settings.setCustomPrompts(
            {CustomPrompt::make("1", "one", "the first prompt"), CustomPrompt::make("2", "two", "the second prompt")});
        view = new SettingsView(stores.settings, held.fetcher());
        window = std::make_unique<SettingsWindow>(view);
    }

    void TearDown() override {
        window.reset();
        desktop.reset();
    }

    /// Shows the window and waits until the window manager has framed it and given it the focus.
    void show() {
        window->show();
        ASSERT_TRUE(waitUntil([&] { return window->isActiveWindow(); }));
    }

    /// Clicks `widget` in its middle with the real pointer.
    void click(const QWidget& widget, QPoint point) {
        const QPoint global = widget.mapToGlobal(point);
        driver.click(global.x(), global.y(), 1);
        settle();
    }

    settingstest::TestSettings stores;
    settingstest::HeldFetcher held;
    SettingsView* view = nullptr;
    std::unique_ptr<SettingsWindow> window;
    std::unique_ptr<DesktopSession> desktop;
    XTestDriver driver;
};

TEST_F(SettingsWindowDesktopX11Test, TellsTheWindowManagerItsSizeIsFixed) {
    // Every showing: closing unmaps the window and the manager forgets what it was told.
    for (const int showing : {1, 2}) {
        SCOPED_TRACE(showing);
        show();
        const unsigned long id = window->winId();

        Connection connection;
        XSizeHints size{};
        long supplied = 0;
        ASSERT_TRUE(XGetWMNormalHints(connection.display, id, &size, &supplied));
        ASSERT_TRUE((size.flags & PMinSize) && (size.flags & PMaxSize));
        EXPECT_EQ(QSize(size.min_width, size.min_height), QSize(520, 460));
        EXPECT_EQ(QSize(size.max_width, size.max_height), QSize(520, 460));

        // Moved and closed, never resized, maximised or minimised; a title, but no buttons or handles
        // for any of those.
        const QList<long> motif = property(id, "_MOTIF_WM_HINTS");
        ASSERT_GE(motif.size(), 3);
        EXPECT_EQ(motif[1] & (kMotifFunctionMove | kMotifFunctionClose), kMotifFunctionMove | kMotifFunctionClose);
        EXPECT_EQ(motif[1] & (kMotifFunctionResize | kMotifFunctionMaximize | kMotifFunctionMinimize), 0);
        EXPECT_NE(motif[2] & kMotifDecorationTitle, 0);
        EXPECT_EQ(motif[2] & (kMotifDecorationResizeHandles | kMotifDecorationMaximize | kMotifDecorationMinimize), 0);

        // The manager offers neither resizing nor maximising, and a request to maximise leaves the
        // window as it is.
        EXPECT_TRUE(waitUntil([&] { return allowedActions(id).contains("_NET_WM_ACTION_CLOSE"); }));
        const QStringList actions = allowedActions(id);
        for (const char* action :
             {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"}) {
            EXPECT_FALSE(actions.contains(action)) << action;
        }
        XEvent maximise{};
        maximise.xclient.type = ClientMessage;
        maximise.xclient.window = id;
        maximise.xclient.message_type = XInternAtom(connection.display, "_NET_WM_STATE", False);
        maximise.xclient.format = 32;
        maximise.xclient.data.l[0] = 1;  // add
        maximise.xclient.data.l[1] =
            static_cast<long>(XInternAtom(connection.display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
        maximise.xclient.data.l[2] =
            static_cast<long>(XInternAtom(connection.display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
        maximise.xclient.data.l[3] = 1;  // from an application
        XSendEvent(connection.display, DefaultRootWindow(connection.display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &maximise);
        XSync(connection.display, False);
        settle();
        EXPECT_EQ(window->size(), QSize(520, 460));

        // The manager offers to minimise it all the same (openbox keeps that button whatever the
        // window tells): a request to minimise leaves the window shown.
        ASSERT_TRUE(XIconifyWindow(connection.display, id, DefaultScreen(connection.display)));
        XSync(connection.display, False);
        settle();
        EXPECT_TRUE(waitUntil([&] {
            XWindowAttributes attributes{};
            return XGetWindowAttributes(connection.display, id, &attributes) && attributes.map_state == IsViewable &&
                   !window->isMinimized();
        }));

        window->close();
        ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    }
}

TEST_F(SettingsWindowDesktopX11Test, ADraggedPromptRowShowsTheRowUnderThePointer) {
    show();
    QTabBar* tabs = part<QTabWidget>(*view, "tabs")->tabBar();
    click(*tabs, tabs->tabRect(1).center());
    auto* list = part<ReorderableListWidget>(*view, "promptList");
    ASSERT_TRUE(list->isVisible());

    // While the drag runs (in a loop of its own), the pixmap that travels with the pointer is taken
    // and Escape ends the drag.
    QImage dragged;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QDrag* drag = list->findChild<QDrag*>();
        if (!drag || !dragged.isNull()) return;
        dragged = drag->pixmap().toImage();
        driver.tap(XK_Escape);
        driver.sync();
    });
    watch.start();

    QWidget* title = rowChild<QLabel>(list, 1, "titleLabel");
    const QPoint start = title->mapToGlobal(title->rect().center());
    driver.movePointer(start.x(), start.y());
    driver.button(1, true);
    for (int step = 1; step <= 8; ++step) {
        driver.movePointer(start.x(), start.y() + 6 * step);
        driver.sync();
        QTest::qWait(30);
    }
    EXPECT_TRUE(waitUntil([&] { return !dragged.isNull(); })) << "no drag started";
    driver.button(1, false);
    driver.sync();
    settle();
    ASSERT_FALSE(dragged.isNull());

    // The row as the list shows it: its texts and its buttons, not a bar of one colour.
    const QRect row = list->visualItemRect(list->item(1));
    EXPECT_EQ(dragged.size(), row.size());
    for (const char* name : {"titleLabel", "promptLabel", "editButton", "deleteButton"}) {
        const QWidget* part = rowChild<QWidget>(list, 1, name);
        const QRect area(part->mapTo(list->viewport(), QPoint(0, 0)) - row.topLeft(), part->size());
        EXPECT_GT(inkContrast(dragged.copy(area)), 100) << name;
    }
    // The drag was cancelled: the prompts are as they were.
    EXPECT_EQ(stores.settings.customPrompts().size(), 2);
    EXPECT_EQ(stores.settings.customPrompts()[1].title, "two");
}

}  // namespace
}  // namespace ui
