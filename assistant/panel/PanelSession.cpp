/*
 * Holds one panel's state. The setters emit only on a real change, and close runs its teardown
 * once.
 */
#include "assistant/panel/PanelSession.h"

#include "assistant/chat/AIService.h"

#include <QMetaObject>

namespace assistant {

PanelSession::PanelSession(QUuid id, QString selectedText, std::unique_ptr<AIService> aiService, QObject* parent)
    : QObject(parent), id_(id), selectedText_(std::move(selectedText)), aiService_(std::move(aiService)) {}

// Cancels whether or not close already ran.
PanelSession::~PanelSession() { aiService_->cancel(); }

void PanelSession::setPhase(PanelPhase phase) {
    if (phase_ == phase) return;
    phase_ = phase;
    emit phaseChanged(phase);
}

void PanelSession::setPinState(PinState state) {
    if (pinState_ == state) return;
    pinState_ = state;
    emit pinStateChanged(state);
}

void PanelSession::close() {
    if (isClosed_) return;
    isClosed_ = true;
    aiService_->cancel();
    // window_ is a QPointer, so a destroyed window reads as null. hide is called by name,
    // synchronously, so any QObject with that slot works.
    if (window_) QMetaObject::invokeMethod(window_, "hide", Qt::DirectConnection);
    window_ = nullptr;
}

}  // namespace assistant
