// A copy command that runs a given action; for tests.
#pragma once

#include "platform/CopyCommand.h"

#include <functional>

namespace platform {

class InMemoryCopyCommand final : public CopyCommand {
public:
    InMemoryCopyCommand() = default;
    explicit InMemoryCopyCommand(std::function<void()> action) : action_(std::move(action)) {}

    void post() override {
        ++postCount_;
        if (action_) action_();
    }

    int postCount() const { return postCount_; }

private:
    std::function<void()> action_;
    int postCount_ = 0;
};

}  // namespace platform
