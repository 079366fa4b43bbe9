// The whole content of the settings window: the tabs "通用" and "提示词" and their two sheets, the
// model library and the prompt editor.
//
// It edits the settings it is given directly: every edit is stored at once, and only the prompt editor
// works on a copy. Its own state (the fetched model list, the prompt being edited, whether the model
// library is presented) starts empty in every new view, and the sheets follow that state: a sheet is
// open exactly while its state asks for it, and closing a sheet in any way clears its state. Sheets
// are window-modal dialogs opened with open(), never with exec().
#pragma once

#include "assistant/settings/CustomPrompt.h"
#include "assistant/settings/ModelSelectionController.h"
#include "assistant/settings/SettingsManager.h"

#include <QWidget>

#include <optional>

class QTabWidget;

namespace ui {

class GeneralSettingsTab;
class ModelLibrarySheet;
class PromptEditorSheet;
class PromptsSettingsTab;

class SettingsView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 520;
    static constexpr int kHeight = 460;

    SettingsView(assistant::SettingsManager& settings, assistant::ModelListFetcher fetcher, QWidget* parent = nullptr);
    ~SettingsView() override;

    /// Makes `section` row 3 of the section "API 配置", under the key and base URL fields (the view
    /// takes ownership). The section decides itself when it is visible.
    void setAccountSection(QWidget* section);

    /// The prompt the editor sheet shows; the sheet is open exactly while there is one.
    const std::optional<assistant::CustomPrompt>& editingPrompt() const { return editingPrompt_; }
    /// Opens the editor on a copy of `prompt` (in place of one already open), or closes it (as a
    /// cancel) for none.
    void setEditingPrompt(const std::optional<assistant::CustomPrompt>& prompt);

    /// The model library sheet is shown exactly while this is true.
    bool isModelLibraryPresented() const { return isModelLibraryPresented_; }
    /// Shows or closes the model library; showing it starts no fetch.
    void setModelLibraryPresented(bool presented);

    /// "添加模型": presents the model library and starts a fetch.
    void openModelLibrary();

signals:
    /// The view went away with its window. A running model fetch is already cancelled; whatever
    /// else the window runs (the account refresh) stops here.
    void disappeared();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void savePrompt(const assistant::CustomPrompt& prompt);
    void updateModelLibrarySheet();

    assistant::SettingsManager& settings_;
    assistant::ModelSelectionController models_;
    std::optional<assistant::CustomPrompt> editingPrompt_;
    bool isModelLibraryPresented_ = false;

    QTabWidget* tabs_;
    GeneralSettingsTab* generalTab_;
    PromptsSettingsTab* promptsTab_;
    /// The open sheets, or nullptr: there is one exactly while the state above asks for it.
    ModelLibrarySheet* modelLibrarySheet_ = nullptr;
    PromptEditorSheet* promptEditorSheet_ = nullptr;
};

}  // namespace ui
