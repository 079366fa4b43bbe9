// An accessibility answer set by hand; for tests.
#pragma once

#include "platform/AccessibilityCheck.h"

namespace platform {

class InMemoryAccessibilityCheck final : public AccessibilityCheck {
public:
    explicit InMemoryAccessibilityCheck(bool trusted) : trusted_(trusted) {}

    bool isProcessTrusted() override {
        ++askCount_;
        return trusted_;
    }
    int askCount() const { return askCount_; }

private:
    bool trusted_;
    int askCount_ = 0;
};

}  // namespace platform
