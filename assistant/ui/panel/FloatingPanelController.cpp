/*
 * Controls one floating panel for one session. show builds the panel around a PresetPromptView,
 * gives it the prompt list's fixed size and places it by the pointer; after that, the session's
 * phase and pin signals resize the panel and set its window level. Frames are handled in global
 * coordinates and converted to and from Qt's through the screen service on every read and write;
 * they are read from the target geometry, so an animating frame counts as already finished. Moves
 * and screen changes pull the panel back onto a visible screen, and isCorrectingGeometry_ keeps
 * the controller's own moves from starting another correction. close is one-way: after it, show
 * does nothing.
 */
#include "assistant/ui/panel/FloatingPanelController.h"

#include "assistant/panel/PanelCascadePlacementService.h"
#include "assistant/panel/PanelSession.h"
#include "assistant/settings/SettingsManager.h"
#include "assistant/ui/panel/KeyablePanel.h"
#include "assistant/ui/panel/PresetPromptView.h"
#include "platform/ScreenService.h"

#include <QVBoxLayout>

#include <cmath>

namespace ui {

using assistant::GlobalPoint;
using assistant::GlobalRect;
using assistant::PanelPhase;
using assistant::PinState;
using assistant::ResponsePanelSize;

namespace {

// Connects a session to the prompt/answer view it shows: the view reports the face it turns to and
// the pin state the user chooses; the session's pin state shows in the view.
class PanelSessionRootView : public QWidget {
public:
    PanelSessionRootView(assistant::PanelSession& session, assistant::SettingsManager& settings,
                         std::function<void(PanelPhase)> onPhaseChange)
        : view_(new PresetPromptView(session.selectedText(), session.aiService(), settings, session.pinState(),
                                     std::move(onPhaseChange), this)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // No constraint from the layout: the panel's size comes only from setSizeLimits, not from
        // the view's size hints.
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        layout->addWidget(view_);
        // Pin changes flow both ways, view to session and session to view, so the view shows the
        // session's pin whichever side changes it.
        connect(view_, &PresetPromptView::pinStateChanged, &session, &assistant::PanelSession::setPinState);
        connect(&session, &assistant::PanelSession::pinStateChanged, view_, &PresetPromptView::setPinState);
    }

    PresetPromptView* view() const { return view_; }

private:
    PresetPromptView* view_;
};

// Frames are doubles while the panel's geometry is whole pixels, so a difference under half a
// pixel is treated as rounding: 300.4 against 300 does not differ.
bool differs(double a, double b) { return std::abs(a - b) >= 0.5; }

// Truncates toward zero: a width of 300.9 becomes 300.
QSize toSize(ResponsePanelSize size) { return {static_cast<int>(size.width), static_cast<int>(size.height)}; }

}  // namespace

FloatingPanelController::FloatingPanelController(std::unique_ptr<assistant::PanelSession> session,
                                                 assistant::PanelPreferencesStore preferencesStore,
                                                 assistant::PanelGeometryService geometryService,
                                                 platform::ScreenService& screens, assistant::SettingsManager& settings,
                                                 CloseHandler onClose, FramesSource pinnedFramesOfOthers)
    : session_(std::move(session)),
      preferencesStore_(preferencesStore),
      geometryService_(geometryService),
      sizePersistence_(preferencesStore),
      screens_(screens),
      settings_(settings),
      onClose_(std::move(onClose)),
      pinnedFramesOfOthers_(std::move(pinnedFramesOfOthers)) {
    moveCorrection_.setSingleShot(true);
    moveCorrection_.setInterval(kMoveCorrectionDelay);
    moveCorrection_.setTimerType(Qt::PreciseTimer);
    // The timer is single-shot and restarted by each move, so a drag leads to one correction,
    // kMoveCorrectionDelay after the last move.
    connect(&moveCorrection_, &QTimer::timeout, this, [this] {
        // Not while the window manager still moves the panel: it says so again when it lets go.
        if (panel_ && panel_->isHeldByWindowManager()) return;
        constrainPanelToVisibleScreen();
    });

    connect(session_.get(), &assistant::PanelSession::pinStateChanged, this, &FloatingPanelController::applyPinState);
    connect(session_.get(), &assistant::PanelSession::phaseChanged, this, &FloatingPanelController::applyPhase);
    connect(&screens_, &platform::ScreenService::screenParametersChanged, this,
            &FloatingPanelController::screenParametersDidChange);
}

FloatingPanelController::~FloatingPanelController() {
    moveCorrection_.stop();
    // The panel goes before the session: its view refers to the session's chat client.
    panel_.reset();
}

std::optional<GlobalRect> FloatingPanelController::panelFrame() const {
    if (!panel_) return std::nullopt;
    return frameOf(*panel_);
}

ResponsePanelSize FloatingPanelController::promptListSize() const {
    return assistant::PanelGeometryService::promptListSize(settings_.customPrompts().size());
}

void FloatingPanelController::show(GlobalPoint pointer, std::optional<GlobalPoint> preferredOrigin) {
    // A controller shows at most one panel, and never again after close.
    if (panel_ || hasClosed_) return;
    const ResponsePanelSize size = promptListSize();

    auto* root =
        new PanelSessionRootView(*session_, settings_, [this](PanelPhase phase) { session_->setPhase(phase); });
    auto panel = std::make_unique<KeyablePanel>();
    panel->setContent(root);
    view_ = root->view();
    connect(panel.get(), &KeyablePanel::moved, this, &FloatingPanelController::windowDidMove);
    connect(panel.get(), &KeyablePanel::liveResizeEnded, this, &FloatingPanelController::windowDidEndLiveResize);
    // Closed by the window manager as by the program: the request stops and the manager forgets
    // the panel. Queued, since the panel goes away with the close.
    connect(panel.get(), &KeyablePanel::closeRequested, this, &FloatingPanelController::close, Qt::QueuedConnection);

    panel->setResizable(false);
    panel->setSizeLimits(toSize(size), toSize(size));
    const GlobalPoint origin =
        preferredOrigin.value_or(GlobalPoint{pointer.x - size.width / 2, pointer.y - size.height - 10});
    setFrame(*panel, {origin.x, origin.y, size.width, size.height}, false);

    panel_ = std::move(panel);
    // The session gets the window before the phase and pin state are applied to it.
    session_->setWindow(panel_.get());
    applyPhase(session_->phase());
    applyPinState(session_->pinState());
    // Constrained before the panel is shown, so its first appearance is already placed on a
    // visible screen.
    constrainPanelToVisibleScreen();

    panel_->show();
    panel_->raise();
    panel_->activateWindow();
}

void FloatingPanelController::close() {
    if (hasClosed_) return;
    hasClosed_ = true;
    // The close handler may drop the last reference to this controller; it ends after this call.
    const std::shared_ptr<FloatingPanelController> keepAlive = weak_from_this().lock();

    moveCorrection_.stop();
    // Disconnects the panel's signals to this controller, so moves or close requests during its
    // teardown no longer reach it.
    if (panel_) panel_->disconnect(this);
    // The session closes before the panel is destroyed, the same order the destructor keeps.
    session_->close();
    panel_.reset();
    view_ = nullptr;
    if (onClose_) onClose_(session_->id());
}

void FloatingPanelController::configure(KeyablePanel& panel, PanelPhase phase) {
    // The prompt list keeps a fixed size; the panel is not moved here, because applyPhase adjusts
    // the frame for that phase.
    if (phase == PanelPhase::promptList) {
        const ResponsePanelSize size = promptListSize();
        panel.setResizable(false);
        panel.setSizeLimits(toSize(size), toSize(size));
        return;
    }

    const GlobalRect old = frameOf(panel);
    const std::optional<GlobalRect> visibleFrame = targetVisibleFrame(panel);
    // Without any screen, the limits and the frame stay as they were.
    if (!visibleFrame) return;
    // The stored size, the maximum and the minimum are each clamped to the visible frame, so the
    // limits also fit a small screen.
    const ResponsePanelSize size =
        geometryService_.constrainedSize(preferencesStore_.loadResponsePanelSize(), *visibleFrame);
    const ResponsePanelSize maximum = geometryService_.constrainedSize(
        {assistant::PanelGeometryService::kMaximumWidth, assistant::PanelGeometryService::kMaximumHeight},
        *visibleFrame);
    const ResponsePanelSize minimum = geometryService_.constrainedSize(
        {assistant::PanelGeometryService::kMinimumWidth, assistant::PanelGeometryService::kMinimumHeight},
        *visibleFrame);

    panel.setResizable(true);
    panel.setSizeLimits(toSize(minimum), toSize(maximum));

    // Keeps x and maxY and takes the new height from there: old y 100 with height 200 (maxY 300)
    // and a stored height of 500 give y -200 before constraining.
    const GlobalRect grown{old.x, old.maxY() - size.height, size.width, size.height};
    const GlobalRect screen = targetVisibleFrame(panel).value_or(grown);
    GlobalRect fitted = geometryService_.constrainedFrame(grown, screen);
    // Only with a source of the other panels' pinned frames is the fitted frame moved clear of
    // them.
    if (pinnedFramesOfOthers_) {
        fitted =
            assistant::PanelCascadePlacementService{geometryService_}.clearOf(fitted, pinnedFramesOfOthers_(), screen);
    }
    setFrame(panel, fitted, true);
}

void FloatingPanelController::applyPhase(PanelPhase phase) {
    if (!panel_) return;
    currentPhase_ = phase;
    const GlobalRect old = frameOf(*panel_);
    configure(*panel_, phase);
    if (phase != PanelPhase::promptList) return;

    const ResponsePanelSize size = promptListSize();
    // Sizes that match to within half a pixel leave the frame alone.
    if (!differs(old.width, size.width) && !differs(old.height, size.height)) return;
    GlobalRect frame{old.x, old.maxY() - size.height, size.width, size.height};
    if (const std::optional<GlobalRect> visibleFrame = targetVisibleFrame(*panel_)) {
        frame = geometryService_.constrainedOrigin(frame, *visibleFrame);
    }
    setFrame(*panel_, frame, true);
}

void FloatingPanelController::applyPinState(PinState state) {
    if (!panel_) return;
    const bool pinned = state == PinState::pinned;
    // A pinned panel floats above other windows and stays when the application is deactivated; an
    // unpinned one hides on deactivation.
    panel_->setFloatingLevel(pinned);
    panel_->setHidesOnDeactivate(!pinned);
}

void FloatingPanelController::windowDidMove() {
    // Ignores the moves caused by the controller's own correction.
    if (isCorrectingGeometry_) return;
    moveCorrection_.start();
}

void FloatingPanelController::windowDidEndLiveResize() {
    if (!panel_) return;
    constrainPanelToVisibleScreen();
    const GlobalRect frame = frameOf(*panel_);
    // The size is recorded after constraining, so it is the size that fits the screen, for the
    // current phase.
    sizePersistence_.recordUserResize({frame.width, frame.height}, currentPhase_);
}

void FloatingPanelController::screenParametersDidChange() { constrainPanelToVisibleScreen(); }

void FloatingPanelController::constrainPanelToVisibleScreen() {
    if (!panel_ || isCorrectingGeometry_) return;
    QList<GlobalRect> visibleFrames;
    for (const platform::ScreenDescription& screen : screens_.screens()) visibleFrames.append(screen.visibleFrame);
    if (visibleFrames.isEmpty()) return;

    const GlobalRect frame = frameOf(*panel_);
    GlobalRect target = frame;
    // Without a primary screen for the frame, the target stays the current frame.
    if (const std::optional<qsizetype> index = geometryService_.primaryScreenIndex(frame, visibleFrames)) {
        const GlobalRect& visibleFrame = visibleFrames.at(*index);
        // In the response phase both size and origin are constrained; in the prompt-list phase the
        // size is fixed, so only the origin moves.
        target = currentPhase_ == PanelPhase::response ? geometryService_.constrainedFrame(frame, visibleFrame)
                                                       : geometryService_.constrainedOrigin(frame, visibleFrame);
    }
    const QRect current = panel_->targetGeometry();
    const QRect wanted = screens_.coordinates().toQt(target).toRect();
    // An unchanged frame is not set again, which avoids setting the frame to the geometry the
    // panel is already headed for.
    if (wanted == current) return;

    // The flag is set around a synchronous, unanimated frame change, so the moves it reports
    // neither restart the correction timer nor correct again.
    isCorrectingGeometry_ = true;
    panel_->setFrame(wanted, false);
    isCorrectingGeometry_ = false;
}

std::optional<GlobalRect> FloatingPanelController::targetVisibleFrame(const KeyablePanel& panel) const {
    // The panel's own screen and the main screen only differ from the screen the frame belongs to
    // when there is no screen at all, and then there is neither.
    const QList<platform::ScreenDescription> screens = screens_.screens();
    // The screen that holds most of the frame comes first, then the main screen.
    if (const auto screen = geometryService_.primaryScreen(frameOf(panel), screens)) return screen->visibleFrame;
    if (const auto main = screens_.mainScreen()) return main->visibleFrame;
    return std::nullopt;
}

GlobalRect FloatingPanelController::frameOf(const KeyablePanel& panel) const {
    // While a frame change animates, the frame it ends in.
    return screens_.coordinates().fromQt(QRectF(panel.targetGeometry()));
}

void FloatingPanelController::setFrame(KeyablePanel& panel, const GlobalRect& frame, bool animated) {
    // toRect rounds the converted frame to whole pixels.
    panel.setFrame(screens_.coordinates().toQt(frame).toRect(), animated);
}

}  // namespace ui
