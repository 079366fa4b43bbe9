// A clipboard in memory; for tests. Each change bumps the counter by one.
#pragma once

#include "platform/Pasteboard.h"

#include <functional>

namespace platform {

class InMemoryPasteboard final : public Pasteboard {
public:
    static constexpr char kTextType[] = "text/plain";

    long changeCount() const override;
    std::optional<QString> string() const override;
    PasteboardContents contents() const override { return contents_; }
    void clearContents() override;
    void setString(const QString& text) override;
    void setContents(const PasteboardContents& contents) override;

    /// How often changeCount() was asked.
    int changeCountReads() const { return changeCountReads_; }
    /// Runs `hook` with the number of the read (1 for the first) before each changeCount() answers;
    /// lets a test change the clipboard at a chosen moment of a polling loop.
    void setChangeCountReadHook(std::function<void(int read)> hook) { readHook_ = std::move(hook); }
    /// How many changes were made.
    int writeCount() const { return writeCount_; }

private:
    void changed() {
        ++changeCount_;
        ++writeCount_;
    }

    PasteboardContents contents_;
    long changeCount_ = 0;
    int writeCount_ = 0;
    mutable int changeCountReads_ = 0;
    std::function<void(int)> readHook_;
};

}  // namespace platform
