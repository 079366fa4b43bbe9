/*
 * Answers each connection to a local socket with a JSON description of the visible top-level
 * windows, then disconnects. The constructor starts a server whose newConnection signal runs
 * answer(). answer() sends the text from describeVisibleWindows(), which gives each visible
 * window's class, accessible name, id, geometry and texts, gathered by visibleTexts() through the
 * recursive collectTexts(), plus the widget that has the keyboard focus.
 */
#include "tests/support/app/TestProbe.h"

#include "assistant/ui/widgets/TextSurface.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include <nlohmann/json.hpp>

namespace app {

namespace {

// Walks the widget tree depth first, parent before children; a hidden widget cuts off its whole
// subtree. A line edit adds its text only in Normal echo mode, so password fields add nothing.
void collectTexts(QWidget* widget, QStringList& texts) {
    if (!widget->isVisible()) return;
    if (auto* field = qobject_cast<QLineEdit*>(widget)) {
        if (field->echoMode() == QLineEdit::Normal && !field->text().isEmpty()) texts.append(field->text());
    } else if (auto* surface = qobject_cast<ui::TextSurface*>(widget)) {
        // Texts drawn by the widget itself, block by block.
        for (int i = 0; i < surface->textBlockCount(); ++i) {
            if (!surface->textBlock(i).text().isEmpty()) texts.append(surface->textBlock(i).text());
        }
    } else {
        // Any other widget counts only when it has a non-empty QString property named "text".
        const QVariant property = widget->property("text");
        if (property.typeId() == QMetaType::QString && !property.toString().isEmpty())
            texts.append(property.toString());
    }
    for (QObject* child : widget->children()) {
        // Child windows are skipped here because topLevelWidgets() already lists them as windows
        // of their own.
        if (auto* childWidget = qobject_cast<QWidget*>(child); childWidget && !childWidget->isWindow()) {
            collectTexts(childWidget, texts);
        }
    }
}

}  // namespace

TestProbe::TestProbe(const QString& name, QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    // Removes a leftover socket with this name that would make listen() fail; UserAccessOption
    // limits connections to the current user.
    QLocalServer::removeServer(name);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->listen(name);
    connect(server_, &QLocalServer::newConnection, this, &TestProbe::answer);
}

TestProbe::~TestProbe() = default;

bool TestProbe::isListening() const { return server_->isListening(); }

QStringList TestProbe::visibleTexts(QWidget* window) {
    QStringList texts;
    collectTexts(window, texts);
    return texts;
}

std::string TestProbe::describeVisibleWindows() {
    nlohmann::json windows = nlohmann::json::array();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        const QRect geometry = window->geometry();
        nlohmann::json texts = nlohmann::json::array();
        for (const QString& text : visibleTexts(window)) texts.push_back(text.toStdString());
        windows.push_back({{"class", window->metaObject()->className()},
                           {"accessibleName", window->accessibleName().toStdString()},
                           {"windowId", static_cast<unsigned long long>(window->winId())},
                           {"geometry", {geometry.x(), geometry.y(), geometry.width(), geometry.height()}},
                           {"texts", std::move(texts)}});
    }
    nlohmann::json focus = nullptr;
    if (QWidget* focused = QApplication::focusWidget()) {
        // The id is the widget's address, so it tells widgets apart only while they live;
        // "password" is true for any line edit whose echo mode is not Normal.
        const auto* field = qobject_cast<QLineEdit*>(focused);
        focus = {{"class", focused->metaObject()->className()},
                 {"id", reinterpret_cast<quintptr>(focused)},
                 {"password", field && field->echoMode() != QLineEdit::Normal}};
    }
    return nlohmann::json{{"windows", std::move(windows)}, {"focus", std::move(focus)}}.dump();
}

void TestProbe::answer() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // The socket deletes itself once it is disconnected; disconnectFromServer() first waits
        // until the written answer has gone out.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        socket->write(QByteArray::fromStdString(describeVisibleWindows()));
        socket->disconnectFromServer();
    }
}

}  // namespace app
