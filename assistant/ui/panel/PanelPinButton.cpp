/*
 * Keeps one pin state and draws the capsule from it. The constructor and setPinState only redraw;
 * a click flips the state, redraws, and emits pinStateChanged. applyLook sets the symbol, colours,
 * tooltip and accessible texts from the state alone.
 */
#include "assistant/ui/panel/PanelPinButton.h"

#include "assistant/ui/panel/PanelStyle.h"

namespace ui {

using assistant::PinState;

PanelPinButton::PanelPinButton(PinState pinState, QWidget* parent) : CapsuleButton(parent), pinState_(pinState) {
    setHorizontalPadding(10);
    setFixedCapsuleHeight(28);
    setLabelFont(panel::captionFont());
    connect(this, &QAbstractButton::clicked, this, &PanelPinButton::togglePin);
    applyLook();
}

QString PanelPinButton::helpText(PinState state) {
    return state == PinState::pinned ? QStringLiteral("取消固定浮窗") : QStringLiteral("固定浮窗");
}

QString PanelPinButton::accessibilityValue(PinState state) {
    return state == PinState::pinned ? QStringLiteral("已固定") : QStringLiteral("未固定");
}

void PanelPinButton::setPinState(PinState state) {
    // An unchanged state is ignored, and this method never emits a signal.
    if (pinState_ == state) return;
    pinState_ = state;
    applyLook();
}

void PanelPinButton::togglePin() {
    pinState_ = pinState_ == PinState::unpinned ? PinState::pinned : PinState::unpinned;
    applyLook();
    emit pinStateChanged(pinState_);
}

void PanelPinButton::applyLook() {
    const bool pinned = pinState_ == PinState::pinned;
    setSymbol(pinned ? Symbol::pinFill : Symbol::pin);
    const QColor symbolColor = pinned ? panel::accentBlue() : panel::dimLabel();
    setForeground(symbolColor);
    QColor fill = pinned ? symbolColor : panel::capsuleFill();
    // A pinned button gets a fill of accent blue at 10% opacity under a fully blue symbol; an
    // unpinned one gets the plain capsule fill.
    if (pinned) fill.setAlphaF(0.1f);
    setFill(fill);
    setToolTip(helpText(pinState_));
    setAccessibleName(helpText(pinState_));
    setAccessibleDescription(accessibilityValue(pinState_));
}

}  // namespace ui
