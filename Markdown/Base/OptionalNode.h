// The optional node value that navigation and conversion give: a std::optional whose access says
// that what it hands out refers into it.
#pragma once

#include "Markdown/Infrastructure/LifetimeBound.h"

#include <optional>
#include <utility>

namespace markdown {

/// A std::optional of a node value, used as one (it converts to std::optional<T>, compares with
/// std::nullopt, and so on), whose `->`, `*` and `value()` are marked as referring into it. A text
/// read through them from a temporary (`node.as<Link>()->destination()`) is then known to refer
/// into that temporary, and clang reports the view where it is kept past the statement.
template <class T>
class OptionalNode : public std::optional<T> {
    using Base = std::optional<T>;

public:
    using Base::Base;
    using Base::operator=;

    constexpr const T* operator->() const noexcept MARKDOWN_LIFETIMEBOUND { return Base::operator->(); }
    constexpr T* operator->() noexcept MARKDOWN_LIFETIMEBOUND { return Base::operator->(); }

    constexpr const T& operator*() const& noexcept MARKDOWN_LIFETIMEBOUND { return Base::operator*(); }
    constexpr T& operator*() & noexcept MARKDOWN_LIFETIMEBOUND { return Base::operator*(); }
    constexpr const T&& operator*() const&& noexcept MARKDOWN_LIFETIMEBOUND { return std::move(Base::operator*()); }
    constexpr T&& operator*() && noexcept MARKDOWN_LIFETIMEBOUND { return std::move(Base::operator*()); }

    constexpr const T& value() const& MARKDOWN_LIFETIMEBOUND { return Base::value(); }
    constexpr T& value() & MARKDOWN_LIFETIMEBOUND { return Base::value(); }
    constexpr const T&& value() const&& MARKDOWN_LIFETIMEBOUND { return std::move(Base::value()); }
    constexpr T&& value() && MARKDOWN_LIFETIMEBOUND { return std::move(Base::value()); }
};

}  // namespace markdown
