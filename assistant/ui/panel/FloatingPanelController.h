// The window side of one panel session: builds the panel that hosts the session's prompt/answer
// view, follows the session's phase (a fixed-size prompt list, or a resizable answer panel whose
// size is remembered) and pin state (floating level and always shown, or normal level and hidden
// while the application is inactive), keeps the panel on a screen after moves, resizes and screen
// changes, and closes it exactly once.
//
// Frames are in global y-up points; the screen service converts them to and from Qt's. Main
// thread only.
#pragma once

#include "assistant/panel/PanelGeometryService.h"
#include "assistant/panel/PanelPreferencesStore.h"
#include "assistant/panel/PanelSizePersistenceCoordinator.h"
#include "assistant/panel/PanelState.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace assistant {
class PanelSession;
class SettingsManager;
}  // namespace assistant

namespace platform {
class ScreenService;
}

namespace ui {

class KeyablePanel;
class PresetPromptView;

class FloatingPanelController : public QObject, public std::enable_shared_from_this<FloatingPanelController> {
    Q_OBJECT

public:
    using CloseHandler = std::function<void(const QUuid& sessionId)>;
    /// The frames of the open panels that stay above this one: the other pinned panels.
    using FramesSource = std::function<QList<assistant::GlobalRect>()>;

    /// A drag ends in a correction onto the screen this long after the last move.
    static constexpr std::chrono::milliseconds kMoveCorrectionDelay{100};

    /// Takes the session. The answer panel's size is read from `preferencesStore` and a user's
    /// resize recorded there; the prompt list's size follows `settings`' prompts. `onClose` is told
    /// the session's id once, when the panel closes. A panel that grows keeps clear of the frames
    /// `pinnedFramesOfOthers` gives at that moment. `screens` and `settings` must outlive the
    /// controller.
    FloatingPanelController(std::unique_ptr<assistant::PanelSession> session,
                            assistant::PanelPreferencesStore preferencesStore,
                            assistant::PanelGeometryService geometryService, platform::ScreenService& screens,
                            assistant::SettingsManager& settings, CloseHandler onClose,
                            FramesSource pinnedFramesOfOthers = {});
    ~FloatingPanelController() override;

    assistant::PanelSession& session() const { return *session_; }
    /// The panel from show() until close().
    KeyablePanel* panel() const { return panel_.get(); }
    /// The panel's view, while there is a panel.
    PresetPromptView* view() const { return view_; }
    /// The panel's frame (the one it is animating to, while it animates), while there is a panel.
    std::optional<assistant::GlobalRect> panelFrame() const;

    /// Builds the panel for the session and shows it as the focused window: prompt-list size, its
    /// origin at `preferredOrigin` or else centred below `pointer`, then fitted onto its screen.
    void show(assistant::GlobalPoint pointer, std::optional<assistant::GlobalPoint> preferredOrigin);
    /// Once: stops a pending move correction, closes the session (the request stops, the panel
    /// hides), drops the panel, then tells the close handler. The handler may drop this controller.
    void close();

    /// Sets the panel's resizability and size limits for the phase and, for the answer phase, its
    /// frame: the remembered size, top edge kept, on its screen, animated. A grown panel that would
    /// reach under a pinned panel steps aside as a new panel does (PanelCascadePlacementService::
    /// clearOf), so that none of it is hidden.
    void configure(KeyablePanel& panel, assistant::PanelPhase phase);

    /// The fixed size of the prompt list's panel for the current prompts.
    assistant::ResponsePanelSize promptListSize() const;

private:
    void applyPhase(assistant::PanelPhase phase);
    void applyPinState(assistant::PinState state);
    void windowDidMove();
    void windowDidEndLiveResize();
    void screenParametersDidChange();
    void constrainPanelToVisibleScreen();
    std::optional<assistant::GlobalRect> targetVisibleFrame(const KeyablePanel& panel) const;

    assistant::GlobalRect frameOf(const KeyablePanel& panel) const;
    void setFrame(KeyablePanel& panel, const assistant::GlobalRect& frame, bool animated);

    // The session outlives the panel, whose view refers to the session's chat client.
    std::unique_ptr<assistant::PanelSession> session_;
    std::unique_ptr<KeyablePanel> panel_;
    PresetPromptView* view_ = nullptr;
    assistant::PanelPreferencesStore preferencesStore_;
    assistant::PanelGeometryService geometryService_;
    assistant::PanelSizePersistenceCoordinator sizePersistence_;
    platform::ScreenService& screens_;
    assistant::SettingsManager& settings_;
    CloseHandler onClose_;
    FramesSource pinnedFramesOfOthers_;
    assistant::PanelPhase currentPhase_ = assistant::PanelPhase::promptList;
    QTimer moveCorrection_;
    bool isCorrectingGeometry_ = false;
    bool hasClosed_ = false;
};

}  // namespace ui
