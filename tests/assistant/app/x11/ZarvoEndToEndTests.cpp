// The program as a new user meets it, on the X display: a fresh configuration pointing at a
// loopback chat server, a key kept for this run only, another program's selection, Super+E, a digit
// key, the streamed answer, and a click elsewhere.
#include "assistant/settings/KeychainHelper.h"
#include "assistant/settings/SettingsManager.h"
#include "platform/SecretServiceKeychainStore.h"
#include "tests/support/ChatStreamDelta.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/SecretServiceSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QMap>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <functional>

#include <gtest/gtest.h>

// Last: Xlib's macros clash with names in the headers above.
#include "tests/platform/x11/DesktopSession.h"
#include "tests/platform/x11/ForeignX11Client.h"
#include "tests/platform/x11/X11TestFixture.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

namespace {

using platform::testing::DesktopSession;
using platform::testing::ForeignX11Client;
using platform::testing::XTestDriver;
using testsupport::LoopbackHttpServer;
using testsupport::ScriptedResponse;
using Json = nlohmann::json;

const QString kSelection = QString::fromUtf8("量子纠缠 entanglement");
const QString kFirstPromptText =
    QString::fromUtf8("请清晰简洁地解释以下内容。如果是词语或短语，请给出定义和用法。\n\n");
const QByteArray kApiKey = "sk-end-to-end";

using testsupport::delta;

/// A top-level window on the display.
struct ShownWindow {
    Window id = 0;
    QRect geometry;
};

class ZarvoEndToEndTest : public platform::testing::X11Test {
protected:
    void SetUp() override {
        X11Test::SetUp();
        if (IsSkipped()) return;
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
        ASSERT_TRUE(driver.isOpen());
        ASSERT_TRUE(config.isValid());
    }

    void TearDown() override {
        if (zarvo.state() != QProcess::NotRunning) {
            zarvo.terminate();
            if (!zarvo.waitForFinished(5000)) zarvo.kill();
            zarvo.waitForFinished(5000);
        }
        if (display_) XCloseDisplay(display_);
        // Ended, even by a signal, the program leaves nothing in the temporary folder.
        const QStringList left =
            QDir(temporary.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
    }

    /// A first run: nothing but the endpoint and the model in the settings file.
    void writeSettings() {
        ASSERT_TRUE(QDir(config.path()).mkpath("zarvo"));
        QFile file(config.filePath("zarvo/settings.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(
            Json{{"apiBaseURL", server.baseUrl().toStdString()}, {"modelName", "vendor/e2e-model"}}.dump()));
    }

    /// Starts the program with kApiKey in an in-memory keyring, or, given `keyring`, with the key
    /// in that Secret Service, as the shipped program keeps it.
    void startProgram(const testsupport::SecretServiceSession* keyring = nullptr) {
        QProcessEnvironment environment = keyring ? keyring->environment() : QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", config.path());
        environment.insert("XDG_RUNTIME_DIR", runtime.path());  // as a desktop session has
        environment.insert("TMPDIR", temporary.path());
        environment.insert("QT_QPA_PLATFORM", "xcb");
        QStringList arguments{"--test-run", probeName};
        if (keyring) {
            arguments << "--secret-service";
        } else {
            environment.insert("ZARVO_TEST_API_KEY", QString::fromLatin1(kApiKey));
        }
        zarvo.setProcessEnvironment(environment);
        zarvo.start(ZARVO_EXECUTABLE, arguments);
        ASSERT_TRUE(zarvo.waitForStarted(10000));
    }

    /// Everything the program printed so far.
    QString output() {
        stdout_ += QString::fromUtf8(zarvo.readAllStandardOutput());
        stderr_ += QString::fromUtf8(zarvo.readAllStandardError());
        return stdout_;
    }

    /// The program's visible windows as its probe describes them.
    Json probe() {
        QLocalSocket socket;
        socket.connectToServer(probeName);
        if (!socket.waitForConnected(2000)) return Json::object();
        QByteArray answer;
        while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(2000)) {
            answer += socket.readAll();
        }
        answer += socket.readAll();
        // A reply cut short (the program busy past the wait) reads as an empty description.
        Json parsed = Json::parse(answer.toStdString(), nullptr, false);
        return parsed.is_object() ? parsed : Json::object();
    }

    /// The texts of the program's visible panel windows.
    QStringList panelTexts() {
        QStringList texts;
        const Json windows = probe().value("windows", Json::array());
        for (const Json& window : windows) {
            if (window.value("class", "") != "ui::KeyablePanel") continue;
            for (const Json& text : window["texts"]) texts.append(QString::fromStdString(text.get<std::string>()));
        }
        return texts;
    }

    /// The program's mapped top-level windows, from the X server.
    QList<ShownWindow> programWindows() {
        const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        QList<ShownWindow> shown;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return shown;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, remaining = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &remaining, &data) == Success &&
                data) {
                const unsigned long pid = items == 1 ? *reinterpret_cast<unsigned long*>(data) : 0;
                XFree(data);
                if (pid == static_cast<unsigned long>(zarvo.processId())) {
                    shown.append({children[i], QRect(attributes.x, attributes.y, attributes.width, attributes.height)});
                }
            }
        }
        if (children) XFree(children);
        return shown;
    }

    /// The images of `window`'s icon (_NET_WM_ICON), by size.
    QMap<int, QImage> windowIcons(Window window) {
        const Atom iconAtom = XInternAtom(display_, "_NET_WM_ICON", False);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;
        QMap<int, QImage> icons;
        if (XGetWindowProperty(display_, window, iconAtom, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &items,
                               &remaining, &data) != Success ||
            !data) {
            return icons;
        }
        // Each image: its width, its height, then its pixels as ARGB, each in a long.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long at = 0; format == 32 && at + 2 <= items;) {
            const auto width = static_cast<int>(values[at]), height = static_cast<int>(values[at + 1]);
            at += 2;
            if (width <= 0 || height <= 0 || at + static_cast<unsigned long>(width * height) > items) break;
            QImage image(width, height, QImage::Format_ARGB32);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) image.setPixel(x, y, static_cast<QRgb>(values[at++]));
            }
            icons.insert(width, image);
        }
        XFree(data);
        return icons;
    }

    Window inputFocus() {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        return focus;
    }

    LoopbackHttpServer server;
    QTemporaryDir config;
    QTemporaryDir runtime;
    /// The program's temporary folder.
    QTemporaryDir temporary;
    /// In the run's own runtime folder, which goes with the test: a program ended by a signal leaves
    /// its socket behind.
    QString probeName = runtime.filePath(QStringLiteral("probe"));
    QProcess zarvo;
    XTestDriver driver;
    Display* display_ = nullptr;
    QString stdout_;
    QString stderr_;
};

TEST_F(ZarvoEndToEndTest, SelectionToStreamedAnswerToOutsideClick) {
    // A tray for the icon; no window manager.
    DesktopSession desktop{DesktopSession::WithoutWindowManager{}};
    ASSERT_TRUE(desktop.startSystemTray());
    server.route("/v1/chat/completions", ScriptedResponse::eventStream()
                                             .data(delta("content", "**Entanglement** links two particles, "))
                                             .delay(std::chrono::milliseconds(50))
                                             .data(delta("content", "so measuring one tells about the other."))
                                             .done());
    writeSettings();
    startProgram();
    ASSERT_TRUE(waitUntil([&] { return output().contains(QString::fromUtf8("Hotkey ⌘E registered")); }))
        << stdout_.toStdString() << stderr_.toStdString();

    // Another program holds the selection; the user presses Super+E with the pointer beside it.
    ForeignX11Client selectionOwner;
    selectionOwner.ownSelection("PRIMARY", {{"UTF8_STRING", kSelection.toUtf8()}});
    const QPoint pointer(640, 420);
    driver.movePointer(pointer.x(), pointer.y());
    driver.chord({XK_Super_L, XK_e});

    // The prompt list opens with its top edge 10 points below the pointer, centred on it.
    ASSERT_TRUE(waitUntil([&] { return programWindows().size() == 1; })) << stderr_.toStdString();
    const ShownWindow panel = programWindows().front();
    EXPECT_EQ(panel.geometry, QRect(pointer.x() - 105, pointer.y() + 10, 210, 244));
    const QStringList listTexts = panelTexts();
    EXPECT_TRUE(listTexts.contains(QString::fromUtf8("解释"))) << listTexts.join(" | ").toStdString();
    EXPECT_TRUE(listTexts.contains("e2e-model")) << "the model chip shows the short name";

    // The panel has the keyboard: "1" picks the first prompt.
    ASSERT_TRUE(waitUntil([&] { return inputFocus() == panel.id; }));
    driver.tap(XK_1);

    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    const testsupport::RecordedRequest request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("authorization"), "Bearer " + kApiKey);
    const Json body = Json::parse(request.body.toStdString());
    EXPECT_EQ(body["model"], "vendor/e2e-model");
    EXPECT_EQ(body["stream"], true);
    EXPECT_EQ(body["messages"],
              (Json::array({{{"role", "user"}, {"content", (kFirstPromptText + kSelection).toStdString()}}})));

    // The answer arrives and is shown rendered, in the panel grown to the answer size.
    const QString answer = "Entanglement links two particles, so measuring one tells about the other.";
    ASSERT_TRUE(waitUntil([&] { return panelTexts().contains(answer); })) << panelTexts().join(" | ").toStdString();
    ASSERT_TRUE(waitUntil([&] { return programWindows().value(0).geometry.size() == QSize(380, 360); }));
    EXPECT_EQ(programWindows().front().geometry.topLeft(), panel.geometry.topLeft()) << "the top edge stays";

    const QRect answerPanel = programWindows().front().geometry;
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, answerPanel.x(), answerPanel.y(),
                                                                      answerPanel.width(), answerPanel.height());
    ASSERT_TRUE(QDir().mkpath(ZARVO_TEST_ARTIFACTS_DIR));
    EXPECT_TRUE(shot.save(QString(ZARVO_TEST_ARTIFACTS_DIR) + "/panel-with-answer.png"));

    // A click in another program's window closes the unpinned panel.
    ForeignX11Client elsewhere;
    elsewhere.createWindow(QRect(1500, 100, 200, 150));
    driver.click(1600, 175, Button1);
    EXPECT_TRUE(waitUntil([&] { return programWindows().isEmpty(); }));
    EXPECT_TRUE(panelTexts().isEmpty());

    // The log: the start-up lines first, then the request; no key anywhere.
    const QStringList lines = output().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "[zarvo] Event handler installed successfully");
    EXPECT_EQ(lines[1], QString::fromUtf8("[zarvo] Hotkey ⌘E registered successfully"));
    EXPECT_TRUE(lines.contains("[zarvo] Chat request: reasoning=false, model=vendor/e2e-model"))
        << stdout_.toStdString();
    EXPECT_FALSE(stdout_.contains("Accessibility permission not granted"));
    EXPECT_FALSE(stdout_.contains(QString::fromLatin1(kApiKey)) || stderr_.contains(QString::fromLatin1(kApiKey)));
    EXPECT_EQ(stderr_, "") << "no warning in normal use";
}

TEST_F(ZarvoEndToEndTest, ASecondStartOpensTheRunningProgramsSettingsAndChangesNothing) {
    DesktopSession desktop{DesktopSession::WithoutWindowManager{}};
    ASSERT_TRUE(desktop.startSystemTray());
    writeSettings();
    startProgram();
    ASSERT_TRUE(waitUntil([&] { return output().contains(QString::fromUtf8("Hotkey ⌘E registered")); }))
        << stdout_.toStdString() << stderr_.toStdString();
    auto settingsWindowShown = [&] {
        for (const Json& window : probe().value("windows", Json::array())) {
            if (window.value("class", "") == "ui::SettingsWindow") return true;
        }
        return false;
    };
    ASSERT_FALSE(settingsWindowShown());
    const auto listing = [&] {
        return QDir(config.filePath("zarvo")).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    };
    const QStringList filesBefore = listing();
    QFile settingsFile(config.filePath("zarvo/settings.json"));
    ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
    const QByteArray settingsBefore = settingsFile.readAll();
    settingsFile.close();

    QProcess second;
    second.setProcessEnvironment(zarvo.processEnvironment());
    second.start(ZARVO_EXECUTABLE, {"--test-run", probeName + "-second"});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(second.readAllStandardOutput()),
              "[zarvo] Already running: the running zarvo opens its settings window.\n");
    EXPECT_EQ(QString::fromUtf8(second.readAllStandardError()), "");

    EXPECT_TRUE(waitUntil(settingsWindowShown));
    EXPECT_EQ(zarvo.state(), QProcess::Running);
    // The window carries the tray's bolt: light with a dark rim, in a clear square.
    ASSERT_TRUE(waitUntil([&] { return programWindows().size() == 1; }));
    const QMap<int, QImage> icons = windowIcons(programWindows().front().id);
    ASSERT_TRUE(icons.contains(32)) << icons.size();
    const QImage bolt = icons[32];
    EXPECT_EQ(qAlpha(bolt.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(bolt.pixel(16, 16)), 255);
    EXPECT_GT(qGray(bolt.pixel(16, 16)), 200);
    EXPECT_LT(qGray(bolt.pixel(7, 17)), 100) << "the rim, at the bolt's left point";
    EXPECT_EQ(listing(), filesBefore);
    ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(settingsFile.readAll(), settingsBefore);
    output();
    EXPECT_EQ(stderr_, "") << "no warning in normal use";
}

TEST_F(ZarvoEndToEndTest, HotkeyTheDesktopHoldsIsToldOnceThroughTheTray) {
    // A new user's desktop: openbox, which binds Super+E itself, and a panel with a system tray.
    DesktopSession desktop;
    ASSERT_TRUE(desktop.isRunning());
    ASSERT_TRUE(desktop.startSystemTray());
    writeSettings();
    startProgram();

    // The log keeps its line and says why.
    ASSERT_TRUE(waitUntil([&] {
        return output().contains(
            "[zarvo] RegisterEventHotKey failed: 10 (Super+E is already taken by another program)");
    })) << stdout_.toStdString()
        << stderr_.toStdString();

    // The icon sits in the tray under the program's name, and a balloon from it names the key and
    // the cause.
    ASSERT_TRUE(waitUntil([&] { return desktop.trayIcons().size() == 1; }));
    const auto windowsOf = [&](const std::string& className) {
        Json found = Json::array();
        for (const Json& window : probe().value("windows", Json::array())) {
            if (window.value("class", "") == className) found.push_back(window);
        }
        return found;
    };
    ASSERT_TRUE(waitUntil([&] { return windowsOf("QSystemTrayIconSys").size() == 1; }));
    EXPECT_EQ(windowsOf("QSystemTrayIconSys")[0].value("accessibleName", ""), "zarvo");
    ASSERT_TRUE(waitUntil([&] { return windowsOf("QBalloonTip").size() == 1; })) << probe().dump();
    const QString balloon = QString::fromStdString(windowsOf("QBalloonTip")[0]["texts"].dump());
    EXPECT_TRUE(balloon.contains("Super+E")) << balloon.toStdString();
    EXPECT_TRUE(balloon.contains(QString::fromUtf8("已被其他程序占用"))) << balloon.toStdString();
    QTest::qWait(500);
    EXPECT_EQ(windowsOf("QBalloonTip").size(), 1u) << "told once";
}

TEST_F(ZarvoEndToEndTest, TrayThatComesLaterHoldsTheNamedIconAndTellsTheHotkeyNotice) {
    DesktopSession desktop;
    ASSERT_TRUE(desktop.isRunning());
    writeSettings();
    startProgram();
    ASSERT_TRUE(waitUntil([&] { return output().contains("[zarvo] RegisterEventHotKey failed: 10"); }));

    ASSERT_TRUE(desktop.startSystemTray());
    ASSERT_TRUE(waitUntil([&] { return desktop.trayIcons().size() == 1; }));
    const auto trayIconName = [&] {
        for (const Json& window : probe().value("windows", Json::array())) {
            if (window.value("class", "") == "QSystemTrayIconSys") return window.value("accessibleName", "");
        }
        return std::string();
    };
    EXPECT_TRUE(waitUntil([&] { return trayIconName() == "zarvo"; })) << probe().dump();

    // The notice that had no tray to show in is shown now.
    const auto balloonTexts = [&] {
        for (const Json& window : probe().value("windows", Json::array())) {
            if (window.value("class", "") == "QBalloonTip") return QString::fromStdString(window["texts"].dump());
        }
        return QString();
    };
    EXPECT_TRUE(waitUntil([&] { return balloonTexts().contains("Super+E"); })) << probe().dump();
}

TEST_F(ZarvoEndToEndTest, AStartWithoutATrayTellsWhyAndOpensTheSettingsAndTheIconComesWithATray) {
    // A bare window manager: no tray.
    DesktopSession desktop;
    ASSERT_TRUE(desktop.isRunning());
    writeSettings();
    startProgram();

    const QString noTray =
        "[zarvo] No system tray: the settings window opens instead; Ctrl+Q quits, and the icon "
        "appears once a tray does";
    ASSERT_TRUE(waitUntil([&] { return output().split(u'\n').contains(noTray); }))
        << stdout_.toStdString() << stderr_.toStdString();
    Window settingsWindow = 0;
    ASSERT_TRUE(waitUntil([&] {
        for (const Json& window : probe().value("windows", Json::array())) {
            if (window.value("class", "") == "ui::SettingsWindow") settingsWindow = window.value("windowId", 0ULL);
        }
        return settingsWindow != 0 && inputFocus() == settingsWindow;
    })) << "the settings window is shown and has the keyboard";
    EXPECT_EQ(output().count(noTray), 1);

    // A tray that comes later holds the icon.
    ASSERT_TRUE(desktop.startSystemTray());
    EXPECT_TRUE(waitUntil([&] { return desktop.trayIcons().size() == 1; }));

    // Ctrl+Q in the settings window ends the program.
    ASSERT_TRUE(waitUntil([&] { return inputFocus() == settingsWindow; }));
    driver.chord({XK_Control_L, XK_q});
    ASSERT_TRUE(zarvo.waitForFinished(10000));
    EXPECT_EQ(zarvo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zarvo.exitCode(), 0);
}

/// A new user's desktop as the program meets it: openbox, without its own binding of Super+E (which
/// a user who wants the assistant's key gives up), and a system tray.
class ZarvoOnADesktopTest : public ZarvoEndToEndTest {
protected:
    void SetUp() override {
        ZarvoEndToEndTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QFile stock("/etc/xdg/openbox/rc.xml");
        ASSERT_TRUE(stock.open(QIODevice::ReadOnly));
        QString rc = QString::fromUtf8(stock.readAll());
        const QRegularExpression superE(R"(<keybind key="W-e">.*?</keybind>)",
                                        QRegularExpression::DotMatchesEverythingOption);
        ASSERT_TRUE(rc.contains(superE));
        rc.remove(superE);
        ASSERT_TRUE(openboxHome.isValid());
        QFile own(openboxHome.filePath("rc.xml"));
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write(rc.toUtf8());
        own.close();
        desktop = std::make_unique<DesktopSession>(own.fileName());
        ASSERT_TRUE(desktop->isRunning());
        ASSERT_TRUE(desktop->startSystemTray());
    }

    void TearDown() override {
        ZarvoEndToEndTest::TearDown();
        selectionOwner.reset();
        desktop.reset();
    }

    /// Starts the program (see startProgram), waits until its hot key and its tray icon are there, and
    /// gives another program the selection.
    void startOnTheDesktop(const testsupport::SecretServiceSession* keyring = nullptr) {
        writeSettings();
        startProgram(keyring);
        ASSERT_TRUE(waitUntil([&] { return output().contains(QString::fromUtf8("Hotkey ⌘E registered")); }))
            << stdout_.toStdString() << stderr_.toStdString();
        ASSERT_TRUE(waitUntil([&] { return desktop->trayIcons().size() == 1; }));
        // Another program holds the selection.
        selectionOwner = std::make_unique<ForeignX11Client>();
        selectionOwner->ownSelection("PRIMARY", {{"UTF8_STRING", kSelection.toUtf8()}});
    }

    struct Panel {
        Window id = 0;
        QRect geometry;
    };

    /// The program's visible windows of a class, by its probe.
    QList<Panel> windowsOf(const std::string& className) {
        QList<Panel> found;
        for (const Json& window : probe().value("windows", Json::array())) {
            if (window.value("class", "") != className) continue;
            const Json& g = window["geometry"];
            found.append({static_cast<Window>(window.value("windowId", 0ULL)),
                          QRect(g[0].get<int>(), g[1].get<int>(), g[2].get<int>(), g[3].get<int>())});
        }
        return found;
    }
    QList<Panel> panels() { return windowsOf("ui::KeyablePanel"); }
    /// The visible panel of that window; a null geometry when it is not visible.
    Panel panel(Window id) {
        for (const Panel& shown : panels()) {
            if (shown.id == id) return shown;
        }
        return {id, QRect()};
    }

    /// Presses Super+E with the pointer at `pointer` and waits until the new panel has the keyboard.
    Panel openPanel(QPoint pointer) {
        const QList<Panel> before = panels();
        driver.movePointer(pointer.x(), pointer.y());
        driver.chord({XK_Super_L, XK_e});
        Panel opened;
        const bool appeared = waitUntil([&] {
            for (const Panel& shown : panels()) {
                const bool known =
                    std::any_of(before.begin(), before.end(), [&](const Panel& old) { return old.id == shown.id; });
                if (!known) opened = shown;
            }
            return opened.id != 0;
        });
        EXPECT_TRUE(appeared) << "no panel opened";
        EXPECT_TRUE(waitUntil([&] { return inputFocus() == opened.id; })) << "the new panel has the keyboard";
        return opened;
    }

    bool isMapped(Window window) {
        XWindowAttributes attributes;
        return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
    }

    /// Where `window` stands in the stacking order of the screen's top-level windows (higher: above).
    int stackingIndex(Window window) {
        const Window frame = DesktopSession::frameOf(window);
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        int index = -1;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; ++i) {
                if (children[i] == frame) index = static_cast<int>(i);
            }
            if (children) XFree(children);
        }
        return index;
    }

    /// A drag with `button` held together with Alt, from `from` by `by` in ten steps: the window
    /// manager's move (left button) or resize (right button) of the window under the pointer.
    /// `halfway` runs with the button held, halfway through.
    void altDrag(QPoint from, QPoint by, unsigned button, const std::function<void()>& halfway = {}) {
        driver.movePointer(from.x(), from.y());
        driver.key(XK_Alt_L, true);
        driver.sync();
        driver.button(button, true);
        for (int step = 1; step <= 10; ++step) {
            driver.movePointer(from.x() + by.x() * step / 10, from.y() + by.y() * step / 10);
            QTest::qWait(30);
            if (step == 5 && halfway) halfway();
        }
        driver.button(button, false);
        driver.key(XK_Alt_L, false);
        driver.sync();
    }

    /// Opens the tray icon's menu with a click and clicks its first item ("设置...") or its last
    /// ("退出 zarvo").
    void chooseFromTrayMenu(bool last) {
        const Window icon = desktop->trayIcons().value(0);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display_, icon, DefaultRootWindow(display_), 12, 12, &x, &y, &child);
        driver.click(x, y, Button1);
        QRect menu;
        ASSERT_TRUE(waitUntil([&] {
            const QList<Panel> menus = windowsOf("QMenu");
            if (!menus.isEmpty()) menu = menus.front().geometry;
            return !menus.isEmpty();
        })) << "no menu on a click on the tray icon";
        settle();
        const QPoint item(menu.center().x(), last ? menu.bottom() - 8 : menu.top() + 10);
        driver.click(item.x(), item.y(), Button1);
    }

    /// Opens the settings from the tray menu, moves the keyboard to the key field and types `key`,
    /// which replaces the key there.
    void typeKeyInTheSettings(const char* key) {
        chooseFromTrayMenu(false);
        Window settingsWindow = 0;
        ASSERT_TRUE(waitUntil([&] {
            const QList<Panel> windows = windowsOf("ui::SettingsWindow");
            settingsWindow = windows.isEmpty() ? 0 : windows.front().id;
            return settingsWindow != 0 && inputFocus() == settingsWindow;
        })) << "the settings window does not have the keyboard";
        // No widget has the focus (null) for a moment after the window gets the keyboard.
        const auto focus = [&] {
            const Json focused = probe().value("focus", Json());
            return focused.is_object() ? focused : Json::object();
        };
        Json focused = focus();
        for (int tab = 0; tab < 15 && !focused.value("password", false); ++tab) {
            const Json before = focused;
            driver.tap(XK_Tab);
            // Read once the program has moved the focus.
            (void)QTest::qWaitFor([&] { return (focused = focus()) != before; }, 3000);
        }
        ASSERT_TRUE(focused.value("password", false)) << probe().dump();
        driver.chord({XK_Control_L, XK_a});  // over whatever the field holds
        for (const char* c = key; *c; ++c) {
            const char name[2] = {*c, 0};
            driver.tap(*c == '-' ? XK_minus : XStringToKeysym(name));
        }
    }

    /// The program, asked to quit just now, ends within a second with status 0.
    void expectEndedWithinASecond() {
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(zarvo.waitForFinished(10000)) << "still running with " << panels().size() << " panels shown";
        EXPECT_LT(clock.elapsed(), 1000);
        EXPECT_EQ(zarvo.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(zarvo.exitCode(), 0);
    }

    QJsonObject settingsFile() {
        QFile file(config.filePath("zarvo/settings.json"));
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    QTemporaryDir openboxHome;
    std::unique_ptr<DesktopSession> desktop;
    std::unique_ptr<ForeignX11Client> selectionOwner;
};

TEST_F(ZarvoOnADesktopTest, QuitFromTheTrayWithTwoPanelsOpenEndsAtOnceWithTheKeyJustTypedInTheKeyring) {
    testsupport::SecretServiceSession keyring;
    ASSERT_TRUE(keyring.isRunning()) << keyring.failure().toStdString();
    server.route("/v1/chat/completions",
                 ScriptedResponse::eventStream().data(delta("content", "partial")).hold().done());
    startOnTheDesktop(&keyring);

    typeKeyInTheSettings("sk-first");
    // An answer streaming in one panel, a prompt list in another.
    openPanel({400, 400});
    driver.tap(XK_1);
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; })) << panelTexts().join(" | ").toStdString();
    EXPECT_EQ(server.requests().front().header("authorization"), "Bearer sk-first");
    ASSERT_TRUE(waitUntil([&] { return panelTexts().contains("partial"); }));
    openPanel({1300, 400});
    ASSERT_EQ(panels().size(), 2);

    // Another key typed a moment before quitting from the tray.
    typeKeyInTheSettings("sk-second");
    chooseFromTrayMenu(true);
    expectEndedWithinASecond();
    server.release();

    // The next run finds the key typed last in the keyring. The keyring's homes go with it: the
    // programs the next tests start (the window manager, say) get this process's own again.
    const QProcessEnvironment before = QProcessEnvironment::systemEnvironment();
    const auto restore = qScopeGuard([&] {
        for (const char* name :
             {"DBUS_SESSION_BUS_ADDRESS", "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
            before.contains(name) ? qputenv(name, before.value(name).toUtf8()) : qunsetenv(name);
        }
    });
    keyring.useInThisProcess();
    platform::SecretServiceKeychainStore store;
    QObject context;
    std::optional<platform::KeychainStore::ReadResult> read;
    store.readPassword(QString::fromLatin1(assistant::KeychainHelper::kServiceIdentifier),
                       QString::fromLatin1(assistant::SettingsManager::kApiKeyAccount), &context,
                       [&](const platform::KeychainStore::ReadResult& result) { read = result; });
    ASSERT_TRUE(waitUntil([&] { return read.has_value(); }));
    EXPECT_EQ(read->secret, QByteArray("sk-second"));
    EXPECT_FALSE(read->error);
}

/// A session's end as a signal (SIGTERM at logout, SIGHUP, SIGINT), the key typed a moment before.
class ZarvoSessionEndTest : public ZarvoOnADesktopTest, public ::testing::WithParamInterface<int> {};

TEST_P(ZarvoSessionEndTest, ASignalJustAfterAKeyIsTypedEndsTheProgramAsQuitDoesWithTheKeyInTheKeyring) {
    testsupport::SecretServiceSession keyring;
    ASSERT_TRUE(keyring.isRunning()) << keyring.failure().toStdString();
    startOnTheDesktop(&keyring);

    typeKeyInTheSettings("sk-logout");
    QElapsedTimer sinceTyped;
    sinceTyped.start();
    // Once the keyboard has left the key field for the next one, the program has the whole key.
    driver.tap(XK_Tab);
    ASSERT_TRUE(waitUntil([&] {
        const Json focus = probe().value("focus", Json());
        return focus.is_object() && !focus.value("password", true);
    }));
    ASSERT_LT(sinceTyped.elapsed(), 800) << "too late: the key would be on its way to the keyring anyway";
    ASSERT_EQ(::kill(static_cast<pid_t>(zarvo.processId()), GetParam()), 0);
    expectEndedWithinASecond();

    // The next run finds the key in the keyring: its first request carries it.
    server.route("/v1/chat/completions", ScriptedResponse::eventStream().data(delta("content", "An answer.")).done());
    stdout_.clear();
    startOnTheDesktop(&keyring);
    openPanel({640, 420});
    driver.tap(XK_1);
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    EXPECT_EQ(server.requests().front().header("authorization"), "Bearer sk-logout");
}

INSTANTIATE_TEST_SUITE_P(Signals, ZarvoSessionEndTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const ::testing::TestParamInfo<int>& signal) {
                             return std::string(signal.param == SIGTERM  ? "SIGTERM"
                                                : signal.param == SIGHUP ? "SIGHUP"
                                                                         : "SIGINT");
                         });

TEST_F(ZarvoOnADesktopTest, CtrlQInAPanelEndsTheProgram) {
    startOnTheDesktop();
    openPanel({640, 420});

    driver.chord({XK_Control_L, XK_q});
    expectEndedWithinASecond();
}

TEST_F(ZarvoOnADesktopTest, TheWindowManagerMovesAndResizesAPanelThatStaysShownWhereItIsDropped) {
    server.route("/v1/chat/completions", ScriptedResponse::eventStream().data(delta("content", "An answer.")).done());
    startOnTheDesktop();
    const QPoint pointer(640, 420);
    const Panel first = openPanel(pointer);
    ASSERT_EQ(first.geometry, QRect(pointer.x() - 105, pointer.y() + 10, 210, 244));

    // Alt and a drag of the left button: openbox moves the unpinned panel, holding the keyboard
    // meanwhile; the panel stays shown all along and where it is dropped.
    bool shownHalfway = false;
    altDrag(first.geometry.center(), {120, 80}, Button1, [&] {
        QTest::qWait(700);
        shownHalfway = isMapped(first.id) && panel(first.id).geometry.isValid();
    });
    EXPECT_TRUE(shownHalfway) << "hidden while the window manager moved it";
    const QRect dropped = first.geometry.translated(120, 80);
    EXPECT_TRUE(waitUntil([&] { return panel(first.id).geometry == dropped; }));
    EXPECT_TRUE(waitUntil([&] { return inputFocus() == first.id; })) << "the keyboard comes back to it";
    settle();
    EXPECT_TRUE(isMapped(first.id));
    EXPECT_EQ(panel(first.id).geometry, dropped);

    // The spot it left is free again: the next panel opens there, at the pointer.
    const Panel second = openPanel(pointer);
    EXPECT_EQ(second.geometry, first.geometry);
    EXPECT_TRUE(isMapped(first.id));

    // Turned into an answer, the second is resized by openbox (Alt and a drag of the right button
    // near its lower right corner): the size is remembered as a resize by the panel's edges is.
    driver.tap(XK_1);
    ASSERT_TRUE(waitUntil([&] { return panel(second.id).geometry.size() == QSize(380, 360); }));
    settle();
    const QRect answer = panel(second.id).geometry;
    altDrag(answer.bottomRight() - QPoint(30, 30), {60, 40}, Button3);
    EXPECT_TRUE(waitUntil([&] { return panel(second.id).geometry == QRect(answer.topLeft(), QSize(440, 400)); }))
        << panel(second.id).geometry.width() << " x " << panel(second.id).geometry.height();
    EXPECT_TRUE(waitUntil([&] {
        const QJsonObject stored = settingsFile();
        return stored.value("responsePanelWidth").toDouble() == 440 &&
               stored.value("responsePanelHeight").toDouble() == 400;
    })) << QJsonDocument(settingsFile()).toJson().toStdString();
    EXPECT_TRUE(isMapped(second.id));
    EXPECT_TRUE(isMapped(first.id));
}

TEST_F(ZarvoOnADesktopTest, ANewPanelAskedForOverAnAnswerOpensAtThePointerAboveIt) {
    server.route("/v1/chat/completions", ScriptedResponse::eventStream().data(delta("content", "An answer.")).done());
    startOnTheDesktop();
    const Panel first = openPanel({640, 300});
    driver.tap(XK_1);
    ASSERT_TRUE(waitUntil([&] { return panel(first.id).geometry.size() == QSize(380, 360); }));
    const QRect answer = panel(first.id).geometry;

    const QPoint over = answer.center();
    const Panel second = openPanel(over);
    EXPECT_EQ(second.geometry, QRect(over.x() - 105, over.y() + 10, 210, 244));
    EXPECT_TRUE(second.geometry.intersects(answer));
    EXPECT_GT(stackingIndex(second.id), stackingIndex(first.id)) << "above the answer";
    EXPECT_EQ(inputFocus(), second.id);
    EXPECT_TRUE(isMapped(first.id));
}

}  // namespace
