/*
 * Connects the settings, the view model and the section widget. Showing, hiding and settings
 * changes all end in followEndpoint. It compares the current scope and key-check URL with the last
 * task, and only when they differ voids the running refresh and starts a new one, through the
 * single-shot pause timer or at once. View-model state changes, showing and settings changes
 * redraw the section against the current time.
 */
#include "assistant/ui/account/OpenRouterAccountSectionHost.h"

#include "assistant/account/BalanceCacheStore.h"
#include "assistant/account/OpenRouterAccountClient.h"
#include "assistant/account/OpenRouterEndpointPolicy.h"
#include "assistant/settings/SettingsManager.h"
#include "assistant/ui/account/OpenRouterAccountSection.h"

#include <QVBoxLayout>

namespace ui {

using assistant::OpenRouterEndpointPolicy::isOpenRouter;

OpenRouterAccountSectionHost::OpenRouterAccountSectionHost(
    assistant::SettingsManager& settings, std::unique_ptr<assistant::OpenRouterAccountViewModel> viewModel,
    const QString& serviceHost, QWidget* parent)
    : QWidget(parent), settings_(settings), viewModel_(viewModel.release()), serviceHost_(serviceHost) {
    // Released from the unique_ptr and reparented, so the host's children delete it together with
    // the host.
    viewModel_->setParent(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    section_ =
        new OpenRouterAccountSection(viewModel_->state(), settings_.apiKey().isEmpty(), assistant::Timestamp::now());
    layout->addWidget(section_);
    sectionShown_ = isOpenRouter(settings_.apiBaseURL(), serviceHost_);
    // An explicit hide keeps the host hidden when its parent window is shown.
    if (!sectionShown_) hide();

    pause_.setSingleShot(true);
    // followEndpoint restarts this single-shot timer, so only the last change in a burst reaches
    // refreshNow.
    pause_.setInterval(kRefreshPauseMSecs);
    connect(&pause_, &QTimer::timeout, this, &OpenRouterAccountSectionHost::refreshNow);
    connect(&settings_, &assistant::SettingsManager::apiBaseURLChanged, this,
            &OpenRouterAccountSectionHost::settingsChanged);
    connect(&settings_, &assistant::SettingsManager::apiKeyChanged, this,
            &OpenRouterAccountSectionHost::settingsChanged);
    connect(viewModel_, &assistant::OpenRouterAccountViewModel::stateChanged, this,
            &OpenRouterAccountSectionHost::redraw);
}

void OpenRouterAccountSectionHost::cancel() {
    stopTask();
    viewModel_->cancelRefresh();
}

void OpenRouterAccountSectionHost::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Redraws on showing so that the balance's age is measured from now.
    redraw();
    followEndpoint();
}

void OpenRouterAccountSectionHost::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // While hidden, isVisible is false, so followEndpoint stops the task.
    followEndpoint();
}

void OpenRouterAccountSectionHost::settingsChanged() {
    const bool shown = isOpenRouter(settings_.apiBaseURL(), serviceHost_);
    if (shown != sectionShown_) {
        sectionShown_ = shown;
        // Shown again only inside a window: a host without parent would open as a window itself.
        if (!shown) {
            hide();
        } else if (parentWidget()) {
            show();
        }
        // Emitted only when the shown state actually changes.
        emit sectionShownChanged(shown);
    }
    redraw();
    followEndpoint();
}

void OpenRouterAccountSectionHost::redraw() {
    section_->setContent(viewModel_->state(), settings_.apiKey().isEmpty(), assistant::Timestamp::now());
}

// Keeps one account task per scope and request URL while the section is present.
void OpenRouterAccountSectionHost::followEndpoint() {
    if (!isVisible() || !sectionShown_) return stopTask();  // not part of the window now
    TaskIdentity task{assistant::BalanceCacheStore::scope(settings_.apiBaseURL(), settings_.apiKey()),
                      assistant::OpenRouterAccountClient::keyCheckURL(settings_.apiBaseURL())};
    // The running or pending task already matches this identity, so nothing restarts.
    if (task_ == task) return;
    stopTask();
    task_ = std::move(task);
    // Voids the refresh begun for the previous identity before starting one for the new identity.
    viewModel_->cancelRefresh();
    if (settings_.apiKey().isEmpty()) {
        refreshNow();
    } else {
        pause_.start();
    }
}

void OpenRouterAccountSectionHost::stopTask() {
    pause_.stop();
    // Clearing task_ makes the next followEndpoint treat any identity as new, so hiding and
    // showing again refreshes again.
    task_.reset();
}

// With the settings as they are now, after the pause.
void OpenRouterAccountSectionHost::refreshNow() { viewModel_->refresh(settings_.apiBaseURL(), settings_.apiKey()); }

}  // namespace ui
