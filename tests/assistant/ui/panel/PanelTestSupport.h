// What the floating panel tests share: settings over in-memory stores pointing at a loopback
// server, one 1440 × 900 screen (its visible frame without a 25-point bar at the top), and the
// services panels are made with.
#pragma once

#include "assistant/settings/SettingsManager.h"
#include "assistant/ui/panel/FloatingPanelManager.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/platform/InMemoryDefaultsStore.h"
#include "tests/support/platform/InMemoryKeychainStore.h"
#include "tests/support/platform/InMemoryScreenService.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>

namespace ui::paneltest {

inline const platform::ScreenDescription kScreen{"main", {0, 0, 1440, 900}, {0, 0, 1440, 875}};

struct PanelEnvironment {
    PanelEnvironment() {
        network.setProxy(QNetworkProxy::NoProxy);
        settings.setApiBaseURL(server.baseUrl());
        settings.setApiKey("sk-test");
        screens.setScreens({kScreen});
    }

    PanelServices services() {
        return {[this]() -> assistant::SettingsManager& { return settings; },
                [this]() -> platform::DefaultsStore& { return defaults; },
                [this]() -> QNetworkAccessManager& { return network; }};
    }

    testsupport::LoopbackHttpServer server;
    QNetworkAccessManager network;
    platform::InMemoryDefaultsStore defaults;
    platform::InMemoryKeychainStore keychain;
    assistant::SettingsManager settings{defaults, keychain};
    platform::InMemoryScreenService screens;
};

}  // namespace ui::paneltest
