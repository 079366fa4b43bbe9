// The texts that node payloads hold: a short text in place, a longer one in memory the text owns or
// in memory lent by a parsed document's arena.
#pragma once

#include "Markdown/Infrastructure/LifetimeBound.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace markdown {

class OptionalPayloadText;

/// A payload's text in 16 bytes: up to 15 bytes in place; longer bytes either owned (values, nodes
/// made by edits) or lent by a parsed document's arena, which outlives every payload in it. A copy
/// always owns its bytes; a move keeps them where they are.
class PayloadText {
public:
    static constexpr std::size_t kInPlaceBytes = 15;

    PayloadText() noexcept : bytes_{}, tag_(0) {}
    PayloadText(std::string_view text) { assign(text); }
    PayloadText(const std::string& text) : PayloadText(std::string_view(text)) {}
    PayloadText(const char* text) : PayloadText(std::string_view(text)) {}
    PayloadText(const PayloadText& other) : PayloadText(other.view()) {}
    PayloadText(PayloadText&& other) noexcept { take(other); }
    PayloadText& operator=(const PayloadText& other) {
        if (this != &other) {
            PayloadText copy(other);
            swap(copy);
        }
        return *this;
    }
    PayloadText& operator=(PayloadText&& other) noexcept {
        swap(other);
        return *this;
    }
    ~PayloadText() {
        if (tag_ == kOwned) {
            release();
        }
    }

    /// A text over `bytes`, which the caller keeps alive and unchanged as long as this text and its
    /// moves live.
    static PayloadText lending(std::string_view bytes) noexcept {
        PayloadText text;
        text.setFar(bytes.data(), bytes.size(), kLent);
        return text;
    }

    std::string_view view() const MARKDOWN_LIFETIMEBOUND {
        if (tag_ <= kInPlaceBytes) {
            return std::string_view(bytes_, tag_);
        }
        if (tag_ == kAbsent) {
            return {};
        }
        const char* data;
        uint32_t size;
        std::memcpy(&data, bytes_, sizeof data);
        std::memcpy(&size, bytes_ + sizeof data, sizeof size);
        return std::string_view(data, size);
    }
    operator std::string_view() const MARKDOWN_LIFETIMEBOUND { return view(); }
    std::string str() const { return std::string(view()); }
    bool empty() const { return view().empty(); }
    std::size_t size() const { return view().size(); }

    /// Whether the bytes are a separate allocation that the destructor frees.
    bool ownsMemory() const { return tag_ == kOwned; }

    void swap(PayloadText& other) noexcept {
        PayloadText held;
        held.take(*this);
        take(other);
        other.take(held);
    }

    template <class T>
    requires std::convertible_to<const T&, std::string_view>
    friend bool operator==(const PayloadText& a, const T& b) { return a.view() == std::string_view(b); }

private:
    friend class OptionalPayloadText;

    enum : uint8_t { kLent = kInPlaceBytes + 1, kOwned, kAbsent };

    void assign(std::string_view text);
    void setFar(const char* data, std::size_t size, uint8_t tag);
    void release() noexcept;
    /// Takes over `other`'s bytes, leaving it empty; this text holds nothing to free.
    void take(PayloadText& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        tag_ = other.tag_;
        other.tag_ = 0;
    }

    // In place: the bytes, and their count in tag_. Elsewhere: a pointer and a 32-bit size.
    alignas(8) char bytes_[kInPlaceBytes];
    uint8_t tag_;
};

static_assert(sizeof(PayloadText) == 16);

/// A payload's text that may be absent, in the same 16 bytes.
class OptionalPayloadText {
public:
    OptionalPayloadText() noexcept { text_.tag_ = PayloadText::kAbsent; }
    OptionalPayloadText(std::nullopt_t) noexcept : OptionalPayloadText() {}
    OptionalPayloadText(const OptionalPayloadText& other) : OptionalPayloadText(other.view()) {}
    OptionalPayloadText(OptionalPayloadText&& other) noexcept = default;
    OptionalPayloadText& operator=(const OptionalPayloadText& other) {
        if (this != &other) {
            OptionalPayloadText copy(other);
            text_.swap(copy.text_);
        }
        return *this;
    }
    OptionalPayloadText& operator=(OptionalPayloadText&& other) noexcept = default;
    OptionalPayloadText(PayloadText text) noexcept : text_(std::move(text)) {}
    OptionalPayloadText(std::string_view text) : text_(text) {}
    OptionalPayloadText(const std::string& text) : text_(text) {}
    OptionalPayloadText(const char* text) : text_(text) {}
    OptionalPayloadText(const std::optional<std::string>& text) : OptionalPayloadText() {
        if (text) {
            text_ = PayloadText(*text);
        }
    }
    OptionalPayloadText(std::optional<std::string_view> text) : OptionalPayloadText() {
        if (text) {
            text_ = PayloadText(*text);
        }
    }

    bool has_value() const { return text_.tag_ != PayloadText::kAbsent; }
    explicit operator bool() const { return has_value(); }
    /// The text, or nothing when absent.
    std::optional<std::string_view> view() const MARKDOWN_LIFETIMEBOUND {
        return has_value() ? std::optional<std::string_view>(text_.view()) : std::nullopt;
    }
    /// The text of a present value.
    std::string_view operator*() const MARKDOWN_LIFETIMEBOUND { return text_.view(); }
    bool ownsMemory() const { return text_.ownsMemory(); }

    friend bool operator==(const OptionalPayloadText& a, const OptionalPayloadText& b) { return a.view() == b.view(); }

private:
    PayloadText text_;
};

static_assert(sizeof(OptionalPayloadText) == 16);

}  // namespace markdown
