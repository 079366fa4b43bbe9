#include "tests/support/platform/InMemoryPasteboard.h"

namespace platform {

long InMemoryPasteboard::changeCount() const {
    ++changeCountReads_;
    // The hook may change the contents; it runs on a copy so that it can replace itself.
    if (readHook_) {
        auto hook = readHook_;
        hook(changeCountReads_);
    }
    return changeCount_;
}

std::optional<QString> InMemoryPasteboard::string() const {
    for (const PasteboardItem& item : contents_) {
        if (item.mimeType == QLatin1String(kTextType)) return QString::fromUtf8(item.data);
    }
    return std::nullopt;
}

void InMemoryPasteboard::clearContents() {
    contents_.clear();
    changed();
}

void InMemoryPasteboard::setString(const QString& text) {
    contents_ = {{QString::fromLatin1(kTextType), text.toUtf8()}};
    changed();
}

void InMemoryPasteboard::setContents(const PasteboardContents& contents) {
    contents_ = contents;
    changed();
}

}  // namespace platform
