/*
 * An application-wide event filter that checks each key press against the shortcuts of the added
 * actions, in the order they were added, and triggers the first enabled exact match. The
 * ShortcutOverride that precedes the press is claimed for the same action, so the press itself
 * reaches this filter.
 */
#include "assistant/app/ApplicationShortcuts.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

namespace app {

ApplicationShortcuts::ApplicationShortcuts(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

ApplicationShortcuts::~ApplicationShortcuts() {
    if (qApp) qApp->removeEventFilter(this);
}

void ApplicationShortcuts::add(QAction* action) { actions_.append(action); }

QAction* ApplicationShortcuts::actionFor(QEvent* event) const {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return nullptr;
    const auto* key = static_cast<QKeyEvent*>(event);
    // A held key triggers its action once, not at every repeat.
    if (key->isAutoRepeat()) return nullptr;
    // The keypad flag is dropped, so a key typed on the keypad matches the same shortcut.
    const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
    // A deleted action reads as null here and is skipped.
    for (const QPointer<QAction>& action : actions_) {
        if (action && action->isEnabled() && !action->shortcut().isEmpty() &&
            action->shortcut().matches(pressed) == QKeySequence::ExactMatch) {
            return action;
        }
    }
    return nullptr;
}

bool ApplicationShortcuts::eventFilter(QObject* watched, QEvent* event) {
    QAction* action = actionFor(event);
    if (!action) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Claimed as a key press, which comes here next: no other shortcut and no field takes it.
        event->accept();
        return true;
    }
    for (QObject* object : action->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(object); menu && menu->isVisible()) menu->close();
    }
    action->trigger();
    return true;
}

}  // namespace app
