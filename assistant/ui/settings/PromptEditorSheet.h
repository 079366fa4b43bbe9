// The sheet that edits one preset prompt, on a copy: nothing changes in the settings until the
// window handles saveRequested. Escape cancels, Return saves while saving is allowed.
#pragma once

#include "assistant/settings/CustomPrompt.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ui {

class PromptEditorSheet : public QDialog {
    Q_OBJECT

public:
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 380;

    explicit PromptEditorSheet(const assistant::CustomPrompt& prompt, QWidget* parent = nullptr);

signals:
    /// "保存": the copy as it is now. The sheet then closes.
    void saveRequested(const assistant::CustomPrompt& prompt);
    /// "取消", Escape or closing the sheet.
    void cancelRequested();

private:
    /// Both the title and the prompt text are non-empty (untrimmed: a space counts).
    bool canSave() const;
    void build();
    void connectSignals();
    void updateContents();

    assistant::CustomPrompt prompt_;

    QLabel* header_;
    QLineEdit* iconField_;
    QLineEdit* titleField_;
    QPlainTextEdit* promptField_;
    QPushButton* cancelButton_;
    QPushButton* saveButton_;
};

}  // namespace ui
