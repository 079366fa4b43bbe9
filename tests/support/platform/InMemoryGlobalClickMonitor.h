// A click monitor whose clicks are made by hand; for tests.
#pragma once

#include "platform/GlobalClickMonitor.h"

#include <QList>

namespace platform {

class InMemoryGlobalClickMonitor final : public GlobalClickMonitor {
public:
    std::optional<Token> addMonitor(Qt::MouseButtons buttons, std::function<void()> handler) override;
    void removeMonitor(Token token) override;

    /// Makes later addMonitor calls fail (or succeed again).
    void setRefusesMonitors(bool refuses) { refuses_ = refuses; }
    /// A press of `button` in another program's window.
    void click(Qt::MouseButton button);

    int monitorCount() const { return static_cast<int>(monitors_.size()); }
    /// The buttons the monitors watch, in installation order.
    QList<Qt::MouseButtons> watchedButtons() const;

private:
    struct Monitor {
        Token token = 0;
        Qt::MouseButtons buttons;
        std::function<void()> handler;
    };

    QList<Monitor> monitors_;
    Token nextToken_ = 1;
    bool refuses_ = false;
};

}  // namespace platform
