// The switches of a parse, as an option set over one machine word.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace markdown {

class ParseOptions {
public:
    using RawValue = uint64_t;

    /// Run the line-based pre-parser for block directives first.
    static const ParseOptions parseBlockDirectives;
    /// A code span opened by two or more backticks becomes a symbol link.
    static const ParseOptions parseSymbolLinks;
    /// Do not ask the parser for smart punctuation.
    static const ParseOptions disableSmartOpts;
    /// Doxygen commands, read only by the block-directive pre-parser.
    static const ParseOptions parseMinimalDoxygen;
    /// Do not ask the parser to track source positions across line endings inside inlines.
    static const ParseOptions disableSourcePosOpts;

    constexpr ParseOptions() = default;
    constexpr explicit ParseOptions(RawValue rawValue) : rawValue_(rawValue) {}
    constexpr ParseOptions(std::initializer_list<ParseOptions> members) {
        for (ParseOptions member : members) {
            rawValue_ |= member.rawValue_;
        }
    }

    constexpr RawValue rawValue() const { return rawValue_; }
    constexpr bool isEmpty() const { return rawValue_ == 0; }

    constexpr ParseOptions unionWith(ParseOptions other) const { return ParseOptions(rawValue_ | other.rawValue_); }
    constexpr ParseOptions intersection(ParseOptions other) const { return ParseOptions(rawValue_ & other.rawValue_); }
    constexpr ParseOptions symmetricDifference(ParseOptions other) const {
        return ParseOptions(rawValue_ ^ other.rawValue_);
    }
    constexpr ParseOptions subtracting(ParseOptions other) const { return ParseOptions(rawValue_ & ~other.rawValue_); }

    /// All bits of `other` are present.
    constexpr bool contains(ParseOptions other) const { return (rawValue_ & other.rawValue_) == other.rawValue_; }
    constexpr bool isSuperset(ParseOptions other) const { return contains(other); }
    /// No bit outside `other`.
    constexpr bool isSubset(ParseOptions other) const { return (rawValue_ & ~other.rawValue_) == 0; }
    constexpr bool isDisjoint(ParseOptions other) const { return (rawValue_ & other.rawValue_) == 0; }

    /// Adds the member; true when it was not all present before.
    constexpr bool insert(ParseOptions member) {
        const bool inserted = !contains(member);
        rawValue_ |= member.rawValue_;
        return inserted;
    }
    /// Removes the member's bits; the bits that were present, or nothing when none were.
    constexpr std::optional<ParseOptions> remove(ParseOptions member) {
        const RawValue present = rawValue_ & member.rawValue_;
        rawValue_ &= ~member.rawValue_;
        return present ? std::optional<ParseOptions>(ParseOptions(present)) : std::nullopt;
    }
    /// Adds the member; the bits of it that were already present, or nothing when none were.
    constexpr std::optional<ParseOptions> update(ParseOptions member) {
        const RawValue present = rawValue_ & member.rawValue_;
        rawValue_ |= member.rawValue_;
        return present ? std::optional<ParseOptions>(ParseOptions(present)) : std::nullopt;
    }

    constexpr ParseOptions operator|(ParseOptions other) const { return unionWith(other); }
    constexpr ParseOptions operator&(ParseOptions other) const { return intersection(other); }
    constexpr ParseOptions operator^(ParseOptions other) const { return symmetricDifference(other); }
    friend constexpr bool operator==(ParseOptions a, ParseOptions b) { return a.rawValue_ == b.rawValue_; }

private:
    RawValue rawValue_ = 0;
};

inline constexpr ParseOptions ParseOptions::parseBlockDirectives{1};
inline constexpr ParseOptions ParseOptions::parseSymbolLinks{2};
inline constexpr ParseOptions ParseOptions::disableSmartOpts{4};
inline constexpr ParseOptions ParseOptions::parseMinimalDoxygen{8};
inline constexpr ParseOptions ParseOptions::disableSourcePosOpts{16};

}  // namespace markdown
