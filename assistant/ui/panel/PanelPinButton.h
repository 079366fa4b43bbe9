// The capsule in the answer header that pins or unpins its panel. It shows the pin state it holds;
// a click flips it and announces the new state, which the host writes through to the panel's
// session (and the session's changes come back through setPinState).
#pragma once

#include "assistant/panel/PanelState.h"
#include "assistant/ui/widgets/CapsuleButton.h"

namespace ui {

class PanelPinButton : public CapsuleButton {
    Q_OBJECT

public:
    explicit PanelPinButton(assistant::PinState pinState = assistant::PinState::unpinned, QWidget* parent = nullptr);

    assistant::PinState pinState() const { return pinState_; }
    /// Shows the state; announces nothing.
    void setPinState(assistant::PinState state);

    /// The tooltip and accessible name of a state: "固定浮窗" or "取消固定浮窗".
    static QString helpText(assistant::PinState state);
    /// The accessible value of a state: "未固定" or "已固定".
    static QString accessibilityValue(assistant::PinState state);

signals:
    /// The user flipped the state.
    void pinStateChanged(assistant::PinState state);

private:
    void togglePin();
    void applyLook();

    assistant::PinState pinState_;
};

}  // namespace ui
