// The program as a new user meets it, on the X display: a fresh configuration pointing at a
// loopback chat server, a key kept for this run only, another program's selection, Super+E, a digit
// key, the streamed answer, and a click elsewhere.
#include "tests/support/ChatStreamDelta.h"
#include "tests/support/LoopbackHttpServer.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLocalSocket>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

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
const QString kFirstPromptText = QString::fromUtf8("请清晰简洁地解释以下内容。如果是词语或短语，请给出定义和用法。\n\n");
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
    }

    /// A first run: nothing but the endpoint and the model in the settings file.
    void writeSettings() {
        ASSERT_TRUE(QDir(config.path()).mkpath("zarvo"));
        QFile file(config.filePath("zarvo/settings.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(
            Json{{"apiBaseURL", server.baseUrl().toStdString()}, {"modelName", "vendor/e2e-model"}}.dump()));
    }

    void startProgram() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", config.path());
        environment.insert("XDG_RUNTIME_DIR", runtime.path());  // as a desktop session has
        environment.insert("ZARVO_TEST_API_KEY", QString::fromLatin1(kApiKey));
        environment.insert("QT_QPA_PLATFORM", "xcb");
        zarvo.setProcessEnvironment(environment);
        zarvo.start(ZARVO_EXECUTABLE, {"--test-run", probeName});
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
        return Json::parse(answer.toStdString(), nullptr, false);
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
            if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable) continue;
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, remaining = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &remaining, &data) == Success && data) {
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

    Window inputFocus() {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        return focus;
    }

    LoopbackHttpServer server;
    QTemporaryDir config;
    QTemporaryDir runtime;
    QString probeName = QStringLiteral("zarvo-e2e-probe-%1").arg(QCoreApplication::applicationPid());
    QProcess zarvo;
    XTestDriver driver;
    Display* display_ = nullptr;
    QString stdout_;
    QString stderr_;
};

TEST_F(ZarvoEndToEndTest, SelectionToStreamedAnswerToOutsideClick) {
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
    EXPECT_TRUE(lines.contains("[zarvo] Chat request: reasoning=false, model=vendor/e2e-model")) << stdout_.toStdString();
    EXPECT_FALSE(stdout_.contains("Accessibility permission not granted"));
    EXPECT_FALSE(stdout_.contains(QString::fromLatin1(kApiKey)) || stderr_.contains(QString::fromLatin1(kApiKey)));
    EXPECT_EQ(stderr_, "") << "no warning in normal use";
}

TEST_F(ZarvoEndToEndTest, ASecondStartOpensTheRunningProgramsSettingsAndChangesNothing) {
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
    const auto listing = [&] { return QDir(config.filePath("zarvo")).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); };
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
        return output().contains("[zarvo] RegisterEventHotKey failed: 10 (Super+E is already taken by another program)");
    })) << stdout_.toStdString() << stderr_.toStdString();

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

}  // namespace
