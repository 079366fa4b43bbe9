// The prompts tab of the settings window: the preset prompts in their stored order, reordered by
// dragging, edited, deleted, added and restored to the built-in ones. Every change is written to
// the settings at once; editing and adding go through the window's editor sheet.
#pragma once

#include "assistant/settings/CustomPrompt.h"

#include <QWidget>

class QPushButton;

namespace assistant {
class SettingsManager;
}  // namespace assistant

namespace ui {

class ReorderableListWidget;

class PromptsSettingsTab : public QWidget {
    Q_OBJECT

public:
    explicit PromptsSettingsTab(assistant::SettingsManager& settings, QWidget* parent = nullptr);

signals:
    /// The pencil of a row: open the editor with this prompt.
    void editRequested(const assistant::CustomPrompt& prompt);
    /// "添加提示词": open the editor with a new prompt.
    void addRequested();

private:
    void rebuild();
    /// Rows show whether they are selected.
    void updateSelectedRows();

    assistant::SettingsManager& settings_;
    ReorderableListWidget* promptList_;
    QPushButton* addButton_;
    QPushButton* restoreDefaultsButton_;
};

}  // namespace ui
