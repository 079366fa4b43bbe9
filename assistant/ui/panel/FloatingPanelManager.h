// Owns the open floating panels: opens one beside the pointer for each captured text, each with a
// session of its own (the text, a chat client, the phase and pin state) and a controller, places
// new panels clear of the open ones and panels that grow clear of the pinned ones, forgets a panel
// when it closes, and closes every unpinned panel when the user clicks in another program. Main
// thread only.
#pragma once

#include "assistant/panel/PanelCascadePlacementService.h"
#include "assistant/system/OutsideClickMonitor.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>

class QNetworkAccessManager;

namespace assistant {
class SettingsManager;
}

namespace platform {
class DefaultsStore;
class GlobalClickMonitor;
class ScreenService;
}  // namespace platform

namespace ui {

class FloatingPanelController;

/// What panels are made with. Each is looked up when a panel opens, so that nothing is loaded
/// before the first panel.
struct PanelServices {
    std::function<assistant::SettingsManager&()> settings;
    /// Where the answer panel's size is remembered.
    std::function<platform::DefaultsStore&()> defaults;
    std::function<QNetworkAccessManager&()> network;
};

class FloatingPanelManager : public QObject {
    Q_OBJECT

public:
    /// No panels and no click monitor yet. `screens` and `clicks` must outlive the manager.
    FloatingPanelManager(PanelServices services, platform::ScreenService& screens, platform::GlobalClickMonitor& clicks,
                         QObject* parent = nullptr);
    ~FloatingPanelManager() override;

    /// Opens a panel for `text` just below `pointer` (global y-up points) and returns its session's
    /// id. Starts watching clicks in other programs if nothing watches yet.
    QUuid show(assistant::GlobalPoint pointer, const QString& text);
    /// Closes every unpinned panel.
    void processOutsideClick();
    /// Closes every panel, pinned or not, each its own way (its request stops).
    void closeAll();

    /// The controller of an open panel, or null.
    FloatingPanelController* controller(const QUuid& sessionId) const;
    /// The open panels' controllers, in no particular order.
    QList<FloatingPanelController*> controllers() const;
    bool isWatchingOutsideClicks() const { return outsideClickMonitor_.isInstalled(); }

private:
    /// The frames of the open pinned panels but `except`'s.
    QList<assistant::GlobalRect> pinnedFrames(const QUuid& except) const;
    void startOutsideClickMonitoring();
    void closeWhere(const std::function<bool(const FloatingPanelController&)>& chosen);
    void panelClosed(const QUuid& sessionId);

    PanelServices services_;
    platform::ScreenService& screens_;
    std::map<QUuid, std::shared_ptr<FloatingPanelController>> controllers_;
    assistant::OutsideClickMonitor outsideClickMonitor_;
    assistant::PanelCascadePlacementService cascadePlacement_;
};

}  // namespace ui
