/*
 * Keeps one shared controller per open panel in a map keyed by its session id. show makes the
 * session and controller, stores it, then places its panel clear of the other panels' frames and
 * the pinned ones. Each controller's close handler erases its entry, and the click monitor stops
 * once the map is empty. Outside clicks close only unpinned panels; closeAll closes every one. The
 * handlers hold a QPointer, so once the manager is gone they do nothing, or give no frames.
 */
#include "assistant/ui/panel/FloatingPanelManager.h"

#include "assistant/chat/AIService.h"
#include "assistant/panel/PanelSession.h"
#include "assistant/settings/SettingsManager.h"
#include "assistant/ui/panel/FloatingPanelController.h"
#include "platform/ScreenService.h"

#include <QPointer>

#include <vector>

namespace ui {

FloatingPanelManager::FloatingPanelManager(PanelServices services, platform::ScreenService& screens,
                                           platform::GlobalClickMonitor& clicks, QObject* parent)
    : QObject(parent), services_(std::move(services)), screens_(screens), outsideClickMonitor_(clicks) {}

FloatingPanelManager::~FloatingPanelManager() = default;

QUuid FloatingPanelManager::show(assistant::GlobalPoint pointer, const QString& text) {
    // Asked on every show; panelClosed stops the monitor again when the last panel closes.
    startOutsideClickMonitoring();

    const QUuid id = QUuid::createUuid();
    assistant::SettingsManager& settings = services_.settings();
    auto session = std::make_unique<assistant::PanelSession>(
        id, text, std::make_unique<assistant::AIService>(services_.network()));

    QPointer<FloatingPanelManager> self(this);
    auto controller = std::make_shared<FloatingPanelController>(
        std::move(session), assistant::PanelPreferencesStore(services_.defaults()), assistant::PanelGeometryService{},
        screens_, settings,
        [self](const QUuid& sessionId) {
            if (self) self->panelClosed(sessionId);
        },
        [self, id] { return self ? self->pinnedFrames(id) : QList<assistant::GlobalRect>(); });
    // Stored before the frames are gathered, but the new controller has no panel until show(), so
    // its panelFrame is empty and adds nothing to existingFrames.
    controllers_[id] = controller;

    QList<assistant::GlobalRect> existingFrames;
    for (const auto& [otherId, other] : controllers_) {
        if (const std::optional<assistant::GlobalRect> frame = other->panelFrame()) existingFrames.append(*frame);
    }
    // The new panel opens above the others, but pinned panels stay above it: it must not open
    // under one of them.
    const assistant::GlobalRect frame =
        cascadePlacement_.newPanelFrame(pointer, controller->promptListSize(), screens_.screens(),
                                        screens_.mainScreen(), existingFrames, pinnedFrames(id));
    // The cascade's origin is only preferred: the controller still fits the panel onto its screen.
    controller->show(pointer, frame.origin());
    return id;
}

QList<assistant::GlobalRect> FloatingPanelManager::pinnedFrames(const QUuid& except) const {
    QList<assistant::GlobalRect> frames;
    for (const auto& [id, controller] : controllers_) {
        // The panel asking is skipped, so a panel that grows never steps aside from itself.
        if (id == except || controller->session().pinState() != assistant::PinState::pinned) continue;
        if (const std::optional<assistant::GlobalRect> frame = controller->panelFrame()) frames.append(*frame);
    }
    return frames;
}

void FloatingPanelManager::processOutsideClick() {
    closeWhere([](const FloatingPanelController& controller) {
        return controller.session().pinState() == assistant::PinState::unpinned;
    });
}

void FloatingPanelManager::closeAll() {
    closeWhere([](const FloatingPanelController&) { return true; });
}

void FloatingPanelManager::closeWhere(const std::function<bool(const FloatingPanelController&)>& chosen) {
    // Closing a panel removes it from the map: close from a list taken before.
    std::vector<std::shared_ptr<FloatingPanelController>> closing;
    for (const auto& [id, controller] : controllers_) {
        if (chosen(*controller)) closing.push_back(controller);
    }
    // The copied shared pointers keep each controller alive through close(), even after
    // panelClosed has erased its map entry.
    for (const std::shared_ptr<FloatingPanelController>& controller : closing) controller->close();
}

FloatingPanelController* FloatingPanelManager::controller(const QUuid& sessionId) const {
    const auto found = controllers_.find(sessionId);
    return found == controllers_.end() ? nullptr : found->second.get();
}

QList<FloatingPanelController*> FloatingPanelManager::controllers() const {
    QList<FloatingPanelController*> open;
    for (const auto& [id, controller] : controllers_) open.append(controller.get());
    return open;
}

void FloatingPanelManager::startOutsideClickMonitoring() {
    QPointer<FloatingPanelManager> self(this);
    outsideClickMonitor_.start([self] {
        if (self) self->processOutsideClick();
    });
}

void FloatingPanelManager::panelClosed(const QUuid& sessionId) {
    controllers_.erase(sessionId);
    // With no panel left, clicks in other programs no longer need watching.
    if (controllers_.empty()) outsideClickMonitor_.stop();
}

}  // namespace ui
