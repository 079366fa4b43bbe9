// The answer face of a panel: a header with back, the current model's short name, "复制全部" and the
// pin; under it a scroll area with the error, or else the reasoning, "处理中..." while nothing has
// arrived, and the answer. The area keeps to the end of the answer as it grows, unless the user
// scrolls away from it.
#pragma once

#ifndef Q_MOC_RUN  // moc cannot read what AppModels.h includes, and needs none of it
#include "assistant/AppModels.h"
#endif

#include <QPointer>
#include <QWidget>

class QLabel;
class QPropertyAnimation;
class QScrollArea;

namespace assistant {
class PresetPromptModel;
}

namespace ui {

class CapsuleButton;
class PanelPinButton;
class ReasoningSection;

class ResponseView : public QWidget {
    Q_OBJECT

public:
    static constexpr char kCopyTitle[] = "复制全部";
    static constexpr char kProcessingTitle[] = "处理中...";

    explicit ResponseView(assistant::PresetPromptModel& model, assistant::PinState pinState, QWidget* parent = nullptr);

    PanelPinButton& pinButton() { return *pinButton_; }
    CapsuleButton& backButton() { return *backButton_; }
    CapsuleButton& copyButton() { return *copyButton_; }
    /// Whether the copy button is there (it fades out after it went away).
    bool hasCopyButton() const { return copyButtonPresent_; }
    QLabel& modelNameLabel() { return *modelName_; }
    QLabel& errorLabel() { return *error_; }
    ReasoningSection& reasoningSection() { return *reasoning_; }
    QWidget& placeholder() { return *placeholder_; }
    /// The answer as it is shown.
    QLabel& answerView() { return *answer_; }
    QScrollArea& scrollArea() { return *scrollArea_; }

    /// Clears the clipboard, then puts the answer's text on it as plain text.
    void copyAll();

private:
    void refresh();
    void showAnswer();
    void setCopyButtonPresent(bool present);
    void followEnd();
    void scrollToEnd();
    void reportDistance();
    void showModelName();

    assistant::PresetPromptModel& model_;

    CapsuleButton* backButton_;
    QLabel* modelName_;
    CapsuleButton* copyButton_;
    QPropertyAnimation* copyFade_;
    bool copyButtonPresent_ = false;
    PanelPinButton* pinButton_;

    QScrollArea* scrollArea_;
    QLabel* error_;
    ReasoningSection* reasoning_;
    QWidget* placeholder_;
    QLabel* answer_;
    QWidget* bottomAnchor_;

    /// A scroll to the end waits for the content's new layout.
    bool followPending_ = false;
};

}  // namespace ui
