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

    bool isPending() const override { return pending_; }
    /// Makes the copy count as still on its way (or not).
    void setPending(bool pending) { pending_ = pending; }

    int postCount() const { return postCount_; }

private:
    bool pending_ = false;
    std::function<void()> action_;
    int postCount_ = 0;
};

}  // namespace platform
