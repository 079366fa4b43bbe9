#include "assistant/app/Application.h"

#include "assistant/account/BalanceCacheStore.h"
#include "assistant/account/OpenRouterAccountClient.h"
#include "assistant/account/OpenRouterAccountViewModel.h"
#include "assistant/account/OpenRouterEndpointPolicy.h"
#include "assistant/app/StatusIcon.h"
#include "assistant/network/NetworkSession.h"
#include "assistant/settings/ModelSelectionController.h"
#include "assistant/settings/SettingsManager.h"
#include "assistant/ui/account/OpenRouterAccountSectionHost.h"
#include "assistant/ui/settings/SettingsView.h"
#include "assistant/ui/settings/SettingsWindow.h"
#include "platform/JsonFileDefaultsStore.h"
#include "platform/QtTranslations.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QSystemTrayIcon>
#include <QTimer>

namespace app {

std::unique_ptr<QApplication> makeQtApplication(int& argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    auto application = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zarvo"));
    // Every window the program opens carries the tray's bolt.
    QApplication::setWindowIcon(boltIcon());
    // Qt's own texts, among them the descriptions of network errors that answers show, in the
    // user's language.
    platform::installQtTranslations(*application);
    return application;
}

Application::Application(platform::KeychainStore& keychain)
    : keychain_(keychain), network_(assistant::makeDirectSession()) {
    ui::PanelServices panels{[this]() -> assistant::SettingsManager& { return settings(); },
                             [this]() -> platform::DefaultsStore& { return defaults(); },
                             [this]() -> QNetworkAccessManager& { return *network_; }};
    delegate_ =
        std::make_unique<AppDelegate>(AppPlatform{hotkeys_, selectionCapture_, selectionCapture_, clicks_, screens_,
                                                  accessibility_, &QSystemTrayIcon::isSystemTrayAvailable},
                                      AppServices{std::move(panels), [this] { return makeSettingsWindow(); },
                                                  [this](std::function<void()> saved) { saveNow(std::move(saved)); }});
    // What a session sends at logout: the panels close and a key typed a moment ago reaches the
    // keyring before the program ends.
    QObject::connect(&terminationSignals_, &platform::TerminationSignals::terminationRequested, delegate_.get(),
                     &AppDelegate::quitApp);
}

Application::~Application() = default;

void Application::start() { QTimer::singleShot(0, delegate_.get(), &AppDelegate::applicationDidFinishLaunching); }

void Application::saveNow(std::function<void()> saved) {
    // The settings file is written at every change; only the keyring may still be busy.
    if (!settings_) return saved();
    settings_->flushApiKey(delegate_.get(), std::move(saved));
}

platform::DefaultsStore& Application::defaults() {
    // One store for the whole program, so that no two copies of the file overwrite each other's keys.
    if (!defaults_) {
        defaults_ =
            std::make_unique<platform::JsonFileDefaultsStore>(platform::JsonFileDefaultsStore::standardFilePath());
    }
    return *defaults_;
}

assistant::SettingsManager& Application::settings() {
    if (!settings_) settings_ = std::make_unique<assistant::SettingsManager>(defaults(), keychain_);
    return *settings_;
}

// A settings window with a fresh view, and the OpenRouter account as row 3 of its API section.
std::unique_ptr<ui::SettingsWindow> Application::makeSettingsWindow() {
    auto* view = new ui::SettingsView(settings(), assistant::ModelSelectionController::networkFetcher(*network_));
    auto viewModel = std::make_unique<assistant::OpenRouterAccountViewModel>(
        std::make_unique<assistant::OpenRouterAccountClient>(*network_), assistant::BalanceCacheStore(defaults()));
    auto* account = new ui::OpenRouterAccountSectionHost(
        settings(), std::move(viewModel), QString::fromLatin1(assistant::OpenRouterEndpointPolicy::kServiceHost));
    view->setAccountSection(account);
    QObject::connect(view, &ui::SettingsView::disappeared, account, &ui::OpenRouterAccountSectionHost::cancel);
    return std::make_unique<ui::SettingsWindow>(view);
}

}  // namespace app
