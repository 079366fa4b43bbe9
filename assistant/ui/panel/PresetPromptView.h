// The whole content of one floating panel: the prompt list or the answer, on the translucent
// backdrop, clipped to a rounded rectangle with a hairline edge.
//
// Built for one panel with the captured text, the panel's chat client, the settings, the panel's
// pin state and a handler that is told which face shows (the host resizes the panel). The pin
// state is bound both ways: setPinState shows the session's state, pinStateChanged reports the
// user's clicks. While the list shows, the digit keys 1 to 9 typed in this panel's window pick a
// prompt, unless the instruction field holds text.
#pragma once

#include "assistant/panel/PanelState.h"
#include "assistant/panel/PresetPromptModel.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QStackedWidget;

namespace assistant {
class AIService;
class SettingsManager;
}  // namespace assistant

namespace ui {

class PromptListView;
class ResponseView;
class VisualEffectBackground;

class PresetPromptView : public QWidget {
    Q_OBJECT

public:
    static constexpr double kCornerRadius = 16;

    PresetPromptView(const QString& selectedText, assistant::AIService& aiService, assistant::SettingsManager& settings,
                     assistant::PinState pinState, assistant::PresetPromptModel::PhaseHandler onPhaseChange,
                     QWidget* parent = nullptr);
    ~PresetPromptView() override;

    assistant::PresetPromptModel& model() { return model_; }

    assistant::PinState pinState() const;
    /// Shows the panel's pin state; announces nothing.
    void setPinState(assistant::PinState state);

    QSize sizeHint() const override;

signals:
    /// The user pinned or unpinned the panel.
    void pinStateChanged(assistant::PinState state);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class DigitKeyMonitor;
    class Outline;

    void showFace();
    void setupKeyboardMonitor();
    void removeKeyboardMonitor();

    assistant::PresetPromptModel model_;
    VisualEffectBackground* background_;
    QStackedWidget* faces_;
    PromptListView* promptList_;
    ResponseView* response_;
    Outline* outline_;
    std::unique_ptr<DigitKeyMonitor> digitKeyMonitor_;
};

}  // namespace ui
