// The answer face of a panel: a header with back, the current model's short name, "复制全部" and the
// pin; under it a scroll area with the error, or else the reasoning, "处理中..." while nothing has
// arrived, and the answer. The area keeps to the end of the answer as it grows, unless the user
// scrolls away from it.
#pragma once

#include "assistant/panel/PanelState.h"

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
class SelectableTextView;
class StreamingMarkdownContentView;

class ResponseView : public QWidget {
    Q_OBJECT

public:
    static constexpr char kCopyTitle[] = "复制全部";
    static constexpr char kProcessingTitle[] = "处理中...";

    explicit ResponseView(assistant::PresetPromptModel& model, assistant::PinState pinState, QWidget* parent = nullptr);

    PanelPinButton& pinButton() { return *pinButton_; }

private:
    /// Clears the clipboard, then puts the answer's text on it as plain text.
    void copyAll();
    void buildWidgets(assistant::PinState pinState);
    void connectSignals();
    void refresh();
    void showAnswer();
    /// Shows the answer once the event loop turns: the fragments that arrive together cost one update.
    void scheduleAnswer();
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
    SelectableTextView* error_;
    ReasoningSection* reasoning_;
    QWidget* placeholder_;
    StreamingMarkdownContentView* answer_;
    QWidget* bottomAnchor_;

    /// Set by a scroll to the end: the area stays at the end while the content's layout settles.
    bool keepAtEnd_ = false;
    bool answerScheduled_ = false;
    /// The length of the live answer text the answer view was given last.
    qsizetype shownAnswerSize_ = 0;
    /// The length of the reasoning text the reasoning section was given last.
    qsizetype shownReasoningSize_ = 0;
};

}  // namespace ui
