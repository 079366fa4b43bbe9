/*
 * Keeps monitors in a list under rising tokens; click() plays a button press to each monitor
 * watching that button, in the order they were added.
 */
#include "tests/support/platform/InMemoryGlobalClickMonitor.h"

#include <algorithm>

namespace platform {

std::optional<GlobalClickMonitor::Token> InMemoryGlobalClickMonitor::addMonitor(Qt::MouseButtons buttons,
                                                                                std::function<void()> handler) {
    // While refuses_ is set, adding fails and no token is used up.
    if (refuses_) return std::nullopt;
    const Token token = nextToken_++;
    monitors_.append({token, buttons, std::move(handler)});
    return token;
}

void InMemoryGlobalClickMonitor::removeMonitor(Token token) {
    monitors_.removeIf([token](const Monitor& m) { return m.token == token; });
}

void InMemoryGlobalClickMonitor::click(Qt::MouseButton button) {
    // Tokens are collected first, so a monitor that a handler adds during this click is called
    // only from the next click on.
    QList<Token> tokens;
    for (const Monitor& m : monitors_) {
        if (m.buttons.testFlag(button)) tokens.append(m.token);
    }
    // A handler may remove monitors, its own included.
    for (Token token : tokens) {
        auto found =
            std::find_if(monitors_.cbegin(), monitors_.cend(), [token](const Monitor& m) { return m.token == token; });
        if (found == monitors_.cend()) continue;
        // The handler is copied before the call, because a handler that removes its own monitor
        // would otherwise destroy the stored copy while it runs.
        auto handler = found->handler;
        handler();
    }
}

QList<Qt::MouseButtons> InMemoryGlobalClickMonitor::watchedButtons() const {
    QList<Qt::MouseButtons> result;
    for (const Monitor& m : monitors_) result.append(m.buttons);
    return result;
}

}  // namespace platform
