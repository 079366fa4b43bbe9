// Key equivalents of the tray menu that work wherever the application has the keyboard: in a panel,
// in the settings window, and in the menu itself while it is open. Qt takes a menu item's shortcut
// only in a window that shows the menu, which a tray menu never is. Main thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;

namespace app {

class ApplicationShortcuts : public QObject {
    Q_OBJECT

public:
    /// Watches the keys of every window of the application.
    explicit ApplicationShortcuts(QObject* parent = nullptr);
    ~ApplicationShortcuts() override;

    /// Triggers `action` when its shortcut is pressed (while it is enabled), closing the menu that
    /// shows it if that is open.
    void add(QAction* action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* actionFor(QEvent* event) const;

    QList<QPointer<QAction>> actions_;
};

}  // namespace app
