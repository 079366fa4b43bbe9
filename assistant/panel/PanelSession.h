// The data of one floating panel: its id, the text captured for it, its own chat client, the face it
// shows and whether it is pinned, and, once shown, its window.
//
// Owned by the panel's controller. `close` ends the session once: the running request stops and
// the window is hidden. Main thread only.
#pragma once

#include "assistant/panel/PanelState.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <memory>

namespace assistant {

class AIService;

class PanelSession : public QObject {
    Q_OBJECT

public:
    /// A session showing the prompt list, unpinned, without a window, not closed.
    PanelSession(QUuid id, QString selectedText, std::unique_ptr<AIService> aiService, QObject* parent = nullptr);
    /// Cancels the chat client's request first.
    ~PanelSession() override;

    const QUuid& id() const { return id_; }
    const QString& selectedText() const { return selectedText_; }
    AIService& aiService() const { return *aiService_; }

    PanelPhase phase() const { return phase_; }
    /// Announces only an actual change.
    void setPhase(PanelPhase phase);
    PinState pinState() const { return pinState_; }
    /// Announces only an actual change.
    void setPinState(PinState state);

    /// The panel's window, held weakly: a QWidget or a QWindow (anything with a hide() slot).
    QObject* window() const { return window_; }
    void setWindow(QObject* window) { window_ = window; }

    bool isClosed() const { return isClosed_; }
    /// Once: marks the session closed, cancels the request (its loading and reasoning flags go
    /// false, no error appears), hides the window if it still exists and forgets it. Later calls do
    /// nothing.
    void close();

signals:
    void phaseChanged(assistant::PanelPhase phase);
    void pinStateChanged(assistant::PinState state);

private:
    const QUuid id_;
    const QString selectedText_;
    const std::unique_ptr<AIService> aiService_;
    PanelPhase phase_ = PanelPhase::promptList;
    PinState pinState_ = PinState::unpinned;
    QPointer<QObject> window_;
    bool isClosed_ = false;
};

}  // namespace assistant
