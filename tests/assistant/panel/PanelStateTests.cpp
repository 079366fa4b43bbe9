/*
 * Checks the string forms of PanelPhase and PinState: conversion in both directions, exact
 * matching that rejects other case, spacing and empty strings, hashing, and JSON coding through
 * nlohmann::json.
 */
#include "assistant/panel/PanelState.h"

#include <QSet>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace assistant {
namespace {

TEST(PanelState, PanelPhaseAndPinStateRawValues) {
    EXPECT_EQ(panelPhaseFromRawValue("promptList"), PanelPhase::promptList);
    EXPECT_EQ(panelPhaseFromRawValue("response"), PanelPhase::response);
    EXPECT_EQ(rawValue(PanelPhase::promptList), "promptList");
    EXPECT_EQ(rawValue(PanelPhase::response), "response");
    EXPECT_EQ(pinStateFromRawValue("unpinned"), PinState::unpinned);
    EXPECT_EQ(pinStateFromRawValue("pinned"), PinState::pinned);
    EXPECT_EQ(rawValue(PinState::pinned), "pinned");
    // For both enums, each of these strings gives no value, so a different case or a leading space
    // is not accepted.
    for (const char* other : {"Response", "", "promptlist", "Pinned", " pinned"}) {
        EXPECT_FALSE(panelPhaseFromRawValue(other)) << other;
        EXPECT_FALSE(pinStateFromRawValue(other)) << other;
    }
    // Equal PinState values collapse in a QSet, so pinned, pinned, unpinned leaves 2 entries.
    EXPECT_EQ(QSet<PinState>({PinState::pinned, PinState::pinned, PinState::unpinned}).size(), 2);
    // A phase hashes like its raw string.
    EXPECT_EQ(qHash(PanelPhase::response), qHash(QString("response")));
}

TEST(PanelState, PanelPhaseAndPinStateCodeAsTheirRawValue) {
    EXPECT_EQ(nlohmann::json(PanelPhase::response).dump(), R"("response")");
    EXPECT_EQ(nlohmann::json(PinState::unpinned).dump(), R"("unpinned")");
    EXPECT_EQ(nlohmann::json::parse(R"("promptList")").get<PanelPhase>(), PanelPhase::promptList);
    EXPECT_EQ(nlohmann::json::parse(R"("pinned")").get<PinState>(), PinState::pinned);
    // An unknown string and a number both throw a json exception rather than mapping to some
    // default value.
    EXPECT_THROW(nlohmann::json::parse(R"("Response")").get<PanelPhase>(), nlohmann::json::exception);
    EXPECT_THROW(nlohmann::json::parse("1").get<PinState>(), nlohmann::json::exception);
}

}  // namespace
}  // namespace assistant
