// The OpenRouter account row of the settings window's API section. It owns the account view model,
// is visible only while the base URL addresses the OpenRouter service (it hides itself otherwise),
// and keeps the account fresh: whenever the section appears, or while it is shown the
// endpoint-and-key scope or the URL the requests go to changes (a new path or port on the same
// host), it voids the running refresh and refreshes again, 250 ms later when there is a key (so that
// typing refreshes only the last value) and at once when there is none. So a refresh made on a
// half-typed URL never outlives it. An edit that changes neither (a trailing slash) refreshes nothing.
//
// The section is present while this widget is visible; hiding it (the window closing, another tab)
// stops a pending refresh. The window calls cancel() when it goes away. Meant to be placed in a
// window; it never shows itself as a window of its own.
#pragma once

#include "assistant/account/OpenRouterAccountViewModel.h"

#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

namespace assistant {
class SettingsManager;
}  // namespace assistant

namespace ui {

class OpenRouterAccountSection;

class OpenRouterAccountSectionHost : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRefreshPauseMSecs = 250;

    /// Over `settings` (which must outlive the host) with `viewModel`, and `serviceHost` as the host
    /// that counts as OpenRouter (OpenRouterEndpointPolicy::kServiceHost in the program).
    OpenRouterAccountSectionHost(assistant::SettingsManager& settings,
                                 std::unique_ptr<assistant::OpenRouterAccountViewModel> viewModel,
                                 const QString& serviceHost, QWidget* parent = nullptr);

    assistant::OpenRouterAccountViewModel& viewModel() { return *viewModel_; }
    /// Whether the base URL addresses the service, so that the section is part of the window.
    bool isSectionShown() const { return sectionShown_; }

    /// For when the window goes away: drops a pending refresh and voids the running one.
    void cancel();

signals:
    /// The section came or went with a change of the base URL.
    void sectionShownChanged(bool shown);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void settingsChanged();
    void redraw();
    void followEndpoint();
    void stopTask();
    void refreshNow();

    assistant::SettingsManager& settings_;
    assistant::OpenRouterAccountViewModel* viewModel_;  // a child
    QString serviceHost_;
    OpenRouterAccountSection* section_;
    bool sectionShown_ = false;
    QTimer pause_;
    /// What the account task runs (or ran) for, while the section is present: the scope, and where
    /// the key check goes (nothing for a base URL that gives no URL).
    struct TaskIdentity {
        QString scope;
        std::optional<QUrl> keyCheckURL;
        friend bool operator==(const TaskIdentity&, const TaskIdentity&) = default;
    };
    std::optional<TaskIdentity> task_;
};

}  // namespace ui
