/*
 * Keeps a payload's text in place when it fits in 15 bytes, otherwise in a heap copy it owns; a
 * far text stores a pointer and a 32-bit size, with the tag telling which form is used.
 */
#include "Markdown/Base/PayloadText.h"

#include "Markdown/Infrastructure/FatalError.h"

#include <limits>
#include <new>

namespace markdown {

void PayloadText::assign(std::string_view text) {
    if (text.size() <= kInPlaceBytes) {
        // An empty view may carry a null data pointer, which memcpy must not be given.
        if (!text.empty()) {
            std::memcpy(bytes_, text.data(), text.size());
        }
        // For example, 15 bytes stay in place with tag 15, while 16 bytes go far.
        tag_ = static_cast<uint8_t>(text.size());
        return;
    }
    auto* copy = static_cast<char*>(::operator new(text.size()));
    std::memcpy(copy, text.data(), text.size());
    setFar(copy, text.size(), kOwned);
}

void PayloadText::setFar(const char* data, std::size_t size, uint8_t tag) {
    precondition(size <= std::numeric_limits<uint32_t>::max(), "A node's text is longer than 4 GiB");
    const auto size32 = static_cast<uint32_t>(size);
    // The pointer comes first and the size after it, the order view() reads them back in.
    std::memcpy(bytes_, &data, sizeof data);
    std::memcpy(bytes_ + sizeof data, &size32, sizeof size32);
    tag_ = tag;
}

void PayloadText::release() noexcept {
    const char* data;
    std::memcpy(&data, bytes_, sizeof data);
    ::operator delete(const_cast<char*>(data));
}

}  // namespace markdown
