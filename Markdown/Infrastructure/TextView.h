// The text a node gives out: a view of bytes that the node's tree holds, which also copies into a
// std::string and joins with other texts by `+`.
#pragma once

#include <concepts>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>

namespace markdown {

/// A std::string_view that converts to a std::string where one is wanted and joins by `+` into a
/// new std::string, as the texts of std::string do. It owns nothing: its bytes live as long as
/// whatever it was read from (Markdown/Markdown.h says how long that is for node texts).
class TextView : public std::string_view {
public:
    constexpr TextView() noexcept = default;
    constexpr explicit TextView(std::string_view text) noexcept : std::string_view(text) {}
    /// Lets a literal stand for a text (`link.destination().value_or("")`).
    constexpr TextView(const char* text) noexcept : std::string_view(text) {}

    /// A copy of the bytes.
    operator std::string() const { return std::string(data(), size()); }

    template <class Other>
    requires std::convertible_to<const Other&, std::string_view>
    friend std::string operator+(const TextView& text, const Other& other) { return joined(text, other); }
    template <class Other>
    requires(std::convertible_to<const Other&, std::string_view> &&
             !std::derived_from<Other, TextView>) friend std::string
    operator+(const Other& other, const TextView& text) {
        return joined(other, text);
    }
    friend std::string operator+(const TextView& text, char character) {
        return joined(text, std::string_view(&character, 1));
    }
    friend std::string operator+(char character, const TextView& text) {
        return joined(std::string_view(&character, 1), text);
    }

private:
    static std::string joined(std::string_view first, std::string_view second) {
        std::string result;
        result.reserve(first.size() + second.size());
        result.append(first).append(second);
        return result;
    }
};

/// The view of a text that may be absent.
inline std::optional<TextView> optionalTextView(std::optional<std::string_view> text) {
    return text ? std::optional<TextView>(TextView(*text)) : std::nullopt;
}

}  // namespace markdown

// Like std::string_view, a TextView is a view whose iterators outlive it.
template <>
inline constexpr bool std::ranges::enable_borrowed_range<markdown::TextView> = true;
template <>
inline constexpr bool std::ranges::enable_view<markdown::TextView> = true;
