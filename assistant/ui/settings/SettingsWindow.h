// The window that hosts a SettingsView: 520 × 460, titled "zarvo 设置", closable but neither
// resizable nor minimisable, which it tells the window manager, centred on the screen; a window
// manager that minimises it all the same gets it back at once. Closing hides it; it is not deleted.
#pragma once

#include <QWidget>

namespace ui {

class SettingsView;

class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    /// Hosts `view`, taking ownership.
    explicit SettingsWindow(SettingsView* view, QWidget* parent = nullptr);

    /// Moves the window to the middle of its screen.
    void centerOnScreen();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
};

}  // namespace ui
